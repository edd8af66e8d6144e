// The process: where it runs and how it ends.
#pragma once
#include <string>

// Packaged form: when the executable's folder holds an "assets" folder, that folder's parent
// (the executable's folder) becomes the working directory. A build for a system-wide install
// (VORREL_INSTALLED_DATA, relative to the executable's folder) looks there next, so an unpacked
// package works wherever it lies. Otherwise nothing changes. A failure is one line on stderr
// that starts with the program's name.
void settle_working_directory(const char* program);
// The rule itself, for tests: the folder to work in, or empty to stay.
std::string packaged_resource_dir(const std::string& executable_dir, const char* installed_data = nullptr);

// SIGTERM and SIGINT (a shutdown, Ctrl-C) reach the game as SDL's quit event, just like a click on
// the window's close button; a screen that drops its events (the credits' pause) cannot tell them
// apart. Once SDL has installed its handlers, this adds a mark of our own in front of them.
// SIGHUP (the terminal the game was started from was closed) then counts as a SIGTERM, unless it
// was ignored already (nohup). SIGPIPE is ignored from then on: a closed stderr fails its writes
// and never ends the process.
void watch_termination_signals();
// On Windows a console's Ctrl-C, Ctrl-Break or close counts as a termination signal, and ending
// the session (logging off, shutting down) saves like a window close: `last_words` runs (the game
// saves there) before Windows takes the process away, since SDL does not turn the session's end
// into a quit event. Elsewhere the session's end comes as a signal and this does nothing.
void save_when_session_ends(int (*last_words)());
// True once a termination signal has come in since the watch began; it stays true.
bool termination_requested();
// The program is about to end with this status: output is flushed and, in a page (which cannot
// close itself), the page is told that the game has ended.
void announce_end(int status);
// Every line on stderr from now on also goes to the log file at path (appended; started afresh
// once it is past 1 MB), which begins each run with first_line, and into the recent messages
// (platform/messages.h). A start from the desktop's menu has no terminal, and a Windows program
// with a window has no stderr at all: there the log is where the lines go. The folder is made
// when it is missing; a log that cannot be opened leaves stderr as it was. Not in a page.
void keep_log(const std::string& path, const std::string& first_line);

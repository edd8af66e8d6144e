// What every system's crash handler writes the same way. All of it is made at start: the handler
// only copies out bytes that are already there, which is all a signal handler may do.
#pragma once
#include <cstddef>
#include <string>

// The report's first lines (which program, the system, SDL's version), kept where the handler
// finds them without allocating.
struct CrashReportHead {
    char text[2048];
    size_t size = 0;
};

// first_line, then the system's own "OS: ..." line, then SDL's versions (cut at the buffer's end).
void prepare_crash_report_head(CrashReportHead& head, const std::string& first_line, const std::string& system_line);

// The folder to write reports into, canonical where it can be (the path a crash prints is then
// whole), else as given.
std::string crash_report_folder(const std::string& folder);

// The headings between the report's parts.
constexpr char crash_messages_heading[] = "\n\nLast messages:\n";
constexpr char crash_backtrace_heading[] = "\nBacktrace:\n";

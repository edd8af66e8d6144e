// A crash leaves a report, never a broken save: a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) or, on Windows, an unhandled exception writes folder/crash-<date>-<time>.txt (UTC)
// and the process then ends as it would have without the report.
#pragma once
#include <optional>
#include <string>

// From now on a crash writes a report into folder: first_line (which program, which version),
// the system, SDL's version, the recent messages (platform/messages.h; on Windows the end of
// the log at log_path) and a backtrace where the system gives one. The handler writes only
// that new file, with what is safe in a signal handler; everything it needs is prepared here.
void report_crashes(const std::string& folder, const std::string& first_line, const std::string& log_path);

// The newest report in folder that no start has told of yet, as a full path; telling marks it
// (and any older untold one) as told, so the next start says nothing of it.
std::optional<std::string> untold_crash_report(const std::string& folder);

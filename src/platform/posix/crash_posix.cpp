// The crash report on POSIX systems: a handler for the fatal signals. Inside it only
// async-signal-safe calls run (open, write, close, clock_gettime, raise, sigaction, and glibc's
// backtrace_symbols_fd, which writes without allocating); the text around them is made at start.
#include "platform/crash.h"

#ifdef __EMSCRIPTEN__
// A page has no signals to catch: the browser shows its own error.
void report_crashes(const std::string&, const std::string&, const std::string&) {}
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

#include "platform/crash_report.h"
#include "platform/messages.h"
#include "platform/posix/write_all.h"

namespace {

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Made at start: the folder (with its '/'), the report's first lines.
char report_folder[4096];
CrashReportHead report_head;
// A crash of an overflowing stack still needs a stack to run the handler on.
char handler_stack[64 * 1024];

void put(int fd, const char* text) { write_all(fd, text, std::strlen(text)); }

// Digits of value, at least width of them, at *at; no printf in a handler.
char* put_number(char* at, long value, int width) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 20);
    while (n < width) digits[n++] = '0';
    while (n > 0) *at++ = digits[--n];
    return at;
}

// YYYYMMDD-HHMMSS of the moment in UTC, from the day count (the civil calendar's rule).
char* put_stamp(char* at) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long seconds = static_cast<long>(now.tv_sec);
    long days = seconds / 86400;
    const long of_day = seconds % 86400;
    days += 719468;
    const long era = days / 146097;
    const long day_of_era = days - era * 146097;
    const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long mp = (5 * day_of_year + 2) / 153;
    const long day = day_of_year - (153 * mp + 2) / 5 + 1;
    const long month = mp < 10 ? mp + 3 : mp - 9;
    const long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    at = put_number(at, year, 4);
    at = put_number(at, month, 2);
    at = put_number(at, day, 2);
    *at++ = '-';
    at = put_number(at, of_day / 3600, 2);
    at = put_number(at, of_day / 60 % 60, 2);
    return put_number(at, of_day % 60, 2);
}

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (a bad memory access)";
        case SIGBUS: return "SIGBUS (a bad memory access)";
        case SIGFPE: return "SIGFPE (an arithmetic fault)";
        case SIGILL: return "SIGILL (an illegal instruction)";
        case SIGABRT: return "SIGABRT (the program aborted)";
        default: return "a fatal signal";
    }
}

// crash-<stamp>.txt in the folder, or -2, -3... when a report of the same second is there.
int open_report(char* path, size_t room) {
    const size_t folder_size = std::strlen(report_folder);
    if (folder_size + 40 > room) return -1;
    std::memcpy(path, report_folder, folder_size);
    char* at = path + folder_size;
    std::memcpy(at, "crash-", 6);
    at = put_stamp(at + 6);
    for (int n = 1; n < 10; ++n) {
        char* end = at;
        if (n > 1) {
            *end++ = '-';
            end = put_number(end, n, 1);
        }
        std::memcpy(end, ".txt", 5);
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void write_report(int sig) {
    char path[sizeof report_folder + 64];
    const int fd = open_report(path, sizeof path);
    if (fd >= 0) {
        write_all(fd, report_head.text, report_head.size);
        put(fd, "Signal: ");
        put(fd, signal_name(sig));
        put(fd, crash_messages_heading);
        static char recent[8192];
        write_all(fd, recent, copy_recent_messages(recent, sizeof recent));
        put(fd, crash_backtrace_heading);
#if defined(__GLIBC__)
        void* frames[64];
        backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
#else
        put(fd, "(this system gives none)\n");
#endif
        ::close(fd);
    }
    put(STDERR_FILENO, "vorrel 28: crashed with ");
    put(STDERR_FILENO, signal_name(sig));
    if (fd >= 0) {
        put(STDERR_FILENO, "; the report is ");
        put(STDERR_FILENO, path);
    }
    put(STDERR_FILENO, "\n");
}

void on_fatal_signal(int sig) {
    const int saved_errno = errno;
    write_report(sig);
    errno = saved_errno;
    // The handler was reset as it ran (SA_RESETHAND): the signal now ends the process as it
    // would have, with its own status and core dump.
    raise(sig);
}

std::string system_line() {
    utsname name{};
    if (uname(&name) != 0) return "OS: unknown\n";
    return std::string("OS: ") + name.sysname + " " + name.release + " " + name.version + " " + name.machine + "\n";
}

}  // namespace

void report_crashes(const std::string& folder, const std::string& first_line, const std::string&) {
    const std::string where = crash_report_folder(folder);
    if (where.size() + 1 >= sizeof report_folder) return;
    std::memcpy(report_folder, where.c_str(), where.size());
    report_folder[where.size()] = '/';
    report_folder[where.size() + 1] = '\0';
    prepare_crash_report_head(report_head, first_line, system_line());
#if defined(__GLIBC__)
    // The first backtrace loads the unwinder, which allocates: done here, never in the handler.
    void* frames[4];
    backtrace(frames, 4);
#endif
    stack_t stack{};
    stack.ss_sp = handler_stack;
    stack.ss_size = sizeof handler_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const int sig : fatal_signals) sigaction(sig, &action, nullptr);
}
#endif

// The process on POSIX systems: termination signals, and stderr's copy in the log.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/messages.h"
#include "platform/posix/write_all.h"
#include "platform/process.h"

namespace {

volatile sig_atomic_t termination_mark = 0;
struct sigaction before_term {};
struct sigaction before_int {};

// Signal-safe: sets the mark, then lets SDL's own handler queue its quit event. SDL puts its
// handler back in place after each signal; by then the mark is set for good.
void mark_termination(int sig) {
    termination_mark = 1;
    const struct sigaction& before = sig == SIGINT ? before_int : before_term;
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) before.sa_handler(sig);
}

void watch(int sig, struct sigaction& before) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) return;
    // Without SDL's plain handler the signal ends the process as it always did: nothing to mark.
    if (now.sa_flags & SA_SIGINFO) return;
    if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN || now.sa_handler == mark_termination) return;
    before = now;
    struct sigaction action {};
    action.sa_handler = mark_termination;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// A hang-up is a request to end like any other: it becomes the SIGTERM that SDL turns into its
// quit event. raise() is safe in a handler.
void hang_up_as_termination(int) { raise(SIGTERM); }

void watch_hang_up() {
    struct sigaction now {};
    if (sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
    // Only when SIGTERM has a handler: otherwise the raise would end the process unsaved anyway.
    if (before_term.sa_handler == SIG_DFL || before_term.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = hang_up_as_termination;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

void watch_termination_signals() {
    watch(SIGTERM, before_term);
    watch(SIGINT, before_int);
    watch_hang_up();
    signal(SIGPIPE, SIG_IGN);
}

bool termination_requested() { return termination_mark != 0; }

// Ending a session on a POSIX desktop sends SIGTERM or SIGHUP, which arrive as the quit event.
void save_when_session_ends(int (*)()) {}

#ifdef __EMSCRIPTEN__
void keep_log(const std::string&, const std::string&) {}
#else
namespace {

constexpr off_t largest_log = 1 << 20;
int log_fd = -1;

// stderr's writes, as they come: to the terminal (or the journal) as before, to the log, and to
// the recent messages.
ssize_t tee_stderr(void*, const char* text, size_t size) {
    write_all(STDERR_FILENO, text, size);
    write_all(log_fd, text, size);
    keep_in_recent_messages(text, size);
    return static_cast<ssize_t>(size);
}

}  // namespace

void keep_log(const std::string& path, const std::string& first_line) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::u8path(path).parent_path(), ec);
    struct stat info {};
    const bool large = ::stat(path.c_str(), &info) == 0 && info.st_size > largest_log;
    log_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (large ? O_TRUNC : 0), 0666);
    if (log_fd < 0) return;
    const std::string first = first_line + "\n";
    write_all(log_fd, first.data(), first.size());
    // glibc lets stderr be replaced: every fprintf(stderr, ...), SDL's included, comes here.
    FILE* tee = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, tee_stderr, nullptr, nullptr});
    if (!tee) return;
    setvbuf(tee, nullptr, _IONBF, 0);  // unbuffered like stderr: a crash loses no line
    stderr = tee;
}
#endif

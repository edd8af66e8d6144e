// The process on POSIX systems: termination signals.
#include <signal.h>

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

void keep_log(const std::string&) {}

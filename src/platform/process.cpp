#include "platform/process.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include "platform/files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A page cannot close itself: it says that the game has ended (web/page.js).
EM_JS(void, tell_page_game_ended, (int status), { if (Module.gameEnded) Module.gameEnded(status); });
#endif

std::string packaged_resource_dir(const std::string& executable_dir, const char* installed_data) {
    if (executable_dir.empty()) return {};
    std::string dir = executable_dir;
    if (dir.back() != '/') dir += '/';
    if (is_folder(dir + "assets")) return dir;
    if (installed_data == nullptr) return {};
    const std::string installed = dir + installed_data + "/";
    return is_folder(installed + "assets") ? installed : std::string{};
}

void settle_working_directory(const char* program) {
#ifdef VORREL_INSTALLED_DATA
    const char* installed_data = VORREL_INSTALLED_DATA;
#else
    const char* installed_data = nullptr;
#endif
    char* base = SDL_GetBasePath();
    const std::string dir = packaged_resource_dir(base ? base : "", installed_data);
    SDL_free(base);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot change to %s: %s\n", program, dir.c_str(), std::strerror(errno));
    }
}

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

void announce_end(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef __EMSCRIPTEN__
    tell_page_game_ended(status);
#else
    (void)status;
#endif
}

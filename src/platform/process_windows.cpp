// The process on Windows: a console's Ctrl-C and the end of the session. Windows has no
// SIGTERM: a console sends its events to a handler on a thread of its own, and logging off
// sends the window WM_QUERYENDSESSION and WM_ENDSESSION, which SDL 2.26 passes by.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>

#include "platform/process.h"
#include "platform/window.h"

namespace {

volatile LONG termination_mark = 0;
int (*session_last_words)() = nullptr;

// Runs on the console's own thread: the quit event goes into SDL's queue (which takes events
// from any thread) and the game saves on its way out through main, as for a close click.
BOOL WINAPI console_event(DWORD event) {
    InterlockedExchange(&termination_mark, 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A closing console ends the process once this returns: wait here while main saves and
    // returns (which ends the process, and this thread with it).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(5000);
    return TRUE;
}

WNDPROC sdl_window_procedure = nullptr;

// Every message to the game's window passes here before SDL's own procedure. The session's end
// comes as sent messages, which go straight to the window procedure: SDL's message hook sees
// only posted ones, so it never saw these.
LRESULT CALLBACK session_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (session_last_words) {
        // Saved at the question already: some sessions end without the answer's message.
        if (message == WM_QUERYENDSESSION) session_last_words();
        if (message == WM_ENDSESSION && wparam) {
            InterlockedExchange(&termination_mark, 1);
            const int status = session_last_words();
            std::fflush(stdout);
            std::fflush(stderr);
            // Windows ends the process once this message is answered; nothing else may run first.
            ExitProcess(static_cast<UINT>(status));
        }
    }
    return CallWindowProcW(sdl_window_procedure, window, message, wparam, lparam);
}

}  // namespace

void watch_termination_signals() { SetConsoleCtrlHandler(console_event, TRUE); }

bool termination_requested() { return InterlockedCompareExchange(&termination_mark, 0, 0) != 0; }

void save_when_session_ends(int (*last_words)()) {
    session_last_words = last_words;
    SDL_Window* window = game_window();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // No window of Windows' own (SDL's dummy driver in tests): no session to watch there.
    if (sdl_window_procedure || !window || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_WINDOWS) {
        return;
    }
    sdl_window_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        info.info.win.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(session_window_procedure)));
}

void keep_log(const std::string& path, const std::string& first_line) {
    constexpr long long largest_log = 1 << 20;
    const std::wstring name = [&] {
        std::wstring text(path.size(), L'\0');
        const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), text.data(),
                                          static_cast<int>(text.size()));
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return text;
    }();
    // The first start has no save folder yet; its messages belong in the log too.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(name).parent_path(), ec);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    const bool large = GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &info) &&
                       ((static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > largest_log;
    if (!_wfreopen(name.c_str(), large ? L"wb" : L"ab", stderr)) return;
    setvbuf(stderr, nullptr, _IONBF, 0);
    std::fprintf(stderr, "%s\n", first_line.c_str());
}

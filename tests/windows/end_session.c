/* Ends the Windows session for the game's window, as logging off does: WM_QUERYENDSESSION, then
 * WM_ENDSESSION with "the session ends", both sent (not posted), as Windows sends them. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static HWND game;

static BOOL CALLBACK look(HWND window, LPARAM unused) {
    char name[64];
    (void)unused;
    if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) && strcmp(name, "SDL_app") == 0) {
        game = window;
        return FALSE;
    }
    return TRUE;
}

int main(void) {
    EnumWindows(look, 0);
    if (!game) {
        fprintf(stderr, "no game window\n");
        return 2;
    }
    SendMessageTimeoutA(game, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, NULL);
    SendMessageTimeoutA(game, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, NULL);
    return 0;
}

// A failure that stops the game before it can show anything (no SDL, no window, no font).
#pragma once

// One line on stderr, like every message, kept for show_start_failure.
void start_failure(const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Shows the kept line in SDL's message box: a player who started the game from a desktop reads
// no stderr. Nothing shows under the dummy video driver (no desktop), or where SDL cannot.
void show_start_failure(const char* caption);

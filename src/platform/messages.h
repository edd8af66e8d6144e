// The last lines the program wrote on stderr, kept in memory for a crash report: a process that
// dies takes its terminal's scrollback with it, and a desktop start has no terminal at all.
#pragma once
#include <cstddef>

// Keeps text (any part of a line) as the newest of the recent messages; the oldest fall out.
void keep_in_recent_messages(const char* text, size_t size);
// Copies the recent messages, oldest first, into out (at most room bytes) and returns how many
// bytes it copied. Safe in a signal handler: no allocation, no lock.
size_t copy_recent_messages(char* out, size_t room);

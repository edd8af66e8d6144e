// At start-up: a save whose game has ended would lead "continue" straight to its credits, so
// the menu says so first, and that "new" starts afresh.
#pragma once
#include <string>

// The menu line for the save on disk, or "" when there is none, it cannot be read (continue
// says why when chosen) or its game goes on.
std::string ended_save_words();

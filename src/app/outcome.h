// How a screen ends: back to the screen that opened it, or a quit (a close request, a
// termination signal or the menu's "quit"), which ends every screen up to main; main saves.
#pragma once

enum class Outcome { back, quit };

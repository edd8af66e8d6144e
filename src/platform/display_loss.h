// Losing the X server (stopped, crashed, the desktop logged out) ends the process: once its
// connection is gone Xlib lets no call return, so this is the one way out that does not go
// back up to main. Before the process ends, one line on stderr says the display was lost, then
// `last_words` runs (the game saves there); the exit status is what it returns, and at least 1.
// An X error about the window itself (another program destroyed it) ends the process the same
// way, with its own line and exactly the status `last_words` returns, as a close would give.
#pragma once

// Does nothing unless SDL's video runs on X11. Call once the window is open.
void watch_display_loss(const char* program, int (*last_words)());

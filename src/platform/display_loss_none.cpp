// Builds without X11 (Windows, a page) have no X server to lose.
#include "platform/display_loss.h"

void watch_display_loss(const char*, int (*)()) {}

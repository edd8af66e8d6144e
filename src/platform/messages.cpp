// The recent messages: a ring of bytes, written on the one thread that writes stderr and read by
// a crash handler on that same thread, so a plain array and a count are enough.
#include "platform/messages.h"

namespace {

// A few dozen lines: what led up to a crash, not the whole session (that is the log's).
constexpr size_t ring_size = 4096;
char ring[ring_size];
size_t written = 0;  // bytes ever kept; the ring holds the last ring_size of them

}  // namespace

void keep_in_recent_messages(const char* text, size_t size) {
    for (size_t i = 0; i < size; ++i) ring[(written + i) % ring_size] = text[i];
    written += size;
}

size_t copy_recent_messages(char* out, size_t room) {
    const size_t held = written < ring_size ? written : ring_size;
    size_t from = written - held;
    // Start at a whole line when the oldest one was cut by the ring.
    if (written > ring_size) {
        while (from < written && ring[from % ring_size] != '\n') ++from;
        if (from < written) ++from;
    }
    const size_t count = written - from < room ? written - from : room;
    const size_t skip = written - from - count;  // the newest lines matter most
    for (size_t i = 0; i < count; ++i) out[i] = ring[(from + skip + i) % ring_size];
    return count;
}

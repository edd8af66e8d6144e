// Writing the whole of a buffer to a file descriptor, for stderr's copy in the log and for the
// crash handler. Only write() runs, so a signal handler may call it.
#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Goes on after a signal broke in; gives up on any other failure, as there is nowhere to tell of it.
inline void write_all(int fd, const char* text, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

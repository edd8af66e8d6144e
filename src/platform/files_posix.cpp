// The file system on POSIX systems (and in a page, whose emscripten file system is POSIX too).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "platform/files_system.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In a page the files live in memory; the page copies them to the browser's storage
// (web/save_folder.js), where the next visit finds them.
EM_JS(void, keep_files_in_page, (), { if (Module.keepFiles) Module.keepFiles(); });
#endif

namespace {

// In a page fsync would wait for the browser's storage (through ASYNCIFY), which cannot happen
// while the page is closing; sync_folder hands the files to the storage instead.
int sync_file(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return 0;
#else
    return ::fsync(fd);
#endif
}

}  // namespace

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string too_big(const std::string& path, unsigned long long size, size_t max_bytes) {
    return path + " is " + std::to_string(size) + " bytes long, more than the " + std::to_string(max_bytes) +
           " it may have";
}

// Reads at most max_bytes + 1 bytes: one more than allowed is enough to know it is too long.
std::optional<std::string> read_limited(int fd, const std::string& path, size_t max_bytes, std::string* error) {
    std::string content;
    char buffer[64 * 1024];
    while (content.size() <= max_bytes) {
        const size_t want = std::min(sizeof buffer, max_bytes + 1 - content.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) return content;
        content.append(buffer, static_cast<size_t>(n));
    }
    if (error) *error = too_big(path, content.size(), max_bytes) + " (it grew while being read)";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path, std::string* error, size_t max_bytes) {
    // Non-blocking, so that a named pipe cannot hold the game in open() waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> content;
    if (::fstat(fd, &info) != 0) {
        if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        if (error) *error = path + " is a folder, not a file";
    } else if (!S_ISREG(info.st_mode)) {
        if (error) *error = path + " is " + kind_of(info.st_mode) + ", not a file";
    } else if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
        if (error) *error = too_big(path, static_cast<unsigned long long>(info.st_size), max_bytes);
    } else {
        content = read_limited(fd, path, max_bytes, error);
    }
    ::close(fd);
    return content;
}

bool path_taken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool FileWriter::write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        sync_file(fd);
        ::close(fd);
    }
#ifdef __EMSCRIPTEN__
    keep_files_in_page();
#endif
}

namespace {

// The old file's permissions, or none when there is no old file to take them from.
std::optional<mode_t> old_mode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info.st_mode & 07777;
}

}  // namespace

bool write_file_atomic(const std::string& path, const std::string& bytes, std::string* error,
                       FileWriter* writer) {
    FileWriter plain;
    if (!writer) writer = &plain;
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());  // a leftover of a write that was cut short
    // 0666 less the umask, as for any new file; O_EXCL never writes through a planted link.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        if (error) *error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    const std::optional<mode_t> keep_mode = old_mode(path);
    if (keep_mode) ::fchmod(fd, *keep_mode);
    errno = 0;
    const bool written = writer->write_all(fd, bytes) && sync_file(fd) == 0;
    const int saved_errno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        if (error) *error = "cannot write " + path + ": " + std::strerror(saved_errno ? saved_errno : EIO);
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int rename_errno = errno;
        ::unlink(temp.c_str());
        if (error) *error = "cannot replace " + path + ": " + std::strerror(rename_errno);
        return false;
    }
    sync_folder(parent_of(path));
    return true;
}

bool rename_path(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (error) *error = "cannot rename " + from + " to " + to + ": " + std::strerror(errno);
    return false;
}

std::string local_time_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

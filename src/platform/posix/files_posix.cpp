// The file system on POSIX systems (and in a page, whose emscripten file system is POSIX too).
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <utility>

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

namespace fs = std::filesystem;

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
std::optional<std::string> read_limited(int fd, const std::string& path, size_t max_bytes, std::string* error,
                                        ReadFailure* failure) {
    std::string content;
    char buffer[64 * 1024];
    while (content.size() <= max_bytes) {
        const size_t want = std::min(sizeof buffer, max_bytes + 1 - content.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
            *failure = ReadFailure::failed;
            return std::nullopt;
        }
        if (n == 0) return content;
        content.append(buffer, static_cast<size_t>(n));
    }
    if (error) *error = too_big(path, content.size(), max_bytes) + " (it grew while being read)";
    *failure = ReadFailure::refused;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path, std::string* error, size_t max_bytes,
                                           ReadFailure* failure) {
    ReadFailure ignored = ReadFailure::none;
    if (!failure) failure = &ignored;
    *failure = ReadFailure::refused;
    // Non-blocking, so that a named pipe cannot hold the game in open() waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        *failure = open_failure(errno);
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> content;
    if (::fstat(fd, &info) != 0) {
        if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
        *failure = ReadFailure::failed;
    } else if (S_ISDIR(info.st_mode)) {
        if (error) *error = path + " is a folder, not a file";
    } else if (!S_ISREG(info.st_mode)) {
        if (error) *error = path + " is " + kind_of(info.st_mode) + ", not a file";
    } else if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
        if (error) *error = too_big(path, static_cast<unsigned long long>(info.st_size), max_bytes);
    } else {
        content = read_limited(fd, path, max_bytes, error, failure);
    }
    ::close(fd);
    if (content) *failure = ReadFailure::none;
    return content;
}

bool path_taken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Look look_at(const std::string& path, std::string* error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return Look::something;
    if (errno == ENOENT) return Look::nothing;
    if (error) *error = "cannot look at " + path + ": " + std::strerror(errno);
    return Look::no_answer;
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

bool FileWriter::remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }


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

namespace {

constexpr const char* temp_mark = ".tmp";

// Whether name is one of path's temporary files: path + ".tmp" (the one name of older versions)
// or path + ".tmp-" and anything.
bool is_temporary_of(const std::string& name, const std::string& path) {
    const std::string base = fs::path(path).filename().string() + temp_mark;
    return name == base || name.rfind(base + "-", 0) == 0;
}

// The name of this process's own temporary file beside path, before any "-2", "-3"...
std::string own_temporary(const std::string& path) { return path + temp_mark + "-" + std::to_string(::getpid()); }

// Whether a temporary that cannot be locked may be removed all the same: only one left long ago
// (no running copy is still writing it) and not of this process's own.
bool long_left(const struct stat& held, const std::string& name, const std::string& path) {
    const std::string own = fs::path(own_temporary(path)).filename().string();
    if (name == own || name.rfind(own + "-", 0) == 0) return false;
    return held.st_mtime < std::time(nullptr) - leftover_age;
}

// Removes the temporaries that no write holds any more: each write keeps a lock on its own while
// it lives, so a leftover of a write cut short is free, and another copy's file at work is not.
// Where the file system takes no locks at all, only the age of a leftover tells.
void remove_leftover_temporaries(const std::string& path) {
    const std::string folder = parent_of(path);
    const auto names = list_folder(folder, nullptr);
    if (!names) return;
    for (const std::string& name : *names) {
        if (!is_temporary_of(name, path)) continue;
        const std::string leftover = folder + "/" + name;
        const int fd = ::open(leftover.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
        if (fd < 0) continue;
        struct stat held {}, named {};
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool in_use = !locked && errno == EWOULDBLOCK;
        // Still the file under that name, and free: only then is it ours to remove.
        if (!in_use && ::fstat(fd, &held) == 0 && ::lstat(leftover.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino && (locked || long_left(held, name, path))) {
            ::unlink(leftover.c_str());
        }
        ::close(fd);
    }
}

// Creates this process's own temporary file beside path, exclusively, and locks it; the name
// comes back in temp. The lock is taken after the file exists, so a cleaner of another copy may
// have removed it in between: then it is made again under a new name. Where no lock can be
// taken (some network and FAT file systems) the file is used without one: the cleaners of
// other copies leave a fresh file alone there.
int create_temporary(const std::string& path, std::string* temp, std::string* error) {
    const std::string base = own_temporary(path);
    for (int n = 1; n < 1000; ++n) {
        *temp = n == 1 ? base : base + "-" + std::to_string(n);
        // 0666 less the umask, as for any new file; O_EXCL never writes through a planted link.
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat(temp->c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            return fd;
        }
        ::close(fd);  // removed or replaced under us: no longer ours to remove
    }
    if (error) *error = "cannot create " + *temp + ": " + std::strerror(errno ? errno : EEXIST);
    return -1;
}

}  // namespace

bool write_file_atomic(const std::string& path, const std::string& bytes, std::string* error,
                       FileWriter* writer) {
    FileWriter plain;
    if (!writer) writer = &plain;
    remove_leftover_temporaries(path);
    std::string temp;
    const int fd = create_temporary(path, &temp, error);
    if (fd < 0) return false;
    const std::optional<mode_t> keep_mode = old_mode(path);
    if (keep_mode) ::fchmod(fd, *keep_mode);
    errno = 0;
    int failed_errno = 0;
    if (!writer->write_all(fd, bytes) || sync_file(fd) != 0) failed_errno = errno ? errno : EIO;
    // A second handle keeps the lock until the rename, so that no cleaner takes the finished
    // file for a leftover; closing the first one reports what the file system still had to say.
    const int lock = ::dup(fd);
    if (lock < 0 && !failed_errno) failed_errno = errno;
    if (::close(fd) != 0 && !failed_errno) failed_errno = errno ? errno : EIO;
    if (failed_errno) {
        std::string reason = std::strerror(failed_errno);
        remove_temporary(writer, temp, &reason);
        if (lock >= 0) ::close(lock);
        if (error) *error = "cannot write " + path + ": " + reason;
        return false;
    }
    const bool renamed = ::rename(temp.c_str(), path.c_str()) == 0;
    std::string reason = renamed ? "" : std::strerror(errno);
    if (!renamed) remove_temporary(writer, temp, &reason);
    ::close(lock);
    if (!renamed) {
        if (error) *error = "cannot replace " + path + ": " + reason;
        return false;
    }
    sync_folder(parent_of(path));
    return true;
}

namespace {

// Where a file without hard links (some file systems, a page's) is kept: a copy, made exclusively.
bool copy_aside(const std::string& bytes, const std::string& name, const std::string& path) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    if (const std::optional<mode_t> mode = old_mode(path)) ::fchmod(fd, *mode);
    FileWriter plain;
    const bool written = plain.write_all(fd, bytes) && sync_file(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(name.c_str());
        errno = errno ? errno : EIO;
        return false;
    }
    return true;
}


}  // namespace

std::optional<std::string> keep_aside(const std::string& path, const std::string& bytes, const std::string& suffix,
                                      std::string* error) {
    for (long skip = 0; skip < 1000; ++skip) {
        const std::string name = aside_name(path, suffix, skip);
        // A second name for the same file: nothing is copied, and a crash leaves nothing half-written.
        if (::link(path.c_str(), name.c_str()) == 0 || (errno != EEXIST && copy_aside(bytes, name, path))) {
            sync_folder(parent_of(path));
            return name;
        }
        if (errno != EEXIST) {
            if (error) *error = "cannot keep " + path + " as " + name + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    if (error) *error = "cannot keep " + path + ": every name is taken";
    return std::nullopt;
}

bool rename_path(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (error) *error = "cannot rename " + from + " to " + to + ": " + std::strerror(errno);
    return false;
}

std::string utc_time_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "";
    if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

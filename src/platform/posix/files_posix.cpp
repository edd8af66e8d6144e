// The file system on POSIX systems (and in a page, whose emscripten file system is POSIX too):
// what files_system.h asks of a system. A write's temporary file holds a lock while it lives.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/files.h"
#include "platform/files_system.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In a page the files live in memory; the page copies them to the browser's storage
// (web/save_folder.js), where the next visit finds them.
EM_JS(void, keep_files_in_page, (), { if (Module.keepFiles) Module.keepFiles(); });
#endif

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

int open_to_read(const std::string& path) {
    // Non-blocking, so that a named pipe cannot hold the game in open() waiting for a writer.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

bool facts_of(int fd, FileFacts* facts) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    facts->kind = S_ISREG(info.st_mode)   ? FileFacts::regular
                  : S_ISDIR(info.st_mode) ? FileFacts::folder
                                          : FileFacts::other;
    facts->other_kind = kind_of(info.st_mode);
    facts->size = static_cast<unsigned long long>(info.st_size);
    return true;
}

long read_some(int fd, char* buffer, size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long write_some(int fd, const char* bytes, size_t size) {
    ssize_t n;
    do {
        n = ::write(fd, bytes, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

int close_file(int fd) { return ::close(fd); }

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

// Whether the open file is still the one under name.
bool still_named(int fd, const std::string& name) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Whether a temporary that cannot be locked may be removed all the same: only one left long ago
// (no running copy is still writing it) and not of this process's own.
bool long_left(int fd, bool own) {
    struct stat held {};
    return !own && ::fstat(fd, &held) == 0 && held.st_mtime < std::time(nullptr) - leftover_age;
}

}  // namespace

void keep_permissions(int fd, const std::string& path) {
    if (const std::optional<mode_t> mode = old_mode(path)) ::fchmod(fd, *mode);
}

// Each write keeps a lock on its own temporary while it lives, so a leftover of a write cut
// short is free, and another copy's file at work is not. Where the file system takes no locks
// at all, only the age of a leftover tells.
void remove_if_left(const std::string& leftover, bool own) {
    const int fd = ::open(leftover.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool in_use = !locked && errno == EWOULDBLOCK;
    // Still the file under that name, and free: only then is it ours to remove.
    if (!in_use && still_named(fd, leftover) && (locked || long_left(fd, own))) ::unlink(leftover.c_str());
    ::close(fd);
}

int create_exclusive(const std::string& name) {
    // 0666 less the umask, as for any new file; O_EXCL never writes through a planted link.
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}

// The lock is taken after the file exists, so a cleaner of another copy may have removed it in
// between. Where no lock can be taken (some network and FAT file systems) the file is used
// without one: the cleaners of other copies leave a fresh file alone there.
bool lock_new_temporary(int fd, const std::string& name) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return still_named(fd, name);
}

// A second handle: the lock belongs to the open file, not to one handle.
int hold_lock(int fd) { return ::dup(fd); }

void release_lock(int held) { ::close(held); }

bool replace_file(const std::string& temp, const std::string& path, std::string* reason) {
    if (::rename(temp.c_str(), path.c_str()) == 0) return true;
    *reason = std::strerror(errno);
    return false;
}

int second_name(const std::string& from, const std::string& name) {
    return ::link(from.c_str(), name.c_str()) == 0 ? 0 : errno;
}

bool rename_path(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (error) *error = "cannot rename " + from + " to " + to + ": " + std::strerror(errno);
    return false;
}

unsigned long process_number() { return static_cast<unsigned long>(::getpid()); }

bool utc_now(std::tm* utc) {
    const std::time_t now = std::time(nullptr);
    return gmtime_r(&now, utc) != nullptr;
}

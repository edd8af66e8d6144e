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

std::optional<std::vector<std::string>> list_folder(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        if (error) *error = "cannot list " + path + ": " + ec.message();
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    if (ec) {
        if (error) *error = "cannot list " + path + ": " + ec.message();
        return std::nullopt;
    }
    return names;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool is_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool path_taken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool make_folder(const std::string& path, std::string* error) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    if (ec) {
        if (error) *error = "cannot create folder " + path + ": " + ec.message();
        return false;
    }
    return true;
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

namespace {

std::string parent_of(const std::string& path) {
    const std::string parent = fs::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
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

}  // namespace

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

// Removes the temporaries that no write holds any more: each write keeps a lock on its own while
// it lives, so a leftover of a write cut short is free, and another copy's file at work is not.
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
        // Locked by us, and still the file under that name: only then is it ours to remove.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(leftover.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            ::unlink(leftover.c_str());
        }
        ::close(fd);
    }
}

// Creates this process's own temporary file beside path, exclusively, and locks it; the name
// comes back in temp. The lock is taken after the file exists, so a cleaner of another copy may
// have removed it in between: then it is made again under a new name.
int create_temporary(const std::string& path, std::string* temp, std::string* error) {
    const std::string base = path + temp_mark + "-" + std::to_string(::getpid());
    for (int n = 1; n < 1000; ++n) {
        *temp = n == 1 ? base : base + "-" + std::to_string(n);
        // 0666 less the umask, as for any new file; O_EXCL never writes through a planted link.
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::lstat(temp->c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return fd;
        }
        ::close(fd);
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
    const bool written = writer->write_all(fd, bytes) && sync_file(fd) == 0;
    const int saved_errno = errno;
    // A second handle keeps the lock until the rename, so that no cleaner takes the finished
    // file for a leftover; closing the first one reports what the file system still had to say.
    const int lock = ::dup(fd);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || lock < 0) {
        ::unlink(temp.c_str());
        if (lock >= 0) ::close(lock);
        if (error) *error = "cannot write " + path + ": " + std::strerror(saved_errno ? saved_errno : EIO);
        return false;
    }
    const bool renamed = ::rename(temp.c_str(), path.c_str()) == 0;
    const int rename_errno = errno;
    if (!renamed) ::unlink(temp.c_str());
    ::close(lock);
    if (!renamed) {
        if (error) *error = "cannot replace " + path + ": " + std::strerror(rename_errno);
        return false;
    }
    sync_folder(parent_of(path));
    return true;
}

namespace {

// path + suffix + "-" + the local time; the caller adds "-2", "-3"... when that name is taken.
std::string aside_name(const std::string& path, const std::string& suffix) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + suffix + "-" + stamp;
}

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

std::optional<std::string> move_aside(const std::string& path, const std::string& suffix, std::string* error) {
    const std::string base = aside_name(path, suffix);
    std::string name = base;
    for (int n = 2; path_taken(name); ++n) name = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), name.c_str()) != 0) {
        if (error) *error = "cannot rename " + path + " to " + name + ": " + std::strerror(errno);
        return std::nullopt;
    }
    sync_folder(parent_of(path));
    return name;
}

std::optional<std::string> keep_aside(const std::string& path, const std::string& bytes, const std::string& suffix,
                                      std::string* error) {
    const std::string base = aside_name(path, suffix);
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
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

void drop_oldest_aside(const std::string& path, const std::string& suffix, size_t keep) {
    const std::string folder = parent_of(path);
    const std::string prefix = fs::path(path).filename().string() + suffix + "-";
    const auto names = list_folder(folder, nullptr);
    if (!names) return;
    // (time, n): "-2" was kept after the name without a number, "-10" after "-9".
    std::vector<std::pair<std::string, long>> kept;
    for (const std::string& name : *names) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        constexpr size_t stamp_size = 15;  // YYYYMMDD-HHMMSS
        if (rest.size() < stamp_size) continue;
        long n = 1;
        if (rest.size() > stamp_size) {
            if (rest[stamp_size] != '-' || rest.size() > stamp_size + 6) continue;
            n = std::strtol(rest.c_str() + stamp_size + 1, nullptr, 10);
        }
        kept.emplace_back(rest.substr(0, stamp_size), n);
    }
    if (kept.size() <= keep) return;
    std::sort(kept.begin(), kept.end());
    for (size_t i = 0; i + keep < kept.size(); ++i) {
        std::string name = folder + "/" + prefix + kept[i].first;
        if (kept[i].second != 1) name += "-" + std::to_string(kept[i].second);
        ::unlink(name.c_str());
    }
}

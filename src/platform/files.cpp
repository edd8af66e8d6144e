// The file system's portable half: std::filesystem (with UTF-8 names, as SDL hands them out), the
// reading with its limit, the atomic write and the names of files put aside. What differs per
// system (files_system.h) is in posix/files_posix.cpp and windows/files_windows.cpp.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/files_system.h"

namespace fs = std::filesystem;

namespace {

// The portable half's own helpers, used above where they are defined.
// The folder holding path, or "." for a bare name.
std::string parent_of(const std::string& path);
// The next name to keep path aside under (files.h), its number raised by skip when a name
// turned out to be taken.
std::string aside_name(const std::string& path, const std::string& suffix, long skip);
// What a failed open of a file to read says of it, by the errno it failed with.
ReadFailure open_failure(int error_number);
// Removes a write's own temporary file; a removal that fails once (an interrupted call on a
// network file system, a scanner holding the file on Windows) is tried again. When the file
// stays, false, and reason (what failed before) says so too.
bool remove_temporary(FileWriter* writer, const std::string& temp, std::string* reason);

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
        const long n = read_some(fd, buffer, std::min(sizeof buffer, max_bytes + 1 - content.size()));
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
    const int fd = open_to_read(path);
    if (fd < 0 && errno == EISDIR) {
        if (error) *error = path + " is a folder, not a file";
        return std::nullopt;
    }
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        *failure = open_failure(errno);
        return std::nullopt;
    }
    FileFacts facts;
    std::optional<std::string> content;
    if (!facts_of(fd, &facts)) {
        if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
        *failure = ReadFailure::failed;
    } else if (facts.kind == FileFacts::folder) {
        if (error) *error = path + " is a folder, not a file";
    } else if (facts.kind != FileFacts::regular) {
        if (error) *error = path + " is " + facts.other_kind + ", not a file";
    } else if (facts.size > max_bytes) {
        if (error) *error = too_big(path, facts.size, max_bytes);
    } else {
        content = read_limited(fd, path, max_bytes, error, failure);
    }
    close_file(fd);
    if (content) *failure = ReadFailure::none;
    return content;
}

bool FileWriter::write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const long n = write_some(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

constexpr const char* temp_mark = ".tmp";

// The name of this process's own temporary file beside path, before any "-2", "-3"...
std::string own_temporary(const std::string& path) {
    return path + temp_mark + "-" + std::to_string(process_number());
}

// Whether name is one of path's temporary files: path + ".tmp" (the one name of older versions)
// or path + ".tmp-" and anything.
bool is_temporary_of(const std::string& name, const std::string& path) {
    const std::string base = fs::u8path(path).filename().u8string() + temp_mark;
    return name == base || name.rfind(base + "-", 0) == 0;
}

// Removes the temporaries that no write holds any more (how a system tells: remove_if_left).
void remove_leftover_temporaries(const std::string& path) {
    const std::string folder = parent_of(path);
    const auto names = list_folder(folder, nullptr);
    if (!names) return;
    const std::string own = fs::u8path(own_temporary(path)).filename().u8string();
    for (const std::string& name : *names) {
        if (!is_temporary_of(name, path)) continue;
        remove_if_left(folder + "/" + name, name == own || name.rfind(own + "-", 0) == 0);
    }
}

// Creates this process's own temporary file beside path, exclusively, and locks it; the name
// comes back in temp. A file that is no longer the one made (a cleaner of another copy took it
// before the lock) is made again under a new name.
int create_temporary(const std::string& path, std::string* temp, std::string* error) {
    const std::string base = own_temporary(path);
    for (int n = 1; n < 1000; ++n) {
        *temp = n == 1 ? base : base + "-" + std::to_string(n);
        const int fd = create_exclusive(*temp);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        if (lock_new_temporary(fd, *temp)) return fd;
        close_file(fd);  // removed or replaced under us: no longer ours to remove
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
    keep_permissions(fd, path);
    errno = 0;
    int failed_errno = 0;
    if (!writer->write_all(fd, bytes) || sync_file(fd) != 0) failed_errno = errno ? errno : EIO;
    // The lock outlives the first handle until the rename, so that no cleaner takes the finished
    // file for a leftover; closing the first one reports what the file system still had to say.
    const int lock = hold_lock(fd);
    if (lock < 0 && !failed_errno) failed_errno = errno;
    if (close_file(fd) != 0 && !failed_errno) failed_errno = errno ? errno : EIO;
    if (failed_errno) {
        std::string reason = std::strerror(failed_errno);
        remove_temporary(writer, temp, &reason);
        if (lock >= 0) release_lock(lock);
        if (error) *error = "cannot write " + path + ": " + reason;
        return false;
    }
    std::string reason;
    const bool replaced = replace_file(temp, path, &reason);
    if (!replaced) remove_temporary(writer, temp, &reason);
    release_lock(lock);
    if (!replaced) {
        if (error) *error = "cannot replace " + path + ": " + reason;
        return false;
    }
    sync_folder(parent_of(path));
    return true;
}

namespace {

// Where a file without second names (some file systems, a page's) is kept: a copy, made
// exclusively; 0, or the errno it failed with.
int copy_aside(const std::string& bytes, const std::string& name, const std::string& path) {
    const int fd = create_exclusive(name);
    if (fd < 0) return errno;
    keep_permissions(fd, path);
    FileWriter plain;
    errno = 0;
    const bool written = plain.write_all(fd, bytes) && sync_file(fd) == 0;
    if (close_file(fd) == 0 && written) return 0;
    const int why = errno ? errno : EIO;
    plain.remove_file(name);
    return why;
}

}  // namespace

std::optional<std::string> keep_aside(const std::string& path, const std::string& bytes, const std::string& suffix,
                                      std::string* error) {
    for (long skip = 0; skip < 1000; ++skip) {
        const std::string name = aside_name(path, suffix, skip);
        // A second name for the same file: nothing is copied, and a crash leaves nothing half-written.
        int why = second_name(path, name);
        if (why != 0 && why != EEXIST) why = copy_aside(bytes, name, path);
        if (why == 0) {
            sync_folder(parent_of(path));
            return name;
        }
        if (why != EEXIST) {
            if (error) *error = "cannot keep " + path + " as " + name + ": " + std::strerror(why);
            return std::nullopt;
        }
    }
    if (error) *error = "cannot keep " + path + ": every name is taken";
    return std::nullopt;
}

// Wraps std::filesystem calls so that failures come back as a result or a text rather than an
// exception, and manages the dated names under which files are put aside. The two ends of that
// naming must agree: aside_name and the numbering in move_aside build a name, and
// drop_oldest_aside takes it apart again to find the oldest. Renaming, syncing and the time stamp
// come from the system's own half.
std::optional<std::vector<std::string>> list_folder(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::directory_iterator it(fs::u8path(path), ec);
    if (ec) {
        if (error) *error = "cannot list " + path + ": " + ec.message();
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().u8string());
    }
    // A failed increment also turns the iterator into the end one, so the loop can finish without
    // reaching its break; checked here, a listing cut short is reported instead of passing for a
    // complete one.
    if (ec) {
        if (error) *error = "cannot list " + path + ": " + ec.message();
        return std::nullopt;
    }
    return names;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::u8path(path), ec);
}

bool is_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(path), ec);
}

bool make_folder(const std::string& path, std::string* error) {
    std::error_code ec;
    // Follows links, so a link to a folder counts as one already there.
    if (fs::is_directory(fs::u8path(path), ec)) return true;
    fs::create_directories(fs::u8path(path), ec);
    if (ec) {
        if (error) *error = "cannot create folder " + path + ": " + ec.message();
        return false;
    }
    return true;
}

namespace {

std::string parent_of(const std::string& path) {
    const std::string parent = fs::u8path(path).parent_path().u8string();
    return parent.empty() ? "." : parent;
}

// A file kept aside, as its name tells: its number and its time.
struct KeptAside {
    long number = 0;
    std::string stamp;
    std::string name;  // in the folder
};

// The files kept aside from path with this suffix. Names without a number (kept by earlier
// versions, with "-2", "-3"... only when a second was taken) count as number 1, so every file
// kept from now on comes after them.
std::vector<KeptAside> kept_aside(const std::string& path, const std::string& suffix) {
    const std::string prefix = fs::u8path(path).filename().u8string() + suffix + "-";
    const auto names = list_folder(parent_of(path), nullptr);
    std::vector<KeptAside> kept;
    if (!names) return kept;
    constexpr size_t stamp_size = 15;  // YYYYMMDD-HHMMSS
    for (const std::string& name : *names) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        if (rest.size() < stamp_size || rest[8] != '-') continue;
        long number = 1;
        if (rest.size() > stamp_size) {
            const std::string digits = rest.substr(stamp_size + 1);
            if (rest[stamp_size] != '-' || digits.empty() || digits.size() > 9 ||
                digits.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            number = std::strtol(digits.c_str(), nullptr, 10);
        }
        kept.push_back({number, rest.substr(0, stamp_size), name});
    }
    return kept;
}

// The time in UTC as YYYYMMDD-HHMMSS.
std::string utc_time_stamp() {
    std::tm utc{};
    char stamp[32] = "";
    if (utc_now(&utc)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

std::string aside_name(const std::string& path, const std::string& suffix, long skip) {
    long last = 0;
    for (const KeptAside& k : kept_aside(path, suffix)) last = std::max(last, k.number);
    return path + suffix + "-" + utc_time_stamp() + "-" + std::to_string(last + 1 + skip);
}

}  // namespace

std::optional<std::string> move_aside(const std::string& path, const std::string& suffix, std::string* error) {
    std::string name = aside_name(path, suffix, 0);
    for (long skip = 1; path_taken(name); ++skip) name = aside_name(path, suffix, skip);
    if (!rename_path(path, name, error)) return std::nullopt;
    sync_folder(parent_of(path));
    return name;
}

void drop_oldest_aside(const std::string& path, const std::string& suffix, size_t keep,
                       const std::string& just_kept) {
    std::vector<KeptAside> kept = kept_aside(path, suffix);
    if (kept.size() <= keep) return;
    std::sort(kept.begin(), kept.end(), [](const KeptAside& a, const KeptAside& b) {
        return std::tie(a.number, a.stamp, a.name) < std::tie(b.number, b.stamp, b.name);
    });
    const std::string folder = parent_of(path);
    const std::string spared = fs::u8path(just_kept).filename().u8string();
    size_t to_drop = kept.size() - keep;
    for (const KeptAside& k : kept) {
        if (to_drop == 0) break;
        if (k.name == spared) continue;
        std::error_code ec;
        fs::remove(fs::u8path(folder + "/" + k.name), ec);
        --to_drop;
    }
}

namespace {

bool remove_temporary(FileWriter* writer, const std::string& temp, std::string* reason) {
    int why = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (writer->remove_file(temp)) return true;
        why = errno;
        if (why == ENOENT) return true;
    }
    *reason += "; its temporary file " + temp + " is left, it cannot be removed: " + std::strerror(why);
    return false;
}

ReadFailure open_failure(int error_number) {
    switch (error_number) {
        case ENOENT: return ReadFailure::missing;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ELOOP:
        case ENXIO:
        case ENODEV:
        case EOVERFLOW:
        case EFBIG: return ReadFailure::refused;
        default: return ReadFailure::failed;
    }
}

}  // namespace

// The file system's portable half: std::filesystem (with UTF-8 names, as SDL hands them out) and
// the names of files put aside. What differs per system is in files_posix.cpp and
// files_windows.cpp.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/files_system.h"

namespace fs = std::filesystem;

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
    if (fs::is_directory(fs::u8path(path), ec)) return true;
    fs::create_directories(fs::u8path(path), ec);
    if (ec) {
        if (error) *error = "cannot create folder " + path + ": " + ec.message();
        return false;
    }
    return true;
}

std::string parent_of(const std::string& path) {
    const std::string parent = fs::u8path(path).parent_path().u8string();
    return parent.empty() ? "." : parent;
}

namespace {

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

}  // namespace

std::string aside_name(const std::string& path, const std::string& suffix, long skip) {
    long last = 0;
    for (const KeptAside& k : kept_aside(path, suffix)) last = std::max(last, k.number);
    return path + suffix + "-" + utc_time_stamp() + "-" + std::to_string(last + 1 + skip);
}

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

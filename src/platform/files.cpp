// The file system's portable half: std::filesystem (with UTF-8 names, as SDL hands them out) and
// the names of files put aside. What differs per system is in files_posix.cpp and
// files_windows.cpp.
#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/files_system.h"

namespace fs = std::filesystem;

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

std::string parent_of(const std::string& path) {
    const std::string parent = fs::u8path(path).parent_path().u8string();
    return parent.empty() ? "." : parent;
}

// path + suffix + "-" + the local time; the caller adds "-2", "-3"... when that name is taken.
std::string aside_name(const std::string& path, const std::string& suffix) {
    return path + suffix + "-" + local_time_stamp();
}

std::optional<std::string> move_aside(const std::string& path, const std::string& suffix, std::string* error) {
    const std::string base = aside_name(path, suffix);
    std::string name = base;
    // Counting starts at 2 because the bare name stands for 1. The search comes before the rename
    // since a POSIX rename would silently replace a file already there.
    for (int n = 2; path_taken(name); ++n) name = base + "-" + std::to_string(n);
    if (!rename_path(path, name, error)) return std::nullopt;
    sync_folder(parent_of(path));
    return name;
}

void drop_oldest_aside(const std::string& path, const std::string& suffix, size_t keep) {
    const std::string folder = parent_of(path);
    const std::string prefix = fs::u8path(path).filename().u8string() + suffix + "-";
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
            // At most five characters may follow the second dash: "20240102-030405-10" gives n =
            // 10, while a longer tail is taken for some other file and left alone.
            if (rest[stamp_size] != '-' || rest.size() > stamp_size + 6) continue;
            n = std::strtol(rest.c_str() + stamp_size + 1, nullptr, 10);
        }
        kept.emplace_back(rest.substr(0, stamp_size), n);
    }
    if (kept.size() <= keep) return;
    // The fixed-width stamp sorts by time as plain text, and n compares as a number.
    std::sort(kept.begin(), kept.end());
    // Adding keep to i, rather than subtracting it from the size, cannot wrap below zero: with 5
    // files and keep 3, only entries 0 and 1 go.
    for (size_t i = 0; i + keep < kept.size(); ++i) {
        std::string name = folder + "/" + prefix + kept[i].first;
        if (kept[i].second != 1) name += "-" + std::to_string(kept[i].second);
        std::error_code ec;
        // A failed removal is ignored; the file is still listed at the next call.
        fs::remove(fs::u8path(name), ec);
    }
}

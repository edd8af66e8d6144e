// The file system's portable half: std::filesystem (with UTF-8 names, as SDL hands them out) and
// the names of files put aside. What differs per system is in files_posix.cpp and
// files_windows.cpp.
#include "platform/files.h"

#include <filesystem>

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

std::optional<std::string> move_aside(const std::string& path, const std::string& suffix, std::string* error) {
    const std::string base = path + suffix + "-" + local_time_stamp();
    std::string name = base;
    for (int n = 2; path_taken(name); ++n) name = base + "-" + std::to_string(n);
    if (!rename_path(path, name, error)) return std::nullopt;
    sync_folder(parent_of(path));
    return name;
}

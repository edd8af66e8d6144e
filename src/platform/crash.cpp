// The crash reports' portable half: the report's first lines, which both systems' handlers write,
// and finding a report the player has not been told of. A told report is made read-only: the
// mark needs no other file, and a report is not edited anyway.
#include "platform/crash.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <string>
#include <system_error>
#include <vector>

#include "platform/crash_report.h"

namespace fs = std::filesystem;

namespace {

std::string sdl_line() {
    SDL_version built{};
    SDL_version running{};
    SDL_VERSION(&built);
    SDL_GetVersion(&running);
    auto text = [](const SDL_version& v) {
        return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    };
    return "SDL: " + text(running) + " (built with " + text(built) + ")\n";
}

// crash-YYYYMMDD-HHMMSS.txt, then -2, -3... within the same second: the time, then the number.
std::pair<std::string, long> report_order(const fs::path& path) {
    const std::string name = path.filename().u8string();
    constexpr size_t stamp_end = 6 + 15;  // "crash-" and YYYYMMDD-HHMMSS
    const std::string stamp = name.substr(0, stamp_end);
    long n = 1;
    if (name.size() > stamp_end + 4 && name[stamp_end] == '-') n = std::strtol(name.c_str() + stamp_end + 1, nullptr, 10);
    return {stamp, n};
}

}  // namespace

void prepare_crash_report_head(CrashReportHead& head, const std::string& first_line, const std::string& system_line) {
    const std::string text = first_line + "\n" + system_line + sdl_line();
    head.size = text.size() < sizeof head.text ? text.size() : sizeof head.text;
    std::memcpy(head.text, text.data(), head.size);
}

std::string crash_report_folder(const std::string& folder) {
    std::error_code ec;
    const std::string where = fs::weakly_canonical(fs::u8path(folder), ec).u8string();
    return ec ? folder : where;
}

std::optional<std::string> untold_crash_report(const std::string& folder) {
    std::error_code ec;
    fs::directory_iterator it(fs::u8path(folder), ec);
    if (ec) return std::nullopt;
    std::vector<fs::path> untold;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().u8string();
        const bool report = name.rfind("crash-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".txt";
        if (!report || !it->is_regular_file(ec)) continue;
        const fs::perms perms = it->status(ec).permissions();
        if ((perms & fs::perms::owner_write) != fs::perms::none) untold.push_back(it->path());
    }
    if (untold.empty()) return std::nullopt;
    fs::path newest = untold.front();
    for (const fs::path& path : untold) {
        if (report_order(path) > report_order(newest)) newest = path;
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    }
    return fs::weakly_canonical(newest, ec).u8string();
}

/*
 * Builds the folder's path from the environment without creating it.
 */
#include "platform/user_data.h"

#include <cstdlib>

namespace {

// An unset variable arrives as null and an empty one fails on its first character.
bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string user_data_folder(const std::string& name) {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (absolute(data_home)) return std::string(data_home) + "/" + name;
    const char* home = std::getenv("HOME");
    if (absolute(home)) return std::string(home) + "/.local/share/" + name;
    return {};
}

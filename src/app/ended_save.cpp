#include "app/ended_save.h"

#include "app/save_file.h"
#include "platform/files.h"
#include "rules/save_format.h"

std::string ended_save_words() {
    if (!is_file(save_path)) return "";
    std::string error;  // told when "continue" is chosen, not here
    const auto bytes = read_whole_file(save_path, &error);
    if (!bytes) return "";
    const auto record = decode_record(*bytes, &error);
    if (!record) return "";
    const std::string fresh = ": \"new\" starts a new campaign";
    if (record->core <= 0) {
        return "The saved game has ended, the core fell on level " + std::to_string(record->level) + ", wave " +
               std::to_string(record->wave) + fresh;
    }
    // "continue" plays the campaign: past its tenth level that is its credits.
    if (record->level > 10) return "The saved campaign is won" + fresh;
    return "";
}

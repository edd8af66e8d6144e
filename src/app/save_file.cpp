// The save file, "continue" and "quit": where the record is kept and when it is written.
#include "app/save_file.h"

#include <cstdio>
#include <utility>

#include "app/gameplay.h"
#include "platform/files.h"
#include "rules/config.h"
#include "rules/save_format.h"

bool save_record(const Record& record, std::string* error) {
    return write_file_atomic(save_path, encode_record(record), error);
}

namespace {

// The save as "continue" reads it: none, with the reason, when it cannot be played.
std::optional<Record> read_save(std::string* error) {
    std::optional<Record> loaded;
    if (const auto bytes = read_whole_file(save_path, error, max_save_bytes)) {
        loaded = decode_record(*bytes, error);
        if (!loaded) *error = std::string(save_path) + ": " + *error;
    }
    return loaded;
}

}  // namespace

Outcome continue_game(SDL_Surface* surface) {
    std::string error;
    std::optional<Record> loaded = read_save(&error);
    if (!loaded) {
        // Nothing has changed yet: the menu stays, with the progress it had.
        std::fprintf(stderr, "vorrel 28: cannot continue: %s\n", error.c_str());
        menu_message = path_taken(save_path) ? "Cannot continue: " + error : "Nothing to continue: no saved game yet";
        return Outcome::back;
    }
    data = std::move(*loaded);
    record_touched = true;
    return gameplay(surface);
}

namespace {

bool keep_unreadable_save(std::string* error) {
    // A save this game cannot read may still be read by a newer one, or once its permissions
    // are mended: it is put aside, never overwritten. A folder in its place is left alone.
    std::string why;
    if (!path_taken(save_path) || is_folder(save_path) || read_save(&why)) return true;
    const std::optional<std::string> kept = move_aside(save_path, ".unreadable", error);
    if (!kept) return false;
    std::fprintf(stderr, "vorrel 28: kept the unreadable save as %s; %s\n", kept->c_str(), why.c_str());
    return true;
}

}  // namespace

bool save_progress(std::string* error) {
    return make_folder(save_folder, error) && keep_unreadable_save(error) && save_record(data, error);
}

Outcome quit_game(SDL_Surface*) { return Outcome::quit; }

int save_on_quit() {
    // A save of an earlier run is worth more than the untouched start-up record.
    if (!record_touched && path_taken(save_path) && !is_folder(save_path)) return 0;
    std::string error;
    const bool saved = save_progress(&error);
    // A save that failed must not look like a clean exit; the old file is still there.
    if (!saved) std::fprintf(stderr, "vorrel 28: cannot save: %s\n", error.c_str());
    return saved ? 0 : 2;
}

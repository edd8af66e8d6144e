// The save file, "continue" and "quit": where the record is kept and when it is written.
#include "app/save_file.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/user_data.h"
#include "rules/config.h"
#include "rules/save_format.h"

std::string game_save_folder() {
#ifdef VORREL_USER_SAVE
    const std::string folder = user_data_folder("vorrel28");
    if (!folder.empty()) return folder;
#endif
    return "../data";
}

namespace {

// Replaced saves kept beside the save: a player who always starts "new" adds one at every quit,
// and three leave time to notice a mistake over a few sessions while the folder stays small.
// Unreadable saves put aside are kept by the same count.
constexpr size_t replaced_saves_kept = 3;

bool write_save(const std::string& bytes, std::string* error) {
    if (!write_file_atomic(save_path, bytes, error)) return false;
    own_save = bytes;
    return true;
}

// The save file as it is on disk: its bytes, and the record in them when it can be played (the
// reason otherwise).
struct SaveOnDisk {
    std::optional<std::string> bytes;
    std::optional<Record> record;
    ReadFailure failure = ReadFailure::none;  // why there are no bytes
};

SaveOnDisk read_save(std::string* error) {
    SaveOnDisk save;
    save.bytes = read_whole_file(save_path, error, max_save_bytes, &save.failure);
    if (save.bytes) {
        save.record = decode_record(*save.bytes, error);
        if (!save.record) *error = std::string(save_path) + ": " + *error;
    }
    return save;
}

}  // namespace

bool save_record(const Record& record, std::string* error) { return write_save(encode_record(record), error); }

bool load_saved_game() {
    std::string error;
    SaveOnDisk save = read_save(&error);
    if (!save.record) {
        // Nothing has changed yet: the menu stays, with the progress it had.
        std::fprintf(stderr, "vorrel 28: cannot continue: %s\n", error.c_str());
        save_refused = look_at(save_path, nullptr) != Look::nothing;
        menu_message = save_refused ? "Cannot continue: " + error : "Nothing to continue: no saved game yet";
        return false;
    }
    data = std::move(*save.record);
    own_save = std::move(save.bytes);
    save_refused = false;
    record_touched = true;
    return true;
}

namespace {

// A save this game cannot read may still be read by a newer one, or once its permissions are
// mended: it is put aside, never overwritten. A readable save of another game (one this run did
// not load or write) gets a second name before it is replaced: kept says which, and note what to
// say once the new save is written. A save that holds the start-up record, or what is about to be
// written, has nothing to lose. Only "no such file" means there is no save: a save that cannot
// be looked at or read (a disk error, no descriptors left) may be any game, and stays as it is
// while the quit is refused.
bool keep_old_save(const std::string& bytes, std::optional<std::string>* kept, std::string* note,
                   std::string* error) {
    const Look there = look_at(save_path, error);
    if (there == Look::no_answer) return false;
    if (there == Look::nothing || is_folder(save_path)) return true;
    std::string why;
    const SaveOnDisk old = read_save(&why);
    if (old.failure == ReadFailure::missing) return true;
    if (old.failure == ReadFailure::failed) {
        *error = why;
        return false;
    }
    if (!old.record) {
        const std::optional<std::string> name = move_aside(save_path, ".unreadable", error);
        if (!name) return false;
        drop_oldest_aside(save_path, ".unreadable", replaced_saves_kept, *name);
        std::fprintf(stderr, "vorrel 28: kept the unreadable save as %s; %s\n", name->c_str(), why.c_str());
        return true;
    }
    if (*old.bytes == bytes || *old.bytes == own_save || *old.bytes == encode_record(Record{})) return true;
    *kept = keep_aside(save_path, *old.bytes, ".replaced", error);
    if (!*kept) return false;
    *note = "kept the save it replaced (level " + std::to_string(old.record->level) + ", wave " +
            std::to_string(old.record->wave) + ", score " + std::to_string(old.record->score) + ") as " + **kept;
    return true;
}

}  // namespace

bool save_progress(std::string* error) {
    const std::string bytes = encode_record(data);
    std::optional<std::string> kept;
    std::string note;
    if (!make_folder(save_folder, error) || !keep_old_save(bytes, &kept, &note, error)) return false;
    if (!write_save(bytes, error)) {
        if (kept) std::remove(kept->c_str());  // the old save is still in its place
        return false;
    }
    if (kept) {
        drop_oldest_aside(save_path, ".replaced", replaced_saves_kept, *kept);
        std::fprintf(stderr, "vorrel 28: %s\n", note.c_str());
    }
    return true;
}

bool save_as_play_goes(std::string* error) {
    if (save_progress(error)) return true;
    std::fprintf(stderr, "vorrel 28: cannot save: %s\n", error->c_str());
    return false;
}

Outcome quit_game(SDL_Surface*) { return Outcome::quit; }

int save_on_quit() {
    // A save of an earlier run is worth more than the untouched start-up record; a save that
    // "continue" refused holds no game to keep, so the quit writes the record after all.
    if (!record_touched && !save_refused && path_taken(save_path) && !is_folder(save_path)) return 0;
    std::string error;
    const bool saved = save_progress(&error);
    // A save that failed must not look like a clean exit; the old file is still there.
    if (!saved) std::fprintf(stderr, "vorrel 28: cannot save: %s\n", error.c_str());
    return saved ? 0 : 2;
}

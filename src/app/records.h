// The player's records: the best score and the furthest level of the campaign and of endless
// play, kept in a small text file beside the save.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/save_file.h"
#include "rules/config.h"

inline const std::string records_path = save_folder + "/records.txt";

struct BestGame {
    int64_t score = 0;
    int64_t level = 0;  // the furthest level reached; 0 before any game
    bool operator==(const BestGame& o) const { return score == o.score && level == o.level; }
};

struct Records {
    BestGame campaign;
    BestGame endless;
    BestGame& of(Mode m) { return m == Mode::campaign ? campaign : endless; }
    const BestGame& of(Mode m) const { return m == Mode::campaign ? campaign : endless; }
    bool operator==(const Records& o) const { return campaign == o.campaign && endless == o.endless; }
};

std::string encode_records(const Records& records);
// What a records file says; nothing, with *error, when it is not one.
std::optional<Records> decode_records(const std::string& text, std::string* error);
// The records as the file holds them: none yet when it is missing. A damaged file is put aside
// (never overwritten, never a reason to stop), with one line on stderr, and counts as none.
Records read_records();
// Raises the mode's records to the game's score and level where it went further, and writes
// them when anything rose. A file that cannot be written is told on stderr once a run; play
// goes on either way.
void note_records(Mode played, int64_t score, int64_t level);
// The line the credits show, or "" while nothing is kept.
std::string records_line(const Records& records);

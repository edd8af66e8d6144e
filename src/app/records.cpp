// The records file: two lines, "campaign <score> <level>" and "endless <score> <level>".
#include "app/records.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/files.h"

namespace {

// Takes one "name score level" group and leaves the stream just behind it, so a second call reads
// the next group. Extraction skips any whitespace, line breaks included.
bool read_best(std::istringstream& in, const char* name, BestGame& best) {
    std::string word;
    if (!(in >> word) || word != name) return false;
    // A number too large for int64_t fails here just as a missing one does.
    if (!(in >> best.score >> best.level)) return false;
    return best.score >= 0 && best.level >= 0;
}

// The campaign has ten levels: a won campaign's record reads 11, which no map shows.
int64_t level_reached(Mode played, int64_t level) {
    // A won campaign's 11 is kept as 10; an endless 11 stays 11.
    return played == Mode::campaign ? std::min<int64_t>(level, 10) : level;
}

}  // namespace

// A mode not yet played is written too, as "campaign 0 0", because decode_records needs both
// groups in this order.
std::string encode_records(const Records& r) {
    return "campaign " + std::to_string(r.campaign.score) + " " + std::to_string(r.campaign.level) + "\nendless " +
           std::to_string(r.endless.score) + " " + std::to_string(r.endless.level) + "\n";
}

std::optional<Records> decode_records(const std::string& text, std::string* error) {
    std::istringstream in(text);
    Records r;
    std::string rest;
    // The last test succeeds only if another word follows, so extra text refuses the file while
    // the final newline passes.
    if (!read_best(in, "campaign", r.campaign) || !read_best(in, "endless", r.endless) || (in >> rest)) {
        if (error) *error = "not \"campaign <score> <level>\" then \"endless <score> <level>\"";
        return std::nullopt;
    }
    return r;
}

Records read_records() {
    if (!path_taken(records_path)) return {};
    std::string error;
    // Reading and decoding fill the same error, so the message below names whichever step failed.
    if (const auto text = read_whole_file(records_path, &error, 4096)) {
        if (const auto records = decode_records(*text, &error)) return *records;
    }
    // Kept for the player to look at; the next record written starts a fresh file.
    std::string aside_error;
    const auto name = move_aside(records_path, ".unreadable", &aside_error);
    std::fprintf(stderr, "vorrel 28: records: %s: %s; %s\n", records_path.c_str(), error.c_str(),
                 name ? ("kept it as " + *name).c_str() : ("could not put it aside: " + aside_error).c_str());
    return {};
}

void note_records(Mode played, int64_t score, int64_t level) {
    Records records = read_records();
    BestGame& best = records.of(played);
    const BestGame before = best;
    // Score and level rise separately: a best of 500 at level 7 and a game of 800 at level 4 give
    // 800 at level 7.
    best.score = std::max(best.score, score);
    best.level = std::max(best.level, level_reached(played, level));
    if (best == before) return;
    std::string error;
    static bool told = false;
    // The write is tried only once the folder exists. told is tested last, so it silences repeated
    // messages but never skips a write.
    if ((!make_folder(save_folder, &error) || !write_file_atomic(records_path, encode_records(records), &error)) &&
        !told) {
        std::fprintf(stderr, "vorrel 28: cannot save records: %s\n", error.c_str());
        told = true;
    }
}

std::string records_line(const Records& r) {
    std::string line;
    const auto part = [&](const char* name, const BestGame& b) {
        // Level 0 marks a mode with no game yet, which is left out; the "; " appears only between
        // two shown parts.
        if (b.level == 0) return;
        if (!line.empty()) line += "; ";
        line += std::string("best ") + name + ": " + std::to_string(b.score) + " points, level " + std::to_string(b.level);
    };
    part("campaign", r.campaign);
    part("endless", r.endless);
    return line;
}

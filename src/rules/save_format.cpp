// The save file: one progress record in our own binary format, replaced whole at every quit.
//
//   magic "VRL28SAV", u32 format version
//   record: i64 level, i64 score, targets, towers, i64 money, i64 wave, i64 core
//     targets: u32 count, then each targeted enemy once, in order of first use
//     towers:  u32 count, then each tower; its target is an index into targets or none_marker
//   u32 CRC-32 of every byte before it
//
// Integers are little-endian and fixed-width; a text is a u32 byte count and the bytes.
// Every accepted file has exactly one encoding, so encode(decode(f)) == f.
//
// A saved campaign outlives the version that wrote it: the reader keeps one reader per format
// version ever written (format_readers), each giving today's record, and the writer writes the
// newest. A new version adds its reader; the old ones stay, converting what changed, and
// tests/support/saves gets a file written by the game in the new version.
#include "rules/save_format.h"

#include <cstdio>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "rules/config.h"

namespace {

constexpr std::string_view save_magic = "VRL28SAV";
constexpr uint32_t save_version = 1;  // what the writer writes: the newest
constexpr uint32_t none_marker = 0xFFFFFFFFu;  // a tower without a target
constexpr size_t header_size = 8 + 4;
constexpr size_t crc_size = 4;

// Bounds far above anything the game holds (one tower per tile of a 20 x 20 board, enemy
// kinds from file names), checked before anything is allocated.
constexpr uint32_t max_towers = 65536;
constexpr uint32_t max_targets = max_towers;
constexpr uint32_t max_text_bytes = 1024;
constexpr size_t min_enemy_bytes = 8 + 8 + 4 + 8 + 8;
constexpr size_t min_tower_bytes = 8 + 8 + 4 + 8 + 8 + 4 + 5 * 8;

// What play can reach. Towers stand where a click on the board can place them; enemies never
// leave the grid, which is never larger than the board. Numbers that grow without a fixed
// bound are held to what a century of play at 60 passes a second could reach, which keeps
// every sum of play far from overflowing:
//   a level needs ten wave closes, at most one per pass;
//   health is drawn as health_draw says, at most at the toughest tactic's scale;
//   each tower scores at most 100 and earns at most 1 money per pass;
//   core only falls, by one per enemy at the exit, and at most one enemy enters per pass.
constexpr int64_t longest_run = int64_t{60} * 60 * 60 * 24 * 366 * 100;  // passes
constexpr int64_t tower_columns = map_size - 1;                         // columns 0..18
constexpr int64_t max_placed_towers = tower_columns * (map_size - 1);   // rows 1..19
constexpr int64_t waves_per_level = 10;
constexpr int64_t max_record_level = 1 + longest_run / waves_per_level;
constexpr int64_t toughest_scale() {
    int64_t scale = 1;
    for (const TacticKind& t : tactics) scale = t.health_scale > scale ? t.health_scale : scale;
    return scale;
}
constexpr int64_t max_health = health_draw(waves_per_level, max_record_level, Tactic::many_of_one).high * toughest_scale();
constexpr int64_t max_score = longest_run * max_placed_towers * 100;
constexpr int64_t start_money = 50;  // a new record's
constexpr int64_t max_money = start_money + longest_run * max_placed_towers;
constexpr int64_t min_core = 1 - longest_run;
constexpr int64_t max_core = 30;  // a new record's: core never rises
constexpr int64_t max_enemy_wait = 3 * game_speed;  // an enemy counts up to this, then acts

// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320).
uint32_t crc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFFu);
}

void put_i64(std::string& out, int64_t v) {
    const auto u = static_cast<uint64_t>(v);  // two's complement, whatever the sign
    for (int i = 0; i < 8; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFFu);
}

void put_text(std::string& out, const std::string& text) {
    put_u32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

uint32_t get_u32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// A kind from a refused file may hold anything; the reason must stay one readable line.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return text.size() > 40 ? out + "..." : out;
}

// Reads the content between the header and the checksum; the first failure is kept as the reason.
class Reader {
public:
    Reader(std::string_view bytes, size_t from, size_t end) : bytes_(bytes), pos_(from), end_(end) {}

    size_t remaining() const { return end_ - pos_; }
    const std::string& error() const { return error_; }
    std::string where = "the record";  // names what is being read, for the reason

    bool fail(const std::string& reason) {
        if (error_.empty()) error_ = reason;
        return false;
    }

    bool u32(uint32_t& v) {
        if (remaining() < 4) return fail("file ends inside " + where);
        v = get_u32(bytes_, pos_);
        pos_ += 4;
        return true;
    }

    bool i64(int64_t& v) {
        if (remaining() < 8) return fail("file ends inside " + where);
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        v = static_cast<int64_t>(u);
        pos_ += 8;
        return true;
    }

    bool text(std::string& out) {
        uint32_t size = 0;
        if (!u32(size)) return false;
        if (size > max_text_bytes) {
            return fail(where + ": text of " + std::to_string(size) + " bytes, at most " +
                        std::to_string(max_text_bytes) + " allowed");
        }
        if (size > remaining()) return fail("file ends inside " + where);
        out.assign(bytes_.substr(pos_, size));
        pos_ += size;
        return true;
    }

    // A count that the rest of the file could really hold, each item at least item_bytes long.
    bool count(uint32_t& n, uint32_t limit, size_t item_bytes, const char* items) {
        if (!u32(n)) return false;
        if (n > limit) {
            return fail(std::to_string(n) + " " + items + ", at most " + std::to_string(limit) + " allowed");
        }
        if (n > remaining() / item_bytes) {
            return fail(std::to_string(n) + " " + items + " cannot fit in the " + std::to_string(remaining()) +
                        " bytes left");
        }
        return true;
    }

private:
    std::string_view bytes_;
    size_t pos_;
    size_t end_;
    std::string error_;
};

using TargetIndex = std::unordered_map<const Enemy*, uint32_t>;
using Targets = std::vector<std::shared_ptr<Enemy>>;

// ---- one writer and one reader per structure, field by field in declaration order ----

void write_enemy(std::string& out, const Enemy& enemy) {
    put_i64(out, enemy.x);
    put_i64(out, enemy.y);
    put_text(out, enemy.type);
    put_i64(out, enemy.last_action);
    put_i64(out, enemy.health);
}

bool read_enemy(Reader& in, std::shared_ptr<Enemy>& enemy) {
    int64_t x = 0, y = 0, last_action = 0, health = 0;
    std::string type;
    if (!in.i64(x) || !in.i64(y) || !in.text(type) || !in.i64(last_action) || !in.i64(health)) return false;
    enemy = std::make_shared<Enemy>(Pos{x, y}, std::move(type), last_action, health);
    return true;
}

void write_tower(std::string& out, const Tower& tower, const TargetIndex& targets) {
    put_i64(out, tower.x);
    put_i64(out, tower.y);
    put_text(out, tower.type);
    put_i64(out, tower.last_action);
    put_i64(out, tower.level);
    put_u32(out, tower.current_enemy ? targets.at(tower.current_enemy.get()) : none_marker);
    put_i64(out, tower.damage);
    put_i64(out, tower.max_level);
    put_i64(out, tower.range);
    put_i64(out, tower.upgrade_cost);
    put_i64(out, tower.original_cost);
}

// used counts the targets referenced so far: a new one must be the next of the table.
bool read_tower(Reader& in, std::vector<Tower>& towers, const Targets& targets, uint32_t& used) {
    int64_t x = 0, y = 0;
    std::string type;
    if (!in.i64(x) || !in.i64(y) || !in.text(type)) return false;
    const TowerKind* kind = find_tower_kind(type);
    if (!kind) return in.fail(in.where + ": unknown tower kind \"" + printable(type) + "\"");
    Tower tower(Pos{x, y}, std::move(type));

    uint32_t target = 0;
    if (!in.i64(tower.last_action) || !in.i64(tower.level) || !in.u32(target)) return false;
    if (tower.level < 1 || tower.level > kind->max_level) {
        return in.fail(in.where + ": level " + std::to_string(tower.level) + " outside 1.." +
                       std::to_string(kind->max_level) + " for " + kind->name);
    }
    if (target != none_marker) {
        if (target >= targets.size()) {
            return in.fail(in.where + ": target " + std::to_string(target) + " out of range (" +
                           std::to_string(targets.size()) + " saved)");
        }
        if (target > used) {
            return in.fail(in.where + ": target " + std::to_string(target) + " used before target " +
                           std::to_string(used));
        }
        if (target == used) ++used;
        tower.current_enemy = targets[target];
    }
    if (!in.i64(tower.damage) || !in.i64(tower.max_level) || !in.i64(tower.range) || !in.i64(tower.upgrade_cost) ||
        !in.i64(tower.original_cost)) {
        return false;
    }
    towers.push_back(std::move(tower));
    return true;
}

void write_towers(std::string& out, const std::vector<Tower>& towers) {
    TargetIndex index;
    std::vector<const Enemy*> table;
    for (const Tower& tower : towers) {
        const Enemy* enemy = tower.current_enemy.get();
        if (enemy && index.emplace(enemy, static_cast<uint32_t>(table.size())).second) table.push_back(enemy);
    }
    put_u32(out, static_cast<uint32_t>(table.size()));
    for (const Enemy* enemy : table) write_enemy(out, *enemy);
    put_u32(out, static_cast<uint32_t>(towers.size()));
    for (const Tower& tower : towers) write_tower(out, tower, index);
}

bool read_towers(Reader& in, std::vector<Tower>& towers) {
    uint32_t count = 0;
    in.where = "the target table";
    if (!in.count(count, max_targets, min_enemy_bytes, "targets")) return false;
    Targets targets(count);
    for (uint32_t i = 0; i < count; ++i) {
        in.where = "target " + std::to_string(i);
        if (!read_enemy(in, targets[i])) return false;
    }
    in.where = "the tower list";
    if (!in.count(count, max_towers, min_tower_bytes, "towers")) return false;
    towers.reserve(count);
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        in.where = "tower " + std::to_string(i);
        if (!read_tower(in, towers, targets, used)) return false;
    }
    if (used < targets.size()) return in.fail("target " + std::to_string(used) + " is targeted by no tower");
    return true;
}

void write_record(std::string& out, const Record& record) {
    put_i64(out, record.level);
    put_i64(out, record.score);
    write_towers(out, record.towers);
    put_i64(out, record.money);
    put_i64(out, record.wave);
    put_i64(out, record.core);
}

bool read_record(Reader& in, Record& record) {
    if (!in.i64(record.level) || !in.i64(record.score)) return false;
    if (!read_towers(in, record.towers)) return false;
    in.where = "the record";
    return in.i64(record.money) && in.i64(record.wave) && in.i64(record.core);
}

// ---- values: the reader takes only what the game itself can have written ----

std::string outside(const std::string& what, int64_t value, int64_t low, int64_t high) {
    if (value >= low && value <= high) return "";
    return what + " " + std::to_string(value) + " outside " + std::to_string(low) + ".." + std::to_string(high);
}

std::string check_enemy(const Enemy& enemy) {
    std::string why = outside("column", enemy.x, 0, map_size - 1);
    if (why.empty()) why = outside("row", enemy.y, 0, map_size - 1);
    if (why.empty()) why = outside("counter", enemy.last_action, 0, max_enemy_wait);
    if (why.empty()) why = outside("health", enemy.health, 0, max_health);
    return why;
}

// Every stat follows from the kind and the level: upgrades add one to the range and 1 to 5 to
// the damage, and the next upgrade costs the original cost times 1 + 2 + ... + level.
std::string check_tower(const Tower& tower) {
    const TowerKind& kind = *find_tower_kind(tower.type);
    const int64_t ups = tower.level - 1;
    std::string why = outside("column", tower.x, 0, tower_columns - 1);
    if (why.empty()) why = outside("row", tower.y, 1, map_size - 1);
    if (why.empty()) why = outside("counter", tower.last_action, 0, game_speed);
    if (why.empty()) {
        why = outside("damage", tower.damage, kind.damage + ups, kind.damage + max_upgrade_bonus * ups);
    }
    if (why.empty()) why = outside("top level", tower.max_level, kind.max_level, kind.max_level);
    if (why.empty()) why = outside("range", tower.range, kind.range + ups, kind.range + ups);
    const int64_t cost = kind.upgrade_cost * tower.level * (tower.level + 1) / 2;
    if (why.empty()) why = outside("upgrade cost", tower.upgrade_cost, cost, cost);
    if (why.empty()) why = outside("original cost", tower.original_cost, kind.upgrade_cost, kind.upgrade_cost);
    return why.empty() ? why : why + " for a " + kind.name + " tower at level " + std::to_string(tower.level);
}

std::string check_towers(const std::vector<Tower>& towers) {
    std::unordered_map<const Enemy*, size_t> targets;
    for (size_t i = 0; i < towers.size(); ++i) {
        const Tower& tower = towers[i];
        std::string why = check_tower(tower);
        for (size_t j = 0; why.empty() && j < i; ++j) {
            if (towers[j].pos() == tower.pos()) why = "on the same tile as tower " + std::to_string(j);
        }
        if (!why.empty()) return "tower " + std::to_string(i) + ": " + why;
        const Enemy* target = tower.current_enemy.get();
        if (!target || !targets.emplace(target, targets.size()).second) continue;
        why = check_enemy(*target);
        if (!why.empty()) return "target " + std::to_string(targets.size() - 1) + ": " + why;
    }
    return "";
}

std::string check_record(const Record& record) {
    std::string why = outside("level", record.level, 1, max_record_level);
    if (why.empty()) why = outside("wave", record.wave, 1, waves_per_level);
    if (why.empty()) why = outside("core", record.core, min_core, max_core);
    if (why.empty()) why = outside("score", record.score, 0, max_score);
    if (why.empty()) why = outside("money", record.money, 0, max_money);
    if (why.empty()) why = check_towers(record.towers);
    return why;
}

// Version 1: the record as it is today, field by field.
bool read_version_1(Reader& in, Record& record) { return read_record(in, record); }

struct FormatReader {
    uint32_t version;
    bool (*read)(Reader& in, Record& record);
};

// Every format version the game has ever written, oldest first, the newest last.
constexpr FormatReader format_readers[] = {
    {1, read_version_1},
};
static_assert(format_readers[std::size(format_readers) - 1].version == save_version,
              "the writer writes the newest version the reader knows");

const FormatReader* find_format_reader(uint32_t version) {
    for (const FormatReader& reader : format_readers) {
        if (reader.version == version) return &reader;
    }
    return nullptr;
}

std::string versions_read() {
    const uint32_t oldest = format_readers[0].version;
    if (oldest == save_version) return "version " + std::to_string(save_version);
    return "versions " + std::to_string(oldest) + " to " + std::to_string(save_version);
}

std::optional<Record> refuse(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return std::nullopt;
}

}  // namespace

std::string encode_record(const Record& record) {
    std::string out(save_magic);
    put_u32(out, save_version);
    write_record(out, record);
    put_u32(out, crc32(out));
    return out;
}

std::optional<Record> decode_record(const std::string& bytes, std::string* error) {
    if (bytes.empty()) return refuse(error, "the file is empty");
    if (bytes.size() < header_size + crc_size) {
        return refuse(error, "too short for a save file (" + std::to_string(bytes.size()) + " bytes)");
    }
    if (bytes.compare(0, save_magic.size(), save_magic) != 0) return refuse(error, "not a vorrel 28 save file");
    const uint32_t version = get_u32(bytes, save_magic.size());
    const FormatReader* format = find_format_reader(version);
    if (!format) return refuse(error, "format version " + std::to_string(version) + ", this game reads " + versions_read());
    const size_t end = bytes.size() - crc_size;
    if (get_u32(bytes, end) != crc32(std::string_view(bytes).substr(0, end))) {
        return refuse(error, "damaged or cut short (checksum mismatch)");
    }
    Reader in(bytes, header_size, end);
    Record record;
    if (!format->read(in, record)) return refuse(error, in.error());
    if (in.remaining() > 0) return refuse(error, std::to_string(in.remaining()) + " unexpected bytes after the record");
    const std::string why = check_record(record);
    if (!why.empty()) return refuse(error, why);
    return record;
}

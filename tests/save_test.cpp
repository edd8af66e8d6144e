// The save file: what a record becomes on disk, what comes back, and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/config.h"
#include "app/commands.h"
#include "app/credits.h"
#include "app/gameplay.h"
#include "app/input.h"
#include "app/menu_actions.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "rules/level_map.h"
#include "rules/placement.h"
#include "rules/save_format.h"
#include "rules/waves.h"
#include "view/assets.h"
#include "view/board.h"
#include "view/frame_cache.h"
#include "platform/files.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Builds save files by hand and from records, then checks what encode_record writes, what
// decode_record accepts and what continue_game does with the result. Hand-made files go from
// Layout through build to SaveBytes, which seals them with a checksum of its own, so one fault can
// be planted while the rest stays valid. Crafted records go the other way: a good record gets one
// bad value, is encoded, and must be refused on reading. The later fixtures work on real files in
// a temporary folder and on the global game state, which they set up before each test and reset
// after it.
constexpr int64_t int64_max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64_min = std::numeric_limits<int64_t>::min();
// The index written for a tower without a target. One less, 0xFFFFFFFE, is an ordinary index and
// is refused as out of range.
constexpr uint32_t no_target = 0xFFFFFFFFu;

// Our own CRC-32, written apart from the game's, to seal hand-made files.
uint32_t reference_crc(const std::string& bytes) {
    // The register starts with all bits set and is inverted at the end, as the standard CRC-32
    // asks; without the start value, leading zero bytes would not change the result.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte such as 0xFF would otherwise widen to a
        // negative number and flip the upper 24 bits as well.
        crc ^= static_cast<unsigned char>(c);
        // One step for each bit, lowest first, with the polynomial in its reflected form to match
        // the right shift.
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The documented layout, written by hand, so that a file can carry exactly one fault.
struct SaveBytes {
    // The calls append in the order they are chained, so a chain reads as the file's layout from
    // front to back.
    std::string out;

    SaveBytes& raw(const std::string& s) {
        out += s;
        return *this;
    }
    SaveBytes& u32(uint32_t v) {
        // Low byte first, whatever the machine's own order: 1 becomes 01 00 00 00.
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
        return *this;
    }
    SaveBytes& i64(int64_t v) {
        // Shifting the unsigned copy gives the two's complement bytes of a negative number, low
        // byte first: -3 becomes FD and then seven FF.
        for (int i = 0; i < 8; ++i) out += static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
        return *this;
    }
    // The length counts bytes, not characters, and no terminator follows the text.
    SaveBytes& text(const std::string& s) { return u32(static_cast<uint32_t>(s.size())).raw(s); }
    SaveBytes& enemy(int64_t x, int64_t y, const std::string& kind, int64_t last_action, int64_t health) {
        return i64(x).i64(y).text(kind).i64(last_action).i64(health);
    }
    // The target is an index into the enemy table written earlier in the file, or no_target. Two
    // towers that share an enemy carry the same index.
    SaveBytes& tower(int64_t x, int64_t y, const std::string& kind, int64_t last_action, int64_t level,
                     uint32_t target, int64_t damage, int64_t max_level, int64_t range, int64_t upgrade_cost,
                     int64_t original_cost) {
        i64(x).i64(y).text(kind).i64(last_action).i64(level).u32(target);
        return i64(damage).i64(max_level).i64(range).i64(upgrade_cost).i64(original_cost);
    }
    // The checksum covers everything appended so far, magic included, but not itself. The builder
    // is left unchanged.
    std::string sealed() const {
        SaveBytes crc;
        crc.u32(reference_crc(out));
        return out + crc.out;
    }
};

// A small valid file; each field that a damaged file gets wrong can be set.
struct Layout {
    // The defaults must stay a file that decode_record accepts, because each damaged case changes
    // them in one respect and expects the reason for that change alone.
    std::string magic = "VRL28SAV";
    uint32_t version = 1;
    uint32_t target_count = 1;
    // Changes only the written length; the three bytes of "imp" stay as they are, so the reader is
    // led past the real text.
    std::optional<uint32_t> enemy_kind_size;  // the length written before "imp"
    bool second_target = false;               // a second enemy in the table
    uint32_t tower_count = 2;
    std::string kind = "white";
    int64_t level = 3;
    uint32_t first_target = 0;
    uint32_t second_tower_target = no_target;
    std::string trailing;
    bool seal = true;
};

// Writes version, level 2 and score 500, then the enemy table, the towers, and last money, wave
// and core. The counts are written as the layout states them, not counted from what follows, which
// lets a file promise more than it holds.
std::string build(const Layout& l) {
    SaveBytes b;
    b.raw(l.magic).u32(l.version).i64(2).i64(500);
    b.u32(l.second_target ? l.target_count + 1 : l.target_count);
    // Spelled out instead of calling enemy(), since text() would always write the true length.
    b.i64(4).i64(5).u32(l.enemy_kind_size.value_or(3)).raw("imp").i64(3).i64(7);
    if (l.second_target) b.enemy(6, 6, "imp", 0, 2);
    b.u32(l.tower_count);
    // Damage 4, range 4 and upgrade cost 120 are right for a white tower at level 3 and do not
    // follow the layout's level. A case that changes the level expects a reason about the level,
    // so that must be reported ahead of these fields.
    b.tower(1, 1, l.kind, 0, l.level, l.first_target, 4, 3, 4, 120, 20);
    b.tower(2, 2, "red", 5, 2, l.second_tower_target, 3, 2, 3, 60, 20);
    b.i64(40).i64(3).i64(12).raw(l.trailing);
    // An unsealed file still gets four bytes at the end, so it keeps its full length and is
    // refused for its checksum instead of its size.
    return l.seal ? b.sealed() : b.out + std::string(4, '\0');
}

// Starts from a fresh valid layout each time, so faults do not add up from one case to the next.
template <typename Fault>
std::string with(Fault fault) {
    Layout l;
    fault(l);
    return build(l);
}

// The reason is a fragment to search for, and serves both the decoder's message and the line that
// "continue" prints.
struct Damaged {
    const char* name;
    std::string file;
    const char* reason;  // part of the reason given
};

// Every fault but the checksum is sealed with a valid CRC, so that the check itself is reached.
std::vector<Damaged> damaged_files() {
    // The first two files are plain strings that do not pass through build. Counts and lengths
    // come in pairs, one beyond the fixed limit and one within it but beyond the bytes present: a
    // text length of 1000 passes the limit of 1024 and then runs off the end. A tower takes 80
    // bytes plus its kind, so three need at least 240, while 192 lie between the tower count and
    // the checksum.
    return {
        {"empty", "", "empty"},
        {"magic only", "VRL28SAV", "too short"},
        {"wrong magic", with([](Layout& l) { l.magic = "VRL28SAW"; }), "not a vorrel 28 save file"},
        {"newer version", with([](Layout& l) { l.version = 2; }), "format version 2"},
        {"version 0", with([](Layout& l) { l.version = 0; }), "format version 0"},
        {"bad checksum", with([](Layout& l) { l.seal = false; }), "checksum"},
        {"huge target count", with([](Layout& l) { l.target_count = 0xFFFFFFFFu; }), "at most"},
        {"target count past the end", with([](Layout& l) { l.target_count = 60000; }), "cannot fit"},
        {"huge tower count", with([](Layout& l) { l.tower_count = 0x80000000u; }), "at most"},
        {"tower count past the end", with([](Layout& l) { l.tower_count = 3; }), "cannot fit"},
        {"huge text length", with([](Layout& l) { l.enemy_kind_size = 0xFFFFFF00u; }), "at most 1024"},
        {"text past the end", with([](Layout& l) { l.enemy_kind_size = 1000; }), "ends inside target 0"},
        {"target index out of range", with([](Layout& l) { l.first_target = 1; }), "out of range"},
        {"target index far out", with([](Layout& l) { l.first_target = 0xFFFFFFFEu; }), "out of range"},
        {"target used by nobody", with([](Layout& l) { l.second_target = true; }), "targeted by no tower"},
        {"targets out of order", with([](Layout& l) {
             // The table lists enemies in the order in which towers first use them. Here tower 0
             // names entry 1 and tower 1 names entry 0: both indexes are in range and both entries
             // are used, so the order is all that is wrong.
             l.second_target = true;
             l.first_target = 1;
             l.second_tower_target = 0;
         }),
         "used before"},
        {"unknown tower kind", with([](Layout& l) { l.kind = "purple"; }), "unknown tower kind"},
        {"kind with a line break", with([](Layout& l) { l.kind = "wh\nite"; }), "unknown tower kind"},
        {"empty tower kind", with([](Layout& l) { l.kind = ""; }), "unknown tower kind"},
        {"level above max", with([](Layout& l) { l.level = 4; }), "level 4 outside 1..3"},
        {"level 0", with([](Layout& l) { l.level = 0; }), "outside 1..3"},
        {"level most negative", with([](Layout& l) { l.level = int64_min; }), "outside 1..3"},
        {"trailing byte", with([](Layout& l) { l.trailing = "x"; }), "1 unexpected bytes"},
    };
}

// A tower as upgrades leave it: every upgrade adds bonus damage (1 to 5) and one range.
Tower upgraded(const TowerKind& kind, int64_t level, Pos tile, int64_t bonus_each) {
    Tower t(tile, kind.name);
    t.level = level;
    // A tower at level n has had n - 1 upgrades. A white tower starts at damage 1, so level 2 with
    // a bonus of 3 gives 4.
    t.damage = kind.damage + bonus_each * (level - 1);
    t.range = kind.range + level - 1;
    // The next price grows with the sum 1 + 2 + ... + level. For a base of 20 that is 20, 60, 120.
    // The division is exact because one of two neighbouring numbers is even.
    t.upgrade_cost = kind.upgrade_cost * level * (level + 1) / 2;
    return t;
}

// A record with every kind at every level, shared, dead, equal-but-distinct and missing targets,
// and the numbers at the ends of what play can reach.
Record rich_record() {
    // Every value has to stay inside the bounds decode_record enforces, since other tests load
    // this record and expect success.
    Record r;
    r.level = 11;
    r.score = 6'000'000'000'000'000;  // far more than any real game, still within reach
    r.money = 60'000'000'000'000;
    r.wave = 10;
    r.core = -3;
    int64_t n = 0;
    for (const TowerKind& kind : tower_kinds) {
        for (int64_t level = 1; level <= kind.max_level; ++level, ++n) {
            // Using n as the column gives each tower a tile of its own, which the decoder demands;
            // the row runs through 1..19 and the bonus through 1..5.
            Tower t = upgraded(kind, level, Pos{n, 1 + n % 19}, 1 + n % 5);
            t.last_action = n % 11;
            r.towers.push_back(t);
        }
    }
    // The name holds characters of several bytes, so a length counted in characters would cut it
    // short. Towers 0 and 7 get the same pointer, which must become one table entry used twice.
    // The six towers with targets thus need five entries.
    const auto shared = std::make_shared<Enemy>(Pos{5, 6}, "glühwürmchen-蛇", 30, 12);
    r.towers[0].current_enemy = shared;
    r.towers[7].current_enemy = shared;
    r.towers[1].current_enemy = std::make_shared<Enemy>(Pos{0, 0}, "imp", 0, 0);  // dead
    r.towers[2].current_enemy = std::make_shared<Enemy>(Pos{7, 7}, "imp", 3, 9);
    // Has the same values as tower 2's target but is a separate object. Merging enemies by value
    // when saving would make one shot hit both.
    r.towers[3].current_enemy = std::make_shared<Enemy>(Pos{7, 7}, "imp", 3, 9);  // equal, not the same
    // An empty name, the grid's far corner and the highest health accepted, all in one enemy.
    r.towers[4].current_enemy = std::make_shared<Enemy>(Pos{19, 19}, "", 0, 569'203'200'180);
    // Moves the last tower to the bottom right tile a tower may hold; column 19 and row 0 are
    // refused.
    r.towers.back().x = 18;
    r.towers.back().y = 19;
    return r;
}

void expect_same_enemy(const Enemy& a, const Enemy& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.last_action, b.last_action);
    EXPECT_EQ(a.health, b.health);
}

// Every field, and which towers share a target: sharing is by identity, not by equal values.
void expect_same_record(const Record& a, const Record& b) {
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.money, b.money);
    EXPECT_EQ(a.wave, b.wave);
    EXPECT_EQ(a.core, b.core);
    // Stops here on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(a.towers.size(), b.towers.size());
    for (size_t i = 0; i < a.towers.size(); ++i) {
        SCOPED_TRACE("tower " + std::to_string(i));
        const Tower& s = a.towers[i];
        const Tower& t = b.towers[i];
        EXPECT_EQ(s.x, t.x);
        EXPECT_EQ(s.y, t.y);
        EXPECT_EQ(s.type, t.type);
        EXPECT_EQ(s.last_action, t.last_action);
        EXPECT_EQ(s.level, t.level);
        EXPECT_EQ(s.damage, t.damage);
        EXPECT_EQ(s.max_level, t.max_level);
        EXPECT_EQ(s.range, t.range);
        EXPECT_EQ(s.upgrade_cost, t.upgrade_cost);
        EXPECT_EQ(s.original_cost, t.original_cost);
        // Must come before the dereference below: a target missing on one side only would crash
        // the test instead of failing it.
        ASSERT_EQ(s.current_enemy == nullptr, t.current_enemy == nullptr);
        if (s.current_enemy) expect_same_enemy(*s.current_enemy, *t.current_enemy);
        for (size_t j = 0; j < i; ++j) {
            // The null test keeps two towers without targets from counting as sharing. In
            // rich_record, towers 0 and 7 share, while towers 2 and 3 do not although their
            // enemies are equal.
            const bool shared_before = s.current_enemy && s.current_enemy == a.towers[j].current_enemy;
            const bool shared_after = t.current_enemy && t.current_enemy == b.towers[j].current_enemy;
            EXPECT_EQ(shared_before, shared_after) << "with tower " << j;
        }
    }
}

TEST(SaveFormat, InitialRecordHasTheDocumentedBytes) {
    // Checks the checker first: if the hand-written CRC were wrong, each sealed file would fail
    // for a misleading reason.
    ASSERT_EQ(reference_crc("123456789"), 0xCBF43926u);  // the standard check value
    // A new game in file order: level 1, score 0, no targets, no towers, money 50, wave 1, core
    // 30.
    const std::string expected =
        SaveBytes().raw("VRL28SAV").u32(1).i64(1).i64(0).u32(0).u32(0).i64(50).i64(1).i64(30).sealed();
    EXPECT_EQ(encode_record(Record{}), expected);
}

TEST(SaveFormat, HandWrittenFileIsReadFieldByFieldAndWrittenBackTheSame) {
    const std::string file = build(Layout{});
    std::string error;
    const auto record = decode_record(file, &error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->level, 2);
    EXPECT_EQ(record->score, 500);
    EXPECT_EQ(record->money, 40);
    EXPECT_EQ(record->wave, 3);
    EXPECT_EQ(record->core, 12);
    ASSERT_EQ(record->towers.size(), 2u);
    const Tower& white = record->towers[0];
    EXPECT_EQ(white.pos(), (Pos{1, 1}));
    EXPECT_EQ(white.type, "white");
    EXPECT_EQ(white.level, 3);
    EXPECT_EQ(white.damage, 4);
    EXPECT_EQ(white.range, 4);
    EXPECT_EQ(white.upgrade_cost, 120);
    ASSERT_TRUE(white.current_enemy);
    expect_same_enemy(*white.current_enemy, Enemy(Pos{4, 5}, "imp", 3, 7));
    EXPECT_EQ(record->towers[1].last_action, 5);
    EXPECT_FALSE(record->towers[1].current_enemy);
    // Reading and writing again must give the same bytes, so a load followed by a save does not
    // alter the file.
    EXPECT_EQ(encode_record(*record), file);
}

TEST(SaveFormat, RichRecordComesBackExactlyWithSharedTargetsShared) {
    const Record saved = rich_record();
    const std::string file = encode_record(saved);
    std::string error;
    auto loaded = decode_record(file, &error);
    ASSERT_TRUE(loaded) << error;
    expect_same_record(saved, *loaded);
    EXPECT_EQ(encode_record(*loaded), file);

    // A shot from one tower is seen by the other: the two hold the very same enemy.
    Tower& first = loaded->towers[0];
    // Tower 0 is a white tower at level 1 with damage 1, so the shared enemy drops from 12 to 11
    // and tower 7 must see it.
    first.current_enemy->take_dmg(first.damage);
    EXPECT_EQ(loaded->towers[7].current_enemy->health, 12 - first.damage);
    // Compares the pointers, not the enemies, whose values are equal.
    EXPECT_NE(loaded->towers[2].current_enemy, loaded->towers[3].current_enemy);
    EXPECT_TRUE(loaded->towers[1].current_enemy->dead());
}

TEST(SaveRefusal, DamagedFilesAreRefusedWithAOneLineReason) {
    for (const Damaged& d : damaged_files()) {
        SCOPED_TRACE(d.name);
        std::string error;
        EXPECT_FALSE(decode_record(d.file, &error));
        EXPECT_NE(error.find(d.reason), std::string::npos) << error;
        // The reason ends up in a single printed line. The kind "wh\nite" is the case that tests
        // this, as a message quoting it raw would be split in two.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A valid record with one value the game can never produce, sealed with a right checksum.
struct Crafted {
    const char* name;
    std::function<void(Record&)> change;
    const char* reason;  // the whole reason given
};

// The valid base for the crafted cases. The towers stand side by side at columns 4 and 5 of row 5,
// so setting one column is enough to put both on the same tile.
Record small_record() {
    Record r;
    r.level = 3;
    r.wave = 4;
    r.towers.push_back(upgraded(tower_kinds[0], 2, Pos{4, 5}, 3));
    r.towers.push_back(upgraded(tower_kinds[2], 1, Pos{5, 5}, 1));
    r.towers[0].current_enemy = std::make_shared<Enemy>(Pos{6, 5}, "imp", 12, 40);
    return r;
}

Tower& first_tower(Record& r) { return r.towers[0]; }
// Follows the pointer without a check, so it is meant for records whose first tower has a target,
// as in small_record.
Enemy& first_target(Record& r) { return *r.towers[0].current_enemy; }

// Fits in 64 bits, but doubling it would overflow. The shift starts from an int64_t because
// shifting a plain int by 62 is undefined.
constexpr int64_t two_to_62 = int64_t{1} << 62;

// Built on the first call and kept until the program ends, so the reference stays valid. The texts
// contain the bounds themselves: a change to a limit in the rules must be repeated here and in the
// test of accepted extremes. Damage has a span because bonuses vary: white at level 2 allows 1 + 1
// to 1 + 5, hence 2..6. Range, top level and costs follow from kind and level alone, so their
// bounds are a single value such as 60..60.
const std::vector<Crafted>& crafted_values() {
    static const std::vector<Crafted> cases = {
        {"level 0", [](Record& r) { r.level = 0; }, "level 0 outside 1..18973440001"},
        {"level past a century of play", [](Record& r) { r.level = 18973440002; },
         "level 18973440002 outside 1..18973440001"},
        {"wave 0", [](Record& r) { r.wave = 0; }, "wave 0 outside 1..10"},
        {"wave 11", [](Record& r) { r.wave = 11; }, "wave 11 outside 1..10"},
        {"wave 10^9", [](Record& r) { r.wave = 1'000'000'000; }, "wave 1000000000 outside 1..10"},
        {"wave 2^62", [](Record& r) { r.wave = two_to_62; }, "wave 4611686018427387904 outside 1..10"},
        {"wave negative", [](Record& r) { r.wave = -5; }, "wave -5 outside 1..10"},
        {"core above the start", [](Record& r) { r.core = 31; }, "core 31 outside -189734399999..30"},
        {"core lowest", [](Record& r) { r.core = int64_min; },
         "core -9223372036854775808 outside -189734399999..30"},
        {"score negative", [](Record& r) { r.score = -1; }, "score -1 outside 0..6849411840000000"},
        {"score 2^62", [](Record& r) { r.score = two_to_62; },
         "score 4611686018427387904 outside 0..6849411840000000"},
        {"money negative", [](Record& r) { r.money = -1; }, "money -1 outside 0..68494118400050"},
        {"money highest", [](Record& r) { r.money = int64_max; },
         "money 9223372036854775807 outside 0..68494118400050"},
        {"tower left of the board", [](Record& r) { first_tower(r).x = -1; },
         "tower 0: column -1 outside 0..18 for a white tower at level 2"},
        {"tower in the last column", [](Record& r) { first_tower(r).x = 19; },
         "tower 0: column 19 outside 0..18 for a white tower at level 2"},
        {"tower in the top row", [](Record& r) { first_tower(r).y = 0; },
         "tower 0: row 0 outside 1..19 for a white tower at level 2"},
        {"tower below the board", [](Record& r) { first_tower(r).y = 20; },
         "tower 0: row 20 outside 1..19 for a white tower at level 2"},
        {"tower far away", [](Record& r) { first_tower(r).x = 60'000'000; },
         "tower 0: column 60000000 outside 0..18 for a white tower at level 2"},
        {"tower counter past a shot", [](Record& r) { first_tower(r).last_action = 11; },
         "tower 0: counter 11 outside 0..10 for a white tower at level 2"},
        {"tower counter negative", [](Record& r) { first_tower(r).last_action = -1; },
         "tower 0: counter -1 outside 0..10 for a white tower at level 2"},
        {"damage below one bonus of 1", [](Record& r) { first_tower(r).damage = 1; },
         "tower 0: damage 1 outside 2..6 for a white tower at level 2"},
        {"damage above one bonus of 5", [](Record& r) { first_tower(r).damage = 7; },
         "tower 0: damage 7 outside 2..6 for a white tower at level 2"},
        {"damage of a new tower", [](Record& r) { r.towers[1].damage = 2; },
         "tower 1: damage 2 outside 1..1 for a blue tower at level 1"},
        {"another top level", [](Record& r) { first_tower(r).max_level = 5; },
         "tower 0: top level 5 outside 3..3 for a white tower at level 2"},
        {"range 2^62", [](Record& r) { first_tower(r).range = two_to_62; },
         "tower 0: range 4611686018427387904 outside 3..3 for a white tower at level 2"},
        {"range of one upgrade too few", [](Record& r) { first_tower(r).range = 2; },
         "tower 0: range 2 outside 3..3 for a white tower at level 2"},
        {"upgrade cost one more", [](Record& r) { first_tower(r).upgrade_cost = 61; },
         "tower 0: upgrade cost 61 outside 60..60 for a white tower at level 2"},
        {"original cost of another kind", [](Record& r) { first_tower(r).original_cost = 25; },
         "tower 0: original cost 25 outside 20..20 for a white tower at level 2"},
        {"two towers on one tile", [](Record& r) { r.towers[1].x = 4; }, "tower 1: on the same tile as tower 0"},
        {"target left of the grid", [](Record& r) { first_target(r).x = -1; },
         "target 0: column -1 outside 0..19"},
        {"target far away", [](Record& r) { first_target(r).x = 60'000'000; },
         "target 0: column 60000000 outside 0..19"},
        {"target below the grid", [](Record& r) { first_target(r).y = 20; }, "target 0: row 20 outside 0..19"},
        {"target counter past a step", [](Record& r) { first_target(r).last_action = 31; },
         "target 0: counter 31 outside 0..30"},
        {"target health negative", [](Record& r) { first_target(r).health = -1; },
         "target 0: health -1 outside 0..569203200180"},
        {"target health 2^62", [](Record& r) { first_target(r).health = two_to_62; },
         "target 0: health 4611686018427387904 outside 0..569203200180"},
    };
    return cases;
}

TEST(SaveRefusal, ValuesThePlayCannotProduceAreRefusedWithTheirReason) {
    std::string error;
    // Shows that the base record loads; otherwise the refusals below could come from something
    // other than the changed value.
    ASSERT_TRUE(decode_record(encode_record(small_record()), &error)) << error;
    for (const Crafted& c : crafted_values()) {
        SCOPED_TRACE(c.name);
        // A new record for each case, with a new enemy too. Copies of one record would share the
        // target through its pointer, and a change to it would leak into the cases after it.
        Record r = small_record();
        c.change(r);
        EXPECT_FALSE(decode_record(encode_record(r), &error));
        // The whole text is compared, so a record refused for a second, unintended fault does not
        // pass.
        EXPECT_EQ(error, c.reason);
    }
}

// The other side of each bound: the extremes that play can reach are read back.
TEST(SaveRefusal, TheEndsOfWhatPlayReachesAreAccepted) {
    // Each case sits exactly on a bound whose far side is refused in crafted_values, such as core
    // 30 here and 31 there. Together they catch a limit that is off by one in either direction.
    const std::vector<std::pair<const char*, std::function<void(Record&)>>> cases = {
        {"level 1, wave 1, core 30, nothing earned",
         [](Record& r) { r.level = 1, r.wave = 1, r.core = 30, r.score = 0, r.money = 0; }},
        {"the last level and wave, core at its lowest",
         [](Record& r) { r.level = 18973440001, r.wave = 10, r.core = -189734399999; }},
        {"the most score and money", [](Record& r) { r.score = 6849411840000000, r.money = 68494118400050; }},
        {"towers in the corners the clicks reach",
         [](Record& r) {
             first_tower(r).x = 0, first_tower(r).y = 1;
             r.towers[1].x = 18, r.towers[1].y = 19;
         }},
        {"counters about to act", [](Record& r) { first_tower(r).last_action = 10, first_target(r).last_action = 30; }},
        {"damage from the least and the most bonus",
         [](Record& r) {
             // White at level 2 with a bonus of 1 has damage 2, the least allowed. The blue tower
             // at level 5 has had four upgrades of 5 on a base of 1, which makes 21. It stands on
             // a tile of its own so that only its damage is tested.
             first_tower(r).damage = 2;
             r.towers.push_back(upgraded(tower_kinds[2], 5, Pos{9, 9}, 5));
         }},
        {"targets in the grid's corners, dead and at the most health",
         [](Record& r) {
             // Overwrites the enemy in place and keeps tower 0's pointer, while tower 1 gets an
             // enemy of its own, so the file has two table entries.
             first_target(r) = Enemy(Pos{0, 0}, "imp", 0, 0);
             r.towers[1].current_enemy = std::make_shared<Enemy>(Pos{19, 19}, "imp", 0, 569203200180);
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        Record r = small_record();
        change(r);
        std::string error;
        const auto loaded = decode_record(encode_record(r), &error);
        ASSERT_TRUE(loaded) << error;
        expect_same_record(r, *loaded);
    }
}

TEST(SaveRefusal, EveryTruncationAndEveryChangedByteIsRefused) {
    const std::string file = encode_record(rich_record());
    // Runs from the empty file to one byte short of the whole. The uncut file is left out because
    // it is valid.
    for (size_t size = 0; size < file.size(); ++size) {
        std::string error;
        EXPECT_FALSE(decode_record(file.substr(0, size), &error)) << "cut to " << size << " bytes";
        EXPECT_FALSE(error.empty());
    }
    for (size_t at = 0; at < file.size(); ++at) {
        // Flips the lowest bit, the highest bit and then all eight. None of the masks is zero, so
        // the byte really changes, and CRC-32 detects any change confined to a single byte. The
        // stored checksum's own four bytes are covered as well.
        for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string damaged = file;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            std::string error;
            EXPECT_FALSE(decode_record(damaged, &error)) << "byte " << at << " ^ " << int{flip};
            EXPECT_FALSE(error.empty());
        }
    }
}

// Sorted because a directory iterator promises no order, and the result is compared with a fixed
// list.
std::vector<std::string> folder_names(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The game runs in <temp>/game, so that "../data" is <temp>/data.
class SaveFolderTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared: the temporary folder, the game folder
    // inside it, then the change of working directory. Reordering the declarations would use temp_
    // or game_dir_ before it exists. Destruction runs the other way round.
    SaveFolderTest() : game_dir_(make_game_dir(temp_)), cwd_(game_dir_) {}

    // Static because it runs while the fixture is still being built; it uses only the folder it is
    // handed.
    static std::string make_game_dir(const TempDir& temp) {
        fs::create_directories(temp.path() + "/game");
        return temp.path() + "/game";
    }
    // Names the folder without creating it; a test that writes a save has to make it first.
    std::string data_dir() const { return temp_.path() + "/data"; }

    TempDir temp_;
    std::string game_dir_;
    WorkingDir cwd_;
};

// Writes half of what it is given, then reports a failure, like a disk that fills up.
struct HalfWriter : FileWriter {
    bool write_all(int fd, const std::string& bytes) override {
        // Calls the real writer, so the first half does reach the disk and there is a partial file
        // to clean up.
        FileWriter::write_all(fd, bytes.substr(0, bytes.size() / 2));
        return false;
    }
};

TEST_F(SaveFolderTest, WriteThatFailsHalfWayKeepsTheOldFileAndLeavesNoTemporary) {
    std::string error;
    // The save goes into a folder next to the game's, which the fixture does not create.
    ASSERT_TRUE(make_folder(save_folder, &error)) << error;
    ASSERT_TRUE(save_record(Record{}, &error)) << error;
    const std::string old_bytes = read_bytes(save_path);

    HalfWriter half;
    // The writer passed last replaces the ordinary one for this call only, so the good save
    // further down goes through the normal path.
    EXPECT_FALSE(write_file_atomic(save_path, encode_record(rich_record()), &error, &half));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_bytes(save_path), old_bytes);
    // The listing shows any leftover temporary, whatever its name.
    EXPECT_EQ(folder_names(data_dir()), std::vector<std::string>{"saved_data.pckl"});

    // And the next good save replaces it whole.
    ASSERT_TRUE(save_record(rich_record(), &error)) << error;
    EXPECT_EQ(read_bytes(save_path), encode_record(rich_record()));
    EXPECT_EQ(folder_names(data_dir()), std::vector<std::string>{"saved_data.pckl"});
}

class ContinueTest : public SaveFolderTest {
protected:
    void SetUp() override {
        reset_state();
        surface_ = test_surface();
        clear_events();
        // Should play be entered by mistake, it leaves at once instead of running on.
        push_key(SDLK_ESCAPE);
        // The level is set apart from both rich_record's 11 and the 2 used by the good save, so
        // the record in memory can be told from a loaded one.
        data = rich_record();
        data.level = 4;
        mode = Mode::endless;
        wave_active = true;
        active_enemies = {std::make_shared<Enemy>(Pos{1, 2}, "imp", 0, 5)};
        // The bytes show whether any saved value changed, but not whether the record was replaced
        // by an equal one. The target's address covers that; it is only compared, never followed.
        before_ = encode_record(data);
        shared_before_ = data.towers[0].current_enemy.get();
        // The folder exists but holds no save yet; each test puts in what it needs.
        ASSERT_TRUE(make_folder(save_folder, nullptr));
    }
    // The event queue and the game state are global. An Escape that was not consumed would
    // otherwise reach the next test.
    void TearDown() override {
        clear_events();
        reset_state();
    }

    // Runs "continue" and returns what it printed on stderr.
    std::string run_continue() {
        // Only one capture of stderr can be active at a time, so each one is closed here before
        // the caller starts another.
        testing::internal::CaptureStderr();
        continue_game(surface_);
        return testing::internal::GetCapturedStderr();
    }

    // A refusal must be all or nothing: one printed line that names the file and the reason, no
    // entry into play, and the game in memory untouched. The start count and the stored bytes span
    // the whole test, so in a loop over many files a single slip shows up in the checks that
    // follow it.
    void expect_refused(const std::string& printed, const std::string& reason) {
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_EQ(printed.rfind("vorrel 28: cannot continue: ", 0), 0u) << printed;
        EXPECT_NE(printed.find("saved_data.pckl"), std::string::npos) << printed;
        EXPECT_NE(printed.find(reason), std::string::npos) << printed;
        EXPECT_EQ(clock_.starts, 0) << "play was entered";
        EXPECT_EQ(encode_record(data), before_);
        EXPECT_EQ(data.towers[0].current_enemy.get(), shared_before_);
        EXPECT_EQ(mode, Mode::endless);
    }

    ScriptedClock clock_;
    SDL_Surface* surface_ = nullptr;
    std::string before_;
    const Enemy* shared_before_ = nullptr;
};

TEST_F(ContinueTest, WithoutASaveFileTheMenuStaysAndProgressIsKept) {
    expect_refused(run_continue(), "No such file");
}

TEST_F(ContinueTest, SaveFileThatIsAFolderIsRefused) {
    // Puts a folder where the file should be. The path exists, so a test for existence alone would
    // let it through.
    fs::create_directories(save_path);
    expect_refused(run_continue(), "folder");
}

TEST_F(ContinueTest, DamagedSaveFilesAreRefusedWholeAndProgressIsKept) {
    for (const Damaged& d : damaged_files()) {
        SCOPED_TRACE(d.name);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before "continue" reads it. Truncating removes the previous case's bytes, and
        // binary mode keeps line breaks as they are.
        std::ofstream(save_path, std::ios::binary | std::ios::trunc) << d.file;
        expect_refused(run_continue(), d.reason);
    }
}

TEST_F(ContinueTest, GoodSaveReplacesTheRecordAndEntersPlay) {
    Record saved = rich_record();
    saved.level = 2;
    ASSERT_TRUE(save_record(saved, nullptr));
    const std::string printed = run_continue();
    EXPECT_EQ(printed.find("cannot continue"), std::string::npos) << printed;
    // Play was entered: it either started its clock or, as in this folder without images,
    // said why it could not load them.
    EXPECT_TRUE(clock_.starts == 1 || !printed.empty());
    // Holds only if play ended before a pass could change the loaded record, which is why the
    // Escape queued in SetUp matters here too.
    expect_same_record(saved, data);
    // The mode and the wave state are not part of the record.
    EXPECT_EQ(mode, Mode::endless);
    // The values set in SetUp are still there, so loading fills in the record and leaves a running
    // wave and its enemies alone.
    EXPECT_TRUE(wave_active);
    EXPECT_EQ(active_enemies.size(), 1u);
}

}  // namespace

// The save file: what a record becomes on disk, what comes back, and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config.h"
#include "game.h"
#include "platform/files.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t int64_max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64_min = std::numeric_limits<int64_t>::min();
constexpr uint32_t no_target = 0xFFFFFFFFu;

// Our own CRC-32, written apart from the game's, to seal hand-made files.
uint32_t reference_crc(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The documented layout, written by hand, so that a file can carry exactly one fault.
struct SaveBytes {
    std::string out;

    SaveBytes& raw(const std::string& s) {
        out += s;
        return *this;
    }
    SaveBytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
        return *this;
    }
    SaveBytes& i64(int64_t v) {
        for (int i = 0; i < 8; ++i) out += static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
        return *this;
    }
    SaveBytes& text(const std::string& s) { return u32(static_cast<uint32_t>(s.size())).raw(s); }
    SaveBytes& enemy(int64_t x, int64_t y, const std::string& kind, int64_t last_action, int64_t health) {
        return i64(x).i64(y).text(kind).i64(last_action).i64(health);
    }
    SaveBytes& tower(int64_t x, int64_t y, const std::string& kind, int64_t last_action, int64_t level,
                     uint32_t target, int64_t damage, int64_t max_level, int64_t range, int64_t upgrade_cost,
                     int64_t original_cost) {
        i64(x).i64(y).text(kind).i64(last_action).i64(level).u32(target);
        return i64(damage).i64(max_level).i64(range).i64(upgrade_cost).i64(original_cost);
    }
    std::string sealed() const {
        SaveBytes crc;
        crc.u32(reference_crc(out));
        return out + crc.out;
    }
};

// A small valid file; each field that a damaged file gets wrong can be set.
struct Layout {
    std::string magic = "VRL28SAV";
    uint32_t version = 1;
    uint32_t target_count = 1;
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

std::string build(const Layout& l) {
    SaveBytes b;
    b.raw(l.magic).u32(l.version).i64(2).i64(500);
    b.u32(l.second_target ? l.target_count + 1 : l.target_count);
    b.i64(4).i64(5).u32(l.enemy_kind_size.value_or(3)).raw("imp").i64(3).i64(7);
    if (l.second_target) b.enemy(6, 6, "imp", 0, 2);
    b.u32(l.tower_count);
    b.tower(1, 1, l.kind, 0, l.level, l.first_target, 4, 3, 4, 120, 20);
    b.tower(2, 2, "red", 5, 2, l.second_tower_target, 3, 2, 3, 60, 20);
    b.i64(40).i64(3).i64(12).raw(l.trailing);
    return l.seal ? b.sealed() : b.out + std::string(4, '\0');
}

template <typename Fault>
std::string with(Fault fault) {
    Layout l;
    fault(l);
    return build(l);
}

struct Damaged {
    const char* name;
    std::string file;
    const char* reason;  // part of the reason given
};

// Every fault but the checksum is sealed with a valid CRC, so that the check itself is reached.
std::vector<Damaged> damaged_files() {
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

// A record with every kind at every level, shared, dead, equal-but-distinct and missing targets,
// and the numbers at their extremes.
Record rich_record() {
    Record r;
    r.level = 11;
    r.score = int64_max;
    r.money = int64_max - 7;
    r.wave = 10;
    r.core = -3;
    int64_t n = 0;
    for (const TowerKind& kind : tower_kinds) {
        for (int64_t level = 1; level <= kind.max_level; ++level, ++n) {
            Tower t(Pos{n % map_size, n / map_size}, kind.name);
            t.level = level;
            t.last_action = n;
            t.damage = kind.damage + 2 * (level - 1);
            t.range = kind.range + level - 1;
            t.upgrade_cost = kind.upgrade_cost * (level + 1);
            r.towers.push_back(t);
        }
    }
    const auto shared = std::make_shared<Enemy>(Pos{5, 6}, "glühwürmchen-蛇", 30, 12);
    r.towers[0].current_enemy = shared;
    r.towers[7].current_enemy = shared;
    r.towers[1].current_enemy = std::make_shared<Enemy>(Pos{-1, 40}, "imp", int64_min, 0);  // dead
    r.towers[2].current_enemy = std::make_shared<Enemy>(Pos{7, 7}, "imp", 3, 9);
    r.towers[3].current_enemy = std::make_shared<Enemy>(Pos{7, 7}, "imp", 3, 9);  // equal, not the same
    r.towers[4].current_enemy = std::make_shared<Enemy>(Pos{int64_max, int64_min}, "", 0, int64_max);
    r.towers.back().x = int64_min;
    r.towers.back().original_cost = -1;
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
        ASSERT_EQ(s.current_enemy == nullptr, t.current_enemy == nullptr);
        if (s.current_enemy) expect_same_enemy(*s.current_enemy, *t.current_enemy);
        for (size_t j = 0; j < i; ++j) {
            const bool shared_before = s.current_enemy && s.current_enemy == a.towers[j].current_enemy;
            const bool shared_after = t.current_enemy && t.current_enemy == b.towers[j].current_enemy;
            EXPECT_EQ(shared_before, shared_after) << "with tower " << j;
        }
    }
}

TEST(SaveFormat, InitialRecordHasTheDocumentedBytes) {
    ASSERT_EQ(reference_crc("123456789"), 0xCBF43926u);  // the standard check value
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
    first.current_enemy->take_dmg(first.damage);
    EXPECT_EQ(loaded->towers[7].current_enemy->health, 12 - first.damage);
    EXPECT_NE(loaded->towers[2].current_enemy, loaded->towers[3].current_enemy);
    EXPECT_TRUE(loaded->towers[1].current_enemy->dead());
}

TEST(SaveRefusal, DamagedFilesAreRefusedWithAOneLineReason) {
    for (const Damaged& d : damaged_files()) {
        SCOPED_TRACE(d.name);
        std::string error;
        EXPECT_FALSE(decode_record(d.file, &error));
        EXPECT_NE(error.find(d.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(SaveRefusal, EveryTruncationAndEveryChangedByteIsRefused) {
    const std::string file = encode_record(rich_record());
    for (size_t size = 0; size < file.size(); ++size) {
        std::string error;
        EXPECT_FALSE(decode_record(file.substr(0, size), &error)) << "cut to " << size << " bytes";
        EXPECT_FALSE(error.empty());
    }
    for (size_t at = 0; at < file.size(); ++at) {
        for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string damaged = file;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            std::string error;
            EXPECT_FALSE(decode_record(damaged, &error)) << "byte " << at << " ^ " << int{flip};
            EXPECT_FALSE(error.empty());
        }
    }
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folder_names(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The game runs in <temp>/game, so that "../data" is <temp>/data.
class SaveFolderTest : public ::testing::Test {
protected:
    SaveFolderTest() : game_dir_(make_game_dir(temp_)), cwd_(game_dir_) {}

    static std::string make_game_dir(const TempDir& temp) {
        fs::create_directories(temp.path() + "/game");
        return temp.path() + "/game";
    }
    std::string data_dir() const { return temp_.path() + "/data"; }

    TempDir temp_;
    std::string game_dir_;
    WorkingDir cwd_;
};

// Writes half of what it is given, then reports a failure, like a disk that fills up.
struct HalfWriter : FileWriter {
    bool write_all(int fd, const std::string& bytes) override {
        FileWriter::write_all(fd, bytes.substr(0, bytes.size() / 2));
        return false;
    }
};

TEST_F(SaveFolderTest, WriteThatFailsHalfWayKeepsTheOldFileAndLeavesNoTemporary) {
    std::string error;
    ASSERT_TRUE(make_folder(save_folder, &error)) << error;
    ASSERT_TRUE(save_record(Record{}, &error)) << error;
    const std::string old_bytes = read_bytes(save_path);

    HalfWriter half;
    EXPECT_FALSE(write_file_atomic(save_path, encode_record(rich_record()), &error, &half));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_bytes(save_path), old_bytes);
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
        data = rich_record();
        data.level = 4;
        mode = "endless";
        wave_active = true;
        active_enemies = {std::make_shared<Enemy>(Pos{1, 2}, "imp", 0, 5)};
        before_ = encode_record(data);
        shared_before_ = data.towers[0].current_enemy.get();
        ASSERT_TRUE(make_folder(save_folder, nullptr));
    }
    void TearDown() override {
        clear_events();
        reset_state();
    }

    // Runs "continue" and returns what it printed on stderr.
    std::string run_continue() {
        testing::internal::CaptureStderr();
        continue_game(surface_);
        return testing::internal::GetCapturedStderr();
    }

    void expect_refused(const std::string& printed, const std::string& reason) {
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_EQ(printed.rfind("vorrel 28: cannot continue: ", 0), 0u) << printed;
        EXPECT_NE(printed.find("saved_data.pckl"), std::string::npos) << printed;
        EXPECT_NE(printed.find(reason), std::string::npos) << printed;
        EXPECT_EQ(clock_.starts, 0) << "play was entered";
        EXPECT_EQ(encode_record(data), before_);
        EXPECT_EQ(data.towers[0].current_enemy.get(), shared_before_);
        EXPECT_EQ(mode, "endless");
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
    fs::create_directories(save_path);
    expect_refused(run_continue(), "folder");
}

TEST_F(ContinueTest, DamagedSaveFilesAreRefusedWholeAndProgressIsKept) {
    for (const Damaged& d : damaged_files()) {
        SCOPED_TRACE(d.name);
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
    expect_same_record(saved, data);
    // The mode and the wave state are not part of the record.
    EXPECT_EQ(mode, "endless");
    EXPECT_TRUE(wave_active);
    EXPECT_EQ(active_enemies.size(), 1u);
}

}  // namespace

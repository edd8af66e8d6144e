// Any bytes as a save file: the reader either refuses them with a reason or accepts a record
// that writes back to exactly the same bytes and holds only towers the game can have. An
// accepted record is then played for a while, through the rules step of the gameplay loop:
// whatever the reader lets through must neither crash nor hang play (huge waves, far-away shots).
// Random bytes almost never carry a matching checksum, so every input is also read once more
// with its last four bytes replaced by the right one: that lets the fuzzer reach the record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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
#include "rules/step.h"
#include "rules/waves.h"
#include "view/assets.h"
#include "view/board.h"
#include "view/frame_cache.h"
#include "platform/random.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "save_reader_fuzz: %s\n", what);
    std::abort();
}

// CRC-32 (reflected, polynomial 0xEDB88320), written apart from the game's.
uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::string sealed(std::string file) {
    if (file.size() < 4) return file;
    file.resize(file.size() - 4);
    const uint32_t crc = crc32(file);
    for (int i = 0; i < 4; ++i) file += static_cast<char>((crc >> (8 * i)) & 0xFFu);
    return file;
}

constexpr int passes_of_play = 400;

// One pass of play on an endless map: the wave button whenever no wave runs, the rules step
// the gameplay loop takes, and every tower clicked now and then, so upgrades run on loaded
// towers too.
void play_pass(const KindList& kinds, int pass) {
    static StepReport report;
    start_next_wave();
    if (!rules_step(kinds, report)) fault("an endless map could not be made");
    if (pass % 50 == 0) {
        for (size_t i = 0; i < data.towers.size(); ++i) {
            const Tower& tower = data.towers[i];
            create_tower(static_cast<int>(tower.x_converted() + 1), static_cast<int>(tower.y_converted() + 1));
        }
    }
}

void play(Record record) {
    static SeededRandom seeded(28);
    RandomScope scope(seeded);
    reset_state();
    data = std::move(record);
    mode = Mode::endless;
    const KindList kinds = {"imp", "rat"};
    new_wave(kinds);
    create_map();
    wave_active = true;
    for (int pass = 0; pass < passes_of_play; ++pass) play_pass(kinds, pass);
    reset_state();
}

void check(const std::string& file) {
    std::string error;
    const std::optional<Record> record = decode_record(file, &error);
    if (!record) {
        if (error.empty()) fault("a refused file comes without a reason");
        return;
    }
    if (encode_record(*record) != file) fault("encode(decode(f)) differs from f");
    for (const Tower& tower : record->towers) {
        const TowerKind* kind = find_tower_kind(tower.type);
        if (!kind) fault("a tower of an unknown kind was accepted");
        if (tower.level < 1 || tower.level > kind->max_level) fault("a tower level outside its kind's levels");
    }
    play(*record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string file(reinterpret_cast<const char*>(bytes), size);
    check(file);
    const std::string resealed = sealed(file);
    if (resealed != file) check(resealed);
    return 0;
}

// The tactics that shape the waves: one row each, in the order the draw picks from.
#pragma once
#include <cstddef>
#include <cstdint>

enum class Tactic : uint8_t { many_of_one, large_hp, few_of_many };

struct TacticKind {
    Tactic tactic;
    const char* name;         // the rules' own word for it
    const char* health_words;  // how the panel says an enemy's health under it
    size_t next_wave_kinds;   // kinds drawn for the wave after the one it builds
    int64_t health_scale;     // the health of every enemy that enters under it is multiplied by this
};

constexpr TacticKind tactics[] = {
    {Tactic::many_of_one, "many-of-one", "normal health", 1, 1},
    {Tactic::large_hp, "large-hp", "tough: triple health", 2, 3},
    {Tactic::few_of_many, "few-of-many", "normal health", 5, 1},
};
constexpr size_t tactic_count = sizeof(tactics) / sizeof(tactics[0]);

constexpr bool tactics_in_order() {
    for (size_t i = 0; i < tactic_count; ++i) {
        if (static_cast<size_t>(tactics[i].tactic) != i) return false;
    }
    return true;
}
static_assert(tactics_in_order(), "a tactic's row stands at its enum value");

constexpr const TacticKind& tactic_kind(Tactic t) { return tactics[static_cast<size_t>(t)]; }

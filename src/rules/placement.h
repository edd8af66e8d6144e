// Tower placement and upgrades from board clicks, and every tower's targeting and firing.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "rules/tower.h"

// Why a click on the board did nothing; `cost` is the money it would have needed.
struct Refusal {
    enum class Why : uint8_t { none, money, not_floor, top_level, paused };  // paused: the wave's command, while play is paused
    Why why = Why::none;
    int64_t cost = 0;
    bool operator==(const Refusal& o) const { return why == o.why && cost == o.cost; }
    bool operator!=(const Refusal& o) const { return !(*this == o); }
};

// A click at a frame position: builds on free floor or upgrades the tower standing there.
// Says why when it did neither.
Refusal create_tower(int x, int y);
// What a tower is worth back: half of all that was spent on it, its price and every upgrade it
// had, rounded down.
int64_t sell_price(const Tower& tower);
// Sells the tower standing on the tile: it leaves the record and its worth goes to the money.
// The money it brought, or nothing when no tower stands there.
std::optional<int64_t> sell_tower(Pos tile);
// A tower with no road tile (arrow, entrance or exit) among its eight neighbours on the current
// map: at a new level such a tower is the one worth selling.
bool stranded(const Tower& tower);
// How many of the record's towers stand stranded.
size_t stranded_towers();
// The selector's command: the kind at place i of tower_kinds (counted round) becomes the selected one.
void select_tower_kind(size_t i);
// One shot of a frame, from the tower's tile to its target's.
struct Shot {
    Pos from;
    Pos to;
};
// Targeting and firing of every tower, in placement order; appends each shot to shots.
void fire_towers(std::vector<Tower>& towers, std::vector<Shot>& shots);

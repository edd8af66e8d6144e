// What the coming wave and the next tower level hold, from the rules' own state and numbers.
#include "rules/wave_preview.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <tuple>

#include "rules/config.h"
#include "rules/enemy.h"

bool WavePreview::operator==(const WavePreview& o) const {
    return std::tie(enemies, kinds, tough, tactic, health_low, health_high) ==
           std::tie(o.enemies, o.kinds, o.tough, o.tactic, o.health_low, o.health_high);
}

namespace {

// A queue is drawn from at most five kinds, so a short fixed list beats a set, and the panel asks
// every frame without allocating. Past the list's room (a queue no rule builds) the earlier part
// of the queue is searched instead.
int64_t distinct_kinds(const KindList& queue) {
    std::array<const std::string*, 16> seen{};
    size_t known = 0;
    int64_t count = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
        const std::string& kind = queue[i];
        const auto listed = seen.begin() + static_cast<std::ptrdiff_t>(known);
        if (std::any_of(seen.begin(), listed, [&](const std::string* s) { return *s == kind; })) continue;
        if (known == seen.size() && std::find(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(i), kind) !=
                                        queue.begin() + static_cast<std::ptrdiff_t>(i)) {
            continue;
        }
        if (known < seen.size()) seen[known++] = &kind;
        ++count;
    }
    return count;
}

}  // namespace

WavePreview wave_preview() {
    WavePreview p;
    p.enemies = static_cast<int64_t>(enemies.size());
    p.kinds = distinct_kinds(enemies);
    // The tactic drawn with this queue is the one it is played under, and the enemy takes its
    // health from the wave and level at the moment it enters (Enemy's constructor).
    const HealthDraw draw = health_draw(data.wave, data.level, tactic);
    p.tough = draw.scale > 1;
    p.tactic = tactic;
    p.health_low = draw.low * draw.scale;
    p.health_high = draw.high * draw.scale;
    return p;
}

namespace {

// The number of tiles within the reach of range, up to the farthest any level reaches.
int64_t tiles_reached(int64_t range) {
    int64_t count = 0;
    for (int64_t dy = -3; dy <= 3; ++dy) {
        for (int64_t dx = -3; dx <= 3; ++dx) count += in_reach(dx * dx + dy * dy, range) ? 1 : 0;
    }
    return count;
}

}  // namespace

UpgradePreview upgrade_preview(const Tower& tower) {
    UpgradePreview p;
    p.possible = tower.level < tower.max_level;
    if (!p.possible) return p;
    // Tower::upgrade: damage grows by a weighted draw of 1 to max_upgrade_bonus, range by one.
    p.damage_low = tower.damage + 1;
    p.damage_high = tower.damage + max_upgrade_bonus;
    p.range = tower.range + 1;
    p.reaches_more = tiles_reached(p.range) > tiles_reached(tower.range);
    return p;
}

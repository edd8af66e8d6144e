// endless_maps: how often the endless generator has to draw a map again. One seeded random source
// per seed; its first map is looked at draw for draw, as the generator would have kept it.
//
//   endless_maps [first seed] [seeds]
//
// Prints the share of first maps drawn again, by what was wrong with them, and the first seeds
// of each kind (a seed to put in a test).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rules/level_map.h"
#include "rules/maps.h"
#include "platform/random.h"

int main(int argc, char** argv) {
    const uint64_t first = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0;
    const uint64_t seeds = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000;
    struct Kind {
        const char* what;
        uint64_t count = 0;
        std::vector<uint64_t> examples;
    };
    Kind no_road{"no road (the exit on the entrance)", 0, {}}, short_road{"a road of fewer than 8 cells", 0, {}},
        out_of_reach{"no floor within a level-1 tower's reach of the road", 0, {}};
    uint64_t redrawn = 0, draws_after = 0;
    for (uint64_t seed = first; seed < first + seeds; ++seed) {
        SeededRandom source(seed);
        RandomScope scope(source);
        const Map map = draw_map();
        if (worth_defending(map)) continue;
        ++redrawn;
        const size_t road = route_from_entrance(map).size();
        Kind& kind = road == 0 ? no_road : road + 1 < 8 ? short_road : out_of_reach;
        ++kind.count;
        if (kind.examples.size() < 5) kind.examples.push_back(seed);
        // How many more maps it took.
        for (Map again = draw_map(); ++draws_after, !worth_defending(again);) again = draw_map();
    }
    const auto share = [&](uint64_t n) { return 100.0 * static_cast<double>(n) / static_cast<double>(seeds); };
    std::printf("seeds %llu to %llu: %llu of %llu first maps drawn again (%.2f %%), %llu maps drawn after them\n",
                static_cast<unsigned long long>(first), static_cast<unsigned long long>(first + seeds - 1),
                static_cast<unsigned long long>(redrawn), static_cast<unsigned long long>(seeds), share(redrawn),
                static_cast<unsigned long long>(draws_after));
    for (const Kind* k : {&no_road, &short_road, &out_of_reach}) {
        std::printf("  %s: %llu (%.2f %%); first seeds:", k->what, static_cast<unsigned long long>(k->count),
                    share(k->count));
        for (uint64_t s : k->examples) std::printf(" %llu", static_cast<unsigned long long>(s));
        std::printf("\n");
    }
    return 0;
}

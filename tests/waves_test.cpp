// Waves: how new_wave builds the queue and the next composition under each tactic, what one
// drawing of "large-hp" does to three successive waves, the first wave of a new level, and the
// spawn gate frame by frame.
#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include "shell_checks.h"
#include "units_fixture.h"

using namespace units;

namespace {

const KindList five_kinds = {"ant", "bat", "cat", "dog", "eel"};
const KindList tactic_names = {"many-of-one", "large-hp", "few-of-many"};

int64_t tactic_index(const std::string& name) {
    for (size_t i = 0; i < tactic_names.size(); ++i) {
        if (tactic_names[i] == name) return static_cast<int64_t>(i);
    }
    throw std::invalid_argument(name);
}

class WavesTest : public UnitsTest {};

// The draws of one new_wave call, in the order the rule makes them, for a composition already
// in next_wave: n, one index into the composition per queued kind, the next composition's
// indices into the kinds, the next tactic.
std::vector<int64_t> wave_draws(int64_t n, size_t queued, size_t composition_size, size_t next_size,
                                const std::string& next_tactic) {
    std::vector<int64_t> draws{n};
    for (size_t i = 0; i < queued; ++i) draws.push_back(static_cast<int64_t>(i % composition_size));
    for (size_t i = 0; i < next_size; ++i) draws.push_back(static_cast<int64_t>((i + 2) % five_kinds.size()));
    draws.push_back(tactic_index(next_tactic));
    return draws;
}

TEST_F(WavesTest, TheTacticDuringTheCallSetsQueueLengthAndNextComposition) {
    struct Case {
        const char* tactic;
        int64_t wave, n;
        size_t queued, next_size;
    };
    const Case cases[] = {
        {"many-of-one", 2, 13, 26, 1},
        {"large-hp", 2, 13, 26 / 3 + 1, 2},
        {"few-of-many", 2, 13, 26, 5},
        {"large-hp", 3, 19, 57 / 3 + 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tactic);
        reset_state();
        data.wave = c.wave;
        tactic = tactic_named(c.tactic);
        const KindList composition = {"bat", "eel"};
        next_wave = composition;
        ScriptedRandom script(wave_draws(c.n, c.queued, 2, c.next_size, "few-of-many"));
        RandomScope scope(script);
        new_wave(five_kinds);

        EXPECT_EQ(script.remaining(), 0u) << "draws left over: the queue or the composition has the wrong size";
        ASSERT_TRUE(this_wave);
        EXPECT_EQ(*this_wave, composition) << "this_wave takes over the composition drawn before";
        ASSERT_EQ(enemies.size(), c.queued);
        for (size_t i = 0; i < enemies.size(); ++i) EXPECT_EQ(enemies[i], composition[i % 2]) << i;
        ASSERT_TRUE(next_wave);
        ASSERT_EQ(next_wave->size(), c.next_size);
        for (size_t i = 0; i < c.next_size; ++i) EXPECT_EQ((*next_wave)[i], five_kinds[(i + 2) % 5]);
        EXPECT_STREQ(tactic_kind(tactic).name, "few-of-many");
    }
}

// One drawing of "large-hp" reaches three waves: the enemies of the wave just built have
// triple health, the next queue is a third as long plus one, the wave after that has two kinds.
TEST_F(WavesTest, LargeHpShapesThreeSuccessiveWaves) {
    game_map = make_map({"E>>>>X"});
    next_wave = KindList{"ant"};
    ScriptedRandom script;
    RandomScope scope(script);

    // Wave 1 is built under "many-of-one" and draws "large-hp" for itself.
    script.add(wave_draws(10, 10, 1, 1, "large-hp"));
    new_wave(five_kinds);
    EXPECT_EQ(enemies.size(), 10u);
    EXPECT_STREQ(tactic_kind(tactic).name, "large-hp");
    const KindList composition_of_wave_3 = {"cat", "dog"};  // indices 2 and 3, drawn below

    // First effect: enemies built while wave 1 plays have triple health.
    script.add({4});
    EXPECT_EQ(Enemy(*game_map->entrance, "ant").health, 12);

    // Second effect: wave 2's queue, built while "large-hp" holds, is (n × 2) // 3 + 1 long,
    // and the composition drawn for wave 3 has two kinds.
    data.wave = 2;
    script.add(wave_draws(16, 32 / 3 + 1, 1, 2, "many-of-one"));
    new_wave(five_kinds);
    EXPECT_EQ(enemies.size(), 11u);
    ASSERT_TRUE(next_wave);
    EXPECT_EQ(*next_wave, composition_of_wave_3);
    EXPECT_STREQ(tactic_kind(tactic).name, "many-of-one");

    // Enemies of wave 2 are back to single health.
    script.add({4});
    EXPECT_EQ(Enemy(*game_map->entrance, "ant").health, 4);

    // Third effect: wave 3 is drawn from the two kinds, at full length again.
    data.wave = 3;
    script.add(wave_draws(10, 30, 2, 1, "few-of-many"));
    new_wave(five_kinds);
    ASSERT_TRUE(this_wave);
    EXPECT_EQ(*this_wave, composition_of_wave_3);
    EXPECT_EQ(enemies.size(), 30u);
    EXPECT_EQ(std::set<std::string>(enemies.begin(), enemies.end()), (std::set<std::string>{"cat", "dog"}));
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(WavesTest, FirstWaveQueueHoldsTenToNineteenOrFourToSevenUnderLargeHp) {
    struct Case {
        const char* tactic;
        int64_t n;
        size_t length;
        size_t next_size;
    };
    const Case cases[] = {
        {"many-of-one", 10, 10, 1}, {"many-of-one", 19, 19, 1}, {"few-of-many", 10, 10, 5},
        {"few-of-many", 19, 19, 5}, {"large-hp", 10, 4, 2},     {"large-hp", 19, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tactic << " n " << c.n);
        reset_state();
        tactic = tactic_named(c.tactic);
        // First call of a run: no composition yet, so one kind (index 3) is chosen and repeated.
        std::vector<int64_t> draws{3};
        const std::vector<int64_t> rest = wave_draws(c.n, c.length, 1, c.next_size, "many-of-one");
        draws.insert(draws.end(), rest.begin(), rest.end());
        ScriptedRandom script(draws);
        RandomScope scope(script);
        new_wave(five_kinds);
        EXPECT_EQ(enemies, KindList(c.length, "dog"));
        EXPECT_EQ(*this_wave, KindList{"dog"});
        EXPECT_EQ(script.remaining(), 0u);
    }
    // n is drawn from 10 up to 20, 20 excluded.
    for (int64_t outside : {9, 20}) {
        reset_state();
        next_wave = KindList{"ant"};
        ScriptedRandom script({outside});
        RandomScope scope(script);
        EXPECT_THROW(new_wave(five_kinds), std::logic_error) << outside;
    }
}

TEST_F(WavesTest, AKindThatStandsTwiceInTheCompositionIsDrawnTwiceAsOften) {
    const KindList composition = {"ant", "bat", "ant", "cat", "dog"};
    // Each queued kind is one uniform index into the composition, not into its distinct kinds.
    {
        next_wave = composition;
        data.wave = 1;
        ScriptedRandom script({10, 0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 0});
        RandomScope scope(script);
        new_wave(five_kinds);
        EXPECT_EQ(enemies, (KindList{"ant", "bat", "ant", "cat", "dog", "dog", "cat", "ant", "bat", "ant"}));
    }
    // And over many queues the doubled kind makes up two fifths.
    SeededRandom seeded(2026);
    RandomScope scope(seeded);
    data.wave = 10;
    size_t total = 0, ants = 0;
    for (int round = 0; round < 100; ++round) {
        next_wave = composition;
        tactic = Tactic::many_of_one;
        new_wave(five_kinds);
        total += enemies.size();
        ants += static_cast<size_t>(std::count(enemies.begin(), enemies.end(), "ant"));
    }
    const double share = static_cast<double>(ants) / static_cast<double>(total);
    EXPECT_GT(total, 10000u);
    EXPECT_NEAR(share, 0.4, 0.02);
}

// The close of a level's tenth wave builds the next queue while "wave" reads 11: the first wave
// of level 2 is eleven times as long as a first wave, while its enemies get the health of wave 1
// of level 2. Played through the real loop, from wave 10 of level 1 with a tower that kills the
// first enemy in its spawn frame, so that the wave closes at once.
class RecordingRandom : public SeededRandom {
public:
    RecordingRandom(uint64_t seed, int64_t tactic, int64_t n = 0) : SeededRandom(seed), tactic_(tactic), n_(n) {}
    struct Draw {
        bool range;  // randrange, else randint
        int64_t a, b, value;
    };
    int64_t randint(int64_t a, int64_t b) override {
        draws.push_back({false, a, b, SeededRandom::randint(a, b)});
        return draws.back().value;
    }
    // A queue's n (10 up to 20) is the one given, when one is given.
    int64_t randrange(int64_t a, int64_t b) override {
        const int64_t drawn = SeededRandom::randrange(a, b);
        draws.push_back({true, a, b, n_ != 0 && a == 10 && b == 20 ? n_ : drawn});
        return draws.back().value;
    }
    // Three-way choices are the tactic's (no composition has three entries): always the same one.
    size_t choice_index(size_t n) override {
        return n == 3 ? static_cast<size_t>(tactic_) : SeededRandom::choice_index(n);
    }
    std::vector<Draw> draws;

private:
    int64_t tactic_;
    int64_t n_;
};

TEST_F(WavesTest, TheFirstWaveOfLevelTwoIsSizedAsAnEleventhWaveWithFirstWaveHealth) {
    SandboxFolder sandbox(true);
    SDL_Surface* surface = test_surface();
    struct Case {
        const char* tactic;
        int64_t n;             // drawn for the queue built at the close
        int64_t queue_length;  // n × 11, or under "large-hp" (n × 11) // 3 + 1
        int64_t health_factor;
    };
    const Case cases[] = {
        {"many-of-one", 10, 110, 1}, {"many-of-one", 19, 209, 1}, {"large-hp", 10, 37, 3},
        {"large-hp", 19, 70, 3},     {"few-of-many", 10, 110, 1}, {"few-of-many", 19, 209, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tactic << " n " << c.n);
        reset_state();
        clear_events();
        ScriptedClock clock;
        RecordingRandom random(11, tactic_index(c.tactic), c.n);
        RandomScope scope(random);
        mode = Mode::campaign;
        data.level = 1;
        data.wave = 10;
        wave_active = true;
        data.towers.emplace_back(Pos{2, 1}, "blue");  // beside fixture map 1's road, in reach of its entrance
        data.towers[0].damage = 1000;
        data.towers[0].range = 5;
        data.towers[0].last_action = 10;

        size_t queue_length = 0;
        int64_t n = 0;
        std::shared_ptr<Enemy> entered;
        std::vector<RecordingRandom::Draw> health_draws;
        clock.on_tick = [&](int tick) {
            if (tick == 1) {
                EXPECT_FALSE(wave_active);
                EXPECT_EQ(data.level, 2);
                EXPECT_EQ(data.wave, 1);
                queue_length = enemies.size();
                for (const auto& d : random.draws) {
                    if (d.range) n = d.value;  // the last one: the queue built at the close
                }
                random.draws.clear();
                push_click(play_layout().wave_button_clicks.middle());  // the wave button
            }
            if (tick == 2) {
                EXPECT_TRUE(wave_active);  // the click came in with frame 2's events
            }
            if (tick == 3) {
                if (active_enemies.size() == 1) entered = active_enemies[0];
                health_draws = random.draws;
            }
            if (tick >= 3) push_key(SDLK_ESCAPE);
        };
        EXPECT_EQ(gameplay(surface), Outcome::back);

        EXPECT_EQ(n, c.n) << "the queue built at the close draws its n once, last";
        EXPECT_EQ(static_cast<int64_t>(queue_length), c.queue_length);
        // The entering enemy's one draw asks for wave 1 of level 2: 1 × 2 to 1 × 7.
        ASSERT_TRUE(entered);
        ASSERT_EQ(health_draws.size(), 1u);
        EXPECT_FALSE(health_draws[0].range);
        EXPECT_EQ(health_draws[0].a, 2);
        EXPECT_EQ(health_draws[0].b, 7);
        EXPECT_EQ(entered->health, health_draws[0].value * c.health_factor);
        EXPECT_EQ(entered->pos(), *game_map->entrance);
        clear_events();
    }
}

// ---- the spawn gate ----

// Whole passes of the real loop on maps of the test's own, counting admissions. With no enemy
// kinds to draw from, the wave close leaves the spawn queue as it was, so a test sees what the
// closed wave left in it.
class GateTest : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        surface = offscreen();
        ASSERT_TRUE(enter_play(surface.get(), play));
        imp = make_solid(tile_size, tile_size, SDL_Color{200, 100, 50, 255}, surface->format->format);
        play.assets.enemy_imgs = {{"imp", imp.get()}};
        play.assets.enemy_types.clear();
        reset_state();
        clear_events();
    }

    struct Frame {
        size_t admitted = 0;
        bool closed = false;
    };

    Frame frame() {
        const size_t queued = enemies.size();
        const int64_t wave = data.wave;
        EXPECT_EQ(play_pass(surface.get(), play), PassEnd::next);
        Frame f;
        f.admitted = queued - enemies.size();
        f.closed = data.wave != wave;
        return f;
    }

    bool drawn_at(Pos tile) {
        const SDL_Color c = read_pixel(surface.get(), static_cast<int>(tile.x * 32 + 196 + 5),
                                       static_cast<int>(tile.y * 32 + 80 + 5));
        return c.r == 200 && c.g == 100 && c.b == 50;
    }

    SandboxFolder sandbox{true};
    ScriptedClock clock;
    SurfacePtr surface;
    Play play;
    SurfacePtr imp;
};

struct GateCase {
    const char* what;
    std::vector<std::string> rows;
    bool older_enemy;   // a tough enemy of the same wave, further down the path
    bool killer_tower;  // beside the entrance, loaded to fire, damage enough for any first wave
    size_t queued;
    std::vector<int> admitted_in;  // frames, counted from 1
    int closed_in;
    size_t left_in_queue;
    int64_t core_after;
};

TEST_F(GateTest, WhoEntersWhenAndWhenTheWaveCloses) {
    const GateCase cases[] = {
        // Killed in its spawn frame, the newest's counter stays 0: the next enters the next frame.
        // That one is killed ten frames later, so its counter is stuck above 0 and no other comes;
        // the wave closes when the older enemy dies at the exit, with three kinds still queued.
        {"kill in the spawn frame, then a later kill", {"E>>>>>>>>X", ".........."}, true, true, 5, {1, 2}, 125, 3, 29},
        // The only enemy killed in its spawn frame: the wave closes in that frame.
        {"the only enemy killed in its spawn frame", {"E>>>>>>>>X", ".........."}, false, true, 5, {1}, 1, 4, 30},
        // Dying at the exit leaves the counter at 0, as after any step: spawning goes on.
        {"each enemy dies at the exit", {"EX"}, false, false, 3, {1, 32, 63}, 94, 0, 27},
        // Living enemies: one every 31 frames, each a tile behind the one before.
        {"nobody dies", {"E>>>>>>>>>>>>X"}, false, false, 4, {1, 32, 63, 94}, 0, 0, 30},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_state();
        game_map = make_map(c.rows);
        data.core = 30;
        enemies = KindList(c.queued, "imp");
        wave_active = true;
        std::shared_ptr<Enemy> older;
        if (c.older_enemy) {
            older = std::make_shared<Enemy>(Pos{5, 0}, "imp", 0, 1000);
            active_enemies.push_back(older);
        }
        if (c.killer_tower) {
            data.towers.emplace_back(Pos{0, 1}, "white");
            data.towers[0].damage = 100;
            data.towers[0].last_action = 10;
        }
        std::vector<int> admitted_in;
        int closed_in = 0;
        for (int f = 1; f <= 130 && wave_active; ++f) {
            const Frame result = frame();
            ASSERT_LE(result.admitted, 1u) << "two enemies entered in frame " << f;
            if (result.admitted) admitted_in.push_back(f);
            if (result.closed) closed_in = f;
            if (f == 1 && c.older_enemy) {
                // The first enemy, drawn as it entered and then shot, stays in the list.
                ASSERT_EQ(active_enemies.size(), 2u);
                EXPECT_TRUE(active_enemies[1]->dead());
                EXPECT_EQ(active_enemies[1]->pos(), *game_map->entrance);
            }
        }
        EXPECT_EQ(admitted_in, c.admitted_in);
        EXPECT_EQ(closed_in, c.closed_in);
        EXPECT_EQ(enemies.size(), c.left_in_queue);
        EXPECT_EQ(data.core, c.core_after);
    }
}

TEST_F(GateTest, DeadEnemiesStayInTheListUndrawnUntilTheWaveCloses) {
    game_map = make_map({"E>>>>>>>>>>>>>>>>>>X"});
    enemies = KindList(3, "imp");
    wave_active = true;
    for (int f = 1; f <= 63; ++f) frame();  // three enemies in, at columns 2, 1 and 0
    ASSERT_EQ(active_enemies.size(), 3u);
    EXPECT_EQ(active_enemies[0]->pos(), (Pos{2, 0}));
    active_enemies[1]->take_dmg(1000);
    frame();
    EXPECT_EQ(active_enemies.size(), 3u);
    EXPECT_TRUE(drawn_at({2, 0}));
    EXPECT_FALSE(drawn_at({1, 0}));
    EXPECT_TRUE(drawn_at({0, 0}));
    active_enemies[0]->take_dmg(1000);
    active_enemies[2]->take_dmg(1000);
    EXPECT_TRUE(frame().closed);
    EXPECT_TRUE(active_enemies.empty());
}

struct StrandCase {
    const char* name;
    Pos at;
    bool stays;  // keeps its health and counter; otherwise it leaves with both at 0
};

// A new map under a running wave: an enemy whose walk from its tile reaches the exit stays as
// it was; one on floor, wall or water, or on arrows that run in a circle, leaves the board with
// its counter at 0 (so that the next one may enter), and the record is not touched.
TEST_F(WavesTest, EnemiesStrandedOnANewMapLeaveTheBoardForNothing) {
    const Map next_map = make_map({
        "E>>v.",
        "#w.vw",
        "...X.",
        ".>v..",
        ".^<..",
    });
    const StrandCase cases[] = {
        {"on the entrance", {0, 0}, true},
        {"on an arrow of the walk", {3, 1}, true},
        {"on the exit", {3, 2}, true},
        {"on floor", {2, 1}, false},
        {"on a wall", {0, 1}, false},
        {"on water", {1, 1}, false},
        {"on arrows running in a circle", {1, 3}, false},
        {"off the grid", {7, 9}, false},
    };
    for (const StrandCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        game_map = next_map;
        wave_active = true;
        const auto dead_one = std::make_shared<Enemy>(Pos{2, 1}, "imp", 12, 0);
        const auto enemy = std::make_shared<Enemy>(c.at, "imp", 17, 9);
        active_enemies = {dead_one, enemy};
        const Record before = data;
        send_off_stranded_enemies();
        EXPECT_EQ(enemy->health, c.stays ? 9 : 0);
        EXPECT_EQ(enemy->last_action, c.stays ? 17 : 0);
        EXPECT_EQ(enemy->pos(), c.at);
        EXPECT_EQ(dead_one->last_action, 12) << "a dead enemy was touched";
        EXPECT_EQ(active_enemies.size(), 2u);
        EXPECT_EQ(data.score, before.score);
        EXPECT_EQ(data.money, before.money);
        EXPECT_EQ(data.core, before.core);
    }
}

}  // namespace

namespace {

// The step decides and reports what the board showed: the living enemies after the spawn gate
// and before the shots and the movement tick, and each shot from the tower's tile to its
// target's, so that the view can draw the frame as it always looked.
TEST_F(WavesTest, AStepReportsTheBoardAsItStoodBeforeItsShotsAndMoves) {
    const KindList kinds = {"imp"};
    struct Case {
        const char* what;
        bool doomed_is_last;  // the shot kills the wave's last living enemy: it closes in this step
    };
    for (const Case c : {Case{"a kill mid-wave", false}, Case{"the kill that closes the wave", true}}) {
        SCOPED_TRACE(c.what);
        reset_state();
        game_map = make_map({"E>>>>X", "......"});
        data.towers.emplace_back(Pos{3, 1}, "white");  // range 2
        data.towers[0].last_action = game_speed;
        auto walker = std::make_shared<Enemy>(Pos{1, 0}, "rat", 3 * game_speed, c.doomed_is_last ? 0 : 50);
        auto doomed = std::make_shared<Enemy>(Pos{3, 0}, "imp", 0, 1);
        active_enemies = {walker, doomed};
        enemies = KindList{};
        start_next_wave();
        StepReport report;
        ASSERT_TRUE(rules_step(kinds, report));

        std::vector<std::pair<std::string, Pos>> seen;
        for (const SeenEnemy& e : report.enemies) seen.push_back({e.kind, e.tile});
        std::vector<std::pair<std::string, Pos>> expected = {{"imp", {3, 0}}};
        if (!c.doomed_is_last) expected.insert(expected.begin(), {"rat", {1, 0}});  // before its step
        EXPECT_EQ(seen, expected);
        ASSERT_EQ(report.shots.size(), 1u);
        EXPECT_EQ(report.shots[0].from, (Pos{3, 1}));
        EXPECT_EQ(report.shots[0].to, (Pos{3, 0}));
        EXPECT_TRUE(doomed->dead());
        EXPECT_FALSE(report.spawned);
        EXPECT_EQ(report.wave_closed, c.doomed_is_last);
        EXPECT_EQ(wave_active, !c.doomed_is_last);
        if (!c.doomed_is_last) {
            EXPECT_EQ(walker->pos(), (Pos{2, 0}));
        }
    }
}

TEST_F(WavesTest, AStepWithoutAWaveShowsNothingAndLetsNobodyIn) {
    game_map = make_map({"E>>>>X"});
    enemies = KindList{"imp"};
    StepReport report;
    report.shots.push_back({{0, 0}, {1, 0}});  // from a step before: each step starts afresh
    ASSERT_TRUE(rules_step({"imp"}, report));
    EXPECT_TRUE(report.enemies.empty());
    EXPECT_TRUE(report.shots.empty());
    EXPECT_FALSE(report.spawned);
    EXPECT_EQ(enemies.size(), 1u);

    start_next_wave();
    ASSERT_TRUE(rules_step({"imp"}, report));
    EXPECT_TRUE(report.spawned);
    ASSERT_EQ(report.enemies.size(), 1u);
    EXPECT_EQ(report.enemies[0].tile, (Pos{0, 0}));  // shown at the entrance
}

}  // namespace

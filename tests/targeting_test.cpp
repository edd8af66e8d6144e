// Targeting and firing: which enemy a tower takes, how long it keeps it, when it fires,
// what a shot pays and the line it leaves for one frame.
#include <memory>

#include "units_fixture.h"

using namespace units;

namespace {

class TargetingTest : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        game_map = floor_map(20, 20);
        surface = offscreen();
    }

    std::shared_ptr<Enemy> add_enemy(Pos at, int64_t health) {
        auto e = std::make_shared<Enemy>(at, "imp", 0, health);
        active_enemies.push_back(e);
        return e;
    }

    Tower& add_tower(Pos at, const char* kind = "white") {
        data.towers.emplace_back(at, kind);
        return data.towers.back();
    }

    // Runs the firing of n frames (no spawning, no movement) and returns the frames, counted
    // from 1, in which the given enemy lost health.
    std::vector<int> hits_on(const std::shared_ptr<Enemy>& enemy, int n) {
        std::vector<int> frames;
        for (int f = 1; f <= n; ++f) {
            const int64_t before = enemy->health;
            fire_and_draw(surface.get());
            if (enemy->health < before) frames.push_back(f);
        }
        return frames;
    }

    SurfacePtr surface;
};

TEST_F(TargetingTest, AHealthThreeEnemyAcquiredAtCounterZeroIsHitInFrames11_22_33) {
    Tower& tower = add_tower({5, 5});  // white: damage 1, range 2
    auto enemy = add_enemy({6, 5}, 3);
    EXPECT_EQ(hits_on(enemy, 60), (std::vector<int>{11, 22, 33}));
    EXPECT_TRUE(enemy->dead());
    EXPECT_EQ(data.score, 120);  // three hits of 10 and the kill's 90
    EXPECT_EQ(data.money, 51);
    EXPECT_EQ(tower.current_enemy, nullptr);
    EXPECT_EQ(tower.last_action, 0);  // no target since the kill: the counter waits at 0
}

TEST_F(TargetingTest, ACounterAtTenFiresInTheFrameOfAcquisitionThenEvery11th) {
    Tower& tower = add_tower({5, 5});
    tower.last_action = 10;
    auto first = add_enemy({6, 5}, 1);
    EXPECT_EQ(hits_on(first, 1), (std::vector<int>{1}));
    EXPECT_TRUE(first->dead());
    auto second = add_enemy({4, 5}, 3);  // already waiting when the first one falls
    EXPECT_EQ(hits_on(second, 40), (std::vector<int>{11, 22, 33}));  // frames 12, 23, 34 of the run
}

TEST_F(TargetingTest, TheCounterOnlyAdvancesWhileTheTowerHoldsATarget) {
    Tower& tower = add_tower({5, 5});
    tower.last_action = 4;
    for (int f = 0; f < 50; ++f) fire_and_draw(surface.get());
    EXPECT_EQ(tower.last_action, 4);
    auto enemy = add_enemy({5, 6}, 9);
    EXPECT_EQ(hits_on(enemy, 30), (std::vector<int>{7, 18, 29}));
}

TEST_F(TargetingTest, ReachIsTheSquaredTileDistanceAboveZeroAndAtMostTheRange) {
    const Pos offsets[] = {{0, 0}, {1, 0}, {0, -1}, {1, 1}, {-1, 1}, {2, 0}, {0, -2}, {2, 1}, {-1, -2}, {2, 2}, {3, 0}};
    for (int64_t range = 1; range <= 5; ++range) {
        for (Pos off : offsets) {
            reset_state();
            game_map = floor_map(20, 20);
            Tower& tower = add_tower({8, 8});
            tower.range = range;
            add_enemy({8 + off.x, 8 + off.y}, 5);
            tower.find_enemy(active_enemies);
            const int64_t d = off.x * off.x + off.y * off.y;
            EXPECT_EQ(tower.current_enemy != nullptr, d > 0 && d <= range)
                << "range " << range << " offset " << off.x << "," << off.y;
        }
    }
}

TEST_F(TargetingTest, TheLatestEnemyInReachWinsAndIsKeptWhileAliveAndStrictlyInRange) {
    Tower& tower = add_tower({5, 5});  // range 2
    auto a = add_enemy({4, 5}, 5);
    auto b = add_enemy({6, 5}, 5);
    add_enemy({8, 5}, 5);  // out of reach
    auto dead = add_enemy({5, 4}, 0);
    tower.find_enemy(active_enemies);
    EXPECT_EQ(tower.current_enemy, b);

    auto nearer_and_newer = add_enemy({5, 6}, 5);
    tower.find_enemy(active_enemies);
    EXPECT_EQ(tower.current_enemy, b);  // held, although a later one is in reach too

    b->x = 7;  // squared distance 4: out of range, the search takes the latest in reach
    tower.find_enemy(active_enemies);
    EXPECT_EQ(tower.current_enemy, nearer_and_newer);

    nearer_and_newer->take_dmg(5);  // dead targets are dropped
    tower.find_enemy(active_enemies);
    EXPECT_EQ(tower.current_enemy, a);
}

TEST_F(TargetingTest, ADiagonalTargetOfARangeTwoTowerIsDroppedAndFoundAgainEveryFrame) {
    Tower& tower = add_tower({5, 5});  // range 2: a diagonal neighbour is at exactly 2
    auto diagonal = add_enemy({6, 6}, 5);
    tower.find_enemy(active_enemies);
    ASSERT_EQ(tower.current_enemy, diagonal);
    tower.find_enemy(active_enemies);
    EXPECT_EQ(tower.current_enemy, diagonal);  // found again
    auto later = add_enemy({4, 5}, 5);
    tower.find_enemy(active_enemies);
    EXPECT_EQ(tower.current_enemy, later);  // the search ran again and the later one won

    // An orthogonal target (1 < 2) is kept against the same newcomer.
    reset_state();
    game_map = floor_map(20, 20);
    Tower& other = add_tower({5, 5});
    auto orthogonal = add_enemy({6, 5}, 5);
    other.find_enemy(active_enemies);
    add_enemy({4, 5}, 5);
    other.find_enemy(active_enemies);
    EXPECT_EQ(other.current_enemy, orthogonal);
}

TEST_F(TargetingTest, AnEnemyOnTheTowersOwnTileIsNeverAcquiredButAHeldOneStays) {
    Tower& tower = add_tower({5, 5});
    auto on_tile = add_enemy({5, 5}, 5);
    tower.find_enemy(active_enemies);
    EXPECT_EQ(tower.current_enemy, nullptr);

    auto walker = add_enemy({5, 4}, 5);
    tower.find_enemy(active_enemies);
    ASSERT_EQ(tower.current_enemy, walker);
    walker->y = 5;  // steps onto the tower's tile: 0 < range, so it is kept
    tower.find_enemy(active_enemies);
    EXPECT_EQ(tower.current_enemy, walker);
}

TEST_F(TargetingTest, TowersActInPlacementOrderAndAKillIsPaidOnce) {
    add_tower({5, 5});
    add_tower({7, 5});
    Tower& first = data.towers[0];
    Tower& second = data.towers[1];
    first.last_action = 10;
    second.last_action = 10;
    auto shared = add_enemy({6, 5}, 1);  // in reach of both
    auto beyond = add_enemy({8, 5}, 5);  // in reach of the second only
    second.current_enemy = shared;       // the second held it already
    fire_and_draw(surface.get());
    EXPECT_TRUE(shared->dead());
    EXPECT_EQ(data.money, 51);
    // The first tower's kill: 100; the second dropped the dead target and shot the other: 10.
    EXPECT_EQ(data.score, 110);
    EXPECT_EQ(second.current_enemy, beyond);
    EXPECT_EQ(beyond->health, 4);
}

TEST_F(TargetingTest, ATargetThatDiedElsewhereIsDroppedWithoutPay) {
    Tower& tower = add_tower({5, 5});
    auto enemy = add_enemy({6, 5}, 5);
    fire_and_draw(surface.get());
    ASSERT_EQ(tower.current_enemy, enemy);
    enemy->health = 0;  // as at the exit
    tower.last_action = 10;
    fire_and_draw(surface.get());
    EXPECT_EQ(tower.current_enemy, nullptr);
    EXPECT_EQ(tower.last_action, 10);
    EXPECT_EQ(data.score, 0);
    EXPECT_EQ(data.money, 50);
}

TEST_F(TargetingTest, AHeldTargetOutsideTheListIsKeptAndShot) {
    // As a tower restored from a save: it holds an enemy that no list knows.
    Tower& tower = add_tower({5, 5});
    auto restored = std::make_shared<Enemy>(Pos{5, 6}, "imp", 12, 2);
    tower.current_enemy = restored;
    tower.last_action = 10;
    EXPECT_EQ(hits_on(restored, 12), (std::vector<int>{1, 12}));
    EXPECT_TRUE(restored->dead());
    EXPECT_EQ(data.score, 110);
    EXPECT_EQ(data.money, 51);

    // Held at squared distance 2 with range 2 it is dropped, and the search cannot find it again.
    auto diagonal = std::make_shared<Enemy>(Pos{6, 6}, "imp", 0, 2);
    tower.current_enemy = diagonal;
    tower.find_enemy(active_enemies);
    EXPECT_EQ(tower.current_enemy, nullptr);
}

TEST_F(TargetingTest, ATargetOutlivesTheWavesList) {
    Tower& tower = add_tower({5, 5});
    std::weak_ptr<Enemy> watch;
    {
        auto enemy = add_enemy({6, 5}, 2);
        watch = enemy;
        fire_and_draw(surface.get());
        ASSERT_EQ(tower.current_enemy, enemy);
    }
    active_enemies = EnemyList{};  // the wave closes
    EXPECT_FALSE(watch.expired());
    tower.last_action = 10;
    fire_and_draw(surface.get());
    fire_and_draw(surface.get());
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->health, 1);
    for (int f = 0; f < 10; ++f) fire_and_draw(surface.get());
    EXPECT_EQ(tower.current_enemy, nullptr);  // killed: nothing holds it any more
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(data.score, 110);
}

TEST_F(TargetingTest, AShotDrawsAWidthTwoLineBetweenTileCentresForOneFrame) {
    struct Case {
        const char* what;
        Pos tower, enemy;
        int64_t range;
    };
    const Case cases[] = {
        {"to the right", {2, 5}, {5, 5}, 9},
        {"upwards", {7, 9}, {7, 6}, 9},
        {"diagonal", {10, 10}, {8, 12}, 9},
        {"steep", {3, 3}, {4, 6}, 10},
        {"neighbour", {12, 12}, {12, 13}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_state();
        game_map = floor_map(20, 20);
        Tower& tower = add_tower(c.tower);
        tower.range = c.range;
        tower.last_action = 10;
        auto enemy = add_enemy(c.enemy, 50);
        SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 20, 20, 20));
        fire_and_draw(surface.get());
        ASSERT_EQ(enemy->health, 49);

        const int x0 = static_cast<int>(tower.x_converted() + 16), y0 = static_cast<int>(tower.y_converted() + 16);
        const int x1 = static_cast<int>(enemy->x_converted() + 16), y1 = static_cast<int>(enemy->y_converted() + 16);
        EXPECT_EQ(x0, offset_l + 16 + c.tower.x * 32 + 16);
        EXPECT_EQ(y0, offset_u + c.tower.y * 32 + 16);
        EXPECT_TRUE(is_shot_pixel(surface.get(), x0, y0));
        EXPECT_TRUE(is_shot_pixel(surface.get(), x1, y1));
        const SDL_Color colour = read_pixel(surface.get(), x0, y0);
        EXPECT_EQ(colour.a, 255);
        // Two pixels across the line's main direction at its middle, one of them on the line.
        const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        const bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
        int across = 0;
        for (int k = -3; k <= 3; ++k) {
            across += x_major ? is_shot_pixel(surface.get(), mx, my + k) : is_shot_pixel(surface.get(), mx + k, my);
        }
        EXPECT_EQ(across, 2);
        const int length = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        EXPECT_EQ(count_shot_pixels(surface.get()), 2 * length);

        // The next frame draws afresh and holds no shot until the tower fires again.
        SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 20, 20, 20));
        fire_and_draw(surface.get());
        EXPECT_EQ(count_shot_pixels(surface.get()), 0);
    }
}

TEST_F(TargetingTest, AShotLineIsClippedToTheSurface) {
    SurfacePtr small = offscreen(300, 200);
    Tower& tower = add_tower({1, 1});
    tower.range = 5;
    tower.last_action = 10;
    auto enemy = add_enemy({3, 1}, 5);  // its centre, x = 308, lies right of the surface
    fire_and_draw(small.get());
    EXPECT_EQ(enemy->health, 4);
    EXPECT_TRUE(is_shot_pixel(small.get(), 244, 128));
    EXPECT_TRUE(is_shot_pixel(small.get(), 299, 128));
    EXPECT_EQ(count_shot_pixels(small.get()), 2 * (299 - 244 + 1));
}

}  // namespace

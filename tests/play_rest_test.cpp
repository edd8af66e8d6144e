// Play rests between passes while its picture stands still: no wave and no event in the pass.
// A pass that took events or ran a wave shows its result first; a refusal still goes on time.
#include <vector>

#include "app/gameplay.h"
#include "screen_test.h"
#include "units_fixture.h"

using namespace units;

namespace {

// Keeps each rest's longest wait and answers with the passes' time it took; a timed rest
// lets the clock run on by that time, as a page's does.
class RestClock : public ScriptedClock {
public:
    int rest(int, int longest) override {
        rests.push_back(longest);
        if (longest <= 0) return 0;
        ticks += longest;  // the time ran out
        return longest;
    }
    std::vector<int> rests;
};

class PlayRestTest : public UnitsTest {
protected:
    // Play writes the save at a wave's close and a new level: it lands in a temporary folder.
    SandboxFolder sandbox{true};
    void SetUp() override {
        surface = test_surface();
        UnitsTest::SetUp();
        clear_events();
        ASSERT_TRUE(enter_play(surface, play));
        game_map = make_map({"####################", "#...................", "E>>>>>>>>>>>>>>>>>>X"});
    }
    void TearDown() override {
        clear_events();
        UnitsTest::TearDown();
    }
    // Whether the pass ended with a rest.
    bool pass_rests() {
        const size_t before = clock.rests.size();
        EXPECT_EQ(play_pass(surface, play), PassEnd::next);
        return clock.rests.size() > before;
    }

    SDL_Surface* surface = nullptr;
    RestClock clock;
    Play play;
};

TEST_F(PlayRestTest, OnlyAStillPictureRests) {
    EXPECT_TRUE(pass_rests()) << "no wave, no event";
    EXPECT_EQ(clock.rests.back(), 0) << "nothing timed: only an event ends the rest";
    data.money = 10;
    push_click(tile_middle({5, 1}));
    EXPECT_FALSE(pass_rests()) << "the pass that built shows the tower only in the next";
    EXPECT_EQ(data.towers.size(), 1u);
    EXPECT_TRUE(pass_rests()) << "the tower drawn and shown";
    push_motion(tile_middle({4, 1}));
    EXPECT_FALSE(pass_rests()) << "the panel follows the mouse in the next pass";
    EXPECT_TRUE(pass_rests());
}

TEST_F(PlayRestTest, AWaveRunsWithoutRestUntilItsCloseIsShown) {
    enemies.clear();
    wave_active = true;  // nothing left to spawn: it closes in its first pass
    EXPECT_FALSE(pass_rests()) << "the pass that closed the wave";
    EXPECT_FALSE(wave_active);
    EXPECT_TRUE(pass_rests()) << "the closed wave drawn and shown";
    push_key(SDLK_SPACE);
    EXPECT_FALSE(pass_rests()) << "the pass that started a wave";
    EXPECT_TRUE(wave_active);
    EXPECT_FALSE(pass_rests()) << "a running wave";
}

// The rest ends when the refusal is due to go; the pass after it draws the panel without it.
TEST_F(PlayRestTest, ARefusalGoesAfterThreeSecondsOfRest) {
    data.money = 0;
    push_click(tile_middle({5, 1}));
    EXPECT_FALSE(pass_rests());
    ASSERT_EQ(play.cache.refusal.why, Refusal::Why::money);
    EXPECT_TRUE(pass_rests());
    // 180 passes' time (3 s) from the click: the click's pass, this one, and the rest, rounded
    // up to a whole pass where the clock's milliseconds are rounded down.
    EXPECT_GE(clock.rests.back(), 178);
    EXPECT_LE(clock.rests.back(), 179);
    EXPECT_EQ(play.cache.refusal.why, Refusal::Why::money);
    EXPECT_TRUE(pass_rests());
    EXPECT_EQ(play.cache.refusal.why, Refusal::Why::none);
    EXPECT_EQ(clock.rests.back(), 0);
}

}  // namespace

// The information panel: what it says for the mouse over each kind of tile and each tower level,
// what a tower's next level gives, for the next and the running wave, and why a refused click
// did nothing, for three seconds.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/text.h"
#include "screen_test.h"
#include "units_fixture.h"
#include "view/panel.h"

using namespace units;

namespace {

// Fixture for the panel tests. The tests fill the rules' global state (data, enemies, tactic,
// tower_type, game_map) and then read the panel's words, either straight from panel_facts or after
// passes of play.
class PanelTest : public UnitsTest {
protected:
    // Play writes the save at a wave's close and a new level: it lands in a temporary folder.
    SandboxFolder sandbox{true};
    // The table tests also call this by hand after reset_state(), once for each case, so it must
    // stay repeatable and set up what a case relies on. TearDown still runs once, at the end of
    // the whole test.
    void SetUp() override {
        test_surface();  // the font
        UnitsTest::SetUp();
        clear_events();
        // Column 8 is wall in rows 1 to 3 with floor on both sides, and row 4 is the road. There
        // are no rows after 4, so the tiles {3, 8} and {3, 10} used below lie outside the map.
        game_map = make_map({
            "####################",
            "#.......#...........",
            "#.......#...........",
            "#.......#...........",
            "E>>>>>>>>>>>>>>>>>>X",
        });
    }
    // SDL's event queue outlives a test, so a click left in it would be handled by the first pass
    // of the next one.
    void TearDown() override {
        clear_events();
        UnitsTest::TearDown();
    }
};

// Runs the facts through the same panel_picture that lays out the panel and keeps just the words.
// Position, size and colour are dropped but the order stays, so front() is the first line of the
// picture.
std::vector<std::string> lines_of(const PanelFacts& facts) {
    std::vector<std::string> out;
    for (const PanelLine& line : panel_picture(play_layout().panel, facts).lines) out.push_back(line.text);
    return out;
}

// For failure messages: the whole panel on one line, with a bar after each entry, the last
// included.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + " | ";
    return all;
}

// Compares whole lines, not parts of them: "reach:" does not match a panel that says "reach: the
// same". A change of wording in the panel therefore has to be made in the tables here too.
bool shows(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// A blue tower at (3, 2) brought up to `level` by the rules' own upgrades.
void blue_tower_at_level(int64_t level) {
    // Enough for the upgrades up to level 5, whose prices in the table below add up to 25 + 75 +
    // 150 + 250 = 500. This overwrites the caller's money, so a case that needs a certain amount
    // sets it after the call.
    data.money = 100000;
    Tower& tower = data.towers.emplace_back(Pos{3, 2}, "blue");
    // A fixed seed makes whatever the upgrades draw the same in every run. The generator is
    // declared before the scope built on it, so it is destroyed after it.
    SeededRandom random(7);
    RandomScope scope(random);
    while (tower.level < level) tower.upgrade();
}

TEST_F(PanelTest, UnderTheMouseItSaysWhatAClickThereWouldDo) {
    // The prepare functions are plain function pointers, which a lambda converts to only without
    // captures; they act on the global state alone. The expected lines must be among those shown,
    // but the panel may hold others.
    struct Case {
        const char* name;
        void (*prepare)();
        Pos tile;
        std::vector<std::string> expected;
    };
    // Money sits at the edge of a price: exactly 25 shows the plain price, while 74 against 75
    // shows "need". Selling at level 5 gives 255, which is the 5 of level 1 plus half of the 500
    // spent on upgrades.
    const Case cases[] = {
        {"blue level 1", [] { blue_tower_at_level(1); data.money = 25; }, {3, 2},
         {"Here: blue tower", "level 1 of 5, damage 1", "right click: sell for 5", "upgrade: 25 money",
          "level 2: damage 2–6", "reach:"}},
        {"blue level 2, a money short", [] { blue_tower_at_level(2); data.money = 74; }, {3, 2},
         {"Here: blue tower", "upgrade: need 75 money"}},
        {"blue level 3", [] { blue_tower_at_level(3); data.money = 150; }, {3, 2}, {"upgrade: 150 money"}},
        {"blue level 4", [] { blue_tower_at_level(4); data.money = 0; }, {3, 2}, {"upgrade: need 250 money"}},
        {"blue level 5", [] { blue_tower_at_level(5); }, {3, 2},
         {"Here: blue tower", "right click: sell for 255", "at its top level"}},
        {"white level 1: the next level reaches no further", [] {
             data.towers.emplace_back(Pos{2, 1}, "white");
             data.money = 20;
         }, {2, 1}, {"upgrade: 20 money", "level 2: damage 2–6", "reach: the same"}},
        {"white level 3", [] {
             // The level is written directly, without upgrade(), so the tower's other numbers stay
             // those of a new one. That is enough here, as the case checks only the name and the
             // top-level line.
             Tower& t = data.towers.emplace_back(Pos{2, 1}, "white");
             t.level = 3;
         }, {2, 1}, {"Here: white tower", "at its top level"}},
        {"floor with the money", [] { data.money = 10; tower_type = "red"; }, {5, 3},
         {"Here: free floor", "a click builds red", "for 10 money"}},
        {"floor without it", [] { data.money = 9; }, {5, 3}, {"Here: free floor", "a click builds white", "need 10 money"}},
        {"wall", [] { data.money = 1000; }, {8, 2}, {"Here: wall", "nothing can be built here"}},
        {"road", [] { data.money = 1000; }, {6, 4}, {"Here: road", "nothing can be built here"}},
        {"row 0, which no click reaches", [] { data.money = 1000; }, {3, 0}, {"nothing can be built here"}},
        {"below the map's last row", [] { data.money = 1000; }, {3, 10}, {"Here: no tile", "nothing can be built here"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: wipe the state, lay the map again, then prepare the case. Without the
        // reset the "red" picked by one floor case would still be selected in the next, which
        // expects "a click builds white".
        reset_state();
        SetUp();
        c.prepare();
        // The mouse is given in frame pixels, as play gives it, so the way from pixel back to tile
        // is tested as well. The empty Refusal keeps a refusal's words out of the lines.
        const PanelFacts facts = panel_facts(tile_middle(c.tile), Refusal{});
        const std::vector<std::string> lines = lines_of(facts);
        for (const std::string& text : c.expected) EXPECT_TRUE(shows(lines, text)) << text << " in " << joined(lines);
    }
}

TEST_F(PanelTest, EveryLevelOfATowerShowsItsOwnNumbers) {
    for (int64_t level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        reset_state();
        SetUp();
        blue_tower_at_level(level);
        // The expected numbers are read from the tower itself, so a change of damage, range or
        // price does not break this test. Only the top level of 5 is written out.
        const Tower& tower = data.towers.front();
        const PanelFacts facts = panel_facts(tile_middle({3, 2}), Refusal{});
        // The facts are checked apart from the words, which tells a wrong number from a wrong
        // sentence when the test fails.
        EXPECT_EQ(facts.hover, Hover::tower);
        EXPECT_EQ(facts.level, level);
        EXPECT_EQ(facts.range, tower.range);
        EXPECT_EQ(facts.upgrade_cost, tower.upgrade_cost);
        const std::string expected =
            "level " + std::to_string(level) + " of 5, damage " + std::to_string(tower.damage);
        EXPECT_TRUE(shows(lines_of(facts), expected)) << joined(lines_of(facts));
    }
}

TEST_F(PanelTest, TheSelectedKindAndTheWaveAreAlwaysThere) {
    struct Case {
        const char* name;
        void (*prepare)();
        std::vector<std::string> expected;
    };
    // The health lines can be checked against each other: wave 1-1 has 1 to 6 in the running
    // few-of-many case, and the tough wave triples both ends to 3 and 18.
    const Case cases[] = {
        {"green, next wave of one kind", [] {
             tower_type = "green";
             tactic = Tactic::many_of_one;
             data.level = 2;
             data.wave = 3;
             // Seventeen entries of the same kind. The queue's length gives the count in the
             // panel's line.
             enemies = KindList(17, "imp");
         }, {"Selected: green (key 4)", "price 10, damage 1", "Next wave: 2-3", "17 enemies, one kind",
             "normal health", "health 6 to 21"}},
        {"tough wave", [] {
             tactic = Tactic::large_hp;
             enemies = KindList(5, "imp");
         }, {"Selected: white (key 1)", "Next wave: 1-1", "tough: triple health", "5 enemies, one kind",
             "health 3 to 18"}},
        {"a running wave", [] {
             tower_type = "red";
             tactic = Tactic::few_of_many;
             wave_active = true;
             // The imp is queued twice but counts once among the kinds: four entries, three kinds.
             enemies = {"imp", "bat", "imp", "owl"};
         }, {"Selected: red (key 2)", "price 10, damage 2", "Wave 1-1 running", "4 still to come, 3 kinds",
             "health 1 to 6"}},
        // A count of 0 is said in words; "0 still to come, 0 kinds" read as a fault.
        {"a running wave whose queue is empty", [] {
             // An empty queue has two meanings, and wave_active decides between them: "all have
             // entered" for a running wave, "no enemies" for one still to come.
             wave_active = true;
             enemies.clear();
         }, {"Wave 1-1 running", "all have entered"}},
        {"a wave with no enemies", [] { enemies.clear(); }, {"Next wave: 1-1", "no enemies"}},
        {"few-of-many that drew one kind says one kind", [] {
             // The number of kinds must come from the queue and not from the tactic, whose name
             // promises many.
             tactic = Tactic::few_of_many;
             enemies = KindList(12, "owl");
         }, {"12 enemies, one kind"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        SetUp();
        c.prepare();
        // No mouse position at all, as when the pointer is outside the window. The selected kind
        // and the wave must show without it, and the hover part falls back to "point at a tile".
        const std::vector<std::string> lines = lines_of(panel_facts(std::nullopt, Refusal{}));
        for (const std::string& text : c.expected) EXPECT_TRUE(shows(lines, text)) << text << " in " << joined(lines);
        EXPECT_TRUE(shows(lines, "point at a tile"));
    }
}

TEST_F(PanelTest, EveryLineStaysInThePanel) {
    // Six-digit level and wave numbers make the lines that carry them far wider than in an
    // ordinary game.
    data.level = 123456;
    data.wave = 987654;
    data.money = 0;
    blue_tower_at_level(4);
    tactic = Tactic::large_hp;
    const SDL_Rect panel = play_layout().panel;
    // Row 9 is below this map's last row, so no road is beside these fourteen towers (columns 5 to
    // 18) and the count of stranded towers has two digits.
    for (int64_t column = 5; column < 19; ++column) data.towers.emplace_back(Pos{column, 9}, "red");  // stranded
    // Hovered tower, refusal, new level and best marks are all given at once, so that their parts
    // have to fit the panel together.
    const PanelFacts facts = panel_facts(tile_middle({3, 2}), Refusal{Refusal::Why::money, 123456789}, 123457,
                                         BestMarks{123456789012, 123456});
    for (const PanelLine& line : panel_picture(panel, facts).lines) {
        // Measures by drawing: each line is rendered at its own size, and the image's width and
        // height are added to the line's position to find its right and lower edges.
        SurfacePtr image = render_text_sized(line.text, line.color, line.size);
        // An assertion that ends the test, because the next lines read through the image pointer.
        ASSERT_TRUE(image) << line.text;
        EXPECT_LE(line.x + image->w, panel.x + panel.w) << line.text;
        EXPECT_LE(line.y + image->h, panel.y + panel.h) << line.text;
    }
}

// What a refused click says: the rules name the reason, the panel words it.
TEST_F(PanelTest, ARefusedClickSaysWhy) {
    // One click and the reason it should be refused for, both as the rules' value and as the
    // panel's words.
    struct Case {
        const char* name;
        void (*prepare)();
        Pos tile;
        Refusal::Why why;
        const char* text;  // nullptr: no refusal
    };
    const Case cases[] = {
        {"floor without money", [] { data.money = 9; }, {5, 3}, Refusal::Why::money, "need 10 money"},
        // The money first, as the rules look: below the price the tile is not read at all.
        {"wall without money", [] { data.money = 9; }, {8, 2}, Refusal::Why::money, "need 10 money"},
        {"wall with money", [] { data.money = 10; }, {8, 2}, Refusal::Why::not_floor, "not a floor tile"},
        {"road", [] { data.money = 100; }, {6, 4}, Refusal::Why::not_floor, "not a floor tile"},
        {"a cell the map does not have", [] { data.money = 100; }, {3, 8}, Refusal::Why::not_floor, "not a floor tile"},
        {"upgrade without money", [] {
             // The first upgrade of white costs 20, so 19 is one short.
             data.towers.emplace_back(Pos{5, 3}, "white");
             data.money = 19;
         }, {5, 3}, Refusal::Why::money, "need 20 money"},
        {"tower at its top level", [] {
             Tower& t = data.towers.emplace_back(Pos{5, 3}, "green");
             // Set directly to the top level of green. The 1000 money rules out lack of money as
             // the reason.
             t.level = 2;
             data.money = 1000;
         }, {5, 3}, Refusal::Why::top_level, "top level"},
        {"built", [] { data.money = 10; }, {5, 3}, Refusal::Why::none, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        SetUp();
        c.prepare();
        const SDL_Point at = tile_middle(c.tile);
        const Refusal refusal = issue_command(at.x, at.y);
        EXPECT_EQ(refusal.why, c.why);
        // The mouse is left out on purpose: over a floor tile the hover part can say "need 10
        // money" too, and the check would then pass without the refusal being shown.
        const std::vector<std::string> lines = lines_of(panel_facts(std::nullopt, refusal));
        if (c.text) {
            EXPECT_TRUE(shows(lines, c.text)) << joined(lines);
        } else {
            // After a click that builds, none of the reasons used in this table may appear.
            for (const char* reason : {"need 10 money", "not a floor tile", "top level"}) EXPECT_FALSE(shows(lines, reason));
        }
    }
}

// In play the reason shows from the frame after the click for three seconds of the clock, at
// every speed alike (more passes at 2x and 3x, fewer at half speed), and a click that builds
// takes it away at once.
TEST_F(PanelTest, TheReasonShowsForThreeSecondsAtEverySpeed) {
    SDL_Surface* surface = test_surface();
    struct Case {
        const char* name;
        Speed speed;
        int passes;  // in three seconds
    };
    // At 1x, 60 passes a second for three seconds make 180. The other counts are that number times
    // 2, 3 and one half, for the same stretch of clock time.
    for (const Case& c : {Case{"1x", Speed::normal, 180}, Case{"2x", Speed::double_speed, 360},
                          Case{"3x", Speed::triple_speed, 540}, Case{"half", Speed::half, 90}}) {
        SCOPED_TRACE(c.name);
        reset_state();
        SetUp();
        // A new clock for each case, since the check for 3000 ms below counts from the clock's
        // start.
        ScriptedClock clock;
        Play play;
        ASSERT_TRUE(enter_play(surface, play));
        play.speed = c.speed;
        // Map and money are set after entering play, so nothing done on entry can replace them.
        // Tile (5, 1) is floor beside the road.
        game_map = make_map({"####################", "#...................", "E>>>>>>>>>>>>>>>>>>X"});
        data.money = 0;
        const SDL_Point at = tile_middle({5, 1});
        push_click(at);
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);  // handles the click
        EXPECT_EQ(play.cache.refusal.why, Refusal::Why::money);
        const int passes = c.passes;  // three seconds of shown frames
        // Counts from 1 because the pass that handled the click is the first of the three seconds:
        // at 1x, 1 + 179 = 180 passes.
        for (int pass = 1; pass < passes; ++pass) ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        EXPECT_EQ(play.cache.refusal.why, Refusal::Why::money) << "gone before three seconds";
        EXPECT_EQ(clock.now_ms(), 3000u) << "three seconds shown, at every speed";
        // One pass beyond the limit is enough to drop the reason, so the time is checked from both
        // sides.
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        EXPECT_EQ(play.cache.refusal.why, Refusal::Why::none) << "still there after three seconds";
        // Refused again, then a click that builds: the old reason would now be wrong.
        push_click(at);
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        ASSERT_EQ(play.cache.refusal.why, Refusal::Why::money);
        // Exactly the price of a tower, so the same click on the same tile now goes through.
        data.money = 10;
        push_click(at);
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        // One tower in total shows that this click built and that the two refused ones did not.
        EXPECT_EQ(data.towers.size(), 1u);
        EXPECT_EQ(play.cache.refusal.why, Refusal::Why::none) << "a build left the refusal up";
    }
}

// The mouse reaches the panel through the loop's events, as frame positions.
TEST_F(PanelTest, TheLoopTellsThePanelWhereTheMouseIs) {
    SDL_Surface* surface = test_surface();
    ScriptedClock clock;
    Play play;
    ASSERT_TRUE(enter_play(surface, play));
    push_motion(tile_middle({4, 2}));
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    // The position is optional and is dereferenced next, so the test must stop here if it is
    // empty.
    ASSERT_TRUE(play.cache.mouse);
    // Compares tiles rather than pixels. The parentheses around Pos{4, 2} are needed because the
    // macro would otherwise split its arguments at the comma.
    EXPECT_EQ(tile_at(play.cache.mouse->x, play.cache.mouse->y), (Pos{4, 2}));
    // Zeroed first so that no field is left unset. SDL copies the event into its queue, so a local
    // variable will do.
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    SDL_PushEvent(&leave);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_FALSE(play.cache.mouse) << "the mouse left the window";
}

// At a new level the panel says so, and that the towers stay, for five seconds of the clock;
// entering play at any level says nothing.
TEST_F(PanelTest, ANewLevelSaysSoForAFewSeconds) {
    SDL_Surface* surface = test_surface();
    SandboxFolder sandbox(true);  // the tests' own maps 1 and 2
    ScriptedClock clock;
    Play play;
    ASSERT_TRUE(enter_play(surface, play));
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_EQ(play.cache.new_level, 0) << "entering play is no new level";
    data.towers.emplace_back(Pos{3, 3}, "white");
    // The least that lets one pass close the level's last wave: wave 10 is running, nothing is
    // queued, and the one enemy on the map is dead.
    data.wave = 10;
    wave_active = true;
    enemies.clear();
    active_enemies.push_back(std::make_shared<Enemy>(*game_map->entrance, "a", 0, 0));  // the last one, dead
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);  // the wave closes, level 2 begins
    ASSERT_EQ(data.level, 2);
    EXPECT_EQ(play.cache.new_level, 2);
    const std::vector<std::string> lines =
        lines_of(panel_facts(std::nullopt, Refusal{}, play.cache.new_level));
    EXPECT_TRUE(shows(lines, "Level 2 begins")) << joined(lines);
    EXPECT_TRUE(shows(lines, "towers stay where they stand")) << joined(lines);
    // The tower placed before the change must still be there, on its own tile, as the panel's
    // words promise.
    EXPECT_EQ(data.towers.front().pos(), (Pos{3, 3}));
    play.speed = Speed::double_speed;  // seconds of the clock, not passes
    const uint64_t start = clock.now_ms();
    int passes = 0;
    // Stops a little before the limit. The last pass starts before 4980 ms and a frame takes about
    // 17 ms, so the clock ends the loop between 4980 and 5000 and the message must still be up.
    while (clock.now_ms() + 20 < start + 5000) {
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        ++passes;
    }
    EXPECT_EQ(play.cache.new_level, 2) << "gone before five seconds";
    // At 2x about 600 passes fit into five seconds. A message timed by 300 passes would have gone
    // long before this point.
    EXPECT_GT(passes, 5 * 60 + 60) << "at 2x, five seconds hold more than 300 passes";
    // Four passes at 2x are two frames, about 33 ms, which carries the clock from at least 4980
    // past 5000.
    for (int pass = 0; pass < 4; ++pass) ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_EQ(play.cache.new_level, 0) << "still there after five seconds";
}

// The new level comes first and larger, with the towers the new road left behind; the sale's
// words follow the count.
TEST_F(PanelTest, ANewLevelLeadsThePanelWithTheStrandedTowers) {
    // The road is row 2, so towers in rows 1 and 3 stand beside it, while those in row 4 are two
    // rows away and count as stranded. The case "two" has two towers in row 4 and a third, at (6,
    // 1), that must not be counted.
    game_map = make_map({"####################", "#...................", "E>>>>>>>>>>>>>>>>>>X",
                         "#...................", "#..................."});
    struct Case {
        const char* name;
        std::vector<Pos> towers;
        // Lines that must appear and lines that must not. The hidden ones guard against the sale's
        // words showing with no stranded tower.
        std::vector<std::string> shown, hidden;
    };
    const Case cases[] = {
        {"none stranded", {{3, 1}, {4, 3}}, {"Level 3 begins", "towers stay where they stand"},
         {"beside no road:", "right click sells it", "right click sells them"}},
        {"one", {{3, 1}, {4, 4}}, {"1 tower now stands", "beside no road:", "right click sells it"}, {}},
        {"two", {{3, 4}, {5, 4}, {6, 1}}, {"2 towers now stand", "beside no road:", "right click sells them"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Just the towers differ between the cases, so they are cleared here instead of resetting
        // the whole state.
        data.towers.clear();
        for (const Pos& p : c.towers) data.towers.emplace_back(p, "white");
        const SDL_Rect panel = play_layout().panel;
        const PanelPicture picture = panel_picture(panel, panel_facts(std::nullopt, Refusal{}, 3));
        // Calling front() on an empty vector is undefined, so the test ends here if there are no
        // lines.
        ASSERT_FALSE(picture.lines.empty());
        EXPECT_EQ(picture.lines.front().text, "Level 3 begins") << "the top line";
        EXPECT_GT(picture.lines.front().size, picture.lines[1].size) << "larger than the rest";
        std::vector<std::string> lines;
        for (const PanelLine& line : picture.lines) lines.push_back(line.text);
        for (const std::string& text : c.shown) EXPECT_TRUE(shows(lines, text)) << text << " in " << joined(lines);
        for (const std::string& text : c.hidden) EXPECT_FALSE(shows(lines, text)) << text;
        // Without the new level the panel starts with the selected kind, as always.
        EXPECT_EQ(lines_of(panel_facts(std::nullopt, Refusal{})).front(), "Selected: white (key 1)");
    }
}

TEST_F(PanelTest, TheBestGameKeptShowsOnceThereIsOne) {
    // Without marks the line must be left out altogether, not filled with zeros.
    EXPECT_FALSE(shows(lines_of(panel_facts(std::nullopt, Refusal{})), "best: 0, level 0"));
    const std::vector<std::string> lines = lines_of(panel_facts(std::nullopt, Refusal{}, 0, BestMarks{7820, 4}));
    EXPECT_TRUE(shows(lines, "best: 7820, level 4")) << joined(lines);
    // The best marks must take part in comparing PanelFacts. If they did not, facts that differ in
    // the marks alone would count as equal and the change would go unnoticed.
    EXPECT_NE(panel_facts(std::nullopt, Refusal{}, 0, BestMarks{7820, 4}), panel_facts(std::nullopt, Refusal{}))
        << "a new best redraws the panel";
}

// Relative luminance as WCAG uses it, from 0 for black to 1 for white. Each channel is turned from
// its sRGB value into linear light before the weights, which add up to 1, are applied. Alpha plays
// no part.
double luminance(SDL_Color c) {
    const auto lin = [](Uint8 v) {
        const double x = v / 255.0;
        // The darkest values follow a straight line and the rest a power curve: 10 / 255 is about
        // 0.0392 and takes the first branch, 11 / 255 is about 0.0431 and takes the second.
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// The order of the two colours does not matter, as the lighter one always goes on top. Equal
// colours give 1, and white on black gives 1.05 / 0.05 = 21. The added 0.05 also keeps black from
// causing a division by zero.
double contrast(SDL_Color a, SDL_Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Without full colour: the selector square has a ring that stands 3:1 from the black around it
// whatever kind it shows, and the keys line's text 4.5:1.
TEST_F(PanelTest, TheSelectorRingAndTheKeysLineStandOutFromBlack) {
    SDL_Surface* surface = test_surface();
    ScriptedClock clock;
    Play play;
    ASSERT_TRUE(enter_play(surface, play));
    const SDL_Rect sq = play.layout.tower_sqr;
    for (const TowerKind& kind : tower_kinds) {
        SCOPED_TRACE(kind.name);
        // Selects the kind directly, without a key or click, so that the pass below already draws
        // it.
        tower_type = kind.name;
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        // The background is read from the drawn frame, at a spot near its lower left corner, so
        // the contrast is measured against what is really on the surface.
        const SDL_Color black = read_pixel(surface, 5, 795);
        // The ring's four sides, at their middles, a pixel or two outside the square.
        for (const SDL_Point p : {SDL_Point{sq.x + sq.w / 2, sq.y - 3}, SDL_Point{sq.x + sq.w / 2, sq.y + sq.h + 2},
                                  SDL_Point{sq.x - 3, sq.y + sq.h / 2}, SDL_Point{sq.x + sq.w + 2, sq.y + sq.h / 2}}) {
            // The four points lie equally far out: x - 3 is the third pixel before the square, and
            // x + w + 2 is the third after it, since x + w is already outside.
            EXPECT_GE(contrast(read_pixel(surface, p.x, p.y), black), 3.0) << p.x << "," << p.y;
        }
    }
    const SDL_Color black = read_pixel(surface, 5, 795);
    // Starts at 1, the lowest contrast there can be, so any pixel that differs from the background
    // raises it.
    double best = 1.0;
    // Takes the strongest contrast in a patch of 60 by 20 pixels at the start of the line. Gaps
    // between letters and smoothed edges are darker than the text's colour, so an average or a
    // single fixed pixel would not measure it.
    for (int y = play.layout.keys_line.y; y < play.layout.keys_line.y + 20; ++y) {
        for (int x = play.layout.keys_line.x; x < play.layout.keys_line.x + 60; ++x) {
            best = std::max(best, contrast(read_pixel(surface, x, y), black));
        }
    }
    EXPECT_GE(best, 4.5);
}

}  // namespace

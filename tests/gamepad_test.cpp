// A gamepad, as SDL's virtual joystick under the dummy driver: its buttons do what their keys do
// in play, the menu and the credits; the stick moves like the d-pad; a held direction repeats at
// a steady pace; pads come and go while the game runs; the help card lists the pad once one was
// used.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/gameplay.h"
#include "app/main_menu.h"
#include "pictures.h"
#include "platform/gamepad.h"
#include "platform/random.h"
#include "rules/config.h"
#include "screen_test.h"
#include "view/layout.h"

namespace {

// A pad plugged in for the scope; the game still has to take it from the event batch.
class VirtualPad {
public:
    VirtualPad() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Takes effect at SDL's next look at its joysticks, as a real pad's state would.
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void stick(int x, int y) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
    }
    void unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
        }
    }
    SDL_JoystickID id() const { return id_; }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

class GamepadTest : public PlayScreenTest {
protected:
    // The tests' own hold on SDL's joysticks keeps their virtual pads through close_gamepads.
    // SDL leaves a pad's events out while no window has the keyboard's focus, and the dummy
    // driver's window never has it.
    void SetUp() override {
        PlayScreenTest::SetUp();
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_TRUE(open_gamepads()) << SDL_GetError();
    }
    void TearDown() override {
        close_gamepads();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        PlayScreenTest::TearDown();
    }
    // A press and its release, a pass each, as a hand makes them.
    void tap(Play& play, VirtualPad& pad, SDL_GameControllerButton b) {
        pad.button(b, true);
        pass(play);
        pad.button(b, false);
        pass(play);
    }
    void taps(Play& play, VirtualPad& pad, std::initializer_list<SDL_GameControllerButton> list) {
        for (auto b : list) tap(play, pad, b);
    }
};

constexpr auto up = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr auto down = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr auto left = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr auto right = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
constexpr auto none = SDL_CONTROLLER_BUTTON_INVALID;

// What play shows and holds after an action, to tell two actions apart.
struct Seen {
    bool cursor_shown;
    Pos cursor;
    size_t towers;
    int64_t tower_level;
    int64_t money;
    std::string kind;
    bool wave;
    bool paused;
    bool help;
    bool operator==(const Seen& o) const {
        return cursor_shown == o.cursor_shown && cursor == o.cursor && towers == o.towers &&
               tower_level == o.tower_level && money == o.money && kind == o.kind && wave == o.wave &&
               paused == o.paused && help == o.help;
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "cursor " << s.cursor_shown << " " << s.cursor.x << "," << s.cursor.y << " towers " << s.towers
               << " level " << s.tower_level << " money " << s.money << " kind " << s.kind << " wave " << s.wave
               << " paused " << s.paused << " help " << s.help;
}

Seen seen(const Play& play) {
    return {play.cursor.shown, play.cursor.tile, data.towers.size(), data.towers.empty() ? 0 : data.towers[0].level,
            data.money, tower_type, wave_active, play.paused, play.help_shown};
}

// Each button does what its key (or, for X, a click on the selector's square) does: the same
// game from the same start, once with the key and once with the button. B is Delete's, whatever
// Delete does.
TEST_F(GamepadTest, EachButtonDoesWhatItsKeyDoes) {
    VirtualPad pad;
    take_gamepads();  // each game below starts with the queue cleared, its arrival too
    struct Case {
        SDL_GameControllerButton button;
        SDL_Keycode key;  // SDLK_UNKNOWN: a click on the selector
        bool changes;     // the action changes something here (Delete may not)
    };
    const Case cases[] = {
        {up, SDLK_UP, true},          {down, SDLK_DOWN, true},
        {left, SDLK_LEFT, true},      {right, SDLK_RIGHT, true},
        {SDL_CONTROLLER_BUTTON_A, SDLK_RETURN, true},
        {SDL_CONTROLLER_BUTTON_B, SDLK_DELETE, false},
        {SDL_CONTROLLER_BUTTON_X, SDLK_UNKNOWN, true},
        {SDL_CONTROLLER_BUTTON_Y, SDLK_SPACE, true},
        {SDL_CONTROLLER_BUTTON_START, SDLK_p, true},
        {SDL_CONTROLLER_BUTTON_BACK, SDLK_h, true},
    };
    // A tower at (5, 3) under the shown cursor, then the action and a pass to show it.
    const auto after = [&](const std::function<void()>& press, const std::function<void()>& release) {
        reset_state();
        clear_events();
        SeededRandom random(5);
        RandomScope scope(random);
        auto play = enter();
        for (SDL_Keycode k : {SDLK_1, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT, SDLK_RIGHT,
                              SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN}) {
            push_key(k);
            pass(*play);
        }
        EXPECT_EQ(data.towers.size(), 1u);
        press();
        pass(*play);
        release();
        pass(*play);
        return seen(*play);
    };
    const Seen untouched = after([] {}, [] {});
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        const Seen by_key = after(
            [&] {
                if (c.key == SDLK_UNKNOWN) {
                    push_click(play_layout().selector_clicks.middle());
                } else {
                    push_key(c.key);
                }
            },
            [] {});
        const Seen by_pad = after([&] { pad.button(c.button, true); }, [&] { pad.button(c.button, false); });
        EXPECT_EQ(by_pad, by_key);
        if (c.changes) {
            EXPECT_FALSE(by_pad == untouched) << "the button did nothing";
        }
    }
}

// The stick moves like the d-pad: past half way it presses the stronger axis's direction, once,
// and presses again only after coming back under a quarter; the other stick presses nothing.
TEST_F(GamepadTest, TheLeftStickPressesOnceEachTimeItIsPushedOut) {
    VirtualPad pad;
    take_gamepads();
    ASSERT_EQ(gamepads_open(), 1);
    struct Case {
        const char* name;
        std::vector<SDL_Point> positions;  // the stick's, in order
        std::vector<SDL_GameControllerButton> presses;
        SDL_GameControllerAxis axis = SDL_CONTROLLER_AXIS_LEFTX;  // the x of each position goes there
    };
    const Case cases[] = {
        {"right", {{20000, 0}}, {right}},
        {"left", {{-20000, 0}}, {left}},
        {"up", {{0, -20000}}, {up}},
        {"down", {{0, 20000}}, {down}},
        {"short of half way", {{15000, 0}}, {}},
        {"eased back but still out", {{20000, 0}, {12000, 0}, {20000, 0}}, {right}},
        {"let go, pushed again", {{20000, 0}, {6000, 0}, {20000, 0}}, {right, right}},
        {"back through the middle to the other side", {{20000, 0}, {-20000, 0}}, {right, left}},
        {"diagonal: the stronger axis", {{20000, 17000}}, {right}},
        {"the other axis takes over", {{20000, 0}, {20000, -25000}}, {right, up}},
        {"the right stick", {{30000, 0}}, {}, SDL_CONTROLLER_AXIS_RIGHTX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SDL_GameControllerButton> presses;
        SDL_Point at{0, 0};
        const auto send = [&](SDL_GameControllerAxis axis, int value) {
            SDL_Event e{};
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.which = pad.id();
            e.caxis.axis = static_cast<Uint8>(axis);
            e.caxis.value = static_cast<Sint16>(value);
            const SDL_GameControllerButton b = gamepad_press(e, 0);
            if (b != none) presses.push_back(b);
        };
        for (SDL_Point p : c.positions) {
            if (p.x != at.x) send(c.axis, p.x);
            if (p.y != at.y) send(static_cast<SDL_GameControllerAxis>(c.axis + 1), p.y);
            at = p;
        }
        EXPECT_EQ(presses, c.presses);
        send(c.axis, 0);  // back to the middle for the next case
        send(static_cast<SDL_GameControllerAxis>(c.axis + 1), 0);
    }
}

// Held, a direction moves the outline once, again after the delay, then at a steady pace until
// it is let go; a late look gives one step, not the missed ones. The stick's hold does the same.
TEST_F(GamepadTest, AHeldDirectionRepeatsAtASteadyPace) {
    VirtualPad pad;
    auto play = enter();
    pass(*play);
    tap(*play, pad, down);  // shows the outline at the top left
    ASSERT_TRUE(play->cursor.shown);
    const auto moves_while = [&](const std::function<void(bool)>& hold, int passes) {
        std::vector<int> at;  // the passes at which the outline moved, counted from the press
        hold(true);
        for (int i = 0; i < passes; ++i) {
            const Pos before = play->cursor.tile;
            pass(*play);
            if (!(play->cursor.tile == before)) at.push_back(i);
        }
        hold(false);
        return at;
    };
    const int delay = static_cast<int>(gamepad_repeat_delay_ms * 60 / 1000);
    const int every = static_cast<int>(gamepad_repeat_every_ms * 60 / 1000);
    const std::vector<int> steady = {0, delay, delay + every, delay + 2 * every, delay + 3 * every};
    const int held_passes = delay + 3 * every + every / 2;
    EXPECT_EQ(moves_while([&](bool on) { pad.button(right, on); }, held_passes), steady);
    EXPECT_EQ(play->cursor.tile, (Pos{5, 0}));
    for (int i = 0; i < 3 * delay; ++i) pass(*play);
    EXPECT_EQ(play->cursor.tile, (Pos{5, 0})) << "it went on after the release";
    EXPECT_EQ(moves_while([&](bool on) { pad.stick(0, on ? 30000 : 0); }, held_passes), steady);
    EXPECT_EQ(play->cursor.tile, (Pos{5, 5}));
    pass(*play);

    pad.button(right, true);
    pass(*play);
    clock.ticks += 600;  // ten seconds without a look
    pass(*play);
    pass(*play);  // the next repeat is a whole pace away, not due since the stall
    pass(*play);
    pad.button(right, false);
    pass(*play);
    EXPECT_EQ(play->cursor.tile, (Pos{7, 5}));
}

// A pad plugged in during play is taken at the next batch, one pulled out is let go (its held
// direction stops), and a pad plugged in again works. Until a pad is used the frames are those
// of a game without one.
TEST_F(GamepadTest, PadsComeAndGoDuringPlay) {
    auto play = enter();
    pass(*play);
    pass(*play);
    const SurfacePtr without_pad(SDL_DuplicateSurface(surface));
    auto pad = std::make_unique<VirtualPad>();
    pass(*play);
    EXPECT_EQ(gamepads_open(), 1);
    EXPECT_EQ(picture_difference(without_pad.get(), surface), "");
    EXPECT_FALSE(gamepad_used());
    tap(*play, *pad, right);
    EXPECT_TRUE(play->cursor.shown);
    EXPECT_TRUE(gamepad_used());
    pad->button(right, true);
    pass(*play);
    const Pos held_at = play->cursor.tile;
    pad->unplug();
    for (int i = 0; i < 60; ++i) pass(*play);
    EXPECT_EQ(gamepads_open(), 0);
    EXPECT_EQ(play->cursor.tile, held_at) << "the pad's held direction outlived the pad";
    pad = std::make_unique<VirtualPad>();
    pass(*play);
    EXPECT_EQ(gamepads_open(), 1);
    tap(*play, *pad, down);
    EXPECT_EQ(play->cursor.tile, (Pos{held_at.x, held_at.y + 1}));
}

// The help card lists the pad's buttons once a pad was used, and not before.
TEST_F(GamepadTest, TheHelpCardListsThePadOnceOneWasUsed) {
    VirtualPad pad;
    auto play = enter();
    pass(*play);
    const auto card = [&] { return SurfacePtr(SDL_DuplicateSurface(surface)); };
    push_key(SDLK_h);
    pass(*play);
    pass(*play);
    const SurfacePtr keys_only = card();
    tap(*play, pad, SDL_CONTROLLER_BUTTON_BACK);  // closes it
    EXPECT_FALSE(play->help_shown);
    tap(*play, pad, SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_TRUE(play->help_shown);
    const SurfacePtr with_pad = card();
    EXPECT_NE(picture_difference(keys_only.get(), with_pad.get()), "") << "no pad lines on the card";
}

// In the menu the d-pad and A choose and B does nothing; on the credits any button goes on.
TEST_F(GamepadTest, TheMenuAndTheCreditsTakeThePad) {
    VirtualPad pad;
    MainMenu menu(surface);
    int pad_idles = 0;
    clock.on_idle = [&](int idle) {
        if (idle == 1) {
            pad.button(SDL_CONTROLLER_BUTTON_Y, true);
            ++pad_idles;
        } else {
            push_key(SDLK_a);  // the credits did not see the pad: end them anyway
        }
    };
    const auto tap_menu = [&](SDL_GameControllerButton b) {
        pad.button(b, true);
        EXPECT_EQ(menu.pass(), Outcome::back);
        pad.button(b, false);
        EXPECT_EQ(menu.pass(), Outcome::back);
    };
    EXPECT_EQ(menu.pass(), Outcome::back);
    for (auto b : {down, down, down, down, up}) tap_menu(b);
    EXPECT_EQ(menu.selected(), 3);  // "credits"
    tap_menu(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(menu.selected(), 3);
    EXPECT_EQ(clock.pauses.size(), 0u) << "B ran the credits";
    tap_menu(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(clock.pauses.size(), 1u) << "A did not run the credits";
    EXPECT_EQ(pad_idles, 1);
    EXPECT_EQ(clock.idles, 1) << "the credits waited on after the pad's button";
}

}  // namespace

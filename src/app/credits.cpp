// The credits screen: the final score and the names, then a wait for any key.
#include "app/credits.h"

#include <string>

#include "app/input.h"
#include "app/settings.h"
#include "rules/colors.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/process.h"
#include "platform/window.h"
#include "rules/config.h"
#include "rules/step.h"
#include "app/records.h"

namespace {

void discard_events() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Back on a key press or a pad's, a quit on a close request. Events are taken one at a time, so
// whatever follows the key stays queued for the screen that comes next.
Outcome wait_for_key(SDL_Surface* surface) {
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (is_gamepad_event(event)) {
                const SDL_GameControllerButton pressed = gamepad_press(event, frame_clock().now_ms());
                if (pressed != SDL_CONTROLLER_BUTTON_INVALID) return Outcome::back;
                continue;
            }
            if (!translate_event(event)) continue;
            if (event.type == SDL_QUIT) return Outcome::quit;
            if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
                if (is_sound_key(event)) toggle_sound();  // and, like any key, leaves the screen
                return Outcome::back;
            }
        }
        show_frame(surface);  // sends nothing unless the window changed size or was uncovered
        frame_clock().idle();
    }
}

constexpr int note_size = 20;  // the free space's lines: smaller than the credits, as the menu's line

// A line in the free space, centred, smaller and greyer than the credits themselves.
void blit_note(SDL_Surface* surface, const std::string& text, int top) {
    if (text.empty()) return;
    const int size = fitting_size(text, width - 40, note_size);
    const SurfacePtr image = render_text_sized(text, colors::bggray, size);
    if (image) blit_at(surface, image.get(), mid_left(image->w, width / 2), top);
}

}  // namespace

std::string game_state_words() {
    if (data.core <= 0) {
        return "The core fell on level " + std::to_string(data.level) + ", wave " + std::to_string(data.wave);
    }
    if (campaign_finished()) return "All ten levels held: the campaign is won";
    // Chosen from the menu in the middle of a game: the score is not a final one yet.
    if (record_touched) return "The game goes on: this is the score so far";
    return "";
}

Outcome credits(SDL_Surface* surface) {
    const int line = line_height();
    const std::string texts[4] = {
        "Your final score was " + std::to_string(data.score),
        "Author: dorvik",
        "Artwork by the Grimbar folks and Pellowyn",
        "Press any key to continue...",
    };
    SurfacePtr lines[4];
    for (int i = 0; i < 4; ++i) lines[i] = render_text(texts[i], colors::white);

    // Each line hangs from the bottom of the one above: stacked by rendered height.
    int top[4];
    top[0] = height / 2 - line;
    for (int i = 1; i < 4; ++i) top[i] = top[i - 1] + lines[i - 1]->h;

    fill_surface(surface, colors::black);
    for (int i = 0; i < 3; ++i) blit_at(surface, lines[i].get(), mid_left(lines[i]->w, width / 2), top[i]);
    // The free space above the score says what state the game is in, the one below the last
    // line what the records hold.
    blit_note(surface, game_state_words(), top[0] - 2 * line);
    blit_note(surface, records_line(read_records()), top[3] + lines[3]->h + line);
    show_frame(surface);
    frame_clock().pause_ms(5000);  // nothing is read or drawn during the pause; a signal ends it
    // A termination signal is not a click the player can repeat: a shutdown would kill the
    // process next, so it quits at once.
    if (termination_requested()) return Outcome::quit;

    blit_at(surface, lines[3].get(), mid_left(lines[3]->w, width / 2), top[3]);
    show_frame(surface);
    discard_events();  // keys and close clicks made during the pause are lost
    take_gamepads();   // but not the pads plugged in meanwhile
    if (termination_requested()) return Outcome::quit;  // its quit event was just discarded
    return wait_for_key(surface);
}

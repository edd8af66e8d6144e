// The gameplay loop: one pass per frame, at most 60 per second.
#pragma once
#include <SDL.h>

#include <array>
#include <string>

#include "app/board_cursor.h"
#include "app/outcome.h"
#include "app/play_speed.h"
#include "gfx/draw.h"
#include "rules/step.h"
#include "view/assets.h"
#include "view/board.h"
#include "view/board_facts.h"
#include "view/frame_cache.h"
#include "view/help_card.h"

// The images of one entry into play and what its frames carry over.
struct Play {
    Assets assets;
    Layout layout{};
    FrameCache cache;
    // F and S: how many passes of the rules make a frame shown, and how many frames a second.
    // Leaving play ends it: the next entry starts with a fresh Play.
    Speed speed = Speed::normal;
    int unshown = 0;  // passes run since the last frame shown
    BestMarks best;   // the records file's best game of this mode, as found at entry
    std::array<SurfacePtr, 4> speed_marks;  // "½x", "", "2x", "3x", each made when first needed
    uint64_t refusal_until_ms = 0;  // the clock's time at which the panel lets the reason go
    bool tab_held = false;   // Tab: the board's hidden facts show while it is held
    bool took_events = false;  // the last pass handled events: the next one shows what they did
    BoardFactsImages board_facts;
    StepReport step;  // what the rules did this pass, for the view to draw
    BoardCursor cursor;       // keyboard play
    int64_t level_seen = 0;   // the level of the last pass, to notice a new one
    uint64_t new_level_until_ms = 0;
    bool help_shown = false;  // H: the card of every key and mouse action, until H again
    HelpCardImages help;
    // P: nothing of the rules advances, and the messages' clock holds, until P again. Leaving
    // play ends it: the next entry starts with a fresh Play.
    bool paused = false;
    uint64_t paused_at_ms = 0;  // the clock's time when the pause began
    SurfacePtr pause_mark;      // "paused", made when first needed
    // A wave closed or a level began: the record is written once the pass's frame is shown, so
    // that the write's time comes out of the wait before the next frame, not out of this one.
    bool save_due = false;
    std::string stopped_by;  // why play could not go on (the next level's map), for the menu
};

// What every entry does before its first pass: the asset set-up, the first wave and the
// level's map. False when play cannot start; the reason is on stderr, and in *why when asked.
bool enter_play(SDL_Surface* surface, Play& play, std::string* why = nullptr);

enum class PassEnd { next, leave, quit };
// One pass after the end test: the frame as the pass finds it, the rules' step (spawning and
// firing, wave close, level advance, movement), the enemies and shots it reports, events, the
// clock's wait and the flip, then a rest while the picture stands still (frame_clock().rest).
// PassEnd::leave and PassEnd::quit (a close request) end the loop at once. A pass that closed a
// wave or began a level writes the save after its flip. While paused the
// step is left out and the enemies are drawn where they stand.
// At 2x and 3x only every second or third pass waits and flips; at half speed the wait is twice
// as long.
PassEnd play_pass(SDL_Surface* surface, Play& play);
// Keyboard play's sale (Delete or Backspace, and whatever else stands for it): sells the tower
// under the outline, when it shows, as a right click there would.
void sell_on_cursor(Play& play);
// Back to the menu on Escape (which writes the save), at the end of the game or when play cannot
// go on; a quit on a close request, in play or on the credits.
Outcome gameplay(SDL_Surface* surface);

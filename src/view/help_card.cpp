// The help card: every key and mouse action of play, in a box over the board.
#include "view/help_card.h"

#include <algorithm>
#include <string>
#include <vector>

#include "rules/colors.h"
#include "rules/tower.h"
#include "view/layout.h"

namespace {

// Builds the card's text, renders each line to an image the caller keeps, and draws the stack
// centred on the board. Drawing starts at blit_help_card, which has render_lines rebuild the
// images when there are none or they were made for the other pad state, then measures and blits
// them. The text comes from help_card_lines, which needs no surface.
constexpr int text_size = 16;
constexpr int padding = 12;
constexpr int border = 2;
const char* const version_line = "vorrel 28, version " VORREL_VERSION;

// The kinds' keys and names from the tower-kind table, in its order: "1, 2, 3, 4: select white, ...".
std::string kind_keys_line() {
    std::string keys, names;
    // Both lists grow in the same pass, so the nth key always belongs to the nth name.
    for (size_t i = 0; i < tower_kind_count; ++i) {
        const std::string sep = i == 0 ? "" : ", ";
        keys += sep + SDL_GetKeyName(tower_kinds[i].key);
        names += sep + tower_kinds[i].name;
    }
    return keys + ": select " + names;
}

}  // namespace

std::vector<std::string> help_card_lines(bool with_pad) {
    std::vector<std::string> lines = {
        "Keys and mouse",
        "Goal: keep the enemies from the exit; at 0 core the game is lost",
        "Click a free floor tile: build the selected kind",
        "Click a tower: upgrade it",
        "Right click a tower, or Delete or Backspace on the cursor: sell it",
        "Click the \"Tower type\" square: next kind",
        "Click \"Start next wave!\" or Space: start the wave",
        kind_keys_line(),
        "Arrows: move the board cursor",
        "Return or keypad Enter: click on the cursor's tile",
        "Tab (hold): reach, kinds and levels, health",
        "T: keep Tab's view on and off",
        "P: pause and resume",
        "F: speed 1x, 2x, 3x",
        "S: half speed on and off",
        "M: sound on and off",
        "F11: full screen on and off",
        "H: this card on and off; a click closes it too",
        "Escape: back to the menu",
    };
    if (with_pad) {
        lines.insert(lines.end(), {
            "Gamepad",
            "D-pad or left stick (held, it repeats): arrows",
            "A: build or upgrade on the cursor's tile",
            "B: as Delete or Backspace, X: next kind",
            "Y: start the wave, Start: pause and resume",
            "Back: this card on and off",
        });
    }
    // Whatever lines come before it, the version stands at the foot.
    lines.push_back(version_line);
    return lines;
}

namespace {

// Matches by exact text: a heading reworded in help_card_lines must be reworded here too, or it is
// drawn white like the keys.
bool is_heading(const std::string& text) { return text == "Keys and mouse" || text == "Gamepad"; }

void render_lines(HelpCardImages& images) {
    images.lines.clear();
    images.lines_with_pad = images.with_pad;
    for (const std::string& text : help_card_lines(images.with_pad)) {
        // The headings stand out, the version at the foot steps back from the keys.
        const SDL_Color color = is_heading(text) ? colors::bgyellow : text == version_line ? colors::gray : colors::white;
        // A line that fails to render stays in the list as null, so the list is not empty and the
        // next frame does not render everything again.
        images.lines.push_back(render_text_sized(text, color, text_size));
    }
}

}  // namespace

void blit_help_card(SDL_Surface* surface, HelpCardImages& images) {
    if (images.lines.empty() || images.lines_with_pad != images.with_pad) render_lines(images);
    int w = 0, h = 0;
    // Null lines add no height here and are skipped in the drawing loop as well, so the box fits
    // exactly what is drawn.
    for (const SurfacePtr& line : images.lines) {
        if (!line) continue;
        w = std::max(w, line->w);
        h += line->h;
    }
    const SDL_Rect board = play_layout().board;
    // The text block is centred and the padding goes around it: with a board 600 wide and text 400
    // wide, the text starts 100 in, the box 88 in, and the box is 424 wide.
    const SDL_Rect box{board.x + (board.w - w) / 2 - padding, board.y + (board.h - h) / 2 - padding,
                       w + 2 * padding, h + 2 * padding};
    fill_rect(surface, box, colors::white);
    // Black goes over the white fill, leaving a white edge of 2 pixels.
    fill_rect(surface, {box.x + border, box.y + border, box.w - 2 * border, box.h - 2 * border}, colors::black);
    int y = box.y + padding;
    for (const SurfacePtr& line : images.lines) {
        if (!line) continue;
        blit_at(surface, line.get(), box.x + padding, y);
        y += line->h;
    }
}

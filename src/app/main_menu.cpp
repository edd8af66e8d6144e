#include "app/main_menu.h"

#include "rules/colors.h"
#include "rules/config.h"
#include "app/credits.h"
#include "app/input.h"
#include "app/menu_actions.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "rules/sound.h"
#include "platform/clock.h"
#include "platform/window.h"

const std::array<MenuEntry, 5> menu_entries = {{
    {"new", new_game},
    {"continue", continue_game},
    {"endless", endless},
    {"credits", credits},
    {"quit", quit_game},
}};

MainMenu::MainMenu(SDL_Surface* surface) : surface_(surface), line_height_(line_height()) {
    for (size_t i = 0; i < menu_entries.size(); ++i) entries_[i] = render_text(menu_entries[i].text, colors::white);
    arrow_ = render_text(">", colors::white);
}

// The menu changes only on a key: it draws when the selection changed or an action has drawn
// over it, shows that, and rests until the next event instead of redrawing unpaced. The frames
// shown are the ones an unpaced loop would show.
Outcome MainMenu::pass() {
    if (drawn_selected_ != selected_ || drawn_message_ != menu_message || drawn_sound_ != sound_on) draw();
    show_frame(surface_);
    frame_clock().wait_for_events(menu_rest_ms);
    // An action runs inside this loop; the rest of the batch is handled after it returns, unless
    // the player quit.
    for (const SDL_Event& event : take_events()) {
        if (handle(event) == Outcome::quit) return Outcome::quit;
    }
    return Outcome::back;
}

void MainMenu::draw() {
    fill_surface(surface_, colors::black);
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
        SDL_Surface* text = entries_[static_cast<size_t>(i)].get();
        blit_at(surface_, text, mid_left(text->w, width / 2), height / 2 + (i - 1) * line_height_);
    }
    const int arrow_x = static_cast<int>(width * 0.4);
    blit_at(surface_, arrow_.get(), mid_left(arrow_->w, arrow_x), height / 2 + (selected_ - 1) * line_height_);
    drawn_selected_ = selected_;
    blit_message();
    blit_hint();
}

std::string menu_hint() {
    std::string hint = "Up, Down: choose    Return: open    M: sound on and off    H in play: every key";
    // Nothing else says that the silence is the game's own choice.
    if (!sound_on) hint += "    sound off";
    return hint;
}

// At the foot of the frame, far below the entries and the message line.
void MainMenu::blit_hint() {
    drawn_sound_ = sound_on;
    const std::string hint = menu_hint();
    const SurfacePtr text = render_text_sized(hint, colors::bggray, fitting_size(hint, width - 2 * message_margin, hint_size));
    if (!text) return;
    blit_at(surface_, text.get(), mid_left(text->w, width / 2), height - hint_margin - text->h);
}

// In the free space a line below the last entry; a long reason is drawn smaller to fit.
void MainMenu::blit_message() {
    drawn_message_ = menu_message;
    if (menu_message.empty()) return;
    // Smaller and greyer than the entries, so that it does not read as one of them.
    const int size = fitting_size(menu_message, width - 2 * message_margin, message_size);
    const SurfacePtr text = render_text_sized(menu_message, colors::bggray, size);
    if (!text) return;
    const int entries = static_cast<int>(entries_.size());
    blit_at(surface_, text.get(), mid_left(text->w, width / 2), height / 2 + entries * line_height_);
}

Outcome MainMenu::handle(const SDL_Event& event) {
    const int count = static_cast<int>(menu_entries.size());
    if (event.type == SDL_QUIT) return Outcome::quit;
    if (event.type != SDL_KEYDOWN) return Outcome::back;
    menu_message.clear();  // read once: any key lets it go, and the key does its own work too
    switch (event.key.keysym.sym) {
        case SDLK_UP:
            selected_ = (selected_ - 1 + count) % count;
            play_sound(Sound::menu_move);
            break;
        case SDLK_DOWN:
            selected_ = (selected_ + 1 + count) % count;
            play_sound(Sound::menu_move);
            break;
        case SDLK_RETURN:
            play_sound(Sound::menu_choose);
            drawn_selected_ = -1;  // the action draws over the menu
            return menu_entries[static_cast<size_t>(selected_)].action(surface_);
        case SDLK_m: toggle_sound(); break;
        default: break;
    }
    return Outcome::back;
}

void main_menu(SDL_Surface* surface) {
    MainMenu menu(surface);
    while (menu.pass() != Outcome::quit) {
    }
}

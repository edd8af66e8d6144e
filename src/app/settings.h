// The player's settings (sound on or off, Tab's view kept on), kept in a small text file beside the save.
#pragma once
#include <SDL.h>

#include <optional>
#include <string>

#include "app/save_file.h"

// Beside the save; the save file itself knows nothing of it.
inline const std::string settings_path = save_folder + "/settings.txt";

struct Settings {
    bool sound_on = true;
    bool facts_kept = false;
};
// The settings file's second line, written only while Tab's view is kept on.
inline const std::string facts_kept_line = "tab view kept";

std::string encode_settings();
// What a settings file says: the sound line, then the kept Tab view or nothing; nothing, with
// *error, when it says something else.
std::optional<Settings> decode_settings(const std::string& text, std::string* error);
// At start-up: sets sound_on from the file; a missing or damaged file means sound on and one
// line on stderr, never a refusal to start.
void load_settings();
bool save_settings(std::string* error);
// M: turns sound on or off and keeps the choice for the next run.
void toggle_sound();
// T: Tab's view stays on (or no longer) without Tab held, for this run and the next.
void toggle_facts_kept();
bool is_sound_key(const SDL_Event& event);

// The player's settings (sound on or off), kept in a small text file beside the save.
#pragma once
#include <SDL.h>

#include <optional>
#include <string>

#include "app/save_file.h"

// Beside the save; the save file itself knows nothing of it.
inline const std::string settings_path = save_folder + "/settings.txt";

std::string encode_settings();
// What a settings file says about sound; nothing, with *error, when it says something else.
std::optional<bool> decode_settings(const std::string& text, std::string* error);
// At start-up: sets sound_on from the file; a missing or damaged file means sound on and one
// line on stderr, never a refusal to start.
void load_settings();
bool save_settings(std::string* error);
// M: turns sound on or off and keeps the choice for the next run.
void toggle_sound();
bool is_sound_key(const SDL_Event& event);

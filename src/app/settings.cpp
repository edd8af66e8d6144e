// The player's settings (sound on or off), kept in a small text file beside the save.
#include <cstdio>
#include <string>

#include "rules/config.h"
#include "app/settings.h"
#include "app/save_file.h"
#include "rules/sound.h"
#include "platform/files.h"

namespace {

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string encode_settings() { return sound_on ? "sound on\n" : "sound off\n"; }

std::optional<bool> decode_settings(const std::string& text, std::string* error) {
    const std::string line = trimmed(text);
    if (line == "sound on") return true;
    if (line == "sound off") return false;
    if (error) *error = "not \"sound on\" or \"sound off\"";
    return std::nullopt;
}

void load_settings() {
    std::string error;
    std::optional<bool> sound;
    if (const auto text = read_whole_file(settings_path, &error)) {
        sound = decode_settings(*text, &error);
        if (!sound) error = std::string(settings_path) + ": " + error;
    }
    if (!sound) {
        sound_on = true;
        std::fprintf(stderr, "vorrel 28: settings: %s; sound is on\n", error.c_str());
        return;
    }
    sound_on = *sound;
}

bool save_settings(std::string* error) {
    return make_folder(save_folder, error) && write_file_atomic(settings_path, encode_settings(), error);
}

void toggle_sound() {
    sound_on = !sound_on;
    if (!sound_on) stop_sounds();
    std::string error;
    // The choice holds for this run either way; a second failure would say nothing new.
    static bool told = false;
    if (!save_settings(&error) && !told) {
        std::fprintf(stderr, "vorrel 28: cannot save settings: %s\n", error.c_str());
        told = true;
    }
}

bool is_sound_key(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_m;
}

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
    // Text of whitespace alone has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// A file of the sound line alone is what every earlier version wrote, and still means Tab held.
std::string encode_settings() {
    return std::string(sound_on ? "sound on\n" : "sound off\n") + (facts_kept ? facts_kept_line + "\n" : "");
}

// Splits at the first newline and trims both halves, so Windows line ends and blank lines around
// them are accepted. "sound off\r\ntab view kept\r\n" gives sound off with the view kept.
std::optional<Settings> decode_settings(const std::string& text, std::string* error) {
    const std::string all = trimmed(text);
    const size_t end = all.find('\n');
    const std::string first = trimmed(all.substr(0, end));
    // Without a newline end is npos: the substr above then takes the whole text, and end + 1 would
    // wrap to 0 and read the sound line again as the rest.
    const std::string rest = end == std::string::npos ? "" : trimmed(all.substr(end + 1));
    Settings settings;
    if (first == "sound on" || first == "sound off") {
        settings.sound_on = first == "sound on";
    } else {
        if (error) *error = "not \"sound on\" or \"sound off\"";
        return std::nullopt;
    }
    if (!rest.empty() && rest != facts_kept_line) {
        if (error) *error = "after the sound line, not \"" + facts_kept_line + "\" or nothing";
        return std::nullopt;
    }
    // An empty rest passed the test above and means false here.
    settings.facts_kept = rest == facts_kept_line;
    return settings;
}

void load_settings() {
    std::string error;
    std::optional<Settings> settings;
    if (const auto text = read_whole_file(settings_path, &error)) {
        settings = decode_settings(*text, &error);
        if (!settings) error = std::string(settings_path) + ": " + error;
    }
    // Both values are reset together: a file with a good "sound off" but an unknown second line
    // still starts with sound on. The globals are set from the file only after all of it was
    // accepted.
    if (!settings) {
        sound_on = true;
        facts_kept = false;
        std::fprintf(stderr, "vorrel 28: settings: %s; sound is on\n", error.c_str());
        return;
    }
    sound_on = settings->sound_on;
    facts_kept = settings->facts_kept;
}

bool save_settings(std::string* error) {
    return make_folder(save_folder, error) && write_file_atomic(settings_path, encode_settings(), error);
}

namespace {

// The choice holds for this run either way; a second failure would say nothing new.
void keep_settings() {
    std::string error;
    static bool told = false;
    // Every change tries the write again, even after a failure; only the message is limited to one
    // a run.
    if (!save_settings(&error) && !told) {
        std::fprintf(stderr, "vorrel 28: cannot save settings: %s\n", error.c_str());
        told = true;
    }
}

}  // namespace

void toggle_sound() {
    sound_on = !sound_on;
    // Stops what is playing as well, since the flag alone changes only a value.
    if (!sound_on) stop_sounds();
    keep_settings();
}

void toggle_facts_kept() {
    facts_kept = !facts_kept;
    keep_settings();
}

bool is_sound_key(const SDL_Event& event) {
    // The type is tested first because SDL_Event is a union, and its key member holds meaning only
    // for key events.
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_m;
}

/*
 * Turns Sound values into effect numbers for the mixer: open_audio lists the files in enum order,
 * so playing and counting can pass the enum value as the index.
 */
#include "rules/sound.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "rules/config.h"

namespace {

SoundOutput* output = nullptr;

}  // namespace

bool open_audio() {
    std::vector<EffectFile> files;
    for (size_t i = 0; i < sound_names.size(); ++i) {
        const bool shot = static_cast<Sound>(i) == Sound::shot;
        // Sound::shot is 3, so files[3] is shot.wav with 3 voices.
        files.push_back({std::string(sound_folder) + sound_names[i] + ".wav", shot ? shot_voices : 0});
    }
    std::string error;
    if (open_audio_device(files, &error)) return true;
    std::fprintf(stderr, "vorrel 28: no sound, the game plays silently: %s\n", error.c_str());
    return false;
}

void close_audio() { close_audio_device(); }

void play_sound(Sound sound) {
    // Tested before the output is chosen, so an installed output hears nothing either.
    if (!sound_on) return;
    if (output) {
        output->play(sound);
    } else {
        mix_effect(static_cast<size_t>(sound));
    }
}

void stop_sounds() { halt_effects(); }

// Not owned: o must stay alive until another call replaces it.
void set_sound_output(SoundOutput* o) { output = o; }

int sounds_playing() { return channels_playing(); }

int shots_playing() { return channels_playing(static_cast<size_t>(Sound::shot)); }

// The audio device: effects read from files and mixed on SDL_mixer's channels. It knows the
// effects only by their place in the list it was opened with.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct EffectFile {
    std::string path;
    // 0: any free channel (none free: the effect is left out). n: n channels of its own, where a
    // newer start cuts the oldest, so that a flood of it never takes the others' channels.
    int voices = 0;
};

// Opens the device and loads every file. False, with the reason in *error, when the game has to
// play silently.
bool open_audio_device(const std::vector<EffectFile>& effects, std::string* error);
void close_audio_device();
// Starts the effect at that place of the list; nothing while the device is closed.
void mix_effect(size_t effect);
// Cuts every effect that is sounding.
void halt_effects();
// Channels sounding now: all of them, and those sounding one effect.
int channels_playing();
int channels_playing(size_t effect);

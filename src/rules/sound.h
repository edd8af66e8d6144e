// What the game plays and when: the effects, the player's sound switch, and the seam where tests
// listen. The audio device (platform/audio.h) only mixes.
#pragma once
#include <array>
#include <cstddef>

#include "platform/wave.h"

enum class Sound {
    tower_built,
    upgrade,
    refused,  // a board click that did nothing: no money, not floor, top level
    shot,
    kill,
    exit_reached,
    wave_start,
    new_level,
    game_lost,
    game_won,
    menu_move,
    menu_choose,
    sold,  // a tower sold back for half of what it cost
};

// File names under ./assets/sounds/ (".wav" added), in the order of Sound.
constexpr std::array<const char*, 13> sound_names = {
    "tower_built", "upgrade", "refused", "shot", "kill", "exit_reached",
    "wave_start", "new_level", "game_lost", "game_won", "menu_move", "menu_choose", "sold",
};
constexpr const char* sound_folder = "./assets/sounds/";

// The most an effect file may ask for: our effects are mono or stereo, 16-bit, 44.1 kHz and last
// a second or two; the limits leave room for any short effect and none for an hour of sound.
constexpr WaveLimits effect_limits{size_t{2} << 20, 8000, 96000, 2, 5000};

// Shots mixed at once, however many towers fire: a newer shot cuts the oldest.
constexpr int shot_voices = 3;
// Passes from one shot sound to the next at the least (7.5 a second at 60 passes): in a big wave
// some tower fires nearly every pass, and a shot every pass is one continuous noise.
constexpr int shot_gap = 8;

// Where the effects go: the mixer unless a test installed another output.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void play(Sound sound) = 0;
};

// Opens the audio device with every effect. False, with one line on stderr, when the game has
// to play silently; nothing is said about sound after that.
bool open_audio();
void close_audio();
// Plays an effect, unless the player turned sound off (sound_on).
void play_sound(Sound sound);
// Cuts every effect that is sounding (sound turned off).
void stop_sounds();
// nullptr puts the mixer back.
void set_sound_output(SoundOutput* output);
// The mixer's channels sounding now, for tests: every effect, and shots only.
int sounds_playing();
int shots_playing();

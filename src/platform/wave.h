// What a sound file asks of the mixer, read from its WAV header before anything is decoded: a
// header may ask for any rate, any number of channels and any length, and the mixer converts
// what it is given to its own rate at load time, whatever that costs.
#pragma once
#include <string>

// The most a file may ask for. The caller knows what its sounds need.
struct WaveLimits {
    size_t max_bytes = 0;  // the whole file
    int min_rate = 0;      // samples a second
    int max_rate = 0;
    int max_channels = 0;
    int max_ms = 0;  // playing time
};

// True for a plain PCM WAV (8 or 16 bits) within the limits; otherwise false, with the reason in
// *error. bytes is the whole file.
bool check_wave(const std::string& bytes, const WaveLimits& limits, std::string* error);

// The sound seam for tests: records which effects the game plays instead of sounding them.
#pragma once
#include <algorithm>
#include <ostream>
#include <vector>

#include "rules/sound.h"

class SoundRecorder : public SoundOutput {
public:
    SoundRecorder() { set_sound_output(this); }
    ~SoundRecorder() override { set_sound_output(nullptr); }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    void play(Sound sound) override { played.push_back(sound); }
    long count(Sound sound) const { return std::count(played.begin(), played.end(), sound); }
    // What was played since the last call.
    std::vector<Sound> take() {
        std::vector<Sound> out;
        out.swap(played);
        return out;
    }

    std::vector<Sound> played;
};

inline std::ostream& operator<<(std::ostream& out, Sound sound) {
    return out << sound_names[static_cast<size_t>(sound)];
}

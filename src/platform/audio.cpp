#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config.h"

namespace {

constexpr int shot_group = 1;
constexpr int channels = 16;  // the first shot_voices serve shots only

// SDL_mixer with every effect loaded; silent until open succeeded.
class Mixer : public SoundOutput {
public:
    bool open(std::string* error);
    void close();
    void play(Sound sound) override;
    // Channels sounding the shot now, wherever they are.
    int shots_playing() const;

private:
    bool opened_ = false;
    std::array<Mix_Chunk*, sound_names.size()> chunks_{};
};

// The audio libraries below SDL may write their own lines to stderr while they look for a
// device (ALSA does, when there is none). The game promises one line, so they speak to
// /dev/null for the time of the opening.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

bool Mixer::open(std::string* error) {
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            *error = SDL_GetError();
            return false;
        }
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            *error = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
    }
    opened_ = true;
    Mix_AllocateChannels(channels);
    Mix_ReserveChannels(shot_voices);  // effects played on "any channel" never take a shot's
    Mix_GroupChannels(0, shot_voices - 1, shot_group);
    for (size_t i = 0; i < sound_names.size(); ++i) {
        const std::string path = std::string(sound_folder) + sound_names[i] + ".wav";
        SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
        if (!file) {
            *error = "cannot load " + path + ": " + std::strerror(errno);
            close();
            return false;
        }
        chunks_[i] = Mix_LoadWAV_RW(file, 1);
        if (!chunks_[i]) {
            *error = "cannot load " + path + ": " + Mix_GetError();
            close();
            return false;
        }
    }
    return true;
}

void Mixer::close() {
    if (!opened_) return;
    Mix_HaltChannel(-1);
    for (Mix_Chunk*& chunk : chunks_) {
        if (chunk) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    opened_ = false;
}

void Mixer::play(Sound sound) {
    if (!opened_) return;
    Mix_Chunk* chunk = chunks_[static_cast<size_t>(sound)];
    if (sound != Sound::shot) {
        Mix_PlayChannel(-1, chunk, 0);  // all channels busy: this one is left out
        return;
    }
    int channel = Mix_GroupAvailable(shot_group);
    if (channel < 0) {
        channel = Mix_GroupOldest(shot_group);
        Mix_HaltChannel(channel);
    }
    Mix_PlayChannel(channel, chunk, 0);
}

int Mixer::shots_playing() const {
    if (!opened_) return 0;
    Mix_Chunk* shot = chunks_[static_cast<size_t>(Sound::shot)];
    int playing = 0;
    for (int channel = 0; channel < channels; ++channel) {
        playing += Mix_Playing(channel) && Mix_GetChunk(channel) == shot ? 1 : 0;
    }
    return playing;
}

Mixer mixer;
SoundOutput* output = nullptr;

}  // namespace

bool open_audio() {
    std::string error;
    if (mixer.open(&error)) return true;
    std::fprintf(stderr, "vorrel 28: no sound, the game plays silently: %s\n", error.c_str());
    return false;
}

void close_audio() { mixer.close(); }

void play_sound(Sound sound) {
    if (!sound_on) return;
    (output ? *output : mixer).play(sound);
}

void stop_sounds() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) Mix_HaltChannel(-1);
}

void set_sound_output(SoundOutput* o) { output = o; }

int sounds_playing() { return SDL_WasInit(SDL_INIT_AUDIO) ? Mix_Playing(-1) : 0; }

int shots_playing() { return mixer.shots_playing(); }

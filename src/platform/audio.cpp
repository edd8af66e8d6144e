#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A page's audio output runs the mixer some twenty times a second even in silence, so it rests
// (its AudioContext suspended) half a second after the last effect ended, once the sound's tail
// has left the output, and wakes for the next effect. Only an output the game put to rest is
// woken: before the player's first key the browser holds it, and its own handler lets it go.
EM_JS(void, wake_audio_output, (), {
    clearTimeout(Module.audioRest);
    Module.audioRest = 0;
    const context = Module.SDL2 && Module.SDL2.audioContext;
    if (context && Module.audioRested) {
        Module.audioRested = false;
        context.resume();
    }
});

EM_JS(void, rest_audio_output_soon, (), {
    if (Module.audioRest) return;
    Module.audioRest = setTimeout(() => {
        Module.audioRest = 0;
        const context = Module.SDL2 && Module.SDL2.audioContext;
        if (!context || context.state !== 'running' || !_audio_silent()) return;
        Module.audioRested = true;
        context.suspend();
    }, 500);
});

extern "C" EMSCRIPTEN_KEEPALIVE int audio_silent() { return Mix_Playing(-1) == 0 ? 1 : 0; }

namespace {

// Called from inside the mixer, where SDL_mixer must not be called again: the check comes later.
void effect_ended(int) { rest_audio_output_soon(); }

}  // namespace
#endif

namespace {

constexpr int channels = 16;  // those reserved for effects with voices of their own come first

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

struct Effect {
    Mix_Chunk* chunk = nullptr;
    int group = -1;  // its own channels' group tag, or -1 for any free channel
};

// SDL_mixer with every effect loaded; silent until the device is open.
struct Device {
    bool opened = false;
    std::vector<Effect> effects;
};

Device device;

bool start_mixer(std::string* error) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        *error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Gives the effects with voices of their own the first channels, one group each; effects
// played on "any channel" never take a reserved one.
bool reserve_voices(const std::vector<EffectFile>& files, std::string* error) {
    int reserved = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].voices <= 0) continue;
        if (reserved + files[i].voices >= channels) {
            *error = "too many voices reserved for " + files[i].path;
            return false;
        }
        const int tag = static_cast<int>(i) + 1;
        Mix_GroupChannels(reserved, reserved + files[i].voices - 1, tag);
        device.effects[i].group = tag;
        reserved += files[i].voices;
    }
    Mix_ReserveChannels(reserved);
    return true;
}

// The file as the mixer will get it: read like every other file, and its header checked, so that
// a pipe, a device or a header asking for hours at one sample a second never reaches the mixer.
bool read_effect(const std::string& path, const WaveLimits& limits, std::string* bytes, std::string* error) {
    std::string why;
    std::optional<std::string> read = read_whole_file(path, &why, limits.max_bytes);
    if (!read) {
        const std::string unopened = "cannot open " + path + ": ";
        *error = why.rfind(unopened, 0) == 0 ? "cannot load " + path + ": " + why.substr(unopened.size()) : why;
        return false;
    }
    if (!check_wave(*read, limits, &why)) {
        *error = "cannot load " + path + ": " + why;
        return false;
    }
    *bytes = std::move(*read);
    return true;
}

bool load_effects(const std::vector<EffectFile>& files, const WaveLimits& limits, std::string* error) {
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i].path;
        std::string bytes;
        if (!read_effect(path, limits, &bytes, error)) return false;
        SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        if (!file) {
            *error = "cannot load " + path + ": " + SDL_GetError();
            return false;
        }
        device.effects[i].chunk = Mix_LoadWAV_RW(file, 1);
        if (!device.effects[i].chunk) {
            *error = "cannot load " + path + ": " + Mix_GetError();
            return false;
        }
    }
    return true;
}

}  // namespace

bool open_audio_device(const std::vector<EffectFile>& files, const WaveLimits& limits, std::string* error) {
    if (!start_mixer(error)) return false;
    device.opened = true;
    device.effects.assign(files.size(), Effect{});
    Mix_AllocateChannels(channels);
    if (!reserve_voices(files, error) || !load_effects(files, limits, error)) {
        close_audio_device();
        return false;
    }
#ifdef __EMSCRIPTEN__
    Mix_ChannelFinished(effect_ended);
#endif
    return true;
}

void close_audio_device() {
    if (!device.opened) return;
    Mix_HaltChannel(-1);
    for (Effect& effect : device.effects) {
        if (effect.chunk) Mix_FreeChunk(effect.chunk);
    }
    device.effects.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device.opened = false;
}

void mix_effect(size_t index) {
    if (!device.opened || index >= device.effects.size()) return;
#ifdef __EMSCRIPTEN__
    wake_audio_output();
#endif
    const Effect& effect = device.effects[index];
    if (effect.group < 0) {
        Mix_PlayChannel(-1, effect.chunk, 0);  // all channels busy: this one is left out
        return;
    }
    int channel = Mix_GroupAvailable(effect.group);
    if (channel < 0) {
        channel = Mix_GroupOldest(effect.group);
        Mix_HaltChannel(channel);
    }
    Mix_PlayChannel(channel, effect.chunk, 0);
}

void halt_effects() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) Mix_HaltChannel(-1);
}

int channels_playing() { return SDL_WasInit(SDL_INIT_AUDIO) ? Mix_Playing(-1) : 0; }

int channels_playing(size_t index) {
    if (!device.opened || index >= device.effects.size()) return 0;
    const Mix_Chunk* chunk = device.effects[index].chunk;
    int playing = 0;
    for (int channel = 0; channel < channels; ++channel) {
        playing += Mix_Playing(channel) && Mix_GetChunk(channel) == chunk ? 1 : 0;
    }
    return playing;
}

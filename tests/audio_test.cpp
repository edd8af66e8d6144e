// The audio device through SDL_mixer on SDL's dummy driver: every effect loads, shots never take
// more than their few channels however many are asked for, sound off reaches nothing, and
// without a device the game says so once and goes on silently.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "rules/config.h"
#include "shell_checks.h"
#include "sound_recorder.h"
#include "test_support.h"

namespace {

// The game's own lines in captured stderr.
int game_lines(const std::string& err) {
    std::istringstream in(err);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("vorrel 28: ", 0) == 0 ? 1 : 0;
    return n;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_state();
        test_surface();
        set_env("SDL_AUDIODRIVER", "dummy");
    }
    void TearDown() override {
        close_audio();
        set_env("SDL_AUDIODRIVER", "dummy");
        reset_state();
    }
    SandboxFolder sandbox{true};  // ./assets/sounds as the game finds it
};

TEST_F(AudioTest, OpensQuietlyAndLoadsEveryEffect) {
    testing::internal::CaptureStderr();
    const bool opened = open_audio();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << err;
    EXPECT_EQ(err, "");
    for (size_t i = 0; i < sound_names.size(); ++i) {
        SCOPED_TRACE(sound_names[i]);
        stop_sounds();
        play_sound(static_cast<Sound>(i));
        EXPECT_EQ(sounds_playing(), 1) << "a loaded effect takes a channel";
        const bool shot = static_cast<Sound>(i) == Sound::shot;
        EXPECT_EQ(shots_playing(), shot ? 1 : 0) << "shots, and only shots, use the shot channels";
    }
}

// Hundreds of towers firing at once still mix at most shot_voices shots; the rest of the mixer
// stays free for the effects that matter.
TEST_F(AudioTest, ShotsNeverTakeMoreThanTheirFewChannels) {
    ASSERT_TRUE(open_audio());
    play_sound(Sound::exit_reached);
    for (int tower = 0; tower < 361; ++tower) play_sound(Sound::shot);
    EXPECT_GE(shots_playing(), 1);
    EXPECT_LE(shots_playing(), shot_voices);
    EXPECT_EQ(sounds_playing() - shots_playing(), 1) << "shots cut into other effects' channels";
}

TEST_F(AudioTest, SoundOffPlaysNothingAndStopsWhatSounds) {
    SoundRecorder recorder;
    sound_on = false;
    play_sound(Sound::kill);
    EXPECT_TRUE(recorder.played.empty());
    sound_on = true;
    play_sound(Sound::kill);
    EXPECT_EQ(recorder.take(), std::vector<Sound>{Sound::kill});

    set_sound_output(nullptr);
    ASSERT_TRUE(open_audio());
    play_sound(Sound::game_won);
    ASSERT_EQ(sounds_playing(), 1);
    stop_sounds();
    EXPECT_EQ(sounds_playing(), 0);
    set_sound_output(&recorder);
}

// Without a device: one line on stderr when opening, and never another, however much is played.
TEST_F(AudioTest, WithoutADeviceTheGameSaysSoOnceAndPlaysSilently) {
    set_env("SDL_AUDIODRIVER", "no-such-device");
    testing::internal::CaptureStderr();
    const bool opened = open_audio();
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < sound_names.size(); ++i) play_sound(static_cast<Sound>(i));
    }
    stop_sounds();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(game_lines(err), 1) << err;
    EXPECT_EQ(err.rfind("vorrel 28: no sound, the game plays silently: ", 0), 0u) << err;
    EXPECT_EQ(sounds_playing(), 0);
}

// A missing effect file is a failed opening too: one line naming it, then silence.
TEST_F(AudioTest, AMissingEffectFileMeansSilenceAndOneLine) {
    SandboxFolder partial;
    std::filesystem::create_directories("assets/sounds");
    for (const char* name : sound_names) {
        const std::string file = std::string(name) + ".wav";
        if (std::string(name) != "kill")
            std::filesystem::copy_file(source_dir() + "/assets/sounds/" + file, "assets/sounds/" + file);
    }
    testing::internal::CaptureStderr();
    const bool opened = open_audio();
    play_sound(Sound::tower_built);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(game_lines(err), 1) << err;
    EXPECT_NE(err.find("cannot load ./assets/sounds/kill.wav: No such file or directory"), std::string::npos) << err;
    EXPECT_EQ(sounds_playing(), 0);
}

// A WAV header with its sound: tag 1 (PCM), the given rate, channels and bits, data_bytes of silence.
std::string wav(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t data_bytes) {
    std::string out;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xff); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out += static_cast<char>(v >> (8 * i) & 0xff); };
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    out += "RIFF";
    u32(36 + data_bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * block);
    u16(block);
    u16(bits);
    out += "data";
    u32(data_bytes);
    out.append(data_bytes, '\0');
    return out;
}

struct BadSoundCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* said;  // what the one line says after "no sound, the game plays silently: "
};

// Sound files get the checks every other file gets, and their headers may ask for no more than a
// short effect needs: whatever stands in for an effect, the game opens at once, says why in one
// line and plays silently. Before, a named pipe hung the start-up, /dev/zero grew the game by
// gigabytes, and a small WAV declaring one sample a second took seconds and a gigabyte to convert.
TEST_F(AudioTest, AnEffectFileThatIsNoShortEffectMeansSilenceAndOneLine) {
    const BadSoundCase cases[] = {
        {"named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "./assets/sounds/kill.wav is a named pipe, not a file"},
        {"endless device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "./assets/sounds/kill.wav is a device, not a file"},
        {"one sample a second", [](const std::string& p) { std::ofstream(p, std::ios::binary) << wav(1, 1, 16, 40000); },
         "cannot load ./assets/sounds/kill.wav: 1 samples a second, outside 8000 to 96000"},
        {"just under the lowest rate", [](const std::string& p) { std::ofstream(p, std::ios::binary) << wav(7999, 1, 16, 4000); },
         "cannot load ./assets/sounds/kill.wav: 7999 samples a second, outside 8000 to 96000"},
        {"just over the highest rate", [](const std::string& p) { std::ofstream(p, std::ios::binary) << wav(96001, 1, 16, 4000); },
         "cannot load ./assets/sounds/kill.wav: 96001 samples a second, outside 8000 to 96000"},
        {"three channels", [](const std::string& p) { std::ofstream(p, std::ios::binary) << wav(44100, 3, 16, 6000); },
         "cannot load ./assets/sounds/kill.wav: 3 channels, more than 2"},
        {"a long piece", [](const std::string& p) { std::ofstream(p, std::ios::binary) << wav(8000, 1, 16, 80016); },
         "cannot load ./assets/sounds/kill.wav: 5001 ms long, more than 5000"},
        {"longer than any effect file", [](const std::string& p) { std::ofstream(p, std::ios::binary) << wav(96000, 2, 16, 2u << 20); },
         "./assets/sounds/kill.wav is 2097196 bytes long, more than the 2097152 it may have"},
        {"sound cut short", [](const std::string& p) { std::ofstream(p, std::ios::binary) << wav(44100, 1, 16, 4000).substr(0, 1000); },
         "cannot load ./assets/sounds/kill.wav: cut short"},
        {"not a WAV", [](const std::string& p) { std::ofstream(p, std::ios::binary) << "OggS and more"; },
         "cannot load ./assets/sounds/kill.wav: not a WAV file"},
    };
    for (const BadSoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxFolder layout;
        std::filesystem::create_directories("assets/sounds");
        for (const char* name : sound_names) {
            const std::string file = std::string(name) + ".wav";
            if (std::string(name) != "kill")
                std::filesystem::copy_file(source_dir() + "/assets/sounds/" + file, "assets/sounds/" + file);
        }
        c.make("assets/sounds/kill.wav");
        testing::internal::CaptureStderr();
        const bool opened = open_audio();
        play_sound(Sound::kill);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(opened);
        EXPECT_EQ(game_lines(err), 1) << err;
        EXPECT_EQ(err, std::string("vorrel 28: no sound, the game plays silently: ") + c.said + "\n");
        EXPECT_EQ(sounds_playing(), 0);
        close_audio();
    }
}

// The limits leave room for what a short effect may be: 8-bit, stereo, the lowest and highest rate,
// the longest playing time.
TEST_F(AudioTest, AnyShortEffectWithinTheLimitsPlays) {
    const std::string cases[] = {wav(8000, 1, 8, 40000), wav(96000, 2, 16, 1920000), wav(22050, 2, 8, 4410)};
    for (const std::string& kill : cases) {
        SandboxFolder layout;
        std::filesystem::create_directories("assets/sounds");
        for (const char* name : sound_names) {
            const std::string file = std::string(name) + ".wav";
            if (std::string(name) != "kill")
                std::filesystem::copy_file(source_dir() + "/assets/sounds/" + file, "assets/sounds/" + file);
        }
        std::ofstream("assets/sounds/kill.wav", std::ios::binary) << kill;
        testing::internal::CaptureStderr();
        const bool opened = open_audio();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(opened) << err;
        play_sound(Sound::kill);
        EXPECT_EQ(sounds_playing(), 1);
        close_audio();
    }
}

}  // namespace

// The sound effects: the committed WAV files are exactly what make_sound renders from sounds/,
// make_sound writes what its recipe says, and the effects the game loads are short, with the
// shot kept quiet since it is heard several times a second, and the exit warning the loudest.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "rules/sound.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path root = VORREL_SOURCE_DIR;

std::set<std::string> names_with(const fs::path& folder, const std::string& extension) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension) names.insert(entry.path().stem().string());
    return names;
}

// A WAV file as SDL reads it.
struct Wav {
    SDL_AudioSpec audio{};
    std::vector<int16_t> samples;
};

Wav load_wav(const fs::path& file) {
    Wav wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav.audio, &buffer, &length)) {
        ADD_FAILURE() << file << ": " << SDL_GetError();
        return wav;
    }
    wav.samples.resize(length / 2);
    std::copy(buffer, buffer + (length / 2) * 2, reinterpret_cast<Uint8*>(wav.samples.data()));
    SDL_FreeWAV(buffer);
    return wav;
}

int peak(const Wav& wav) {
    int most = 0;
    for (int16_t s : wav.samples) most = std::max(most, std::abs(static_cast<int>(s)));
    return most;
}

double seconds(const Wav& wav) { return static_cast<double>(wav.samples.size()) / wav.audio.freq; }

// The game loads one file per effect, each a plain 44100 Hz mono 16-bit sound of well under a
// second (the end-of-game ones a little longer); a shot stays short and quiet.
TEST(SoundFiles, EveryEffectIsAShortSoundOfItsOwn) {
    for (const char* name : sound_names) {
        SCOPED_TRACE(name);
        const Wav wav = load_wav(root / "assets/sounds" / (std::string(name) + ".wav"));
        EXPECT_EQ(wav.audio.freq, 44100);
        EXPECT_EQ(wav.audio.channels, 1);
        EXPECT_EQ(wav.audio.format, AUDIO_S16LSB);
        EXPECT_GT(peak(wav), 1000) << "silent";
        EXPECT_LE(seconds(wav), 1.0);
    }
    const Wav shot = load_wav(root / "assets/sounds/shot.wav");
    EXPECT_LE(seconds(shot), 0.05);
    EXPECT_LE(peak(shot), 32767 / 8) << "a shot is heard many times a second: keep it quiet";
    EXPECT_EQ(names_with(root / "sounds", ".txt"),
              std::set<std::string>(sound_names.begin(), sound_names.end()))
        << "a recipe for every effect the game plays, and no other";
}

// How loud an effect sounds: the root mean square of its loudest 50 ms, in dB below full scale.
double loudness(const Wav& wav) {
    const size_t window = static_cast<size_t>(wav.audio.freq) / 20;
    double loudest = 0;
    for (size_t start = 0; start + window <= wav.samples.size(); start += window / 10) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += double(wav.samples[i]) * wav.samples[i];
        loudest = std::max(loudest, sum / double(window));
    }
    return 10 * std::log10(std::max(loudest, 1.0) / (32768.0 * 32768.0));
}

// The warning that an enemy took a point of the core must stand out of everything else the
// game plays: the highest peak, and at least 3 dB louder than any other effect.
TEST(SoundFiles, TheExitWarningIsTheLoudestEffect) {
    const Wav warning = load_wav(root / "assets/sounds/exit_reached.wav");
    ASSERT_FALSE(warning.samples.empty());
    for (const char* name : sound_names) {
        if (std::string(name) == "exit_reached") continue;
        SCOPED_TRACE(name);
        const Wav other = load_wav(root / "assets/sounds" / (std::string(name) + ".wav"));
        ASSERT_FALSE(other.samples.empty());
        EXPECT_GT(peak(warning), peak(other));
        EXPECT_GE(loudness(warning) - loudness(other), 3.0)
            << "warning " << loudness(warning) << " dB, this " << loudness(other) << " dB";
    }
}

#ifdef VORREL_MAKE_SOUND

int run_make_sound(const std::string& args) {
    const std::string command = "\"" + std::string(VORREL_MAKE_SOUND) + "\" " + args + " 2>/dev/null";
    return std::system(command.c_str());
}

std::string shell_quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// The committed sounds must be what the committed recipes give: a WAV edited by hand, or a
// recipe changed without rendering it again, shows up here.
TEST(MakeSound, ReproducesTheCommittedSoundsByteForByte) {
    TempDir out;
    ASSERT_EQ(run_make_sound(shell_quoted(root / "sounds") + " " + shell_quoted(out.path())), 0);
    const auto made = names_with(out.path(), ".wav");
    EXPECT_EQ(made, names_with(root / "assets/sounds", ".wav")) << "sounds without a recipe, or recipes not rendered";
    for (const auto& name : made) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(read_bytes(fs::path(out.path()) / (name + ".wav")) ==
                    read_bytes(root / "assets/sounds" / (name + ".wav")));
    }
}

struct Rendered {
    int status = -1;
    Wav wav;
};

Rendered render(const std::string& recipe) {
    TempDir dir;
    const fs::path sources = fs::path(dir.path()) / "sounds";
    fs::create_directories(sources);
    std::ofstream(sources / "probe.txt") << recipe;
    Rendered out;
    out.status = run_make_sound(shell_quoted(sources) + " " + shell_quoted(fs::path(dir.path()) / "out"));
    if (out.status == 0) out.wav = load_wav(fs::path(dir.path()) / "out/probe.wav");
    return out;
}

// A square wave of 441 Hz is 100 samples a period, half up and half down, at the volume asked;
// the next note starts where the first one ends, and "at" puts a note elsewhere.
TEST(MakeSound, WritesWhatTheRecipeSays) {
    const Rendered r = render("# no envelope, so every sample is at full volume\n"
                              "note\nwave square\npitch 441 441\nlength 10\nattack 0\nrelease 0\nvolume 0.5\n"
                              "note\nwave square\npitch 441 441\nlength 10\nattack 0\nrelease 0\nvolume 0.25\n"
                              "note\nwave square\npitch 441 441\nlength 10\nattack 0\nrelease 0\nvolume 0.25\n"
                              "at 30\n");
    ASSERT_EQ(r.status, 0);
    const std::vector<int16_t>& s = r.wav.samples;
    ASSERT_EQ(s.size(), 1764u) << "three notes of 441 samples, the last after a 10 ms gap";
    EXPECT_EQ(r.wav.audio.freq, 44100);
    for (size_t i : {0, 1, 48}) EXPECT_EQ(s[i], 16384) << i;
    for (size_t i : {52, 60, 98}) EXPECT_EQ(s[i], -16384) << i;
    EXPECT_EQ(s[102], 16384) << "the next period";
    EXPECT_EQ(s[441], 8192) << "the second note starts at the first one's end";
    EXPECT_EQ(s[882], 0) << "the gap before the third note is silent";
    EXPECT_EQ(s[1323], 8192);
}

// Attack rises from silence, release falls back to it; overlapping notes add up and clip.
TEST(MakeSound, ShapesAndMixesNotes) {
    const Rendered r = render("note\nwave square\npitch 441 441\nlength 20\nattack 10\nrelease 10\nvolume 1\n"
                              "note\nwave square\npitch 441 441\nlength 20\nattack 0\nrelease 0\nvolume 1\nat 0\n");
    ASSERT_EQ(r.status, 0);
    const std::vector<int16_t>& s = r.wav.samples;
    ASSERT_EQ(s.size(), 882u);
    EXPECT_EQ(s[0], 32767) << "the first note still silent, the second at full volume";
    EXPECT_EQ(s[441], 32767) << "both at full volume: the sum is clipped";
    EXPECT_EQ(s[452], -32767);
    const Rendered alone = render("note\nwave square\npitch 441 441\nlength 20\nattack 10\nrelease 10\nvolume 0.5\n");
    ASSERT_EQ(alone.status, 0);
    ASSERT_EQ(alone.wav.samples.size(), 882u);
    EXPECT_EQ(alone.wav.samples[0], 0) << "an attack starts from silence";
    EXPECT_NEAR(alone.wav.samples[220], 16384 / 2, 40) << "half-way through the attack";
    EXPECT_EQ(alone.wav.samples[441], 16384) << "between attack and release: full volume";
    EXPECT_NEAR(alone.wav.samples[881], 0, 100) << "the release ends in silence";
}

// Noise comes from the recipe's seed: the same seed gives the same sound, another seed another.
TEST(MakeSound, NoiseFollowsTheSeed) {
    const std::string body = "note\nwave noise\npitch 8000 8000\nlength 20\nattack 2\nrelease 10\nvolume 0.5\n";
    const Rendered a = render("seed 3\n" + body);
    const Rendered b = render("seed 3\n" + body);
    const Rendered c = render("seed 4\n" + body);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(a.wav.samples, b.wav.samples);
    EXPECT_NE(a.wav.samples, c.wav.samples);
}

// A broken recipe fails loudly instead of producing a wrong sound.
TEST(MakeSound, RefusesBrokenRecipes) {
    const struct {
        const char* fault;
        const char* text;
    } cases[] = {
        {"no notes", "# nothing\n"},
        {"setting before the first note", "wave sine\nnote\n"},
        {"unknown wave", "note\nwave organ\n"},
        {"unknown setting", "note\ncolour red\n"},
        {"volume above 1", "note\nvolume 1.5\n"},
        {"pitch without its end", "note\npitch 440\n"},
        {"not a number", "note\nlength long\n"},
        {"too much on a line", "note\nlength 50 60\n"},
        {"attack and release longer than the note", "note\nlength 50\nattack 30\nrelease 30\n"},
        {"seed after a note", "note\nseed 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_NE(render(c.text).status, 0);
    }
}

#else

TEST(MakeSound, ReproducesTheCommittedSoundsByteForByte) { GTEST_SKIP() << "make_sound is not built"; }

#endif

}  // namespace

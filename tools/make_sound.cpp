// make_sound: turns the text recipes under sounds/ into the game's sound effects.
//
//   make_sound <sounds-folder> <out-folder>
//
// Every <sounds-folder>/<name>.txt becomes <out-folder>/<name>.wav: 44100 Hz, mono, 16-bit
// PCM. The noise comes from a fixed-seed generator and nothing else varies, so the output is
// byte-for-byte reproducible from the recipe.
//
// A recipe is a list of notes; each "note" line starts one, and the lines after it set it up:
//
//   # comment lines start with '#'; text after '#' is ignored
//   seed 7              # the noise generator's start (before the first note; default 1)
//   note
//   wave triangle       # sine, square, triangle, saw or noise
//   pitch 523 784       # start and end frequency in Hz: a sweep when they differ
//   length 80           # milliseconds
//   attack 4            # milliseconds from silence to full volume
//   release 60          # milliseconds of fade to silence at the end
//   volume 0.3          # 0 to 1
//   noise 0.2           # share of noise mixed into the wave, 0 to 1
//   at 0                # start in milliseconds (default: where the note before ends)
//
// Notes that overlap are added together; the sum is clipped to the 16-bit range.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int sample_rate = 44100;
constexpr double two_pi = 6.283185307179586;

enum class Wave { sine, square, triangle, saw, noise };

struct Note {
    Wave wave = Wave::sine;
    double from_hz = 440;
    double to_hz = 440;
    double length_ms = 100;
    double attack_ms = 5;
    double release_ms = 50;
    double volume = 0.5;
    double noise = 0;
    double at_ms = -1;  // negative: right after the note before
};

struct Recipe {
    uint32_t seed = 1;
    std::vector<Note> notes;
};

struct RecipeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Wave parse_wave(const std::string& name, const std::string& where) {
    if (name == "sine") return Wave::sine;
    if (name == "square") return Wave::square;
    if (name == "triangle") return Wave::triangle;
    if (name == "saw") return Wave::saw;
    if (name == "noise") return Wave::noise;
    throw RecipeError(where + "unknown wave '" + name + "' (sine, square, triangle, saw, noise)");
}

double parse_number(std::istringstream& in, const std::string& key, double lo, double hi, const std::string& where) {
    std::string token;
    if (!(in >> token)) throw RecipeError(where + "'" + key + "' needs a number");
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(token, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != token.size() || !(v >= lo && v <= hi)) {
        std::ostringstream range;
        range << lo << " to " << hi;
        throw RecipeError(where + "'" + key + "' takes a number from " + range.str() + ", not '" + token + "'");
    }
    return v;
}

void parse_note_line(Note& note, const std::string& key, std::istringstream& in, const std::string& where) {
    if (key == "wave") {
        std::string name;
        in >> name;
        note.wave = parse_wave(name, where);
    } else if (key == "pitch") {
        note.from_hz = parse_number(in, key, 20, 20000, where);
        note.to_hz = parse_number(in, key, 20, 20000, where);
    } else if (key == "length") {
        note.length_ms = parse_number(in, key, 1, 5000, where);
    } else if (key == "attack") {
        note.attack_ms = parse_number(in, key, 0, 5000, where);
    } else if (key == "release") {
        note.release_ms = parse_number(in, key, 0, 5000, where);
    } else if (key == "volume") {
        note.volume = parse_number(in, key, 0, 1, where);
    } else if (key == "noise") {
        note.noise = parse_number(in, key, 0, 1, where);
    } else if (key == "at") {
        note.at_ms = parse_number(in, key, 0, 10000, where);
    } else {
        throw RecipeError(where + "unknown setting '" + key + "'");
    }
    std::string extra;
    if (in >> extra) throw RecipeError(where + "too much on the line: '" + extra + "'");
}

Recipe read_recipe(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw RecipeError(file.string() + ": cannot be read");
    Recipe recipe;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = file.string() + ":" + std::to_string(number) + ": ";
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key;
        if (!(words >> key)) continue;
        if (key == "note") {
            recipe.notes.emplace_back();
        } else if (key == "seed") {
            if (!recipe.notes.empty()) throw RecipeError(where + "'seed' comes before the first note");
            recipe.seed = static_cast<uint32_t>(parse_number(words, key, 1, 4294967295.0, where));
        } else if (recipe.notes.empty()) {
            throw RecipeError(where + "'" + key + "' before the first 'note'");
        } else {
            parse_note_line(recipe.notes.back(), key, words, where);
        }
    }
    if (recipe.notes.empty()) throw RecipeError(file.string() + ": no notes");
    for (const Note& note : recipe.notes) {
        if (note.attack_ms + note.release_ms > note.length_ms)
            throw RecipeError(file.string() + ": attack and release are longer than the note");
    }
    return recipe;
}

// A small linear congruential generator: the same numbers on every machine.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double next() {  // -1 to 1
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state_;
};

double envelope(const Note& note, double t_ms) {
    if (note.attack_ms > 0 && t_ms < note.attack_ms) return t_ms / note.attack_ms;
    const double left = note.length_ms - t_ms;
    if (note.release_ms > 0 && left < note.release_ms) return std::max(0.0, left / note.release_ms);
    return 1.0;
}

double wave_value(Wave wave, double phase, double held_noise) {
    switch (wave) {
        case Wave::sine: return std::sin(two_pi * phase);
        case Wave::square: return phase < 0.5 ? 1.0 : -1.0;
        case Wave::triangle: return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
        case Wave::saw: return 2 * phase - 1;
        case Wave::noise: return held_noise;
    }
    return 0;
}

// Adds one note into the mix, starting at the given sample.
void render_note(const Note& note, std::size_t start, Noise& noise, std::vector<double>& mix) {
    const auto count = static_cast<std::size_t>(note.length_ms * sample_rate / 1000);
    if (mix.size() < start + count) mix.resize(start + count, 0.0);
    double phase = 0;
    double held = noise.next();  // a noise wave holds each value for half a period: pitched noise
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double share = static_cast<double>(i) / static_cast<double>(count);
        const double hz = note.from_hz * std::pow(note.to_hz / note.from_hz, share);  // even steps by ear
        double value = wave_value(note.wave, phase, held);
        if (note.noise > 0) value = value * (1 - note.noise) + noise.next() * note.noise;
        mix[start + i] += value * note.volume * envelope(note, t * 1000);
        const double before = phase;
        phase += hz / sample_rate;
        phase -= std::floor(phase);
        if (note.wave == Wave::noise && (phase < before || (before < 0.5 && phase >= 0.5))) held = noise.next();
    }
}

std::vector<int16_t> render(const Recipe& recipe) {
    std::vector<double> mix;
    Noise noise(recipe.seed);
    double end_ms = 0;
    for (const Note& note : recipe.notes) {
        const double at = note.at_ms >= 0 ? note.at_ms : end_ms;
        render_note(note, static_cast<std::size_t>(at * sample_rate / 1000), noise, mix);
        end_ms = at + note.length_ms;
    }
    std::vector<int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double v = std::clamp(mix[i], -1.0, 1.0) * 32767.0;
        samples[i] = static_cast<int16_t>(std::lround(v));
    }
    return samples;
}

void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string wav_bytes(const std::vector<int16_t>& samples) {
    const auto data_size = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    put_le(out, 36 + data_size, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);               // size of the format block
    put_le(out, 1, 2);                // PCM
    put_le(out, 1, 2);                // mono
    put_le(out, sample_rate, 4);
    put_le(out, sample_rate * 2, 4);  // bytes per second
    put_le(out, 2, 2);                // bytes per frame
    put_le(out, 16, 2);               // bits per sample
    out += "data";
    put_le(out, data_size, 4);
    for (int16_t s : samples) put_le(out, static_cast<uint16_t>(s), 2);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_sound <sounds-folder> <out-folder>\n";
        return 2;
    }
    const fs::path sources = argv[1];
    const fs::path out = argv[2];
    try {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(sources)) {
            if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        if (files.empty()) throw RecipeError(sources.string() + ": no recipes");
        fs::create_directories(out);
        for (const fs::path& file : files) {
            const std::string bytes = wav_bytes(render(read_recipe(file)));
            const fs::path target = out / file.filename().replace_extension(".wav");
            std::ofstream wav(target, std::ios::binary);
            wav.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!wav) throw RecipeError(target.string() + ": cannot be written");
        }
    } catch (const std::exception& e) {
        std::cerr << "make_sound: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

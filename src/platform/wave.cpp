/*
 * Walks the chunks of a WAV held in memory and judges its header without decoding a sample.
 * check_wave tests the file's size and its opening marks, then steps from chunk to chunk: a format
 * chunk goes through check_format at once, and the first data chunk after it settles the answer.
 * Refusals go through fail, which stores the reason; on success *error stays as it was.
 */
#include "platform/wave.h"

#include <cstdint>

namespace {

// Little-endian on any host; the caller makes sure four bytes exist at this offset. The unsigned
// char casts keep bytes above 127 from spreading their sign into the higher bits.
uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint32_t le16(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

struct Format {
    uint32_t tag = 0, channels = 0, rate = 0, block = 0, bits = 0;
};

bool fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

bool check_format(const Format& f, const WaveLimits& limits, std::string* error) {
    if (f.tag != 1 || (f.bits != 8 && f.bits != 16)) return fail(error, "not 8- or 16-bit PCM");
    if (f.channels < 1 || f.channels > static_cast<uint32_t>(limits.max_channels)) {
        return fail(error, std::to_string(f.channels) + " channels, more than " + std::to_string(limits.max_channels));
    }
    if (f.rate < static_cast<uint32_t>(limits.min_rate) || f.rate > static_cast<uint32_t>(limits.max_rate)) {
        return fail(error, std::to_string(f.rate) + " samples a second, outside " + std::to_string(limits.min_rate) +
                               " to " + std::to_string(limits.max_rate));
    }
    // Bytes for one sample of every channel: 16-bit stereo needs 2 * 16 / 8 = 4. This also keeps
    // block above zero for the division in check_wave.
    if (f.block != f.channels * f.bits / 8) return fail(error, "a damaged format");
    return true;
}

}  // namespace

bool check_wave(const std::string& b, const WaveLimits& limits, std::string* error) {
    if (b.size() > limits.max_bytes) return fail(error, std::to_string(b.size()) + " bytes, too long for an effect");
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return fail(error, "not a WAV file");
    Format format;
    bool have_format = false;
    // Chunks follow one another: a name, a length, the content, padded to an even length.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string name = b.substr(at, 4);
        const uint64_t length = le32(b, at + 4);
        const size_t content = at + 8;
        // The loop's condition keeps content within the file, so this subtraction cannot wrap.
        if (length > b.size() - content) return fail(error, "cut short");
        if (name == "fmt ") {
            if (length < 16) return fail(error, "a damaged format");
            format = {le16(b, content), le16(b, content + 2), le32(b, content + 4), le16(b, content + 12),
                      le16(b, content + 14)};
            if (!check_format(format, limits, error)) return false;
            have_format = true;
        } else if (name == "data") {
            if (!have_format) return fail(error, "sound before its format");
            // Whole sample groups first, then time: 176400 bytes at block 4 and rate 44100 give
            // 44100 groups, 1000 ms.
            const uint64_t ms = length / format.block * 1000 / format.rate;
            if (ms > static_cast<uint64_t>(limits.max_ms)) {
                return fail(error, std::to_string(ms) + " ms long, more than " + std::to_string(limits.max_ms));
            }
            return true;
        }
        // An odd length is followed by one pad byte: 5 bytes of content at 20 put the next chunk
        // at 26.
        at = content + static_cast<size_t>(length) + (length & 1);
    }
    return fail(error, "no sound in it");
}

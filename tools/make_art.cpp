// make_art: turns the text sources under art/ into the game's images.
//
//   make_art <art-folder> <assets-folder> [<packaging-folder>]
//
// Every art/<dir>/<name>.txt becomes <assets-folder>/<dir>/<name>.bmp (uncompressed
// 24-bit, as SDL_LoadBMP reads it), except sources under art/packaging/, which become
// PNG files in <packaging-folder> (default: "packaging" beside the assets folder).
// The output depends on nothing but the sources, so it is byte-for-byte reproducible.
//
// A source is a palette, then the pixel rows, one character per pixel:
//
//   # comment lines start with '#'
//   palette
//   .  71 108 108        # a character, red, green, blue [, alpha for PNG only]
//   o  24  20  22        # outline
//   pixels
//   ..oo..
//   .o..o.
//
// The image is as wide as the rows and as tall as their number.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Alpha is 255 when the palette entry gives none. The field order matters, because
// parse_palette_entry fills the struct by position.
struct Rgba {
    uint8_t r, g, b, a;
};

// Pixel (x, y) sits at index y * width + x, which both encoders rely on; read_source guarantees it
// by refusing rows of unequal length.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row by row, top row first
};

// A problem in a source, reported with its file and line.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Carriage returns count as blanks, so a source with CRLF line ends reads the same although the
// file is opened in binary mode. A line of blanks alone becomes the empty string.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Takes the entry without its key character; where is the "file:line: " prefix for the messages.
// For "  24  20  22  # outline" the text from '#' on is cut and the result is {24, 20, 22, 255}.
Rgba parse_palette_entry(const std::string& rest, const std::string& where) {
    std::istringstream in(rest.substr(0, rest.find('#')));
    std::vector<int> values;
    std::string token;
    while (in >> token) {
        std::size_t used = 0;
        int v = -1;
        try {
            v = std::stoi(token, &used);
        } catch (const std::exception&) {
            // A token that is no number, or is too big for int, is made to fail the test below: a
            // token is never empty, so zero characters used cannot equal its size.
            used = 0;
        }
        // Comparing the used length catches trailing characters: for "12x" stoi returns 12 but
        // uses 2 of 3 characters.
        if (used != token.size() || v < 0 || v > 255)
            throw SourceError(where + "colour values are whole numbers from 0 to 255, not '" + token + "'");
        values.push_back(v);
    }
    if (values.size() != 3 && values.size() != 4)
        throw SourceError(where + "a palette entry needs red, green, blue and an optional alpha");
    const uint8_t alpha = values.size() == 4 ? static_cast<uint8_t>(values[3]) : 255;
    return {static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2]),
            alpha};
}

// Reads line by line through three sections that only move forward: header, palette, pixels. Once
// in the pixels there is no way back, so every later line is a row or blank. Throws SourceError at
// the first problem, so a returned image has at least one row, equal row widths and a palette
// colour for each pixel.
Image read_source(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SourceError(file.string() + ": cannot be read");
    enum class Section { header, palette, pixels } section = Section::header;
    std::map<char, Rgba> palette;
    std::vector<std::string> rows;
    int blank_rows = 0;  // blank lines are allowed only after the last row
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = file.string() + ":" + std::to_string(number) + ": ";
        const std::string text = trim(line);
        if (section == Section::pixels) {
            if (text.empty()) {
                ++blank_rows;
                continue;
            }
            // Blank lines are merely counted when met, and become an error only once another row
            // follows; those at the end of the file pass.
            if (blank_rows > 0) throw SourceError(where + "blank line between pixel rows");
            // Looks at the untrimmed line, since trimming has already removed the indent from text
            // and would hide a shifted row.
            if (line[0] == ' ' || line[0] == '\t') throw SourceError(where + "pixel rows start in the first column");
            // A blank inside a row fails here too, because a key is the first character of a
            // trimmed line and so never a blank. Nor can '#' be a key, as such lines are skipped
            // as comments before the pixels; comments therefore cannot stand between rows.
            for (char c : text)
                if (!palette.count(c)) throw SourceError(where + "'" + std::string(1, c) + "' is not in the palette");
            if (!rows.empty() && text.size() != rows.front().size())
                throw SourceError(where + "row is " + std::to_string(text.size()) + " pixels wide, the first was " +
                                  std::to_string(rows.front().size()));
            rows.push_back(text);
            continue;
        }
        if (text.empty() || text[0] == '#') continue;
        // The whole line is compared, so an entry whose key is 'p' still reaches the palette
        // branch.
        if (text == "palette") {
            section = Section::palette;
        } else if (text == "pixels") {
            if (palette.empty()) throw SourceError(where + "the palette comes before the pixels");
            section = Section::pixels;
        } else if (section == Section::palette) {
            const char key = text[0];
            if (palette.count(key)) throw SourceError(where + "'" + std::string(1, key) + "' is defined twice");
            palette[key] = parse_palette_entry(text.substr(1), where);
        } else {
            throw SourceError(where + "expected 'palette'");
        }
    }
    // Also catches an empty file and one that never reaches its "pixels" line. The front() calls
    // below need at least one row.
    if (rows.empty()) throw SourceError(file.string() + ": no pixel rows");
    Image image;
    image.width = static_cast<int>(rows.front().size());
    image.height = static_cast<int>(rows.size());
    for (const auto& row : rows)
        for (char c : row) image.pixels.push_back(palette[c]);
    return image;
}

// Little-endian, as BMP and the lengths of stored deflate blocks need; bits above the low 16 are
// dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

// Low half first: 54 becomes the bytes 54, 0, 0, 0.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Most significant byte first, the order of PNG's integers and of the zlib checksum: 258 becomes
// 0, 0, 1, 2.
void put32_be(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xff);
}

// BITMAPINFOHEADER, 24 bits, no compression, rows bottom-up and padded to 4 bytes.
std::vector<uint8_t> encode_bmp(const Image& image, const fs::path& source) {
    // Rounds the row's bytes up to a multiple of 4: a width of 5 gives 15 bytes, (15 + 3) & ~3 =
    // 16, hence one byte of padding.
    const uint32_t stride = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t data_size = stride * static_cast<uint32_t>(image.height);
    const uint32_t header_size = 14 + 40;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, header_size + data_size);
    put32(out, 0);  // reserved
    // Offset of the pixel data, which follows the 14-byte file header and the 40-byte info header
    // directly.
    put32(out, header_size);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(image.width));
    // A positive height tells readers that the bottom row comes first, so the loop below has to
    // run upwards.
    put32(out, static_cast<uint32_t>(image.height));
    put16(out, 1);   // planes
    put16(out, 24);  // bits per pixel
    put32(out, 0);   // BI_RGB
    put32(out, data_size);
    put32(out, 2835);  // 72 dpi, both ways
    put32(out, 2835);
    put32(out, 0);  // colours used
    put32(out, 0);  // important colours
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgba& p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            // Tested per pixel drawn, so a translucent palette entry that no pixel uses does not
            // stop a BMP.
            if (p.a != 255) throw SourceError(source.string() + ": a BMP has no alpha; use a key colour");
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        for (uint32_t pad = static_cast<uint32_t>(image.width) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

// The CRC-32 that PNG uses, taken a byte at a time with a table built on the first call. The bits
// run in reflected order, hence the right shifts, and the register is inverted at start and end.
uint32_t crc32(const uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Two running sums modulo 65521, which keeps each within 16 bits so that they pack into one word.
// For the single byte 97, a = 1 + 97 = 98 and b = 0 + 98 = 98, giving 0x00620062.
uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Writes length, type, body and checksum. The length counts the body alone, while the checksum
// covers type and body, so start is noted after the length is out. type must have at least four
// characters.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    put32_be(out, static_cast<uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32_be(out, crc32(out.data() + start, out.size() - start));
}

// zlib stream of stored (uncompressed) deflate blocks: no compressor needed, still a valid PNG.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
    // The two-byte zlib header: deflate with a 32 KB window. Read as one big-endian number it must
    // be a multiple of 31, and 0x7801 is 31 * 991.
    std::vector<uint8_t> out{0x78, 0x01};
    std::size_t pos = 0;
    // A stored block holds at most 65535 bytes, so 70000 bytes become a block of 65535 with flag 0
    // and one of 4465 with flag 1, the mark of the last. Testing at the end lets empty input still
    // produce the one final block the stream needs.
    do {
        const std::size_t len = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + len == raw.size();
        out.push_back(last ? 1 : 0);
        put16(out, static_cast<uint32_t>(len));
        // The length is repeated with its bits inverted, as the format demands: 5 is followed by
        // 0xfffa.
        put16(out, static_cast<uint32_t>(~len & 0xffff));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                   raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
    } while (pos < raw.size());
    put32_be(out, adler32(raw));
    return out;
}

// One translucent pixel switches the whole image to four bytes per pixel; otherwise alpha is left
// out. The same flag must steer both the pixel bytes and the colour type in the header, or readers
// would misjudge the row length.
std::vector<uint8_t> encode_png(const Image& image) {
    const bool alpha = std::any_of(image.pixels.begin(), image.pixels.end(), [](const Rgba& p) { return p.a != 255; });
    std::vector<uint8_t> raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < image.width; ++x) {
            const Rgba& p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            raw.insert(raw.end(), {p.r, p.g, p.b});
            if (alpha) raw.push_back(p.a);
        }
    }
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put32_be(header, static_cast<uint32_t>(image.width));
    put32_be(header, static_cast<uint32_t>(image.height));
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then the standard compression and filter
    // methods and no interlacing.
    header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", zlib_stored(raw));
    put_chunk(out, "IEND", {});
    return out;
}

void write_file(const fs::path& target, const std::vector<uint8_t>& bytes) {
    // Creates the missing folders on the way, so the output tree can mirror the art tree without
    // being prepared.
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw SourceError(target.string() + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_art <art-folder> <assets-folder> [<packaging-folder>]\n";
        return 2;
    }
    const fs::path art = argv[1];
    const fs::path assets = argv[2];
    // Worked out on the path text alone: "build/assets" becomes "build/assets/..", then "build/",
    // then "build/packaging".
    const fs::path packaging = argc == 4 ? fs::path(argv[3]) : (assets / "..").lexically_normal() / "packaging";
    if (!fs::is_directory(art)) {
        std::cerr << "make_art: " << art.string() << " is not a folder\n";
        return 2;
    }

    std::vector<fs::path> sources;
    for (const auto& entry : fs::recursive_directory_iterator(art))
        if (entry.is_regular_file() && entry.path().extension() == ".txt") sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());  // a stable order for the messages

    // A source that fails is reported and counted, and the loop goes on, so one run shows the
    // first problem of each bad source. Any failure makes the exit code 1; wrong arguments give 2.
    int failures = 0;
    for (const auto& source : sources) {
        try {
            const fs::path relative = source.lexically_relative(art);
            const Image image = read_source(source);
            // Only the first folder below art decides the format. The "packaging" part is dropped
            // from the target: packaging/icons/a.txt is written as icons/a.png in the packaging
            // folder.
            if (*relative.begin() == "packaging") {
                write_file(packaging / relative.lexically_relative("packaging").replace_extension(".png"),
                           encode_png(image));
            } else {
                // Works on a copy, since replace_extension changes the path it is called on:
                // towers/a.txt becomes towers/a.bmp under the assets folder.
                write_file(assets / fs::path(relative).replace_extension(".bmp"), encode_bmp(image, source));
            }
        } catch (const std::exception& e) {
            std::cerr << "make_art: " << e.what() << "\n";
            ++failures;
        }
    }
    // Finding nothing to convert counts as a failure, so a wrong but existing folder does not pass
    // for success.
    if (sources.empty()) {
        std::cerr << "make_art: no .txt sources in " << art.string() << "\n";
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

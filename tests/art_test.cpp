// The artwork: the committed images are exactly what make_art renders from art/, make_art
// writes what SDL reads back pixel for pixel, and the images keep the rules the board relies
// on (tile size, key colours, the tower base that survives every tint, the enemy folder).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path root = VORREL_SOURCE_DIR;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb colorkey{71, 108, 108};
constexpr Rgb magenta{255, 0, 255};

// An image as SDL_LoadBMP reads it, brought to plain RGB.
struct Picture {
    int w = 0, h = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * w + x)]; }
};

Picture load(const fs::path& file) {
    Picture pic;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> raw(SDL_LoadBMP(file.string().c_str()),
                                                                  SDL_FreeSurface);
    if (!raw) {
        ADD_FAILURE() << file << ": " << SDL_GetError();
        return pic;
    }
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgba(
        SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    pic.w = rgba->w;
    pic.h = rgba->h;
    for (int y = 0; y < pic.h; ++y) {
        const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < pic.w; ++x) pic.pixels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2]});
    }
    return pic;
}

std::set<std::string> files_below(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(entry.path().lexically_relative(folder).generic_string());
    return names;
}

// Every pair of tower sprites, kinds and levels, as far apart as a dichromat sees them.
constexpr double minimum_apart_without_colour = 25.0;

const char* const tile_files[] = {"dngn_rock_wall_00", "dngn_floor",     "dngn_floor_lair",
                                  "dngn_shallow_water", "dngn_enter_abyss", "dngn_exit"};

}  // namespace

TEST(Artwork, TilesAreOpaqueTiles) {
    for (const char* name : tile_files) {
        SCOPED_TRACE(name);
        const Picture tile = load(root / "assets/tiles/floor" / (std::string(name) + ".bmp"));
        EXPECT_EQ(tile.w, 32);
        EXPECT_EQ(tile.h, 32);
        // A key-coloured pixel would show the frame's black fill through the board.
        EXPECT_EQ(std::count(tile.pixels.begin(), tile.pixels.end(), colorkey), 0);
    }
}

TEST(Artwork, EnemyFolderHoldsTheEightCreatures) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "assets/tiles/enemy"))
        names.insert(entry.path().filename().string());
    // The game makes a kind of every entry, so a stray file becomes a monster.
    const std::set<std::string> expected{"butterfly3.bmp", "butterfly4.bmp", "butterfly6.bmp", "giant_goldfish.bmp",
                                         "hell_hog.bmp",   "lindwurm.bmp",   "rat.bmp",        "unseen_horror.bmp"};
    EXPECT_EQ(names, expected);

    for (const auto& name : expected) {
        SCOPED_TRACE(name);
        const Picture enemy = load(root / "assets/tiles/enemy" / name);
        ASSERT_FALSE(enemy.pixels.empty());
        // Drawn from the tile's top-left corner: any larger and it spills onto the next tiles.
        EXPECT_LE(enemy.w, 32);
        EXPECT_LE(enemy.h, 32);
        // The background is transparent only if it is exactly the key colour.
        for (const auto& corner : {enemy.at(0, 0), enemy.at(enemy.w - 1, 0), enemy.at(0, enemy.h - 1),
                                   enemy.at(enemy.w - 1, enemy.h - 1)})
            EXPECT_EQ(corner, colorkey);
        const auto visible = enemy.pixels.size() -
                             static_cast<std::size_t>(std::count(enemy.pixels.begin(), enemy.pixels.end(), colorkey));
        EXPECT_GT(visible, enemy.pixels.size() / 4) << "too little of the creature is visible";
    }
}

namespace {

// The sprite table as the game tints the base: kind, level, operation, colour.
struct Tint {
    const char* kind;
    int level;
    bool subtract;
    Rgb colour;
};
const Tint tints[] = {
    {"white", 1, false, {255, 255, 255}}, {"white", 2, false, {60, 60, 60}},  {"white", 3, false, {20, 20, 20}},
    {"red", 1, false, {255, 0, 0}},       {"red", 2, true, {51, 204, 204}},   {"blue", 1, false, {25, 25, 255}},
    {"blue", 2, false, {20, 20, 204}},    {"blue", 3, false, {15, 15, 153}},  {"blue", 4, false, {10, 10, 102}},
    {"blue", 5, false, {5, 5, 51}},       {"green", 1, false, {0, 255, 0}},   {"green", 2, false, {0, 127, 0}},
};

Rgb apply(const Tint& tint, Rgb p) {
    const Rgb& c = tint.colour;
    return tint.subtract ? Rgb{std::max(p.r - c.r, 0), std::max(p.g - c.g, 0), std::max(p.b - c.b, 0)}
                         : Rgb{std::min(p.r, c.r), std::min(p.g, c.g), std::min(p.b, c.b)};
}

struct Mean {
    double r = 0, g = 0, b = 0;
};

double distance(const Mean& a, const Mean& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

Mean mean_of(const std::vector<Rgb>& pixels) {
    Mean m;
    for (const Rgb& p : pixels) m.r += p.r, m.g += p.g, m.b += p.b;
    const auto n = static_cast<double>(pixels.size());
    return {m.r / n, m.g / n, m.b / n};
}

// What a player sees of a sprite: the tinted pixels that its own tinted corner does not key out.
std::vector<Rgb> visible_pixels(const Picture& base, const Tint& tint) {
    const Rgb key = apply(tint, base.at(0, 0));
    std::vector<Rgb> visible;
    for (const Rgb& p : base.pixels) {
        const Rgb tinted = apply(tint, p);
        if (!(tinted == key)) visible.push_back(tinted);
    }
    return visible;
}

}  // namespace

// Every tower sprite is the base tinted, then keyed by its own tinted corner. A body pixel that
// tints to the corner colour would turn into a hole, and a body that tints to one flat colour
// would lose its shape.
TEST(Artwork, TowerBaseSurvivesEveryTint) {
    const Picture base = load(root / "assets/tiles/tower/wR_magenta.bmp");
    ASSERT_EQ(base.w, 32);
    ASSERT_EQ(base.h, 32);
    ASSERT_EQ(base.at(0, 0), magenta);

    std::vector<Rgb> body;
    for (const Rgb& p : base.pixels)
        if (!(p == magenta)) body.push_back(p);
    ASSERT_GT(body.size(), base.pixels.size() / 4);

    for (const Tint& tint : tints) {
        SCOPED_TRACE(std::string(tint.kind) + " " + std::to_string(tint.level));
        const Rgb key = apply(tint, magenta);
        std::set<Rgb> tones;
        int holes = 0;
        for (const Rgb& p : body) {
            const Rgb tinted = apply(tint, p);
            if (tinted == key) ++holes;
            tones.insert(tinted);
        }
        EXPECT_EQ(holes, 0) << "body pixels keyed out, corner " << key;
        EXPECT_GE(tones.size(), 3u) << "too few tones left for shading";
    }
}

// A player tells a tower's level by its colour alone, and finds every tower on the ground it
// stands on: measured as the mean colour of the visible pixels, each level differs from the one
// below it by at least 30, and every sprite lies at least 60 from the floor tile's mean colour.
TEST(Artwork, TowerLevelsReadApartAndStandOutOnTheFloor) {
    const Picture base = load(root / "assets/tiles/tower/wR_magenta.bmp");
    const Picture floor = load(root / "assets/tiles/floor/dngn_floor.bmp");
    ASSERT_FALSE(base.pixels.empty());
    ASSERT_FALSE(floor.pixels.empty());
    const Mean ground = mean_of(floor.pixels);

    const Tint* below = nullptr;
    Mean below_mean;
    for (const Tint& tint : tints) {
        SCOPED_TRACE(std::string(tint.kind) + " " + std::to_string(tint.level));
        const std::vector<Rgb> visible = visible_pixels(base, tint);
        ASSERT_FALSE(visible.empty());
        const Mean sprite = mean_of(visible);
        EXPECT_GE(distance(sprite, ground), 60.0) << "hard to see on the floor";
        if (below && std::string(below->kind) == tint.kind) {
            EXPECT_GE(distance(sprite, below_mean), 30.0) << "looks like level " << below->level;
        }
        below = &tint;
        below_mean = sprite;
    }
}

namespace {

// Colour vision without the red or the green cones, simulated after Machado, Oliveira and
// Fernandes (2009) at severity 1.0: their matrices act on linear RGB.
struct Dichromacy {
    const char* name;
    double m[3][3];
};
const Dichromacy dichromacies[] = {
    {"deuteranopia", {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}},
    {"protanopia", {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}},
};

double to_linear(int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double to_srgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return 255.0 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
}

// The mean colour of a sprite's visible pixels as the dichromat sees each of them.
Mean seen_by(const Dichromacy& eye, const std::vector<Rgb>& pixels) {
    Mean sum;
    for (const Rgb& p : pixels) {
        const double in[3] = {to_linear(p.r), to_linear(p.g), to_linear(p.b)};
        double out[3];
        for (int row = 0; row < 3; ++row) out[row] = to_srgb(eye.m[row][0] * in[0] + eye.m[row][1] * in[1] + eye.m[row][2] * in[2]);
        sum.r += out[0], sum.g += out[1], sum.b += out[2];
    }
    const auto n = static_cast<double>(pixels.size());
    return {sum.r / n, sum.g / n, sum.b / n};
}

}  // namespace

// A player without the red or the green cones still tells every tower kind and level apart:
// the base carries a crystal, windows and a door in separate colour channels, so each tint
// lights its own mark and darkens the others, and the mean colours the dichromat sees stay
// apart for every pair of sprites. White 3 and blue 5 are the exception the tints themselves
// impose: at most (20, 20, 20) against at most (5, 5, 51), no base can part them by more than
// about 38, so they are held to 35.
TEST(Artwork, TowersReadApartWithoutColourVision) {
    const Picture base = load(root / "assets/tiles/tower/wR_magenta.bmp");
    ASSERT_FALSE(base.pixels.empty());
    const auto darkest_pair = [](const Tint& a, const Tint& b) {
        return std::string(a.kind) == "white" && a.level == 3 && std::string(b.kind) == "blue" && b.level == 5;
    };
    for (const Dichromacy& eye : dichromacies) {
        SCOPED_TRACE(eye.name);
        std::vector<Mean> seen;
        for (const Tint& tint : tints) seen.push_back(seen_by(eye, visible_pixels(base, tint)));
        for (size_t i = 0; i < seen.size(); ++i) {
            for (size_t j = i + 1; j < seen.size(); ++j) {
                const double least = darkest_pair(tints[i], tints[j]) ? 35.0 : minimum_apart_without_colour;
                EXPECT_GE(distance(seen[i], seen[j]), least)
                    << tints[i].kind << " " << tints[i].level << " and " << tints[j].kind << " " << tints[j].level;
            }
        }
    }
}

#ifdef VORREL_MAKE_ART

namespace {

int run_make_art(const std::string& args) {
    const std::string command = "\"" + std::string(VORREL_MAKE_ART) + "\" " + args + " 2>/dev/null";
    return std::system(command.c_str());
}

std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

}  // namespace

// The committed images must be what the committed sources give; an image edited by hand or a
// source changed without regenerating shows up here.
TEST(MakeArt, ReproducesTheCommittedImagesByteForByte) {
    TempDir out;
    const fs::path assets = fs::path(out.path()) / "assets";
    const fs::path packaging = fs::path(out.path()) / "packaging";
    ASSERT_EQ(run_make_art(quoted(root / "art") + " " + quoted(assets) + " " + quoted(packaging)), 0);

    const auto generated = files_below(assets / "tiles");
    EXPECT_EQ(generated, files_below(root / "assets/tiles")) << "images without a source, or sources not rendered";
    for (const auto& name : generated) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(read_bytes(assets / "tiles" / name) == read_bytes(root / "assets/tiles" / name));
    }

    const std::string icon = read_bytes(packaging / "vorrel28.png");
    EXPECT_TRUE(icon == read_bytes(root / "packaging/vorrel28.png"));
    ASSERT_GE(icon.size(), 24u);
    EXPECT_EQ(icon.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(icon[at]) << 24) | (static_cast<unsigned char>(icon[at + 1]) << 16) |
               (static_cast<unsigned char>(icon[at + 2]) << 8) | static_cast<unsigned char>(icon[at + 3]);
    };
    EXPECT_TRUE(be32(16) == 64 || be32(16) == 128) << "icon width " << be32(16);
    EXPECT_EQ(be32(20), be32(16)) << "icon is not square";
}

// Rows in order, colours in their channels, padding at an odd width: SDL reads back what the
// source says.
TEST(MakeArt, WritesWhatSdlReadsBack) {
    TempDir dir;
    const fs::path art = fs::path(dir.path()) / "art";
    fs::create_directories(art / "tiles");
    std::ofstream(art / "tiles/probe.txt") << "# three by two\n"
                                              "palette\n"
                                              "r 250 1 2   # red\n"
                                              "g 3 240 4\n"
                                              "b 5 6 230\n"
                                              "k 71 108 108\n"
                                              "pixels\n"
                                              "rgb\n"
                                              "kbr\n";
    ASSERT_EQ(run_make_art(quoted(art) + " " + quoted(fs::path(dir.path()) / "out")), 0);
    const Picture pic = load(fs::path(dir.path()) / "out/tiles/probe.bmp");
    ASSERT_EQ(pic.w, 3);
    ASSERT_EQ(pic.h, 2);
    const std::vector<Rgb> expected{{250, 1, 2}, {3, 240, 4}, {5, 6, 230}, {71, 108, 108}, {5, 6, 230}, {250, 1, 2}};
    EXPECT_EQ(pic.pixels, expected);
}

// A broken source fails loudly instead of producing a wrong image.
TEST(MakeArt, RefusesBrokenSources) {
    const struct {
        const char* fault;
        const char* text;
    } cases[] = {
        {"unknown character", "palette\na 1 2 3\npixels\naa\nax\n"},
        {"ragged row", "palette\na 1 2 3\npixels\naa\na\n"},
        {"colour out of range", "palette\na 1 256 3\npixels\na\n"},
        {"missing channel", "palette\na 1 2\npixels\na\n"},
        {"character defined twice", "palette\na 1 2 3\na 4 5 6\npixels\na\n"},
        {"no pixel rows", "palette\na 1 2 3\npixels\n"},
        {"no palette", "pixels\naa\n"},
        {"alpha in a BMP", "palette\na 1 2 3 128\npixels\na\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir;
        const fs::path art = fs::path(dir.path()) / "art";
        fs::create_directories(art);
        std::ofstream(art / "broken.txt") << c.text;
        EXPECT_NE(run_make_art(quoted(art) + " " + quoted(fs::path(dir.path()) / "out")), 0);
    }
}

#else

TEST(MakeArt, ReproducesTheCommittedImagesByteForByte) { GTEST_SKIP() << "make_art is not built"; }

#endif

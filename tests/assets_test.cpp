// The asset set-up: tower tints and their keys, tile keys, the enemy folder and the ways
// load_assets refuses a broken asset tree. Every case builds its own small images in a
// temporary folder, so the results do not depend on the shipped artwork.
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rules/colors.h"
#include "rules/config.h"
#include "app/commands.h"
#include "app/credits.h"
#include "app/gameplay.h"
#include "app/input.h"
#include "app/menu_actions.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "rules/level_map.h"
#include "rules/placement.h"
#include "rules/save_format.h"
#include "rules/waves.h"
#include "view/assets.h"
#include "view/board.h"
#include "view/frame_cache.h"
#include "gfx/text.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

bool same_rgb(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

std::string rgb(SDL_Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A 24-bit BMP, as an artist's tool would write it.
void write_bmp(const fs::path& path, int w, int h, const std::function<SDL_Color(int, int)>& pixel) {
    fs::create_directories(path.parent_path());
    SurfacePtr image(SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24));
    ASSERT_TRUE(image) << SDL_GetError();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const SDL_Rect dot{x, y, 1, 1};
            SDL_FillRect(image.get(), &dot, map_color(image.get(), pixel(x, y)));
        }
    }
    ASSERT_EQ(SDL_SaveBMP(image.get(), path.string().c_str()), 0) << SDL_GetError();
}

// The first bytes of a BMP that declares its size and holds no pixels: what a crafted file
// looks like to a loader that trusts the header.
std::string le(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}
std::string bmp_header(int32_t w, int32_t h) {
    return "BM" + le(54, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(static_cast<uint32_t>(w), 4) +
           le(static_cast<uint32_t>(h), 4) + le(1, 2) + le(24, 2) + std::string(24, '\0');
}
std::string bmp_core_header(uint16_t w, uint16_t h) {
    return "BM" + le(26, 4) + le(0, 4) + le(26, 4) + le(12, 4) + le(w, 2) + le(h, 2) + le(1, 2) + le(24, 2);
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The tower base: a magenta corner, a pure white pixel, and body pixels that fall on some
// sprite's tinted corner colour (see the comments) so that keys by the wrong corner show.
constexpr int base_w = 4, base_h = 3;
constexpr SDL_Color base_pixels[base_h][base_w] = {
    {{255, 0, 255, 255}, {255, 255, 255, 255}, {100, 0, 50, 255} /* green 0: gone in green */,
     {255, 0, 255, 255} /* corner colour: gone in white 1 */},
    {{200, 100, 30, 255}, {71, 108, 108, 255} /* tile key colour: stays on sprites */,
     {255, 40, 90, 255} /* red 255: gone in red 1 */, {255, 150, 255, 255} /* gone in red 2 */},
    {{10, 20, 30, 255}, {30, 0, 20, 255} /* gone in white 3 */, {60, 0, 70, 255} /* gone in white 2 */,
     {5, 0, 51, 255} /* gone in blue 5 */},
};

struct TileFixture {
    Tile kind;
    const char* file;
    SDL_Color fill;
};

constexpr TileFixture tile_fixtures[] = {
    {Tile::wall, "dngn_rock_wall_00.bmp", {90, 90, 90, 255}},
    {Tile::floor, "dngn_floor.bmp", {60, 50, 40, 255}},
    {Tile::upath, "dngn_floor_lair.bmp", {120, 80, 30, 255}},
    {Tile::water, "dngn_shallow_water.bmp", {30, 60, 150, 255}},
    {Tile::entrance, "dngn_enter_abyss.bmp", {150, 30, 150, 255}},
    {Tile::exit, "dngn_exit.bmp", {30, 150, 30, 255}},
};

constexpr SDL_Color key_probe_color{71, 108, 109, 255};  // one off the key: must stay visible

// Every fixed image of play, plus the enemy images named, in a fresh folder.
class AssetTree {
public:
    explicit AssetTree(const std::vector<std::string>& enemy_files = {"wyrm.bmp"}) {
        write_bmp(root() / "tiles/tower/wR_magenta.bmp", base_w, base_h,
                  [](int x, int y) { return base_pixels[y][x]; });
        for (const TileFixture& t : tile_fixtures) {
            write_bmp(root() / "tiles/floor" / t.file, tile_size, tile_size, [&](int x, int y) {
                if (x == 3 && y == 4) return colors::colorkey;
                if (x == 5 && y == 6) return key_probe_color;
                return t.fill;
            });
        }
        fs::create_directories(enemy_dir());
        for (size_t i = 0; i < enemy_files.size(); ++i) add_enemy(enemy_files[i], enemy_color(i));
    }

    fs::path root() const { return fs::path(dir_.path()) / "assets"; }
    fs::path enemy_dir() const { return root() / "tiles/enemy"; }
    const std::string& path() const { return dir_.path(); }

    // An 8 x 8 creature of one colour with a key-coloured top-left corner.
    void add_enemy(const std::string& name, SDL_Color color) {
        write_bmp(enemy_dir() / name, 8, 8, [&](int x, int y) { return x == 0 && y == 0 ? colors::colorkey : color; });
    }

    static SDL_Color enemy_color(size_t i) {
        return SDL_Color{static_cast<Uint8>(40 + 20 * i), 200, static_cast<Uint8>(10 * i), 255};
    }

    // The enemy names in the order the file system lists them.
    std::vector<std::string> listed_enemies() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(enemy_dir())) names.push_back(entry.path().filename().string());
        return names;
    }

private:
    TempDir dir_;
};

struct LoadResult {
    bool ok;
    std::string err;
};

LoadResult load_in(const AssetTree& tree, Assets& assets, SDL_Surface* surface = test_surface()) {
    WorkingDir cwd(tree.path());
    testing::internal::CaptureStderr();
    const bool ok = load_assets(surface, assets);
    return {ok, testing::internal::GetCapturedStderr()};
}

class AssetsTest : public testing::Test {
protected:
    void SetUp() override {
        test_surface();
        line_height();  // a stand-in font is announced once, on first use: not inside a capture
        reset_state();
    }
};

// ---- tower sprites ----

enum class Op { none, minimum, subtract };

struct SpriteCell {
    int level;
    size_t kind;
    Op op;
    SDL_Color tint;
};

// The whole sprite table: every cell that exists, with its blend.
constexpr SpriteCell sprite_cells[] = {
    {1, 0, Op::none, {}},
    {2, 0, Op::minimum, {60, 60, 60, 255}},
    {3, 0, Op::minimum, {20, 20, 20, 255}},
    {1, 1, Op::minimum, {255, 0, 0, 255}},
    {2, 1, Op::subtract, {51, 204, 204, 255}},
    {1, 2, Op::minimum, {25, 25, 255, 255}},
    {2, 2, Op::minimum, {20, 20, 204, 255}},
    {3, 2, Op::minimum, {15, 15, 153, 255}},
    {4, 2, Op::minimum, {10, 10, 102, 255}},
    {5, 2, Op::minimum, {5, 5, 51, 255}},
    {1, 3, Op::minimum, {0, 255, 0, 255}},
    {2, 3, Op::minimum, {0, 127, 0, 255}},
};

SDL_Color tinted(SDL_Color p, const SpriteCell& cell) {
    auto sub = [](int v, int by) { return static_cast<Uint8>(std::max(v - by, 0)); };
    switch (cell.op) {
        case Op::none: return p;
        case Op::minimum:
            return {std::min(p.r, cell.tint.r), std::min(p.g, cell.tint.g), std::min(p.b, cell.tint.b), 255};
        case Op::subtract: return {sub(p.r, cell.tint.r), sub(p.g, cell.tint.g), sub(p.b, cell.tint.b), 255};
    }
    return p;
}

std::string cell_name(const SpriteCell& cell) {
    return std::string(tower_kinds[cell.kind].name) + " " + std::to_string(cell.level);
}

TEST_F(AssetsTest, PureWhiteBecomesTheRedTintsOfTheRules) {
    AssetTree tree;
    Assets assets;
    ASSERT_TRUE(load_in(tree, assets).ok);
    // Base pixel (1, 0) is (255, 255, 255).
    EXPECT_EQ(rgb(read_pixel(assets.tower.sprites[2][1], 1, 0)), "(204, 51, 51)");  // minus (51, 204, 204)
    EXPECT_EQ(rgb(read_pixel(assets.tower.sprites[1][1], 1, 0)), "(255, 0, 0)");    // min with (255, 0, 0)
}

TEST_F(AssetsTest, EverySpriteHasItsBlendAndOnlyReachableCellsExist) {
    AssetTree tree;
    Assets assets;
    ASSERT_TRUE(load_in(tree, assets).ok);
    const auto& sprites = assets.tower.sprites;
    for (size_t level = 0; level < sprites.size(); ++level) {
        for (size_t kind = 0; kind < tower_kind_count; ++kind) {
            const bool exists = std::any_of(std::begin(sprite_cells), std::end(sprite_cells), [&](const SpriteCell& c) {
                return static_cast<size_t>(c.level) == level && c.kind == kind;
            });
            EXPECT_EQ(sprites[level][kind] != nullptr, exists) << tower_kinds[kind].name << " " << level;
        }
    }
    for (const SpriteCell& cell : sprite_cells) {
        SDL_Surface* sprite = sprites[static_cast<size_t>(cell.level)][cell.kind];
        ASSERT_NE(sprite, nullptr) << cell_name(cell);
        ASSERT_EQ(sprite->w, base_w);
        ASSERT_EQ(sprite->h, base_h);
        for (int y = 0; y < base_h; ++y) {
            for (int x = 0; x < base_w; ++x) {
                EXPECT_EQ(rgb(read_pixel(sprite, x, y)), rgb(tinted(base_pixels[y][x], cell)))
                    << cell_name(cell) << " at (" << x << ", " << y << ")";
            }
        }
    }
    // Twelve separate images: no two cells share one surface.
    std::vector<SDL_Surface*> all;
    for (const SpriteCell& cell : sprite_cells) all.push_back(sprites[static_cast<size_t>(cell.level)][cell.kind]);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
}

// Drawn on a filled surface, exactly the pixels whose tinted colour equals the sprite's own
// tinted corner let the fill through: e.g. every green-0 body pixel in green 1, every red-255
// one in red 1, the base's second magenta pixel only in white 1.
TEST_F(AssetsTest, EachSpriteIsKeyedByItsOwnTintedCorner) {
    AssetTree tree;
    Assets assets;
    ASSERT_TRUE(load_in(tree, assets).ok);
    SDL_Surface* surface = test_surface();
    const SDL_Color under{1, 2, 3, 255};
    for (const SpriteCell& cell : sprite_cells) {
        SDL_Surface* sprite = assets.tower.sprites[static_cast<size_t>(cell.level)][cell.kind];
        ASSERT_NE(sprite, nullptr) << cell_name(cell);
        const SDL_Color corner = tinted(base_pixels[0][0], cell);
        Uint32 key = 0;
        ASSERT_EQ(SDL_GetColorKey(sprite, &key), 0) << cell_name(cell) << " has no key";
        EXPECT_EQ(key, map_color(sprite, corner)) << cell_name(cell);

        SurfacePtr canvas = make_solid(base_w, base_h, under, surface->format->format);
        blit_at(canvas.get(), sprite, 0, 0);
        for (int y = 0; y < base_h; ++y) {
            for (int x = 0; x < base_w; ++x) {
                const SDL_Color body = tinted(base_pixels[y][x], cell);
                const SDL_Color expected = same_rgb(body, corner) ? under : body;
                EXPECT_EQ(rgb(read_pixel(canvas.get(), x, y)), rgb(expected))
                    << cell_name(cell) << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// Windows are not always 32-bit: the key must be the corner pixel as the sprite's own format
// holds it. Base pixel (0, 0) is the corner; (0, 1) differs from it in every sprite.
TEST_F(AssetsTest, SpriteKeysHoldOnWindowsOf16And24And32Bits) {
    for (const Uint32 format : {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR24,
                                SDL_PIXELFORMAT_RGB888}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        SurfacePtr window(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, SDL_BITSPERPIXEL(format), format));
        ASSERT_TRUE(window) << SDL_GetError();
        AssetTree tree;
        Assets assets;
        const LoadResult result = load_in(tree, assets, window.get());
        ASSERT_TRUE(result.ok) << result.err;
        for (const SpriteCell& cell : sprite_cells) {
            SDL_Surface* sprite = assets.tower.sprites[static_cast<size_t>(cell.level)][cell.kind];
            ASSERT_EQ(sprite->format->format, format) << cell_name(cell);
            SurfacePtr canvas = make_solid(base_w, base_h, SDL_Color{1, 2, 3, 255}, format);
            const SDL_Color under = read_pixel(canvas.get(), 0, 0);
            blit_at(canvas.get(), sprite, 0, 0);
            EXPECT_EQ(rgb(read_pixel(canvas.get(), 0, 0)), rgb(under)) << cell_name(cell) << ": corner drawn";
            EXPECT_NE(rgb(read_pixel(canvas.get(), 0, 1)), rgb(under)) << cell_name(cell) << ": body not drawn";
        }
    }
}

TEST_F(AssetsTest, SelectorSquaresAreSolidUnkeyedTiles) {
    AssetTree tree;
    Assets assets;
    ASSERT_TRUE(load_in(tree, assets).ok);
    for (size_t kind = 0; kind < tower_kind_count; ++kind) {
        const SDL_Color expected = tower_kinds[kind].selector;
        SDL_Surface* square = assets.tower.gui_square[kind];
        ASSERT_NE(square, nullptr) << tower_kinds[kind].name;
        EXPECT_EQ(square->w, tile_size);
        EXPECT_EQ(square->h, tile_size);
        EXPECT_EQ(rgb(assets.tower.color[kind]), rgb(expected)) << tower_kinds[kind].name;
        EXPECT_EQ(SDL_GetColorKey(square, nullptr), -1) << tower_kinds[kind].name << " square is keyed";
        for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {16, 16}}) {
            EXPECT_EQ(rgb(read_pixel(square, x, y)), rgb(expected)) << tower_kinds[kind].name;
        }
    }
}

// Every pixel of a text over the black of the frame, as the frame would show it.
std::vector<std::string> shown_over_black(SDL_Surface* text) {
    SurfacePtr canvas = make_solid(text->w, text->h, colors::black, test_surface()->format->format);
    blit_at(canvas.get(), text, 0, 0);
    std::vector<std::string> pixels;
    for (int y = 0; y < text->h; ++y)
        for (int x = 0; x < text->w; ++x) pixels.push_back(rgb(read_pixel(canvas.get(), x, y)));
    return pixels;
}

// The label above the selector reads "Tower type" in the palette's white, in the game's font.
TEST_F(AssetsTest, TheSelectorLabelIsTowerTypeInWhite) {
    AssetTree tree;
    Assets assets;
    ASSERT_TRUE(load_in(tree, assets).ok);
    ASSERT_NE(assets.type_label, nullptr);
    SurfacePtr expected(TTF_RenderUTF8_Blended(game_font(), "Tower type", SDL_Color{240, 240, 240, 255}));
    ASSERT_TRUE(expected) << TTF_GetError();
    ASSERT_EQ(assets.type_label->w, expected->w);
    ASSERT_EQ(assets.type_label->h, expected->h);
    EXPECT_EQ(shown_over_black(assets.type_label), shown_over_black(expected.get()));
}

// ---- tiles ----

TEST_F(AssetsTest, TilesAreKeyedAndThePathKindsShareOneImage) {
    AssetTree tree;
    Assets assets;
    ASSERT_TRUE(load_in(tree, assets).ok);
    const SDL_Surface* path = assets.tiles[static_cast<size_t>(Tile::upath)];
    for (Tile kind : {Tile::dpath, Tile::lpath, Tile::rpath}) {
        EXPECT_EQ(assets.tiles[static_cast<size_t>(kind)], path) << tile_name(kind);
    }

    // One row of all nine kinds, drawn over a background: each cell shows its own file, the
    // key-coloured pixel shows the background, the pixel one step off the key stays.
    Map map;
    map.raw = {{Tile::wall, Tile::floor, Tile::water, Tile::upath, Tile::dpath, Tile::lpath, Tile::rpath,
                Tile::entrance, Tile::exit}};
    game_map = map;
    SDL_Surface* surface = test_surface();
    fill_surface(surface, colors::black);
    blit_level(surface, assets.tiles);
    for (size_t column = 0; column < map.raw[0].size(); ++column) {
        const Tile kind = map.raw[0][column];
        const Tile file_kind = is_path(kind) ? Tile::upath : kind;
        const auto fixture = std::find_if(std::begin(tile_fixtures), std::end(tile_fixtures),
                                          [&](const TileFixture& t) { return t.kind == file_kind; });
        const int left = 196 + 32 * static_cast<int>(column);
        SCOPED_TRACE(tile_name(kind));
        EXPECT_EQ(rgb(read_pixel(surface, left, 80)), rgb(fixture->fill));
        EXPECT_EQ(rgb(read_pixel(surface, left + 31, 111)), rgb(fixture->fill));
        EXPECT_EQ(rgb(read_pixel(surface, left + 3, 80 + 4)), rgb(colors::black));
        EXPECT_EQ(rgb(read_pixel(surface, left + 5, 80 + 6)), rgb(key_probe_color));
    }
}

// ---- enemies ----

TEST_F(AssetsTest, EnemyKindsFollowTheFolderListing) {
    // Two names equal but for their last four characters, two of four characters or fewer.
    AssetTree tree({"rat.bmp", "hell_hog.bmp", "rat.old", "abcd", "xy", "lindwurm.bmp", "b3.bmp"});
    const std::vector<std::string> listed = tree.listed_enemies();
    Assets assets;
    ASSERT_TRUE(load_in(tree, assets).ok);

    std::vector<std::string> expected;
    for (const std::string& name : listed) expected.push_back(name.size() > 4 ? name.substr(0, name.size() - 4) : "");
    EXPECT_EQ(assets.enemy_types, expected);
    EXPECT_EQ(std::count(assets.enemy_types.begin(), assets.enemy_types.end(), "rat"), 2);
    EXPECT_EQ(std::count(assets.enemy_types.begin(), assets.enemy_types.end(), ""), 2);
    EXPECT_EQ(assets.enemy_imgs.size(), 5u);  // rat, hell_hog, lindwurm, b3 and the empty kind

    // "rat" shows the image of whichever of its two files the listing gave later.
    const std::vector<std::string> files = {"rat.bmp", "hell_hog.bmp", "rat.old", "abcd", "xy", "lindwurm.bmp", "b3.bmp"};
    auto color_of = [&](const std::string& name) {
        return AssetTree::enemy_color(static_cast<size_t>(std::find(files.begin(), files.end(), name) - files.begin()));
    };
    const auto first_rat = std::find(listed.begin(), listed.end(), "rat.bmp");
    const auto second_rat = std::find(listed.begin(), listed.end(), "rat.old");
    const std::string later = first_rat > second_rat ? "rat.bmp" : "rat.old";
    ASSERT_TRUE(assets.enemy_imgs.count("rat"));
    EXPECT_EQ(rgb(read_pixel(assets.enemy_imgs.at("rat"), 4, 4)), rgb(color_of(later)));

    // Every creature is keyed with the tile key and converted to the window's format.
    for (const auto& [kind, image] : assets.enemy_imgs) {
        Uint32 key = 0;
        ASSERT_EQ(SDL_GetColorKey(image, &key), 0) << kind;
        EXPECT_EQ(key, map_color(image, colors::colorkey)) << kind;
        EXPECT_EQ(image->format->format, test_surface()->format->format) << kind;
    }
}

TEST_F(AssetsTest, StrayEntriesOfTheEnemyFolderAreSkippedWithAWarning) {
    AssetTree tree({"wyrm.bmp"});
    write_text(tree.enemy_dir() / "notes.txt", "drawn at 32 x 32, key 71 108 108\n");
    fs::create_directories(tree.enemy_dir() / "old.dir");
    // A named pipe would hold a blocking open() for good; a huge claimed size, seconds and gigabytes.
    ASSERT_EQ(mkfifo((tree.enemy_dir() / "pipe.bmp").c_str(), 0600), 0);
    write_text(tree.enemy_dir() / "giant.bmp", bmp_header(4000, 4000));
    Assets assets;
    const LoadResult result = load_in(tree, assets);
    ASSERT_TRUE(result.ok) << result.err;
    EXPECT_EQ(assets.enemy_types, KindList{"wyrm"});
    EXPECT_NE(result.err.find("notes.txt"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("old.dir"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("pipe.bmp: it is a named pipe, not a file"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("giant.bmp: it is 4000 x 4000 pixels"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 4) << result.err;
}

// Every entry into play lists the enemy folder and loads its images again: the second entry
// finds a creature gone and another come, the third the same name painted anew.
TEST_F(AssetsTest, EachEntryIntoPlayReadsTheEnemyFolderAsItStandsThen) {
    AssetTree tree;
    fs::create_directories(tree.root() / "maps");
    fs::copy_file(fs::path(source_dir()) / "tests/support/maps/map_1.txt", tree.root() / "maps/map_1.txt");
    WorkingDir cwd(tree.path());
    SDL_Surface* surface = test_surface();
    const Pos on_road{3, 2};  // on map 1's road
    struct Entry {
        const char* file;
        SDL_Color color;
        const char* kind;
    };
    const Entry entries[] = {
        {"newt.bmp", {200, 40, 40, 255}, "newt"},
        {"toad.bmp", {40, 200, 40, 255}, "toad"},
        {"toad.bmp", {40, 40, 200, 255}, "toad"},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(std::string(entry.file) + " in " + rgb(entry.color));
        fs::remove_all(tree.enemy_dir());
        tree.add_enemy(entry.file, entry.color);
        wave_active = false;
        active_enemies.clear();
        ScriptedClock clock;
        KindList drawn_kinds;
        SDL_Color drawn{};
        clock.on_tick = [&](int tick) {
            if (tick == 1) {
                // The wave after the coming one, drawn at this entry from its kinds (the
                // coming one was drawn at the entry before).
                drawn_kinds = next_wave.value_or(KindList{});
                // One creature of the folder's kind on the road and no more to come: the next
                // frame draws it with this entry's image.
                wave_active = true;
                enemies.clear();
                active_enemies = {std::make_shared<Enemy>(on_road, entry.kind, 0, 5)};
            }
            if (tick == 2) {
                drawn = read_pixel(surface, static_cast<int>(tile_left(on_road.x)) + 4,
                                   static_cast<int>(tile_top(on_road.y)) + 4);
            }
            if (tick >= 2) push_key(SDLK_ESCAPE);
        };
        testing::internal::CaptureStderr();  // no sounds in this tree: one line says so
        ASSERT_EQ(gameplay(surface), Outcome::back);
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(drawn_kinds.empty());
        EXPECT_EQ(drawn_kinds, KindList(drawn_kinds.size(), entry.kind));
        EXPECT_EQ(rgb(drawn), rgb(entry.color));
    }
}

// ---- refusals: false with one clear line, never a crash ----

struct Breakage {
    const char* name;
    std::function<void(const AssetTree&)> apply;
    const char* mentioned;  // what the line must name
};

TEST_F(AssetsTest, BrokenTreesAreRefusedWithOneLine) {
    std::vector<Breakage> cases = {
        {"empty enemy folder", [](const AssetTree& t) { fs::remove(t.enemy_dir() / "wyrm.bmp"); }, "enemy"},
        {"no enemy folder", [](const AssetTree& t) { fs::remove_all(t.enemy_dir()); }, "enemy"},
        {"tower base", [](const AssetTree& t) { fs::remove(t.root() / "tiles/tower/wR_magenta.bmp"); }, "wR_magenta.bmp"},
        {"tower base not a BMP", [](const AssetTree& t) { write_text(t.root() / "tiles/tower/wR_magenta.bmp", "no"); },
         "wR_magenta.bmp"},
        {"tower base that claims 30000 x 30000 pixels",
         [](const AssetTree& t) { write_text(t.root() / "tiles/tower/wR_magenta.bmp", bmp_header(30000, 30000)); },
         "wR_magenta.bmp: it is 30000 x 30000 pixels, larger than the 1000 x 800 window"},
        {"floor tile one pixel wider than the window, upside down",
         [](const AssetTree& t) { write_text(t.root() / "tiles/floor/dngn_floor.bmp", bmp_header(1001, -4)); },
         "dngn_floor.bmp: it is 1001 x 4 pixels, larger than the 1000 x 800 window"},
        {"exit tile one pixel taller than the window, in the oldest header",
         [](const AssetTree& t) { write_text(t.root() / "tiles/floor/dngn_exit.bmp", bmp_core_header(4, 801)); },
         "dngn_exit.bmp: it is 4 x 801 pixels, larger than the 1000 x 800 window"},
        {"tower base a named pipe",
         [](const AssetTree& t) {
             const fs::path base = t.root() / "tiles/tower/wR_magenta.bmp";
             fs::remove(base);
             ASSERT_EQ(mkfifo(base.c_str(), 0600), 0);
         },
         "wR_magenta.bmp: it is a named pipe, not a file"},
    };
    for (const TileFixture& tile : tile_fixtures) {
        const std::string file = tile.file;
        cases.push_back({tile.file, [file](const AssetTree& t) { fs::remove(t.root() / "tiles/floor" / file); }, tile.file});
    }
    for (const Breakage& c : cases) {
        SCOPED_TRACE(c.name);
        AssetTree tree;
        c.apply(tree);
        Assets assets;
        const LoadResult result = load_in(tree, assets);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE(result.err.find(c.mentioned), std::string::npos) << result.err;
    }
}

TEST_F(AssetsTest, AnEnemyFolderOfStrayFilesOnlyIsRefused) {
    AssetTree tree(std::vector<std::string>{});
    write_text(tree.enemy_dir() / "readme.txt", "creatures go here\n");
    Assets assets;
    const LoadResult result = load_in(tree, assets);
    EXPECT_FALSE(result.ok);
    // The skip warning, then the refusal.
    EXPECT_NE(result.err.find("readme.txt"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
}

}  // namespace

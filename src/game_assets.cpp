// The asset set-up: every image of play, built at each entry from the files under ./assets.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "colors.h"
#include "config.h"
#include "game.h"
#include "platform/files.h"

namespace {

constexpr const char* tower_base_path = "./assets/tiles/tower/wR_magenta.bmp";
constexpr const char* enemy_folder = "./assets/tiles/enemy/";

// Pairs a tile kind with its image. build_tiles walks the table once and stores each image at the
// index of its kind, so the order of the rows does not matter.
struct TileFile {
    Tile kind;
    const char* path;
};

constexpr TileFile tile_files[] = {
    {Tile::wall, "./assets/tiles/floor/dngn_rock_wall_00.bmp"},
    {Tile::floor, "./assets/tiles/floor/dngn_floor.bmp"},
    {Tile::upath, "./assets/tiles/floor/dngn_floor_lair.bmp"},
    {Tile::water, "./assets/tiles/floor/dngn_shallow_water.bmp"},
    {Tile::entrance, "./assets/tiles/floor/dngn_enter_abyss.bmp"},
    {Tile::exit, "./assets/tiles/floor/dngn_exit.bmp"},
};

enum class Blend { none, minimum, subtract };

// One recoloured copy of the base tower: where it goes in the sprite table and how it is made. The
// entry {2, 1, subtract, ...} fills sprites[2][1].
struct Tint {
    int level;
    size_t kind;  // index in tower_types
    Blend blend;
    SDL_Color color;
};

// In the order the copies are made; white level 1 is the base itself.
constexpr Tint tints[] = {
    {2, 0, Blend::minimum, colors::puregray_6}, {3, 0, Blend::minimum, colors::puregray_2},
    {1, 1, Blend::minimum, colors::purered},    {2, 1, Blend::subtract, colors::purered_5},
    {1, 2, Blend::minimum, colors::pureblue},   {2, 2, Blend::minimum, colors::pureblue_8},
    {3, 2, Blend::minimum, colors::pureblue_6}, {4, 2, Blend::minimum, colors::pureblue_4},
    {5, 2, Blend::minimum, colors::pureblue_2}, {1, 3, Blend::minimum, colors::puregreen},
    {2, 3, Blend::minimum, colors::puregreen_5},
};

// Indexed by tower kind like Tint::kind, so 0 is white, 1 red, 2 blue and 3 green; the two tables
// must stay in step.
constexpr SDL_Color selector_colors[tower_kind_count] = {colors::white, colors::purered, colors::pureblue,
                                                         colors::puregreen};

// Hands the surface to assets.owned and returns the plain pointer. The tile, tower and enemy
// tables only borrow such pointers, which is why several slots may share one image. A null passes
// straight through, so a caller can test the result afterwards.
SDL_Surface* keep(Assets& assets, SDL_Surface* s) {
    assets.owned.emplace_back(s);
    return s;
}

// Loads a BMP in the window's pixel format; nullptr with the reason in *error.
SDL_Surface* load_converted(Assets& assets, SDL_Surface* surface, const std::string& path, std::string* error) {
    // SDL_LoadBMP reports a file it cannot open as "Parameter 'src' is invalid" and a folder as
    // a read error; say which it is.
    if (is_folder(path)) {
        *error = "cannot load image " + path + ": it is a folder";
        return nullptr;
    }
    // Opened here rather than by SDL so that errno still holds the system's reason for the
    // message.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot load image " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // SDL_TRUE gives the file to the stream, which closes it with itself. Only when no stream
    // could be made must the file be closed by hand.
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (!stream) {
        std::fclose(file);
        *error = "cannot load image " + path + ": " + SDL_GetError();
        return nullptr;
    }
    // The 1 makes SDL close the stream whether or not the load succeeds, so no path below has to.
    SurfacePtr loaded(SDL_LoadBMP_RW(stream, 1));
    if (!loaded) {
        *error = "cannot load image " + path + ": " + SDL_GetError();
        return nullptr;
    }
    // The conversion makes a second surface; the loaded one is released by its SurfacePtr on
    // return, and only the converted one is kept.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded.get(), surface->format->format, 0);
    if (!converted) {
        *error = "cannot convert image " + path + ": " + SDL_GetError();
        return nullptr;
    }
    return keep(assets, converted);
}

// Run-length encoding makes keyed blits several times faster.
void set_key(SDL_Surface* image, Uint32 key) {
    SDL_SetColorKey(image, SDL_TRUE, key);
    SDL_SetSurfaceRLE(image, 1);
}

// Reads the top-left pixel as one raw 32-bit value, already in the form SDL_SetColorKey takes.
// This needs an image with four bytes per pixel and at least one pixel.
Uint32 corner_pixel(SDL_Surface* image) {
    SDL_LockSurface(image);
    const Uint32 value = *static_cast<const Uint32*>(image->pixels);
    SDL_UnlockSurface(image);
    return value;
}

void build_selector(SDL_Surface* surface, Assets& assets) {
    for (size_t i = 0; i < tower_kind_count; ++i) assets.tower.color[i] = selector_colors[i];
    assets.type_label = keep(assets, render_text("Tower type", colors::white).release());
    for (size_t i : {size_t{0}, size_t{1}, size_t{3}, size_t{2}}) {
        assets.tower.gui_square[i] =
            keep(assets, make_solid(tile_size, tile_size, assets.tower.color[i], surface->format->format).release());
    }
}

// Fills the sprite table from a single image: load the base, copy and tint it once per entry in
// tints, then give every filled slot its colour key. Returns false with the reason in *error as
// soon as the load or a copy fails.
bool build_sprites(SDL_Surface* surface, Assets& assets, std::string* error) {
    SDL_Surface* base = load_converted(assets, surface, tower_base_path, error);
    if (!base) return false;
    // Every copy is taken before any key is set, so no copy carries the base's key.
    assets.tower.sprites[1][0] = base;
    for (const Tint& tint : tints) {
        // Each copy starts from the untouched base, not from the previous level, so tints do not
        // add up and an entry can be changed without affecting the others.
        SDL_Surface* copy = keep(assets, SDL_ConvertSurface(base, base->format, 0));
        if (!copy) {
            *error = std::string("cannot copy the tower image: ") + SDL_GetError();
            return false;
        }
        if (tint.blend == Blend::minimum) min_blend(copy, tint.color);
        if (tint.blend == Blend::subtract) subtract_blend(copy, tint.color);
        assets.tower.sprites[static_cast<size_t>(tint.level)][tint.kind] = copy;
    }
    for (auto& level : assets.tower.sprites) {
        // Not every kind has every level, and nothing here fills row 0, so empty slots are passed
        // over.
        for (SDL_Surface* sprite : level) {
            if (sprite) set_key(sprite, corner_pixel(sprite));  // each sprite's own tinted corner
        }
    }
    return true;
}

bool build_tiles(SDL_Surface* surface, Assets& assets, std::string* error) {
    for (const TileFile& file : tile_files) {
        SDL_Surface* image = load_converted(assets, surface, file.path, error);
        if (!image) return false;
        // The key is mapped with the image's own format because SDL compares it with raw pixel
        // values.
        set_key(image, map_color(image, colors::colorkey));
        assets.tiles[static_cast<size_t>(file.kind)] = image;
    }
    // The other three path directions borrow the upath image, so this has to come after the loop
    // that loads it.
    for (Tile path : {Tile::dpath, Tile::lpath, Tile::rpath}) {
        assets.tiles[static_cast<size_t>(path)] = assets.tiles[static_cast<size_t>(Tile::upath)];
    }
    return true;
}

// Loads whatever the folder holds, so a new creature needs only a new file. Each image is stored
// under its kind, and the kind is added to enemy_types, the list new_wave is given.
bool build_enemies(SDL_Surface* surface, Assets& assets, std::string* error) {
    auto names = list_folder(enemy_folder, error);
    if (!names) return false;
    for (const std::string& name : *names) {
        // A separate string keeps the reason for a skipped file out of *error, which is for
        // failures that stop play.
        std::string why;
        SDL_Surface* image = load_converted(assets, surface, enemy_folder + name, &why);
        if (!image) {
            // A stray file beside the creatures costs that file only, not the game.
            std::fprintf(stderr, "vorrel 28: skipping %s%s: %s\n", enemy_folder, name.c_str(), why.c_str());
            continue;
        }
        set_key(image, map_color(image, colors::colorkey));
        // Drops the last four characters, the length of ".bmp": "rat.bmp" becomes "rat". A name of
        // four characters or fewer gives an empty kind.
        const std::string kind = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string{};
        assets.enemy_imgs[kind] = image;
        assets.enemy_types.push_back(kind);
    }
    // A readable folder without one usable image ends the set-up just as an unreadable folder
    // does.
    if (assets.enemy_types.empty()) {
        *error = std::string("no enemy images in ") + enemy_folder;
        return false;
    }
    return true;
}

}  // namespace

bool load_assets(SDL_Surface* surface, Assets& assets) {
    std::string error;
    build_selector(surface, assets);
    // The && chain stops at the first failure, so error holds that step's reason when it is
    // printed below.
    const bool ok = build_sprites(surface, assets, &error) && build_tiles(surface, assets, &error) &&
                    build_enemies(surface, assets, &error);
    if (!ok) std::fprintf(stderr, "vorrel 28: cannot start play: %s\n", error.c_str());
    return ok;
}

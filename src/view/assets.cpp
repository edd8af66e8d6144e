// The asset set-up: every image of play, built at each entry from the files under ./assets.
#include <cstdio>
#include <optional>
#include <string>

#include "rules/colors.h"
#include "rules/config.h"
#include "view/assets.h"
#include "view/panel.h"
#include "platform/files.h"

namespace {

constexpr const char* tower_base_path = "./assets/tiles/tower/wR_magenta.bmp";
constexpr const char* enemy_folder = "./assets/tiles/enemy/";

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

SDL_Surface* keep(Assets& assets, SDL_Surface* s) {
    assets.owned.emplace_back(s);
    return s;
}

// No image of play is ever larger than the window: one that claims more cannot be shown, and
// loading it could take seconds and gigabytes. A BMP at that size is under 4 MB.
constexpr size_t max_image_bytes = size_t{8} << 20;

uint32_t le_bytes(const std::string& b, size_t at, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// The size a BMP file declares in its header, read before SDL allocates anything for it.
// Empty when it fits the window or is no BMP at all (SDL's loader then says what is wrong).
std::string check_declared_size(const std::string& bytes) {
    constexpr size_t info_at = 14;  // the file header's size; the info header follows
    if (bytes.size() < info_at + 12 || bytes.compare(0, 2, "BM") != 0) return "";
    int64_t w = 0, h = 0;
    if (le_bytes(bytes, info_at, 4) == 12) {  // the oldest header: 16-bit sizes
        w = le_bytes(bytes, info_at + 4, 2);
        h = le_bytes(bytes, info_at + 6, 2);
    } else {
        w = static_cast<int32_t>(le_bytes(bytes, info_at + 4, 4));
        h = static_cast<int32_t>(le_bytes(bytes, info_at + 8, 4));  // negative: rows top down
    }
    w = w < 0 ? -w : w;
    h = h < 0 ? -h : h;
    if (w <= width && h <= height) return "";
    return "it is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, larger than the " +
           std::to_string(width) + " x " + std::to_string(height) + " window";
}

// The file layer names the path in its reasons; the line names it once.
std::string without_path(const std::string& why, const std::string& path) {
    for (const std::string& prefix : {"cannot open " + path + ": ", "cannot read " + path + ": "}) {
        if (why.rfind(prefix, 0) == 0) return why.substr(prefix.size());
    }
    if (why.rfind(path + " ", 0) == 0) return "it" + why.substr(path.size());
    return why;
}

// Loads a BMP in the window's pixel format; nullptr with the reason in *error.
SDL_Surface* load_converted(Assets& assets, SDL_Surface* surface, const std::string& path, std::string* error) {
    std::string why;
    const std::optional<std::string> bytes = read_whole_file(path, &why, max_image_bytes);
    if (!bytes) {
        *error = "cannot load image " + path + ": " + without_path(why, path);
        return nullptr;
    }
    why = check_declared_size(*bytes);
    if (!why.empty()) {
        *error = "cannot load image " + path + ": " + why;
        return nullptr;
    }
    SurfacePtr loaded(SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1));
    if (!loaded) {
        *error = "cannot load image " + path + ": " + SDL_GetError();
        return nullptr;
    }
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

// Read by the sprite's own pixel format: on a 16- or 24-bit window a 4-byte read would take
// in part of the next pixel.
Uint32 corner_pixel(SDL_Surface* image) {
    const SDL_Color c = read_pixel(image, 0, 0);
    return SDL_MapRGBA(image->format, c.r, c.g, c.b, c.a);
}

void build_selector(SDL_Surface* surface, Assets& assets) {
    assets.type_label = keep(assets, render_text("Tower type", colors::white).release());
    assets.keys_label = keep(assets, render_keys_line().release());
    for (size_t i = 0; i < tower_kind_count; ++i) {
        assets.tower.color[i] = tower_kinds[i].selector;
        assets.tower.gui_square[i] =
            keep(assets, make_solid(tile_size, tile_size, assets.tower.color[i], surface->format->format).release());
    }
}

bool build_sprites(SDL_Surface* surface, Assets& assets, std::string* error) {
    SDL_Surface* base = load_converted(assets, surface, tower_base_path, error);
    if (!base) return false;
    // Every copy is taken before any key is set, so no copy carries the base's key.
    for (size_t kind = 0; kind < tower_kind_count; ++kind) {
        for (int64_t level = 1; level <= tower_kinds[kind].max_level; ++level) {
            const Tint& tint = tower_kinds[kind].tints[static_cast<size_t>(level - 1)];
            SDL_Surface*& sprite = assets.tower.sprites[static_cast<size_t>(level)][kind];
            if (tint.blend == Blend::none) {  // the base itself
                sprite = base;
                continue;
            }
            sprite = keep(assets, SDL_ConvertSurface(base, base->format, 0));
            if (!sprite) {
                *error = std::string("cannot copy the tower image: ") + SDL_GetError();
                return false;
            }
            if (tint.blend == Blend::minimum) min_blend(sprite, tint.color);
            if (tint.blend == Blend::subtract) subtract_blend(sprite, tint.color);
        }
    }
    for (auto& level : assets.tower.sprites) {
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
        set_key(image, map_color(image, colors::colorkey));
        assets.tiles[static_cast<size_t>(file.kind)] = image;
    }
    for (Tile path : {Tile::dpath, Tile::lpath, Tile::rpath}) {
        assets.tiles[static_cast<size_t>(path)] = assets.tiles[static_cast<size_t>(Tile::upath)];
    }
    return true;
}

bool build_enemies(SDL_Surface* surface, Assets& assets, std::string* error) {
    auto names = list_folder(enemy_folder, error);
    if (!names) return false;
    for (const std::string& name : *names) {
        std::string why;
        SDL_Surface* image = load_converted(assets, surface, enemy_folder + name, &why);
        if (!image) {
            // A stray file beside the creatures costs that file only, not the game.
            std::fprintf(stderr, "vorrel 28: skipping %s%s: %s\n", enemy_folder, name.c_str(), why.c_str());
            continue;
        }
        set_key(image, map_color(image, colors::colorkey));
        const std::string kind = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string{};
        assets.enemy_imgs[kind] = image;
        assets.enemy_types.push_back(kind);
    }
    if (assets.enemy_types.empty()) {
        *error = std::string("no enemy images in ") + enemy_folder;
        return false;
    }
    return true;
}

}  // namespace

bool load_assets(SDL_Surface* surface, Assets& assets, std::string* why) {
    std::string error;
    build_selector(surface, assets);
    const bool ok = build_sprites(surface, assets, &error) && build_tiles(surface, assets, &error) &&
                    build_enemies(surface, assets, &error);
    if (!ok) std::fprintf(stderr, "vorrel 28: cannot start play: %s\n", error.c_str());
    if (!ok && why) *why = error;
    return ok;
}

#include "view/units.h"

#include "gfx/draw.h"
#include "rules/colors.h"

void blit_enemies(SDL_Surface* surface, const EnemyImages& enemy_imgs, const std::vector<SeenEnemy>& seen) {
    // A wave holds one to five kinds: the image is looked up again only when an enemy's kind
    // differs from the one before, not hashed by name for every enemy of every frame.
    const std::string* kind = nullptr;
    SDL_Surface* image = nullptr;
    for (const SeenEnemy& enemy : seen) {
        if (!kind || enemy.kind != *kind) {
            const auto found = enemy_imgs.find(enemy.kind);
            image = found == enemy_imgs.end() ? nullptr : found->second;
            kind = &enemy.kind;
        }
        if (!image) continue;
        blit_at(surface, image, static_cast<int>(tile_left(enemy.tile.x)), static_cast<int>(tile_top(enemy.tile.y)));
    }
}

void blit_shots(SDL_Surface* surface, const std::vector<Shot>& shots) {
    const int half = tile_size / 2;
    for (const Shot& shot : shots) {
        draw_line(surface, static_cast<int>(tile_left(shot.from.x) + half), static_cast<int>(tile_top(shot.from.y) + half),
                  static_cast<int>(tile_left(shot.to.x) + half), static_cast<int>(tile_top(shot.to.y) + half),
                  colors::shots, 2);
    }
}

// The palette: every colour the game names, all opaque.
#pragma once
#include <SDL.h>

namespace colors {
// These constants have internal linkage, so several sources can include them without a separate
// definition.
constexpr SDL_Color black{20, 20, 20, 255};  // not pure black
constexpr SDL_Color white{240, 240, 240, 255};
constexpr SDL_Color gray{120, 120, 120, 255};
constexpr SDL_Color colorkey{71, 108, 108, 255};  // transparent in tile and enemy images
// bgblue, bggreen and bgred share one pattern: 240 in the named channel and 150 in the other two.
constexpr SDL_Color bgblue{150, 150, 240, 255};
constexpr SDL_Color bggreen{150, 240, 150, 255};
constexpr SDL_Color bgyellow{240, 220, 0, 255};
constexpr SDL_Color bggray{215, 215, 215, 255};
constexpr SDL_Color bgred{240, 150, 150, 255};
constexpr SDL_Color shots{255, 0, 255, 255};
constexpr SDL_Color puregray{100, 100, 100, 255};
// The suffix counts tenths of puregray: 100 * 6 / 10 = 60, and 20 for puregray_2.
constexpr SDL_Color puregray_6{60, 60, 60, 255};
constexpr SDL_Color puregray_2{20, 20, 20, 255};
constexpr SDL_Color purered{255, 0, 0, 255};
constexpr SDL_Color purered_5{51, 204, 204, 255};
constexpr SDL_Color pureblue{25, 25, 255, 255};
// Tenths of pureblue in each channel: 25 * 8 / 10 = 20 and 255 * 8 / 10 = 204.
constexpr SDL_Color pureblue_8{20, 20, 204, 255};
constexpr SDL_Color pureblue_6{15, 15, 153, 255};
constexpr SDL_Color pureblue_4{10, 10, 102, 255};
constexpr SDL_Color pureblue_2{5, 5, 51, 255};
constexpr SDL_Color puregreen{0, 255, 0, 255};
constexpr SDL_Color puregreen_5{0, 127, 0, 255};
// The named channel stays at 240 while the other two rise through 20, 120 and 180, so a higher
// number is paler; the greens and blues match.
constexpr SDL_Color red_1{240, 20, 20, 255};
constexpr SDL_Color red_2{240, 120, 120, 255};
constexpr SDL_Color red_3{240, 180, 180, 255};
constexpr SDL_Color green_1{20, 240, 20, 255};
constexpr SDL_Color green_2{120, 240, 120, 255};
constexpr SDL_Color green_3{180, 240, 180, 255};
constexpr SDL_Color blue_1{20, 20, 240, 255};
constexpr SDL_Color blue_2{120, 120, 240, 255};
constexpr SDL_Color blue_3{180, 180, 240, 255};
}  // namespace colors

// Tower placement and upgrades from board clicks, and every tower's targeting and firing.
#pragma once
#include <SDL.h>

#include <vector>

#include "rules/tower.h"

// A click at a frame position: builds on free floor or upgrades the tower standing there.
void create_tower(int x, int y);
// Targeting and firing of every tower; each shot draws its line on surface.
void blit_shots(SDL_Surface* surface, std::vector<Tower>& towers);

// The save file, "continue" and "quit".
#pragma once
#include <SDL.h>

#include <string>

#include "rules/config.h"

constexpr const char* save_folder = "../data";
constexpr const char* save_path = "../data/saved_data.pckl";

// Writes the record atomically; false, with the reason, when it could not.
bool save_record(const Record& record, std::string* error);
void continue_game(SDL_Surface* surface);
// What quit writes (the progress record, an unreadable old save put aside), without ending.
bool save_progress(std::string* error);
[[noreturn]] void quit_game(SDL_Surface* surface);

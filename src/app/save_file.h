// The save file: what "continue" reads, what "quit" and play write.
#pragma once
#include <SDL.h>

#include <string>

#include "app/outcome.h"
#include "rules/config.h"

// "../data" beside the game's folder. A build for a system-wide install (VORREL_USER_SAVE) keeps
// it in the player's own data folder instead: nothing beside a system folder can be written.
std::string game_save_folder();
inline const std::string save_folder = game_save_folder();
inline const std::string save_path = save_folder + "/saved_data.pckl";
// Where the desktop builds keep their messages: a start from the desktop's menu has no terminal,
// and a Windows program with a window has no stderr.
inline const std::string log_path = save_folder + "/vorrel28.log";

// Writes the record atomically; false, with the reason, when it could not.
bool save_record(const Record& record, std::string* error);
// "continue"'s reading: the save becomes the record, which this run then owns. False when the
// save cannot be played: the reason is on stderr and the menu's line, the progress unchanged.
bool load_saved_game();
// The menu's "quit".
Outcome quit_game(SDL_Surface* surface);
// What main does once the player quit: saves the record, unless this run has nothing to store
// (record_touched is false) and a save that "continue" did not refuse is there already, which then
// stays as it is. The exit status: 0, or 2 when the save could not be written (the reason on
// stderr; the old file stays).
int save_on_quit();
// What a quit writes, as it is now: the progress record, after putting an unreadable old save
// aside, or keeping a save of another game (not loaded or written by this run) under a second
// name; only the newest three such are kept.
bool save_progress(std::string* error);
// The save follows the game: play writes the record as a quit would when the player leaves with
// Escape, at every wave's close and at a new level, so that a crash or a killed process loses
// at most the play since then. A write that fails is said on stderr, and play goes on: the
// next moment, or the quit, tries again. False, with the reason, when it failed.
bool save_as_play_goes(std::string* error);

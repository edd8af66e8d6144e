// The save file's bytes: one progress record in the game's own binary format.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "rules/config.h"

// The largest save the game can write is a few hundred kB (361 towers, each with a target).
constexpr size_t max_save_bytes = size_t{4} << 20;

std::string encode_record(const Record& record);
// Reads a whole record or nothing: *error says why a file was refused.
std::optional<Record> decode_record(const std::string& bytes, std::string* error);

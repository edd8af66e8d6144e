// The player's own data folder, for a program installed where it cannot write.
#pragma once
#include <string>

// $XDG_DATA_HOME/name when XDG_DATA_HOME is an absolute path (a relative one is to be ignored),
// otherwise $HOME/.local/share/name; empty when HOME is not an absolute path either.
std::string user_data_folder(const std::string& name);

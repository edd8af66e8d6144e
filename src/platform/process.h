// The process: where it runs and how it ends.
#pragma once
#include <string>

// Packaged form: when the executable's folder holds an "assets" folder, that folder's parent
// (the executable's folder) becomes the working directory. Otherwise nothing changes.
void settle_working_directory();
// The rule itself, for tests: the folder to work in, or empty to stay.
std::string packaged_resource_dir(const std::string& executable_dir);

[[noreturn]] void end_process(int status);

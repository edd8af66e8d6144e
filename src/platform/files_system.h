// What the portable half of the file system asks of each system's half (files_posix.cpp,
// files_windows.cpp); nothing outside the file system uses it.
#pragma once
#include <string>

// The folder holding path, or "." for a bare name.
std::string parent_of(const std::string& path);
// Makes a rename in folder durable (or, in a page, hands the folder to the browser's storage).
void sync_folder(const std::string& folder);
// Renames from to to, which must not exist; false with the reason.
bool rename_path(const std::string& from, const std::string& to, std::string* error);
// path + suffix + "-" + the local time: where a file is put or kept aside.
std::string aside_name(const std::string& path, const std::string& suffix);
// The local time as YYYYMMDD-HHMMSS.
std::string local_time_stamp();

// What the portable half of the file system asks of each system's half (files_posix.cpp,
// files_windows.cpp); nothing outside the file system uses it.
#pragma once
#include <string>

#include "platform/files.h"

// The folder holding path, or "." for a bare name.
std::string parent_of(const std::string& path);
// Makes a rename in folder durable (or, in a page, hands the folder to the browser's storage).
void sync_folder(const std::string& folder);
// Renames from to to, which must not exist; false with the reason.
bool rename_path(const std::string& from, const std::string& to, std::string* error);
// The next name to keep path aside under (files.h), its number raised by skip when a name
// turned out to be taken.
std::string aside_name(const std::string& path, const std::string& suffix, long skip);
// The time in UTC as YYYYMMDD-HHMMSS.
std::string utc_time_stamp();
// What a failed open of a file to read says of it, by the errno it failed with.
ReadFailure open_failure(int error_number);
// Removes a write's own temporary file; a removal that fails once (an interrupted call on a
// network file system, a scanner holding the file on Windows) is tried again. When the file
// stays, false, and reason (what failed before) says so too.
bool remove_temporary(FileWriter* writer, const std::string& temp, std::string* reason);

// The file system as the game needs it. Every failure comes back as text for one stderr line.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Reads a regular file of at most max_bytes. Anything else (a folder, a named pipe, a device)
// is refused without blocking, and reading stops at the limit whatever the file claims to hold.
std::optional<std::string> read_whole_file(const std::string& path, std::string* error,
                                           size_t max_bytes = size_t{16} << 20);
// Entry names in the file system's own order (unsorted), or none when the folder cannot be read.
std::optional<std::vector<std::string>> list_folder(const std::string& path, std::string* error);
bool is_folder(const std::string& path);
// Whether path is a regular file (or a link to one).
bool is_file(const std::string& path);
// Whether anything at all stands at path (a dangling link counts).
bool path_taken(const std::string& path);
// Creates the folder when it is missing; an existing folder is no error.
bool make_folder(const std::string& path, std::string* error);

// How write_file_atomic reaches the disk; tests replace it to fail half-way.
struct FileWriter {
    virtual ~FileWriter() = default;
    // Writes all of bytes to the open descriptor; false on any failure.
    virtual bool write_all(int fd, const std::string& bytes);
};

// Writes to a temporary file of this process's own beside path (path + ".tmp-" + the process id,
// created exclusively and locked while it lives), syncs it and renames it over path, so that path
// holds either its old content or the new one, never a mix. Two copies of the game saving at once
// each write their own file: both succeed and the last rename wins. The new file keeps the old
// one's permissions, or gets those the umask leaves of 0666. The temporary file is gone on every
// way out; one left by a write cut short (a crash) holds no lock, and the next write removes it.
bool write_file_atomic(const std::string& path, const std::string& bytes, std::string* error,
                       FileWriter* writer = nullptr);

// Renames path to path + suffix + "-" + the local time, with "-2", "-3"... when that name is
// taken; returns the new name, or none with the reason.
std::optional<std::string> move_aside(const std::string& path, const std::string& suffix, std::string* error);
// Gives path a second name, path + suffix + "-" + the local time (with "-2", "-3"... when taken),
// so that it is kept when path is replaced next; where the file system has no second names, bytes
// (path's content) are copied there instead. Returns the new name, or none with the reason.
std::optional<std::string> keep_aside(const std::string& path, const std::string& bytes, const std::string& suffix,
                                      std::string* error);
// Of the files kept aside with this suffix, removes all but the newest `keep`.
void drop_oldest_aside(const std::string& path, const std::string& suffix, size_t keep);

// The file system as the game needs it. Every failure comes back as text for one stderr line.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Why read_whole_file gave nothing back.
enum class ReadFailure {
    none,
    missing,  // nothing at the path
    refused,  // what is there is not read: a folder, a pipe, a device, too long, or not ours to read
    failed,   // the reading itself failed (a disk error, no descriptors left): nothing is known of it
};

// Reads a regular file of at most max_bytes. Anything else (a folder, a named pipe, a device)
// is refused without blocking, and reading stops at the limit whatever the file claims to hold.
std::optional<std::string> read_whole_file(const std::string& path, std::string* error,
                                           size_t max_bytes = size_t{16} << 20, ReadFailure* failure = nullptr);
// Entry names in the file system's own order (unsorted), or none when the folder cannot be read.
std::optional<std::vector<std::string>> list_folder(const std::string& path, std::string* error);
bool is_folder(const std::string& path);
// Whether path is a regular file (or a link to one).
bool is_file(const std::string& path);
// Whether anything at all stands at path (a dangling link counts).
bool path_taken(const std::string& path);
// What a look at path found. Only "no such file" means nothing is there: any other failure to
// look says nothing of what stands there, and comes back as no_answer with the reason.
enum class Look { nothing, something, no_answer };
Look look_at(const std::string& path, std::string* error);
// Creates the folder when it is missing; an existing folder is no error.
bool make_folder(const std::string& path, std::string* error);

// How write_file_atomic reaches the disk; tests replace it to fail half-way.
struct FileWriter {
    virtual ~FileWriter() = default;
    // Writes all of bytes to the open descriptor; false on any failure.
    virtual bool write_all(int fd, const std::string& bytes);
    // Removes a file; false, with errno set, when it could not.
    virtual bool remove_file(const std::string& path);
};

// Writes to a temporary file of this process's own beside path (path + ".tmp-" + the process id,
// created exclusively and locked while it lives), syncs it and renames it over path, so that path
// holds either its old content or the new one, never a mix. Two copies of the game saving at once
// each write their own file: both succeed and the last rename wins. The new file keeps the old
// one's permissions, or gets those the umask leaves of 0666. The temporary file is gone on every
// way out; one left by a write cut short (a crash) holds no lock, and the next write removes it.
// Where the file system has no locks the write goes on without one, and the next write removes
// only leftovers older than a day (leftover_age), which no running copy can still be writing.
bool write_file_atomic(const std::string& path, const std::string& bytes, std::string* error,
                       FileWriter* writer = nullptr);

// A temporary file left this long holds no write of a running copy, lock or none.
constexpr long leftover_age = 24 * 60 * 60;  // seconds

// Files kept aside are named path + suffix + "-" + the time in UTC (YYYYMMDD-HHMMSS) + "-" + a
// number one above that of every file already kept with this suffix. The number, not the time,
// says which was kept last: a change of time zone or a clock set wrong cannot reorder them.

// Renames path to its next kept-aside name; returns the new name, or none with the reason.
std::optional<std::string> move_aside(const std::string& path, const std::string& suffix, std::string* error);
// Gives path a second name, its next kept-aside name, so that it is kept when path is replaced
// next; where the file system has no second names, bytes (path's content) are copied there
// instead. Returns the new name, or none with the reason.
std::optional<std::string> keep_aside(const std::string& path, const std::string& bytes, const std::string& suffix,
                                      std::string* error);
// Of the files kept aside with this suffix, removes all but the `keep` kept last; just_kept (the
// name move_aside or keep_aside gave) is never removed.
void drop_oldest_aside(const std::string& path, const std::string& suffix, size_t keep,
                       const std::string& just_kept);

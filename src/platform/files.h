// The file system as the game needs it. Every failure comes back as text for one stderr line.
#pragma once
#include <optional>
#include <string>
#include <vector>

std::optional<std::string> read_whole_file(const std::string& path, std::string* error);
// Entry names in the file system's own order (unsorted), or none when the folder cannot be read.
std::optional<std::vector<std::string>> list_folder(const std::string& path, std::string* error);
bool is_folder(const std::string& path);
// Creates the folder when it is missing; an existing folder is no error.
bool make_folder(const std::string& path, std::string* error);

// How write_file_atomic reaches the disk; tests replace it to fail half-way.
struct FileWriter {
    virtual ~FileWriter() = default;
    // Writes all of bytes to the open descriptor; false on any failure.
    virtual bool write_all(int fd, const std::string& bytes);
};

// Writes to a temporary file beside path, syncs it and renames it over path, so that path
// holds either its old content or the new one, never a mix.
bool write_file_atomic(const std::string& path, const std::string& bytes, std::string* error,
                       FileWriter* writer = nullptr);

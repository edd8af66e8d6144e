// What the portable half of the file system (files.cpp: the reading, the atomic write, the names
// of files put aside) asks of each system's half (posix/files_posix.cpp, windows/files_windows.cpp);
// nothing outside the file system uses it. Files are the C library's descriptors on both; a call
// that fails leaves the reason in errno, unless it says otherwise.
#pragma once
#include <cstddef>
#include <ctime>
#include <string>

// Makes a rename in folder durable (or, in a page, hands the folder to the browser's storage).
void sync_folder(const std::string& folder);
// Renames from to to, which must not exist; false with the reason.
bool rename_path(const std::string& from, const std::string& to, std::string* error);
// Opens path to read, in binary, never waiting for a writer; -1 and errno, EISDIR for a folder
// where a folder cannot be opened at all.
int open_to_read(const std::string& path);
// What an open file is, as read_whole_file tells it apart.
struct FileFacts {
    enum Kind { regular, folder, other } kind = other;
    const char* other_kind = "not a regular file";  // "a named pipe", "a device"...
    unsigned long long size = 0;
};
bool facts_of(int fd, FileFacts* facts);
// Reads or writes up to size bytes, interrupted calls tried again: the count, 0 at the end of a
// file, -1 on failure.
long read_some(int fd, char* buffer, size_t size);
long write_some(int fd, const char* bytes, size_t size);
// Flushes the file's data to the disk.
int sync_file(int fd);
int close_file(int fd);
// Creates name exclusively (0666 less the umask, never through a link), to write.
int create_exclusive(const std::string& name);
// Locks a temporary file just made under name and checks that it is still the file there (a
// cleaner of another copy may have removed it in between); false when it is not. Where no lock
// can be taken, the file is used without one.
bool lock_new_temporary(int fd, const std::string& name);
// Keeps a temporary's lock from the close of its first handle until release_lock, after its
// rename: a number for release_lock, or -1 and errno.
int hold_lock(int fd);
void release_lock(int held);
// Removes a temporary file that no write holds any more; own: one named after this process.
void remove_if_left(const std::string& leftover, bool own);
// Gives fd the permissions of the file at path, when there is one.
void keep_permissions(int fd, const std::string& path);
// Renames temp over path, replacing it; false with the reason.
bool replace_file(const std::string& temp, const std::string& path, std::string* reason);
// Gives from a second name; 0, or an errno (EEXIST when the name is taken).
int second_name(const std::string& from, const std::string& name);
// This process's number, as temporary files are named after it.
unsigned long process_number();
// The time now in UTC; false when the system cannot tell.
bool utc_now(std::tm* utc);

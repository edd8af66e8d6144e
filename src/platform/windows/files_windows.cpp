// The file system on Windows: what files_system.h asks of a system. Three habits from POSIX go
// wrong here: text mode (the default of the C library's open) turns "\n" into "\r\n" and stops
// reading at byte 0x1A, so every open is binary; rename() fails when the target exists, so a
// save is replaced with MoveFileExW; and narrow names are read in the ANSI code page, so every
// name goes to the system as UTF-16.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/files.h"
#include "platform/files_system.h"

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

std::string last_error_text() {
    return std::system_category().message(static_cast<int>(GetLastError()));
}

}  // namespace

int open_to_read(const std::string& path) {
    const std::wstring name = wide(path);
    // A folder cannot be opened at all here, so it is told apart before trying.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return -1;
    }
    return ::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool facts_of(int fd, FileFacts* facts) {
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0) return false;
    facts->kind = (info.st_mode & _S_IFREG) ? FileFacts::regular : FileFacts::other;
    facts->other_kind = "a device";
    facts->size = static_cast<unsigned long long>(info.st_size);
    return true;
}

long read_some(int fd, char* buffer, size_t size) { return ::_read(fd, buffer, static_cast<unsigned>(size)); }

long write_some(int fd, const char* bytes, size_t size) {
    return ::_write(fd, bytes, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
}

// _commit flushes the file's buffers to the disk (FlushFileBuffers) before the replace.
int sync_file(int fd) { return ::_commit(fd); }

int close_file(int fd) { return ::_close(fd); }

bool path_taken(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Look look_at(const std::string& path, std::string* error) {
    if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return Look::something;
    const DWORD why = GetLastError();
    // Windows' two forms of "no such file": the file, or a folder on the way to it.
    if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) return Look::nothing;
    if (error) *error = "cannot look at " + path + ": " + std::system_category().message(static_cast<int>(why));
    return Look::no_answer;
}

bool FileWriter::remove_file(const std::string& path) { return ::_wunlink(wide(path).c_str()) == 0; }

// MOVEFILE_WRITE_THROUGH returns only once the rename is on disk: nothing more to do.
void sync_folder(const std::string&) {}

bool rename_path(const std::string& from, const std::string& to, std::string* error) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    if (error) *error = "cannot rename " + from + " to " + to + ": " + last_error_text();
    return false;
}

// A file another copy of the game is writing is open without delete sharing, so Windows refuses
// to remove it: that refusal is the lock.
void remove_if_left(const std::string& leftover, bool) { DeleteFileW(wide(leftover).c_str()); }

int create_exclusive(const std::string& name) {
    return ::_wopen(wide(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

// The open file is the lock: nothing to take, and nothing to hold after it is closed.
bool lock_new_temporary(int, const std::string&) { return true; }

int hold_lock(int) { return 0; }

void release_lock(int) {}

// Files keep the permissions Windows gives them in their folder.
void keep_permissions(int, const std::string&) {}

bool replace_file(const std::string& temp, const std::string& path, std::string* reason) {
    if (MoveFileExW(wide(temp).c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    *reason = last_error_text();
    return false;
}

int second_name(const std::string& from, const std::string& name) {
    if (CreateHardLinkW(wide(name).c_str(), wide(from).c_str(), nullptr)) return 0;
    // Without hard links (FAT, some network shares) the portable half makes a copy.
    return GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EXDEV;
}

unsigned long process_number() { return static_cast<unsigned long>(GetCurrentProcessId()); }

bool utc_now(std::tm* utc) {
    const std::time_t now = std::time(nullptr);
    return gmtime_s(utc, &now) == 0;
}

// The file system on Windows. Three habits from POSIX go wrong here: text mode (the default of
// the C library's open) turns "\n" into "\r\n" and stops reading at byte 0x1A, so every open is
// binary; rename() fails when the target exists, so a save is replaced with MoveFileExW; and
// narrow names are read in the ANSI code page, so every name goes to the system as UTF-16.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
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

std::string too_big(const std::string& path, unsigned long long size, size_t max_bytes) {
    return path + " is " + std::to_string(size) + " bytes long, more than the " + std::to_string(max_bytes) +
           " it may have";
}

// Reads at most max_bytes + 1 bytes: one more than allowed is enough to know it is too long.
std::optional<std::string> read_limited(int fd, const std::string& path, size_t max_bytes, std::string* error,
                                        ReadFailure* failure) {
    std::string content;
    char buffer[64 * 1024];
    while (content.size() <= max_bytes) {
        const size_t want = std::min(sizeof buffer, max_bytes + 1 - content.size());
        const int n = ::_read(fd, buffer, static_cast<unsigned>(want));
        if (n < 0) {
            if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
            *failure = ReadFailure::failed;
            return std::nullopt;
        }
        if (n == 0) return content;
        content.append(buffer, static_cast<size_t>(n));
    }
    if (error) *error = too_big(path, content.size(), max_bytes) + " (it grew while being read)";
    *failure = ReadFailure::refused;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path, std::string* error, size_t max_bytes,
                                           ReadFailure* failure) {
    ReadFailure ignored = ReadFailure::none;
    if (!failure) failure = &ignored;
    *failure = ReadFailure::refused;
    const std::wstring name = wide(path);
    // A folder cannot be opened at all here, so it is told apart before trying.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (error) *error = path + " is a folder, not a file";
        return std::nullopt;
    }
    const int fd = ::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        *failure = open_failure(errno);
        return std::nullopt;
    }
    struct _stat64 info {};
    std::optional<std::string> content;
    if (::_fstat64(fd, &info) != 0) {
        if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
        *failure = ReadFailure::failed;
    } else if (!(info.st_mode & _S_IFREG)) {
        if (error) *error = path + " is a device, not a file";
    } else if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
        if (error) *error = too_big(path, static_cast<unsigned long long>(info.st_size), max_bytes);
    } else {
        content = read_limited(fd, path, max_bytes, error, failure);
    }
    ::_close(fd);
    if (content) *failure = ReadFailure::none;
    return content;
}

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

bool FileWriter::write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t chunk = std::min<size_t>(bytes.size() - done, 1u << 30);
        const int n = ::_write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FileWriter::remove_file(const std::string& path) { return ::_wunlink(wide(path).c_str()) == 0; }

// MOVEFILE_WRITE_THROUGH returns only once the rename is on disk: nothing more to do.
void sync_folder(const std::string&) {}

bool rename_path(const std::string& from, const std::string& to, std::string* error) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    if (error) *error = "cannot rename " + from + " to " + to + ": " + last_error_text();
    return false;
}

namespace {

constexpr const char* temp_mark = ".tmp";

// Whether name is one of path's temporary files: path + ".tmp" (the one name of older versions)
// or path + ".tmp-" and anything.
bool is_temporary_of(const std::string& name, const std::string& path) {
    const std::string base = std::filesystem::u8path(path).filename().u8string() + temp_mark;
    return name == base || name.rfind(base + "-", 0) == 0;
}

// Removes the temporaries no write holds any more. A file another copy of the game is writing
// is open without delete sharing, so Windows refuses to remove it: that refusal is the lock.
void remove_leftover_temporaries(const std::string& path) {
    const std::string folder = parent_of(path);
    const auto names = list_folder(folder, nullptr);
    if (!names) return;
    for (const std::string& name : *names) {
        if (is_temporary_of(name, path)) DeleteFileW(wide(folder + "/" + name).c_str());
    }
}

// Creates this process's own temporary file beside path, exclusively; the name comes back in temp.
int create_temporary(const std::string& path, std::string* temp, std::string* error) {
    const std::string base = path + temp_mark + "-" + std::to_string(GetCurrentProcessId());
    for (int n = 1; n < 1000; ++n) {
        *temp = n == 1 ? base : base + "-" + std::to_string(n);
        const int fd = ::_wopen(wide(*temp).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                _S_IREAD | _S_IWRITE);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    if (error) *error = "cannot create " + *temp + ": " + std::strerror(errno ? errno : EEXIST);
    return -1;
}

}  // namespace

bool write_file_atomic(const std::string& path, const std::string& bytes, std::string* error,
                       FileWriter* writer) {
    FileWriter plain;
    if (!writer) writer = &plain;
    remove_leftover_temporaries(path);
    std::string temp;
    const int fd = create_temporary(path, &temp, error);
    if (fd < 0) return false;
    const std::wstring wide_temp = wide(temp);
    errno = 0;
    int failed_errno = 0;
    // _commit flushes the file's buffers to the disk (FlushFileBuffers) before the replace.
    if (!writer->write_all(fd, bytes) || ::_commit(fd) != 0) failed_errno = errno ? errno : EIO;
    if (::_close(fd) != 0 && !failed_errno) failed_errno = errno ? errno : EIO;
    if (failed_errno) {
        std::string reason = std::strerror(failed_errno);
        remove_temporary(writer, temp, &reason);
        if (error) *error = "cannot write " + path + ": " + reason;
        return false;
    }
    if (!MoveFileExW(wide_temp.c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::string why = last_error_text();
        remove_temporary(writer, temp, &why);
        if (error) *error = "cannot replace " + path + ": " + why;
        return false;
    }
    return true;
}

std::optional<std::string> keep_aside(const std::string& path, const std::string& bytes, const std::string& suffix,
                                      std::string* error) {
    for (long skip = 0; skip < 1000; ++skip) {
        const std::string name = aside_name(path, suffix, skip);
        const std::wstring wide_name = wide(name);
        // A second name for the same file: nothing is copied, and a crash leaves nothing half-written.
        if (CreateHardLinkW(wide_name.c_str(), wide(path).c_str(), nullptr)) return name;
        if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
        // Without hard links (FAT, some network shares): a copy, made exclusively.
        const int fd = ::_wopen(wide_name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            if (error) *error = "cannot keep " + path + " as " + name + ": " + std::strerror(errno);
            return std::nullopt;
        }
        FileWriter plain;
        const bool written = plain.write_all(fd, bytes) && ::_commit(fd) == 0;
        if (::_close(fd) == 0 && written) return name;
        ::_wunlink(wide_name.c_str());
        if (error) *error = "cannot keep " + path + " as " + name + ": " + std::strerror(errno ? errno : EIO);
        return std::nullopt;
    }
    if (error) *error = "cannot keep " + path + ": every name is taken";
    return std::nullopt;
}

std::string utc_time_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "";
    if (gmtime_s(&utc, &now) == 0) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

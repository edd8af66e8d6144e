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
std::optional<std::string> read_limited(int fd, const std::string& path, size_t max_bytes, std::string* error) {
    std::string content;
    char buffer[64 * 1024];
    while (content.size() <= max_bytes) {
        const size_t want = std::min(sizeof buffer, max_bytes + 1 - content.size());
        const int n = ::_read(fd, buffer, static_cast<unsigned>(want));
        if (n < 0) {
            if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) return content;
        content.append(buffer, static_cast<size_t>(n));
    }
    if (error) *error = too_big(path, content.size(), max_bytes) + " (it grew while being read)";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path, std::string* error, size_t max_bytes) {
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
        return std::nullopt;
    }
    struct _stat64 info {};
    std::optional<std::string> content;
    if (::_fstat64(fd, &info) != 0) {
        if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
    } else if (!(info.st_mode & _S_IFREG)) {
        if (error) *error = path + " is a device, not a file";
    } else if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
        if (error) *error = too_big(path, static_cast<unsigned long long>(info.st_size), max_bytes);
    } else {
        content = read_limited(fd, path, max_bytes, error);
    }
    ::_close(fd);
    return content;
}

bool path_taken(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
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

// MOVEFILE_WRITE_THROUGH returns only once the rename is on disk: nothing more to do.
void sync_folder(const std::string&) {}

bool rename_path(const std::string& from, const std::string& to, std::string* error) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    if (error) *error = "cannot rename " + from + " to " + to + ": " + last_error_text();
    return false;
}

bool write_file_atomic(const std::string& path, const std::string& bytes, std::string* error,
                       FileWriter* writer) {
    FileWriter plain;
    if (!writer) writer = &plain;
    const std::string temp = path + ".tmp";
    const std::wstring wide_temp = wide(temp);
    ::_wunlink(wide_temp.c_str());  // a leftover of a write that was cut short
    const int fd = ::_wopen(wide_temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        if (error) *error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    // _commit flushes the file's buffers to the disk (FlushFileBuffers) before the replace.
    const bool written = writer->write_all(fd, bytes) && ::_commit(fd) == 0;
    const int saved_errno = errno;
    const bool closed = ::_close(fd) == 0;
    if (!written || !closed) {
        ::_wunlink(wide_temp.c_str());
        if (error) *error = "cannot write " + path + ": " + std::strerror(saved_errno ? saved_errno : EIO);
        return false;
    }
    if (!MoveFileExW(wide_temp.c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string why = last_error_text();
        ::_wunlink(wide_temp.c_str());
        if (error) *error = "cannot replace " + path + ": " + why;
        return false;
    }
    return true;
}

std::string local_time_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (localtime_s(&local, &now) == 0) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

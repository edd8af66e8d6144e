// The crash report on Windows: an unhandled exception's filter. It runs on the crashing thread
// with the process still whole enough for plain Win32 calls; it allocates nothing and writes
// only the new report. The filter then lets Windows end the process as it would have.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crash.h"
#include "platform/crash_report.h"

namespace {

wchar_t report_folder[MAX_PATH * 2];
wchar_t log_file[MAX_PATH * 2];
CrashReportHead report_head;

void put(HANDLE file, const char* text, size_t size) {
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(size), &written, nullptr);
}

void put(HANDLE file, const char* text) { put(file, text, std::strlen(text)); }

// The end of the log: on Windows every message goes there (a program with a window has no stderr).
void put_log_end(HANDLE report) {
    HANDLE log = CreateFileW(log_file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    static char tail[4096];
    LARGE_INTEGER size{};
    if (GetFileSizeEx(log, &size)) {
        LARGE_INTEGER from{};
        from.QuadPart = size.QuadPart > static_cast<LONGLONG>(sizeof tail) ? size.QuadPart - sizeof tail : 0;
        DWORD read = 0;
        if (SetFilePointerEx(log, from, nullptr, FILE_BEGIN) && ReadFile(log, tail, sizeof tail, &read, nullptr)) {
            DWORD start = 0;
            if (from.QuadPart > 0) {  // from the first whole line
                while (start < read && tail[start] != '\n') ++start;
                if (start < read) ++start;
            }
            put(report, tail + start, read - start);
        }
    }
    CloseHandle(log);
}

// crash-YYYYMMDD-HHMMSS.txt (UTC), or -2, -3... when a report of the same second is there.
HANDLE open_report(wchar_t* path, size_t room) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    for (int n = 1; n < 10; ++n) {
        wchar_t suffix[8] = L"";
        if (n > 1) _snwprintf(suffix, 8, L"-%d", n);
        _snwprintf(path, room, L"%lscrash-%04u%02u%02u-%02u%02u%02u%ls.txt", report_folder, now.wYear, now.wMonth,
                   now.wDay, now.wHour, now.wMinute, now.wSecond, suffix);
        path[room - 1] = L'\0';
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    static wchar_t path[MAX_PATH * 2 + 64];
    HANDLE report = open_report(path, sizeof path / sizeof path[0]);
    if (report == INVALID_HANDLE_VALUE) return EXCEPTION_CONTINUE_SEARCH;
    put(report, report_head.text, report_head.size);
    char line[160];
    const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
    std::snprintf(line, sizeof line, "Exception: 0x%08lX at %p", record ? record->ExceptionCode : 0ul,
                  record ? record->ExceptionAddress : nullptr);
    put(report, line);
    put(report, crash_messages_heading);
    put_log_end(report);
    // Addresses only, each with the module it lies in: no symbols ship with the game.
    put(report, crash_backtrace_heading);
    void* frames[62];
    const USHORT count = CaptureStackBackTrace(0, 62, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        HMODULE module = nullptr;
        char name[MAX_PATH] = "?";
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(frames[i]), &module)) {
            GetModuleFileNameA(module, name, sizeof name);
        }
        const char* base = std::strrchr(name, '\\');
        std::snprintf(line, sizeof line, "%s(+0x%llx)[%p]\n", base ? base + 1 : name,
                      static_cast<unsigned long long>(reinterpret_cast<const char*>(frames[i]) -
                                                      reinterpret_cast<const char*>(module)),
                      frames[i]);
        put(report, line);
    }
    CloseHandle(report);
    return EXCEPTION_CONTINUE_SEARCH;  // Windows ends the process with the exception's code
}

bool to_wide(const std::string& text, wchar_t* out, size_t room) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out, static_cast<int>(room));
    return n > 0;
}

std::string system_line() {
    // GetVersionEx tells a program without a manifest entry 6.2 whatever Windows it runs on;
    // ntdll's own call says the truth.
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto call = ntdll ? reinterpret_cast<RtlGetVersionCall>(
                                  reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                            : nullptr;
    if (!call || call(&version) != 0) return "OS: Windows\n";
    return "OS: Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
           " build " + std::to_string(version.dwBuildNumber) + "\n";
}

}  // namespace

void report_crashes(const std::string& folder, const std::string& first_line, const std::string& log_path) {
    const std::string where = crash_report_folder(folder);
    if (!to_wide(where + "\\", report_folder, sizeof report_folder / sizeof report_folder[0])) return;
    if (!to_wide(log_path, log_file, sizeof log_file / sizeof log_file[0])) log_file[0] = L'\0';
    prepare_crash_report_head(report_head, first_line, system_line());
    SetUnhandledExceptionFilter(on_unhandled_exception);
}

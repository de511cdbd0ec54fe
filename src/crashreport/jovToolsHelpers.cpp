/*
 * Thin wrappers over Win32 calls that the crash reporter uses to gather report details and to hand
 * the report to the user. Each one turns a failed call into 0, false or an empty string instead of
 * raising. The clipboard helper relies on ResumedThreads from the exception-thread code, because
 * the reporter may hold paused the thread that owns the clipboard.
 */
#include "crashreport/jovToolsHelpers.h"

#include "crashreport/catching/jovExceptThreads.h"
#include "crashreport/jovTools.h"

#include <cstring>
#include <vector>

namespace jov {

// FILETIME counts 100-nanosecond ticks, so the joined 64-bit value divided by 10,000,000 gives
// whole seconds on the FILETIME scale, not Unix time; a failed conversion gives 0.
int64_t NowInSeconds() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME file;
    if (!SystemTimeToFileTime(&now, &file)) return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32 | file.dwLowDateTime) /
                                10'000'000);
}

std::string ModuleFileName(HMODULE module) {
    char name[MAX_PATH + 1];
    // A truncated path makes the call return MAX_PATH, and the clamp keeps the copied length
    // inside the buffer; on failure length is 0 and the result is empty.
    const DWORD length = GetModuleFileNameA(module, name, MAX_PATH);
    return std::string(name, length > MAX_PATH ? MAX_PATH : length);
}

std::string ComputerName() {
    char name[MAX_PATH];
    // On entry length is the buffer size in characters; on success it holds the name's length
    // without its terminating zero.
    DWORD length = sizeof name;
    return GetComputerNameA(name, &length) ? std::string(name, length) : std::string();
}

std::string ReadRegistryString(HKEY root, const char* keyPath, const char* valueName) {
    HKEY key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::string text;
    DWORD type = 0, size = 0;
    // The first query passes no buffer and only learns the value's size; a missing value or a size
    // of 0 leaves the result empty.
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size) {
        // Twice the size: a string value stored without its terminating zero still ends in one.
        std::vector<char> buffer(size * 2, 0);
        DWORD length = size * 2;
        // REG_SZ text is cut at its first zero, while other types such as REG_MULTI_SZ or binary
        // keep every returned byte.
        if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                             &length) == ERROR_SUCCESS)
            text = type == REG_SZ ? std::string(buffer.data()) : std::string(buffer.data(), length);
    }
    // The key is closed on every path once it has been opened.
    RegCloseKey(key);
    return text;
}

bool IsConsoleProgram() {
    IMAGE_NT_HEADERS headers;
    // Reads the PE headers of the main executable; if they cannot be copied, the program does not
    // count as a console one.
    return CopyImageNtHeaders(GetModuleHandleA(nullptr), headers) &&
           headers.OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

bool CopyToClipboard(const std::string& text) {
    // The clipboard's owner may be a thread a report holds: emptying the clipboard would wait for it.
    ResumedThreads running;
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    if (!OpenClipboard(nullptr)) return false;
    bool done = false;
    // The size includes the terminating zero that CF_TEXT needs.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
        if (void* data = GlobalLock(memory)) {
            std::memcpy(data, text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            done = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        // After a successful SetClipboardData the system owns the memory, so it is freed only when
        // the handover failed.
        if (!done) GlobalFree(memory);
    }
    CloseClipboard();
    return done;
}

} // namespace jov

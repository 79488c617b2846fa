// Process-wide services: COM and controls, locale, environment, module path,
// folders, and libraries beside the program.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <ole2.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/gui.h"

namespace platform {

namespace {

Text fromWide(const wchar_t* text, size_t length) { return Text(reinterpret_cast<const char16_t*>(text), length); }

}  // namespace

void initComAndControls() {
    // The web view and the shell both want a single-threaded apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

void setDriveCFolder(const std::string&) {}

unsigned threadLocale() { return static_cast<unsigned>(GetThreadLocale()); }

bool environmentVariable(const Text& name, Text& value) {
    value.clear();
    std::wstring buffer(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(wide(name), &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        // Too small: n is the size needed, the terminating zero included.
        if (n >= buffer.size()) {
            buffer.resize(n);
            continue;
        }
        value = fromWide(buffer.data(), n);
        return true;
    }
}

bool setEnvironmentVariable(const Text& name, const Text& value) {
    return SetEnvironmentVariableW(wide(name), wide(value)) != 0;
}

Text tempPath() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    return n == 0 || n > MAX_PATH ? Text() : fromWide(buffer, n);
}

bool longPathName(const Text& path, Text& longPath) {
    const DWORD needed = GetLongPathNameW(wide(path), nullptr, 0);
    if (needed == 0) return false;
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetLongPathNameW(wide(path), &buffer[0], needed);
    if (n == 0 || n >= needed) return false;
    longPath = fromWide(buffer.data(), n);
    return true;
}

}  // namespace platform

// The WebView2 loader that the program carries inside itself
// (resources/webview2_loader.cmake): written to a copy of the program's own
// in the temporary folder, checked, and loaded from there, never found by
// name.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/gui.h"
#include "platform/win32/webview2_loader.h"

extern "C" {
extern const unsigned char quillbox_webview2_loader[];
extern const size_t quillbox_webview2_loader_size;
}

namespace platform {

namespace {

// Whether the file behind handle holds exactly the carried loader.
bool holdsCarriedLoader(HANDLE file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) ||
        static_cast<unsigned long long>(size.QuadPart) != quillbox_webview2_loader_size) {
        return false;
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::vector<unsigned char> buffer(64 * 1024);
    size_t offset = 0;
    while (offset < quillbox_webview2_loader_size) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) || got == 0) return false;
        if (offset + got > quillbox_webview2_loader_size ||
            memcmp(buffer.data(), quillbox_webview2_loader + offset, got) != 0) {
            return false;
        }
        offset += got;
    }
    return true;
}

// Open for reading, and nobody may write, rename or delete the file while
// the handle is open; the loader's own read-only open still succeeds.
HANDLE openHeld(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Writes the carried loader to path (only as a new file with createNew):
// 0, or the error that stopped it.
DWORD writeCarriedLoader(const std::wstring& path, bool createNew) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, createNew ? CREATE_NEW : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    size_t offset = 0;
    DWORD error = 0;
    while (!error && offset < quillbox_webview2_loader_size) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(quillbox_webview2_loader_size - offset, 1 << 20));
        DWORD put = 0;
        if (!WriteFile(file, quillbox_webview2_loader + offset, chunk, &put, nullptr) || put != chunk) {
            error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        }
        offset += put;
    }
    CloseHandle(file);
    return error;
}

// The copy at path, held open once it holds exactly the carried loader: a
// file there that does is used as it is (another start of the same build
// may have it loaded); one that does not is written over, unless createNew.
// INVALID_HANDLE_VALUE otherwise, with busy set when another program had
// the file open (a second start writing it).
HANDLE holdCopy(const std::wstring& path, bool createNew, bool& busy) {
    busy = false;
    HANDLE held = createNew ? INVALID_HANDLE_VALUE : openHeld(path);
    if (held != INVALID_HANDLE_VALUE) {
        if (holdsCarriedLoader(held)) return held;
        CloseHandle(held);
    } else if (!createNew && GetLastError() == ERROR_SHARING_VIOLATION) {
        busy = true;
        return INVALID_HANDLE_VALUE;
    }
    const DWORD error = writeCarriedLoader(path, createNew);
    if (error) {
        busy = error == ERROR_SHARING_VIOLATION;
        return INVALID_HANDLE_VALUE;
    }
    held = openHeld(path);
    if (held == INVALID_HANDLE_VALUE) {
        busy = GetLastError() == ERROR_SHARING_VIOLATION;
        return INVALID_HANDLE_VALUE;
    }
    if (holdsCarriedLoader(held)) return held;
    CloseHandle(held);
    return INVALID_HANDLE_VALUE;
}

// 64-bit FNV-1a of the carried loader, in 16 hex digits: builds that carry
// different loaders never share a copy.
std::wstring carriedLoaderHash() {
    unsigned long long hash = 14695981039346656037ULL;
    for (size_t i = 0; i < quillbox_webview2_loader_size; ++i) {
        hash = (hash ^ quillbox_webview2_loader[i]) * 1099511628211ULL;
    }
    std::wstring digits(16, L'0');
    for (int i = 15; i >= 0; --i, hash >>= 4) digits[i] = L"0123456789abcdef"[hash & 15];
    return digits;
}

}  // namespace

// Every start of the same build shares one copy. A start that finds it
// being written waits about a second; one that still cannot use it (held by
// another program, read-only, hidden, a folder) writes a fresh copy under a
// name of its own.
HMODULE loadCarriedLoader() {
    const Text temp = tempPath();
    const std::wstring program = programFileName();
    if (temp.empty() || program.empty() || quillbox_webview2_loader_size == 0) return nullptr;
    const std::wstring stem = std::wstring(reinterpret_cast<const wchar_t*>(temp.c_str())) + program +
                              (sizeof(void*) == 8 ? L".x64." : L".x86.") + carriedLoaderHash();
    std::wstring path = stem + L".WebView2Loader.dll";
    HANDLE held = INVALID_HANDLE_VALUE;
    bool busy = false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        held = holdCopy(path, false, busy);
        if (held != INVALID_HANDLE_VALUE || !busy) break;
        Sleep(50);
    }
    if (held == INVALID_HANDLE_VALUE) {
        path = stem + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()) +
               L".WebView2Loader.dll";
        held = holdCopy(path, true, busy);
        if (held == INVALID_HANDLE_VALUE) return nullptr;
    }
    HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows before the search flags (Vista, and 7 without its update)
    // refuses them; there the altered search path starts in the library's
    // own folder, then the system folders.
    if (!loader && GetLastError() == ERROR_INVALID_PARAMETER) {
        loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    // Once mapped, the image no longer follows the file.
    CloseHandle(held);
    return loader;
}

}  // namespace platform

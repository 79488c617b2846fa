// The process entry of the Windows program. The command line and the show
// request are ignored, as the program takes neither.
#include <windows.h>

#include "platform/platform.h"

namespace {

// The program is often started from the Downloads folder, where anyone's
// files land, and from any current folder. Libraries loaded by name (by us,
// by the web view library, by Windows itself on our behalf) must come from
// the system folder only, never from either of those. Statically imported
// libraries are resolved before this runs: the manifest pins those.
void restrictLibrarySearch() {
    // Windows 8 and later, and 7 or Vista with the search update: the system
    // folder only, for every later load by name in the process. Looked up at
    // run time, since a Vista without that update lacks the function.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto setDefaultDirectories =
        kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                     reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : nullptr;
    if (setDefaultDirectories) setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Without it, this at least takes the current folder out of the order
    // (the program's own folder stays first there, which nothing can change).
    // With it, it is harmless: the default directories above already apply.
    SetDllDirectoryW(L"");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // First of all: nothing before this point loads a library by name (the C
    // runtime's start-up and our static objects load none).
    restrictLibrarySearch();
    return appEntry();
}

// The WebView2 loader the program carries.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// The carried loader, written to a file of the program's own in the
// temporary folder (named for the program, the architecture and the
// loader's hash), checked byte for byte against the carried copy while
// nobody can change it, and loaded by that full path with its imports from
// the system folder only. Null when no copy can be written, checked or
// loaded.
HMODULE loadCarriedLoader();

}  // namespace platform

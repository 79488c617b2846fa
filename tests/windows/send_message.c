/* Sends WM_CLOSE to the top-level window with the given title from another
 * process, as a task manager or a script does, and waits up to 5 s for it
 * to be handled. Exit code 0 when the window handled it, 1 otherwise. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    HWND window = FindWindowW(NULL, argv[1]);
    if (!window) return 3;
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &answer) ? 0 : 1;
}

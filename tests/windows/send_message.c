/* Sends a message to the top-level window with the given title from another
 * process and waits up to 5 s for it to be handled:
 *   send-message close TITLE   WM_CLOSE, as a task manager or a script does
 *   send-message ping TITLE    WM_NULL, as Windows asks whether a window hangs
 * Exit code 0 when the window handled it in time, 1 otherwise. */
#include <windows.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    HWND window = FindWindowW(NULL, argv[2]);
    if (!window) return 3;
    const UINT message = wcscmp(argv[1], L"close") == 0 ? WM_CLOSE : WM_NULL;
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) ? 0 : 1;
}

/* Sends a message or keys to the top-level window with the given title from
 * another process:
 *   send-message close TITLE       WM_CLOSE, as a task manager or a script does
 *   send-message ping TITLE        WM_NULL, as Windows asks whether a window hangs
 *   send-message keys TITLE K...   brings the window to the front and types the
 *                                  keys (tab, shift+tab, space, escape) through
 *                                  the system's input queue, as a keyboard does
 * The window is looked for up to 10 s, and a message waits up to 5 s to be
 * handled. Exit code 0 when the window handled the message in time or took
 * the keys; otherwise 1, 2 for a key it does not know, 3 when no such window
 * appeared, with what went wrong on standard output. Started inside a Wine
 * desktop of its own, it reaches that desktop's windows without the X focus. */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

static void press(WORD key, BOOL up) {
    INPUT input;
    ZeroMemory(&input, sizeof input);
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

static int typeKeys(HWND window, int count, wchar_t** keys) {
    int i;
    SetForegroundWindow(window);
    Sleep(200);
    for (i = 0; i < count; ++i) {
        const BOOL shift = wcsncmp(keys[i], L"shift+", 6) == 0;
        const wchar_t* name = shift ? keys[i] + 6 : keys[i];
        const WORD key = wcscmp(name, L"tab") == 0      ? VK_TAB
                         : wcscmp(name, L"space") == 0  ? VK_SPACE
                         : wcscmp(name, L"escape") == 0 ? VK_ESCAPE
                                                        : 0;
        if (!key) return 2;
        if (shift) press(VK_SHIFT, FALSE);
        press(key, FALSE);
        press(key, TRUE);
        if (shift) press(VK_SHIFT, TRUE);
        Sleep(300); /* one key's effects before the next, as a person types */
    }
    return 0;
}

/* Looked for a while rather than once: the tests start this the moment the
 * window shows on the X server. */
static HWND findWindow(const wchar_t* title) {
    int i;
    for (i = 0; i < 100; ++i) {
        HWND window = FindWindowW(NULL, title);
        if (window) return window;
        Sleep(100);
    }
    return NULL;
}

int wmain(int argc, wchar_t** argv) {
    HWND window;
    UINT message;
    DWORD_PTR answer = 0;
    if (argc < 3) return 2;
    window = findWindow(argv[2]);
    if (!window) {
        wprintf(L"no window titled \"%ls\"\n", argv[2]);
        return 3;
    }
    if (wcscmp(argv[1], L"keys") == 0) return typeKeys(window, argc - 3, argv + 3);
    message = wcscmp(argv[1], L"close") == 0 ? WM_CLOSE : WM_NULL;
    if (SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer)) return 0;
    wprintf(L"the window did not handle the message: error %lu\n", GetLastError());
    return 1;
}

/* A stand-in for WebView2's loader and runtime, carried by the test flavour
 * of the program in place of Microsoft's loader: Wine has no WebView2
 * runtime. It implements CreateCoreWebView2EnvironmentWithOptions and the
 * objects the host uses, built from the same WebView2.h, and
 *   - appends what the host does to the file QUILLBOX_TEST_WEBVIEW2_LOG, one
 *     record a line (texts with \n and \\ escaped);
 *   - once the host has set its page, plays the actions of the file
 *     QUILLBOX_TEST_WEBVIEW2_SCRIPT, one a line:
 *       post <text>              a web message from the page
 *       navigate <0|1> <uri>     a navigation (user-initiated or not)
 *       newwindow <0|1> <uri>    a new-window request
 *       permission <kind>        a permission request of that kind number
 *       sleep <ms>               serves the window meanwhile
 *       resize <width> <height>  resizes the container the view is in
 *       move <left> <top>        moves the top-level window
 *       close                    a close request to the top-level window
 *       fail <render|hang|browser>  the render process exits or hangs, or the
 *                                browser process exits, which closes the view
 *                                (its calls then fail) until a new one is made
 *   - with QUILLBOX_TEST_WEBVIEW2_FAIL set to "environment" or "controller",
 *     fails that step as a missing or broken runtime does (the controller
 *     as often and with the HRESULT completeController says);
 *   - with QUILLBOX_TEST_WEBVIEW2_DELAY, a number of milliseconds, starts
 *     that much later, as a slow runtime does;
 *   - with QUILLBOX_TEST_WEBVIEW2_OLD_RUNTIME set, cannot cancel a navigation
 *     to about:blank, as runtimes before 121 cannot;
 *   - with QUILLBOX_TEST_WEBVIEW2_PAGE_LIMIT, a number of characters, refuses
 *     a longer page in NavigateToString, as the runtime refuses one of over
 *     2 MB; the script still plays.
 * Every navigation ends with NavigationCompleted (a cancelled one as a
 * failure), later, as a message, in the order the navigations started; the
 * log's "document" records what the view shows after each.
 * Every object is a single static one; the references the host holds to
 * those it gets are counted (see countReference), and its handlers are
 * released when it removes them. Document scripts complete
 * later, as the runtime's do: see addScript. */
#define COBJMACROS
#include <windows.h>

#include <WebView2.h>
#include <stdio.h>
#include <tlhelp32.h>
#include <stdlib.h>
#include <string.h>

/* Opened on the first record in append mode and kept open. While QUILLBOX_TEST_WEBVIEW2_LOG is
   unset, empty or cannot be opened, it stays NULL, records are dropped, and the open is tried
   again on the next record. */
static FILE* logFile;

/* Writes `kind`, then, when `text` is given, a space and the text in UTF-8, then a newline. A
   newline in the text becomes `\n`, a backslash becomes `\\` and a carriage return is dropped, so
   each record stays on one line. */
static void logText(const char* kind, const wchar_t* text) {
    char* utf8 = NULL;
    int n;
    const char* p;
    if (!logFile) {
        const char* path = getenv("QUILLBOX_TEST_WEBVIEW2_LOG");
        if (!path || !*path || !(logFile = fopen(path, "ab"))) return;
    }
    fputs(kind, logFile);
    if (text) {
        /* The first call asks for the UTF-8 size including the terminator. When it yields 0, a
           one-byte buffer holding an empty string is written instead. */
        n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
        utf8 = malloc(n > 0 ? n : 1);
        utf8[0] = 0;
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, n, NULL, NULL);
        fputc(' ', logFile);
        for (p = utf8; *p; ++p) {
            if (*p == '\n')
                fputs("\\n", logFile);
            else if (*p == '\\')
                fputs("\\\\", logFile);
            else if (*p != '\r')
                fputc(*p, logFile);
        }
        free(utf8);
    }
    fputc('\n', logFile);
    /* Flushed after each record, so the log can be read while the host is still running. */
    fflush(logFile);
}

/* Formats up to four longs into a record that has only a kind. The format may use fewer of them,
   and a line is cut at 255 characters. */
static void logf_(const char* format, long a, long b, long c, long d) {
    char line[256];
    snprintf(line, sizeof line, format, a, b, c, d);
    logText(line, NULL);
}

/* COM out strings are allocated with CoTaskMemAlloc, so the host frees this copy with
   CoTaskMemFree. The result is NULL when the allocation fails. */
static wchar_t* taskCopy(const wchar_t* text) {
    size_t size = (wcslen(text) + 1) * sizeof(wchar_t);
    wchar_t* copy = CoTaskMemAlloc(size);
    if (copy) memcpy(copy, text, size);
    return copy;
}

/* Returns an empty string when the variable is unset, so callers can pass the result straight to
   strcmp. */
static const char* failing(void) {
    const char* fail = getenv("QUILLBOX_TEST_WEBVIEW2_FAIL");
    return fail ? fail : "";
}

/* ---- shared IUnknown ------------------------------------------------------ */

/* The references the host holds to the objects it gets (the environment,
 * the controller, the view, the settings), counted as COM counts them: each
 * change is logged as "references", and a count below zero as
 * "over-released". An out parameter is referenced for the host. */
static void* counted[4];
/* Index i counts references to `counted[i]`: 0 is the environment, 1 the controller, 2 the view
   and 3 the settings, as set in CreateCoreWebView2EnvironmentWithOptions. */
static long references[4];

/* Gives NULL for any object outside the four, such as event arguments and their shared IUnknown
   calls, so those are not counted. */
static long* referencesOf(void* self) {
    int i;
    for (i = 0; i < 4; ++i) {
        if (counted[i] == self) return &references[i];
    }
    return NULL;
}
/* Each change logs all four counts in `counted` order, so the log shows what the host holds after
   every AddRef, Release or pointer handed out. */
static void countReference(void* self, long change) {
    long* count = referencesOf(self);
    if (!count) return;
    *count += change;
    if (*count < 0) logText("over-released", NULL);
    logf_("references %ld %ld %ld %ld", references[0], references[1], references[2], references[3]);
}
/* Answers any interface id with the object itself and counts one reference. It never fails. */
static HRESULT STDMETHODCALLTYPE queryInterface(void* self, REFIID riid, void** object) {
    (void)riid;
    *object = self;
    countReference(self, 1);
    return S_OK;
}
/* The returned 2 and 1 are fixed numbers, not the count. The objects are static and never freed,
   and only the log holds the real count. */
static ULONG STDMETHODCALLTYPE addRef(void* self) {
    countReference(self, 1);
    return 2;
}
static ULONG STDMETHODCALLTYPE release(void* self) {
    countReference(self, -1);
    return 1;
}
/* A shared function in a slot of another interface's table. */
#define AS(table, slot, function) .slot = (__typeof__(((table*)0)->slot))(void (*)(void))(function)
/* The shared functions take `void*`, not each interface's own pointer type, so AS casts them into
   the slots of each table. */
#define UNKNOWN_ENTRIES(table) \
    AS(table, QueryInterface, queryInterface), AS(table, AddRef, addRef), AS(table, Release, release)

/* The programs this process has started so far that are still there: an
 * event handler that starts one (the shell opening a link) does what may
 * pump messages, which the runtime does not allow inside its handlers. */
static long childProcesses(void) {
    /* Walks a snapshot of all processes and counts those whose parent id is this process. It
       returns 0 when no snapshot can be taken. */
    PROCESSENTRY32W entry;
    long count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    /* Process32FirstW requires `dwSize` to be set before it is called. */
    entry.dwSize = sizeof entry;
    if (Process32FirstW(snapshot, &entry)) {
        do {
            if (entry.th32ParentProcessID == GetCurrentProcessId()) ++count;
        } while (Process32NextW(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return count;
}

/* ---- the handlers the host installs ------------------------------------ */

static ICoreWebView2WebMessageReceivedEventHandler* messageHandler;
/* Each variable holds at most one handler, with the reference taken in ADD_HANDLER. Replacing or
   removing the handler releases it. */
static ICoreWebView2NavigationStartingEventHandler* navigationHandler;
static ICoreWebView2NewWindowRequestedEventHandler* newWindowHandler;
static ICoreWebView2PermissionRequestedEventHandler* permissionHandler;
static ICoreWebView2NavigationCompletedEventHandler* completedHandler;
static ICoreWebView2ProcessFailedEventHandler* failedHandler;
/* The browser process has gone: the view's calls fail. */
static int dead;
/* The result of the view's calls after the browser process has exited or the controller has been
   closed. */
#define DEAD_VIEW HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
/* The window given to CreateCoreWebView2Controller. `resize` acts on it, while `move`, `close` and
   parentMoved act on its root window. */
static HWND parentWindow;

/* ---- settings ---------------------------------------------------------- */

#define SETTING(name)                                                                      \
    static HRESULT STDMETHODCALLTYPE put_##name(ICoreWebView2Settings* self, BOOL value) { \
        (void)self;                                                                        \
        logf_("setting " #name " %ld", value ? 1 : 0, 0, 0, 0);                            \
        return S_OK;                                                                       \
    }
/* Each setter only logs its name with 0 or 1 and succeeds. */
SETTING(IsScriptEnabled)
SETTING(IsWebMessageEnabled)
SETTING(AreDefaultScriptDialogsEnabled)
SETTING(IsStatusBarEnabled)
SETTING(AreDevToolsEnabled)
SETTING(AreDefaultContextMenusEnabled)
SETTING(AreHostObjectsAllowed)
SETTING(IsZoomControlEnabled)
SETTING(IsBuiltInErrorPageEnabled)

static ICoreWebView2SettingsVtbl settingsVtbl = {
    UNKNOWN_ENTRIES(ICoreWebView2SettingsVtbl),
    .put_IsScriptEnabled = put_IsScriptEnabled,
    .put_IsWebMessageEnabled = put_IsWebMessageEnabled,
    .put_AreDefaultScriptDialogsEnabled = put_AreDefaultScriptDialogsEnabled,
    .put_IsStatusBarEnabled = put_IsStatusBarEnabled,
    .put_AreDevToolsEnabled = put_AreDevToolsEnabled,
    .put_AreDefaultContextMenusEnabled = put_AreDefaultContextMenusEnabled,
    .put_AreHostObjectsAllowed = put_AreHostObjectsAllowed,
    .put_IsZoomControlEnabled = put_IsZoomControlEnabled,
    .put_IsBuiltInErrorPageEnabled = put_IsBuiltInErrorPageEnabled,
};
static ICoreWebView2Settings settings = {&settingsVtbl};

/* ---- event arguments ------------------------------------------------- */

struct Request {
    /* Every argument object reads this one record, so the arguments of only one event exist at a
       time. `navigate`, `newwindow`, `permission` and the page load clear it first, but `post`
       does not. */
    const wchar_t* uri;
    BOOL user;
    /* `cancel`, `handled`, `newWindow` and `state` are written by the host during the handler and
       logged once the handler has returned. */
    BOOL cancel;
    BOOL handled;
    BOOL newWindow;
    COREWEBVIEW2_PERMISSION_KIND kind;
    COREWEBVIEW2_PERMISSION_STATE state;
    const wchar_t* message;
    UINT64 navigationId;
};
static struct Request request;
/* One counter serves both script navigations and page loads, so ids start at 1 and rise with every
   navigation. */
static UINT64 lastNavigationId;

/* Serves as get_Uri for the navigation, new-window and permission arguments through AS, and hands
   out a new copy on each call. */
static HRESULT STDMETHODCALLTYPE getUri(void* self, LPWSTR* uri) {
    (void)self;
    *uri = taskCopy(request.uri);
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE getUser(void* self, BOOL* user) {
    (void)self;
    *user = request.user;
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE putCancel(ICoreWebView2NavigationStartingEventArgs* self, BOOL cancel) {
    (void)self;
    request.cancel = cancel;
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE getNavigationId(ICoreWebView2NavigationStartingEventArgs* self, UINT64* id) {
    (void)self;
    *id = request.navigationId;
    return S_OK;
}
static ICoreWebView2NavigationStartingEventArgsVtbl navigationArgsVtbl = {
    UNKNOWN_ENTRIES(ICoreWebView2NavigationStartingEventArgsVtbl),
    AS(ICoreWebView2NavigationStartingEventArgsVtbl, get_Uri, getUri),
    AS(ICoreWebView2NavigationStartingEventArgsVtbl, get_IsUserInitiated, getUser), .put_Cancel = putCancel,
    .get_NavigationId = getNavigationId};
static ICoreWebView2NavigationStartingEventArgs navigationArgs = {&navigationArgsVtbl};

/* Completed navigations waiting to be told, oldest first. */
struct Completion {
    UINT64 id;
    BOOL success;
};
#define MAX_COMPLETIONS 64
/* At most 64 completions wait at a time. A navigation that ends while the queue is full logs its
   document but gets no event. */
static struct Completion completions[MAX_COMPLETIONS];
static int completionCount;
/* The completion being told right now. The getters of `completedArgs` read it during Invoke. */
static struct Completion completing;

static HRESULT STDMETHODCALLTYPE getSuccess(ICoreWebView2NavigationCompletedEventArgs* self, BOOL* success) {
    (void)self;
    *success = completing.success;
    return S_OK;
}
/* A success reports UNKNOWN. A failure here always comes from a cancel, so it reports
   OPERATION_CANCELED. */
static HRESULT STDMETHODCALLTYPE getErrorStatus(ICoreWebView2NavigationCompletedEventArgs* self,
                                                COREWEBVIEW2_WEB_ERROR_STATUS* status) {
    (void)self;
    *status =
        completing.success ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE getCompletedId(ICoreWebView2NavigationCompletedEventArgs* self, UINT64* id) {
    (void)self;
    *id = completing.id;
    return S_OK;
}
static ICoreWebView2NavigationCompletedEventArgsVtbl completedArgsVtbl = {
    UNKNOWN_ENTRIES(ICoreWebView2NavigationCompletedEventArgsVtbl), .get_IsSuccess = getSuccess,
    .get_WebErrorStatus = getErrorStatus, .get_NavigationId = getCompletedId};
static ICoreWebView2NavigationCompletedEventArgs completedArgs = {&completedArgsVtbl};

static COREWEBVIEW2_PROCESS_FAILED_KIND failedKind;
static HRESULT STDMETHODCALLTYPE getFailedKind(ICoreWebView2ProcessFailedEventArgs* self,
                                               COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
    (void)self;
    *kind = failedKind;
    return S_OK;
}
static ICoreWebView2ProcessFailedEventArgsVtbl failedArgsVtbl = {
    UNKNOWN_ENTRIES(ICoreWebView2ProcessFailedEventArgsVtbl), .get_ProcessFailedKind = getFailedKind};
static ICoreWebView2ProcessFailedEventArgs failedArgs = {&failedArgsVtbl};

static void CALLBACK tellCompletions(HWND window, UINT message, UINT_PTR timer, DWORD time);
/* A navigation has ended: what the view shows now, and the event later. */
static void completeNavigation(UINT64 id, BOOL shown, const wchar_t* uri) {
    /* The document is logged at once, and only when the navigation shows. The event comes later. */
    if (shown) logText("document", uri);
    if (completionCount == MAX_COMPLETIONS) return;
    completions[completionCount].id = id;
    completions[completionCount].success = shown;
    ++completionCount;
    /* A zero-delay thread timer delivers WM_TIMER only once the host dispatches messages again,
       after the handler that ended the navigation has returned. Each call sets a timer of its own:
       the first to fire tells the whole queue, and later ones find it empty. */
    SetTimer(NULL, 0, 0, tellCompletions);
}

static HRESULT STDMETHODCALLTYPE putHandled(ICoreWebView2NewWindowRequestedEventArgs* self, BOOL handled) {
    (void)self;
    request.handled = handled;
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE putNewWindow(ICoreWebView2NewWindowRequestedEventArgs* self, ICoreWebView2* view) {
    (void)self;
    /* Only whether the host supplied a view is kept. */
    request.newWindow = view != NULL;
    return S_OK;
}
static ICoreWebView2NewWindowRequestedEventArgsVtbl newWindowArgsVtbl = {
    UNKNOWN_ENTRIES(ICoreWebView2NewWindowRequestedEventArgsVtbl),
    AS(ICoreWebView2NewWindowRequestedEventArgsVtbl, get_Uri, getUri),
    AS(ICoreWebView2NewWindowRequestedEventArgsVtbl, get_IsUserInitiated, getUser), .put_Handled = putHandled,
    .put_NewWindow = putNewWindow};
static ICoreWebView2NewWindowRequestedEventArgs newWindowArgs = {&newWindowArgsVtbl};

static HRESULT STDMETHODCALLTYPE getKind(ICoreWebView2PermissionRequestedEventArgs* self,
                                         COREWEBVIEW2_PERMISSION_KIND* kind) {
    (void)self;
    *kind = request.kind;
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE putState(ICoreWebView2PermissionRequestedEventArgs* self,
                                          COREWEBVIEW2_PERMISSION_STATE state) {
    (void)self;
    request.state = state;
    return S_OK;
}
static ICoreWebView2PermissionRequestedEventArgsVtbl permissionArgsVtbl = {
    UNKNOWN_ENTRIES(ICoreWebView2PermissionRequestedEventArgsVtbl),
    AS(ICoreWebView2PermissionRequestedEventArgsVtbl, get_Uri, getUri),
    AS(ICoreWebView2PermissionRequestedEventArgsVtbl, get_IsUserInitiated, getUser), .get_PermissionKind = getKind,
    .put_State = putState};
static ICoreWebView2PermissionRequestedEventArgs permissionArgs = {&permissionArgsVtbl};

/* Returns the posted text as it was written in the script. */
static HRESULT STDMETHODCALLTYPE tryGetMessage(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* message) {
    (void)self;
    *message = taskCopy(request.message);
    return S_OK;
}
static ICoreWebView2WebMessageReceivedEventArgsVtbl messageArgsVtbl = {
    UNKNOWN_ENTRIES(ICoreWebView2WebMessageReceivedEventArgsVtbl), .TryGetWebMessageAsString = tryGetMessage};
static ICoreWebView2WebMessageReceivedEventArgs messageArgs = {&messageArgsVtbl};

/* ---- the script of actions --------------------------------------------- */

static wchar_t** actions;
/* `nextAction` survives between timer calls, so after a `sleep` play resumes at the action that
   follows it. */
static int actionCount, nextAction;
/* Declared here so that play can pass it as the sender; its table is filled in further down. */
static ICoreWebView2 view;

/* Reads one action per line as UTF-8, strips line ends and skips blank lines. A line over 65535
   bytes is split by fgets into several actions. Without a readable file there are no actions, and
   play only logs `script-done`. */
static void loadScript(void) {
    const char* path = getenv("QUILLBOX_TEST_WEBVIEW2_SCRIPT");
    FILE* file;
    char line[65536];
    if (!path || !*path || !(file = fopen(path, "rb"))) return;
    while (fgets(line, sizeof line, file)) {
        size_t n = strlen(line);
        int wideLength;
        while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
        if (!n) continue;
        /* Passing -1 as the length makes the count include the terminator. */
        wideLength = MultiByteToWideChar(CP_UTF8, 0, line, -1, NULL, 0);
        actions = realloc(actions, sizeof(wchar_t*) * (actionCount + 1));
        actions[actionCount] = malloc(sizeof(wchar_t) * wideLength);
        MultiByteToWideChar(CP_UTF8, 0, line, -1, actions[actionCount], wideLength);
        ++actionCount;
    }
    fclose(file);
}

static void CALLBACK playActions(HWND window, UINT message, UINT_PTR timer, DWORD time);

/* Runs actions in order and calls handlers directly, with `view` as the sender. A `sleep` hands
   the rest to a timer; reaching the end logs `script-done`. */
static void play(void) {
    while (nextAction < actionCount) {
        const wchar_t* action = actions[nextAction++];
        const wchar_t* argument = wcschr(action, L' ');
        /* The argument is the text after the first space, or empty when there is none. */
        argument = argument ? argument + 1 : L"";
        if (wcsncmp(action, L"post ", 5) == 0) {
            /* The record is not cleared here, so fields left by an earlier event remain. */
            request.message = argument;
            logText("post", argument);
            if (messageHandler) ICoreWebView2WebMessageReceivedEventHandler_Invoke(messageHandler, &view, &messageArgs);
        } else if (wcsncmp(action, L"navigate ", 9) == 0 || wcsncmp(action, L"newwindow ", 10) == 0) {
            memset(&request, 0, sizeof request);
            request.user = argument[0] == L'1';
            request.uri = argument[0] ? argument + 2 : L"";
            /* Both actions start with n, so the second letter tells navigate apart. */
            if (action[0] == L'n' && action[1] == L'a') {
                /* With OLD_RUNTIME set, a cancel of `about:blank` is ignored: the navigation still
                   shows and completes as a success. */
                const BOOL uncancellable =
                    getenv("QUILLBOX_TEST_WEBVIEW2_OLD_RUNTIME") && wcscmp(request.uri, L"about:blank") == 0;
                /* Child processes are counted before and after the handler. A higher count
                   afterwards means the handler started a program inside the event. */
                const long before = childProcesses();
                request.navigationId = ++lastNavigationId;
                if (navigationHandler) {
                    ICoreWebView2NavigationStartingEventHandler_Invoke(navigationHandler, &view, &navigationArgs);
                }
                if (childProcesses() > before) logText("started-inside-event", L"NavigationStarting");
                logf_("navigation user=%ld cancel=%ld", request.user, request.cancel, 0, 0);
                /* `shown` is `!cancel` unless the navigation is uncancellable. A cancel of
                   `about:blank` under OLD_RUNTIME therefore still gives 1. */
                completeNavigation(request.navigationId, !request.cancel || uncancellable, request.uri);
            } else {
                const long before = childProcesses();
                if (newWindowHandler) {
                    ICoreWebView2NewWindowRequestedEventHandler_Invoke(newWindowHandler, &view, &newWindowArgs);
                }
                if (childProcesses() > before) logText("started-inside-event", L"NewWindowRequested");
                logf_("new-window user=%ld handled=%ld window=%ld", request.user, request.handled, request.newWindow,
                      0);
            }
        } else if (wcsncmp(action, L"permission ", 11) == 0) {
            memset(&request, 0, sizeof request);
            request.uri = L"about:blank";
            /* `_wtoi` gives 0 for text that is not a number, so such a request is sent as kind 0. */
            request.kind = (COREWEBVIEW2_PERMISSION_KIND)_wtoi(argument);
            /* Starts at DEFAULT, so the logged state shows whether the host chose one. */
            request.state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
            if (permissionHandler) {
                ICoreWebView2PermissionRequestedEventHandler_Invoke(permissionHandler, &view, &permissionArgs);
            }
            logf_("permission kind=%ld state=%ld", request.kind, request.state, 0, 0);
        } else if (wcsncmp(action, L"sleep ", 6) == 0) {
            /* The host's message loop runs during the wait. Returning here ends this run, and
               since `nextAction` has already moved past the `sleep`, the timer resumes at the next
               action. */
            SetTimer(NULL, 0, (UINT)_wtoi(argument), playActions);
            return;
        } else if (wcsncmp(action, L"resize ", 7) == 0) {
            const wchar_t* height = wcschr(argument, L' ');
            /* `resize W H` sets the parent's size and keeps its position. A missing height gives
               0. */
            SetWindowPos(parentWindow, NULL, 0, 0, _wtoi(argument), height ? _wtoi(height + 1) : 0,
                         SWP_NOMOVE | SWP_NOZORDER);
        } else if (wcsncmp(action, L"move ", 5) == 0) {
            const wchar_t* top = wcschr(argument, L' ');
            SetWindowPos(GetAncestor(parentWindow, GA_ROOT), NULL, _wtoi(argument), top ? _wtoi(top + 1) : 0, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER);
        } else if (wcscmp(action, L"close") == 0) {
            /* Posted rather than sent, so the close arrives through the host's own message loop. */
            PostMessageW(GetAncestor(parentWindow, GA_ROOT), WM_CLOSE, 0, 0);
        } else if (wcsncmp(action, L"fail ", 5) == 0) {
            /* Any argument other than `browser` or `hang` counts as a render process exit. */
            failedKind = wcscmp(argument, L"browser") == 0 ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                         : wcscmp(argument, L"hang") == 0 ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                                                          : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
            logText("process-failed", argument);
            if (failedKind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
                /* The view's calls return DEAD_VIEW from now until completeController creates a
                   new controller. */
                dead = 1;
            } else if (failedKind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
                /* A render exit logs an error page as the document. A hang changes nothing that is
                   shown. */
                logText("document", L"(error page)");
            }
            if (failedHandler) ICoreWebView2ProcessFailedEventHandler_Invoke(failedHandler, &view, &failedArgs);
        }
    }
    logText("script-done", NULL);
}

static void CALLBACK playActions(HWND window, UINT message, UINT_PTR timer, DWORD time) {
    (void)window, (void)message, (void)time;
    /* The timers have no window, so each SetTimer makes a new id. Killing the timer first makes
       each one fire only once; every timer callback here does the same. */
    KillTimer(NULL, timer);
    play();
}

/* ---- the core web view ------------------------------------------------- */

static HRESULT STDMETHODCALLTYPE getSettings(ICoreWebView2* self, ICoreWebView2Settings** out) {
    (void)self;
    *out = &settings;
    /* The settings object is counted as handed out to the host. */
    countReference(&settings, 1);
    return S_OK;
}
static void logDocumentScripts(void);
/* The script plays once, from the first page on. */
static void startPlaying(void) {
    /* Set on the first call, so later pages neither reload nor replay the script. */
    static int playing;
    if (playing) return;
    playing = 1;
    loadScript();
    /* Started on a timer, so actions run from the host's message loop rather than inside the call
       that reached here. */
    SetTimer(NULL, 0, 10, playActions);
}
/* Given out by navigateToString and used once the page's navigation starts on its timer. */
static UINT64 pageNavigationId;
static void CALLBACK startPageNavigation(HWND window, UINT message, UINT_PTR timer, DWORD time) {
    (void)window, (void)message, (void)time;
    KillTimer(NULL, timer);
    /* The page's own navigation reaches the handler as `about:blank`, not user-initiated, carrying
       the id navigateToString gave out. */
    memset(&request, 0, sizeof request);
    request.uri = L"about:blank";
    request.navigationId = pageNavigationId;
    if (navigationHandler)
        ICoreWebView2NavigationStartingEventHandler_Invoke(navigationHandler, &view, &navigationArgs);
    logf_("page-navigation cancel=%ld", request.cancel, 0, 0, 0);
    /* A cancelled page does not show and completes as a failure. */
    completeNavigation(request.navigationId, !request.cancel, L"(the page)");
    /* The script starts after the first page's navigation, even when the host cancelled it. */
    startPlaying();
}
/* Returns at once. NavigationStarting for the page reaches the host only after this call has
   returned and messages are dispatched. */
static HRESULT STDMETHODCALLTYPE navigateToString(ICoreWebView2* self, LPCWSTR html) {
    const char* limit = getenv("QUILLBOX_TEST_WEBVIEW2_PAGE_LIMIT");
    (void)self;
    if (dead) return DEAD_VIEW;
    logText("navigate-to-string", html);
    /* Shows which document scripts are ready for this page and which have not yet completed and
       would be missed. */
    logDocumentScripts();
    /* The runtime refuses a page over its limit (2 MB) at once. */
    if (limit && wcslen(html) > (size_t)atol(limit)) {
        /* A refused page still starts the script, and no navigation id is used up. */
        logText("navigate-to-string-refused", NULL);
        startPlaying();
        return E_INVALIDARG;
    }
    /* The page's own load starts later, and passes the navigation handler. */
    pageNavigationId = ++lastNavigationId;
    SetTimer(NULL, 0, 0, startPageNavigation);
    return S_OK;
}
/* A handler is kept, as the runtime keeps it, until it is removed by its
 * token; removing it releases it. */
#define ADD_HANDLER(method, type, variable, name)                                                                \
    static HRESULT STDMETHODCALLTYPE method(ICoreWebView2* self, type* handler, EventRegistrationToken* token) { \
        (void)self;                                                                                              \
        if (dead) return DEAD_VIEW;                                                                              \
        if (variable) variable->lpVtbl->Release(variable);                                                       \
        variable = handler;                                                                                      \
        handler->lpVtbl->AddRef(handler);                                                                        \
        token->value = (INT64)(INT_PTR)handler;                                                                  \
        logText("handler " name, NULL);                                                                          \
        return S_OK;                                                                                             \
    }                                                                                                            \
    static HRESULT STDMETHODCALLTYPE remove_##method(ICoreWebView2* self, EventRegistrationToken token) {        \
        (void)self;                                                                                              \
        if (variable && token.value == (INT64)(INT_PTR)variable) {                                               \
            variable->lpVtbl->Release(variable);                                                                 \
            variable = NULL;                                                                                     \
            logText("handler-removed " name, NULL);                                                              \
        }                                                                                                        \
        return S_OK;                                                                                             \
    }
/* The token is the handler pointer itself. Adding fails on a dead view and releases any handler it
   replaces. Removing works even on a dead view, but acts only when the token matches the current
   handler, so a token kept from a replaced handler does nothing. */
ADD_HANDLER(addNavigationStarting, ICoreWebView2NavigationStartingEventHandler, navigationHandler, "NavigationStarting")
ADD_HANDLER(addNewWindow, ICoreWebView2NewWindowRequestedEventHandler, newWindowHandler, "NewWindowRequested")
ADD_HANDLER(addPermission, ICoreWebView2PermissionRequestedEventHandler, permissionHandler, "PermissionRequested")
ADD_HANDLER(addMessage, ICoreWebView2WebMessageReceivedEventHandler, messageHandler, "WebMessageReceived")
ADD_HANDLER(addCompleted, ICoreWebView2NavigationCompletedEventHandler, completedHandler, "NavigationCompleted")
ADD_HANDLER(addProcessFailed, ICoreWebView2ProcessFailedEventHandler, failedHandler, "ProcessFailed")

static void CALLBACK tellCompletions(HWND window, UINT message, UINT_PTR timer, DWORD time) {
    int i;
    (void)window, (void)message, (void)time;
    KillTimer(NULL, timer);
    for (i = 0; i < completionCount; ++i) {
        /* `completedArgs` reads `completing` while the handler runs. */
        completing = completions[i];
        logf_("navigation-completed id=%ld success=%ld", (long)completing.id, completing.success, 0, 0);
        if (completedHandler)
            ICoreWebView2NavigationCompletedEventHandler_Invoke(completedHandler, &view, &completedArgs);
    }
    completionCount = 0;
}

/* Document scripts as the runtime keeps them: added scripts are ready only
 * once their completion has arrived, which happens later, as a message,
 * while the thread dispatches messages, in the order they were added. */
#define MAX_SCRIPTS 256
/* Script numbers start at 1 and index 0 of the arrays is unused, hence MAX_SCRIPTS + 1 entries. */
static int scriptNumber;
static int scriptReady[MAX_SCRIPTS + 1];
static int scriptRemoved[MAX_SCRIPTS + 1];
static ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* scriptDone[MAX_SCRIPTS + 1];
/* Every script up to this number has had its completion. */
static int scriptsCompleted;

static void CALLBACK completeScripts(HWND window, UINT message, UINT_PTR timer, DWORD time) {
    (void)window, (void)message, (void)time;
    KillTimer(NULL, timer);
    /* Completes all scripts added so far, oldest first, in one timer call. Each handler receives
       the id `script-N` and is released after its call. */
    while (scriptsCompleted < scriptNumber) {
        const int number = ++scriptsCompleted;
        wchar_t id[32];
        swprintf(id, 32, L"script-%d", number);
        scriptReady[number] = 1;
        if (scriptDone[number]) {
            ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler_Invoke(scriptDone[number], S_OK, id);
            scriptDone[number]->lpVtbl->Release(scriptDone[number]);
            scriptDone[number] = NULL;
        }
    }
}

/* Returns at once. The id reaches the host only through the completion, which arrives on a timer.
   `done` may be NULL, in which case the script still becomes ready. Once 256 scripts have been
   added, further calls fail with E_OUTOFMEMORY. */
static HRESULT STDMETHODCALLTYPE addScript(ICoreWebView2* self, LPCWSTR script,
                                           ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) {
    wchar_t id[32];
    (void)self;
    if (dead) return DEAD_VIEW;
    if (scriptNumber == MAX_SCRIPTS) return E_OUTOFMEMORY;
    /* The third script added, for example, gets the id `script-3`. */
    swprintf(id, 32, L"script-%d", ++scriptNumber);
    logText("document-script", id);
    logText("document-script-text", script);
    if (done) done->lpVtbl->AddRef(done); /* held until it has been called */
    scriptDone[scriptNumber] = done;
    SetTimer(NULL, 0, 0, completeScripts);
    return S_OK;
}
/* Logs the id even on a dead view. An id of another form, or a number outside 1 to `scriptNumber`,
   marks nothing. */
static HRESULT STDMETHODCALLTYPE removeScript(ICoreWebView2* self, LPCWSTR id) {
    int number = 0;
    (void)self;
    logText("remove-document-script", id);
    if (wcsncmp(id, L"script-", 7) == 0) number = (int)wcstol(id + 7, NULL, 10);
    if (number > 0 && number <= scriptNumber) scriptRemoved[number] = 1;
    return S_OK;
}
/* The document scripts a new document would run now, and those added but
 * not yet ready, which it would not. */
static void logDocumentScripts(void) {
    /* With scripts 1 to 3 added, 2 removed and only 1 completed, the record reads `ready=1
       waiting=1`. */
    long ready = 0, waiting = 0;
    int i;
    for (i = 1; i <= scriptNumber; ++i) {
        if (scriptRemoved[i]) continue;
        if (scriptReady[i])
            ++ready;
        else
            ++waiting;
    }
    logf_("document-scripts ready=%ld waiting=%ld", ready, waiting, 0, 0);
}
/* Scripts run later, and their completions come after, in order. */
#define MAX_EXECUTED 256
static ICoreWebView2ExecuteScriptCompletedHandler* executed[MAX_EXECUTED];
static int executedCount;
static void CALLBACK completeExecuted(HWND window, UINT message, UINT_PTR timer, DWORD time) {
    /* Taken out first: a completion may run further scripts. */
    ICoreWebView2ExecuteScriptCompletedHandler* due[MAX_EXECUTED];
    /* The list is emptied before any handler runs. Scripts run by a completion are queued afresh
       from index 0, under a timer of their own. */
    const int count = executedCount;
    int i;
    (void)window, (void)message, (void)time;
    KillTimer(NULL, timer);
    memcpy(due, executed, sizeof(due[0]) * (size_t)count);
    executedCount = 0;
    for (i = 0; i < count; ++i) {
        /* Every script completes with S_OK and the JSON text `null`. */
        ICoreWebView2ExecuteScriptCompletedHandler_Invoke(due[i], S_OK, L"null");
        ICoreWebView2ExecuteScriptCompletedHandler_Release(due[i]);
    }
}
static HRESULT STDMETHODCALLTYPE executeScript(ICoreWebView2* self, LPCWSTR script,
                                               ICoreWebView2ExecuteScriptCompletedHandler* done) {
    (void)self;
    if (dead) return DEAD_VIEW;
    logText("execute", script);
    /* Without a handler, or with 256 already waiting, the script is only logged and no completion
       follows. */
    if (done && executedCount < MAX_EXECUTED) {
        ICoreWebView2ExecuteScriptCompletedHandler_AddRef(done); /* held until it has been called */
        executed[executedCount++] = done;
        SetTimer(NULL, 0, 0, completeExecuted);
    }
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE openDevTools(ICoreWebView2* self) {
    (void)self;
    logText("dev-tools-opened", NULL);
    return S_OK;
}

/* The `remove_` names come from ADD_HANDLER, which prefixes the add method's name. */
static ICoreWebView2Vtbl viewVtbl = {
    UNKNOWN_ENTRIES(ICoreWebView2Vtbl),
    .get_Settings = getSettings,
    .NavigateToString = navigateToString,
    .add_NavigationStarting = addNavigationStarting,
    .remove_NavigationStarting = remove_addNavigationStarting,
    .add_NavigationCompleted = addCompleted,
    .remove_NavigationCompleted = remove_addCompleted,
    .add_ProcessFailed = addProcessFailed,
    .remove_ProcessFailed = remove_addProcessFailed,
    .add_PermissionRequested = addPermission,
    .remove_PermissionRequested = remove_addPermission,
    .AddScriptToExecuteOnDocumentCreated = addScript,
    .RemoveScriptToExecuteOnDocumentCreated = removeScript,
    .ExecuteScript = executeScript,
    .add_WebMessageReceived = addMessage,
    .remove_WebMessageReceived = remove_addMessage,
    .add_NewWindowRequested = addNewWindow,
    .remove_NewWindowRequested = remove_addNewWindow,
    .OpenDevToolsWindow = openDevTools,
};
static ICoreWebView2 view = {&viewVtbl};

/* ---- the controller ---------------------------------------------------- */

static HRESULT STDMETHODCALLTYPE putVisible(ICoreWebView2Controller* self, BOOL visible) {
    (void)self;
    logf_("visible %ld", visible ? 1 : 0, 0, 0, 0);
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE putBounds(ICoreWebView2Controller* self, RECT bounds) {
    (void)self;
    logf_("bounds %ld %ld %ld %ld", bounds.left, bounds.top, bounds.right, bounds.bottom);
    return S_OK;
}
/* The view is counted as handed out to the host. */
static HRESULT STDMETHODCALLTYPE getCoreWebView2(ICoreWebView2Controller* self, ICoreWebView2** out) {
    (void)self;
    *out = &view;
    countReference(&view, 1);
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE moveFocus(ICoreWebView2Controller* self, COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    (void)self;
    logf_("move-focus %ld", (long)reason, 0, 0, 0);
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE parentMoved(ICoreWebView2Controller* self) {
    RECT frame;
    (void)self;
    /* Logs the root window's current top-left corner, so a `move` action followed by this
       notification shows the new position. */
    GetWindowRect(GetAncestor(parentWindow, GA_ROOT), &frame);
    logf_("parent-moved %ld %ld", frame.left, frame.top, 0, 0);
    return S_OK;
}
/* Makes the view dead just as a browser exit does. A later successful controller creation brings
   it back. */
static HRESULT STDMETHODCALLTYPE closeController(ICoreWebView2Controller* self) {
    (void)self;
    logText("controller-closed", NULL);
    dead = 1;
    return S_OK;
}
static ICoreWebView2ControllerVtbl controllerVtbl = {UNKNOWN_ENTRIES(ICoreWebView2ControllerVtbl),
                                                     .Close = closeController,
                                                     .put_IsVisible = putVisible,
                                                     .put_Bounds = putBounds,
                                                     .get_CoreWebView2 = getCoreWebView2,
                                                     .MoveFocus = moveFocus,
                                                     .NotifyParentWindowPositionChanged = parentMoved};
static ICoreWebView2Controller controller = {&controllerVtbl};

/* ---- the environment --------------------------------------------------- */

static ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* controllerDone;
/* Each creation handler is held by an AddRef until its completion has been told. `controllerDone`
   is replaced on every creation. */
static ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentDone;
static ICoreWebView2Environment environment;

/* Completions arrive later, as window messages, as the runtime's do. */
/* With QUILLBOX_TEST_WEBVIEW2_FAIL "controller", creation fails every time,
 * or only the first QUILLBOX_TEST_WEBVIEW2_FAIL_TIMES times; with the
 * HRESULT QUILLBOX_TEST_WEBVIEW2_FAIL_RESULT (hexadecimal), else E_FAIL. */
static int controllersAsked;
/* Completes one controller request: either the configured failure or a new live controller. */
static void CALLBACK completeController(HWND window, UINT message, UINT_PTR timer, DWORD time) {
    const char* times = getenv("QUILLBOX_TEST_WEBVIEW2_FAIL_TIMES");
    const char* result = getenv("QUILLBOX_TEST_WEBVIEW2_FAIL_RESULT");
    /* Failure applies only with FAIL set to `controller`. With FAIL_TIMES set, each attempt raises
       the counter and only that many attempts fail, so FAIL_TIMES=2 fails the first two and lets
       the third succeed. Without FAIL_TIMES every attempt fails and the counter stays untouched. */
    const int fail = strcmp(failing(), "controller") == 0 && (!times || ++controllersAsked <= atoi(times));
    /* FAIL_RESULT is read in base 16 and may carry a 0x prefix. When it is unset or empty, E_FAIL
       is used. */
    const HRESULT failure = result && *result ? (HRESULT)strtoul(result, NULL, 16) : E_FAIL;
    (void)window, (void)message, (void)time;
    KillTimer(NULL, timer);
    logText(fail ? "controller-failed" : "controller-created", NULL);
    if (!fail) {
        /* A new view: alive, with no document scripts of the old one. */
        int i;
        dead = 0;
        /* Every earlier script is marked removed, so logDocumentScripts counts only the scripts
           added to the new view. */
        for (i = 1; i <= scriptNumber; ++i) scriptRemoved[i] = 1;
    }
    /* On failure the host gets a NULL controller. The handler's reference is released either way. */
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler_Invoke(controllerDone, fail ? failure : S_OK,
                                                                     fail ? NULL : &controller);
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler_Release(controllerDone);
}

static HRESULT STDMETHODCALLTYPE createController(ICoreWebView2Environment* self, HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
    wchar_t className[64] = L"";
    RECT client;
    (void)self;
    /* Replaced on every call, so actions act on the latest parent window. */
    parentWindow = parent;
    GetClassNameW(parent, className, 64);
    GetClientRect(parent, &client);
    logText("controller-parent", className);
    logf_("parent-client %ld %ld", client.right, client.bottom, 0, 0);
    controllerDone = done;
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler_AddRef(done);
    /* The completion follows 50 ms later, on a timer. */
    SetTimer(NULL, 0, 50, completeController);
    return S_OK;
}
static ICoreWebView2EnvironmentVtbl environmentVtbl = {UNKNOWN_ENTRIES(ICoreWebView2EnvironmentVtbl),
                                                       .CreateCoreWebView2Controller = createController};
static ICoreWebView2Environment environment = {&environmentVtbl};

/* The environment always succeeds once creation has got this far. */
static void CALLBACK completeEnvironment(HWND window, UINT message, UINT_PTR timer, DWORD time) {
    (void)window, (void)message, (void)time;
    KillTimer(NULL, timer);
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler_Invoke(environmentDone, S_OK, &environment);
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler_Release(environmentDone);
}

/* The exported entry point. It logs the given folders, the options and the extra browser
   arguments, then either fails at once or completes the environment on a timer. */
__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                             ICoreWebView2EnvironmentOptions* options,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    wchar_t arguments[32768];
    /* `n` is 0 when the variable is unset, the length without the terminator when the value fits,
       and the size needed when it does not. Only `0 < n < 32768` means the text is in `arguments`. */
    DWORD n = GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", arguments, 32768);
    logText("browser-folder", browserExecutableFolder ? browserExecutableFolder : L"(none)");
    logText("user-data-folder", userDataFolder ? userDataFolder : L"(none)");
    logText("options", options ? L"given" : L"(none)");
    logText("browser-arguments", n > 0 && n < 32768 ? arguments : L"(unset)");
    /* Set again on each call, but the counts are never reset, so they carry on across
       environments. */
    counted[0] = &environment;
    counted[1] = &controller;
    counted[2] = &view;
    counted[3] = &settings;
    /* No runtime: the loader's own answer when it finds none. */
    if (strcmp(failing(), "environment") == 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    environmentDone = done;
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler_AddRef(done);
    /* The delay defaults to 50 ms. It is read with atoi, so text that is not a number gives 0 and
       an immediate timer. */
    SetTimer(NULL, 0, getenv("QUILLBOX_TEST_WEBVIEW2_DELAY") ? (UINT)atoi(getenv("QUILLBOX_TEST_WEBVIEW2_DELAY")) : 50,
             completeEnvironment);
    return S_OK;
}

// The web view engine on Windows: WebView2 through its COM interfaces, with
// the page side of the bridge of platform/webview_bridge. The WebView2
// loader comes from webview2_loader.cpp, never found by name.
#include <windows.h>
#include <shlobj.h>

#include <WebView2.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/webview_bridge.h"
#include "platform/win32/browser_arguments.h"
#include "platform/win32/com_handler.h"
#include "platform/win32/gui.h"
#include "platform/win32/webview2_loader.h"

namespace platform {

namespace {

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

std::wstring wideFrom(const std::string& utf8) {
    const Text text = utf8ToText(utf8);
    return std::wstring(reinterpret_cast<const wchar_t*>(text.c_str()), text.size());
}

std::string utf8From(const wchar_t* text) {
    return text ? textToUtf8(Text(reinterpret_cast<const char16_t*>(text))) : std::string();
}

// Adds a handler of a view's event through add (one of its add_... methods)
// that calls on with the event's arguments, and keeps in removers what
// takes it off again through remove (the matching remove_... method).
template <typename HandlerInterface, typename EventArgs, typename Add, typename Remove>
bool addHandler(ICoreWebView2* view, Add add, Remove remove, const IID& iid, std::function<HRESULT(EventArgs*)> on,
                std::vector<std::function<void()>>& removers) {
    EventRegistrationToken token;
    const HRESULT added =
        (view->*add)(make<HandlerInterface>(iid, std::function<HRESULT(ICoreWebView2*, EventArgs*)>(
                                                     [on](ICoreWebView2*, EventArgs* args) { return on(args); })),
                     &token);
    if (FAILED(added)) return false;
    removers.push_back([view, remove, token] { (view->*remove)(token); });
    return true;
}

// The address of a navigation or a new window that the user started, for
// the opener (which sends web and mail addresses to the default browser);
// empty for one that a script started, which goes nowhere.
template <typename EventArgs>
Text userAddress(EventArgs* args) {
    BOOL user = FALSE;
    LPWSTR uri = nullptr;
    Text address;
    if (SUCCEEDED(args->get_IsUserInitiated(&user)) && user && SUCCEEDED(args->get_Uri(&uri)) && uri) {
        address = Text(reinterpret_cast<const char16_t*>(uri));
    }
    if (uri) CoTaskMemFree(uri);
    return address;
}

// ---- the engine -------------------------------------------------------------

constexpr wchar_t kQueueClass[] = L"QuillboxWebViewQueue";
constexpr UINT kRunQueued = WM_APP + 1;
// How often creation is tried before the window stays empty for the run.
constexpr int kCreationAttempts = 3;
// How often a run recovers from a failed browser or render process; after
// that the window stays empty.
constexpr int kRecoveries = 3;

class WebView2Engine : public WebViewEngine {
public:
    ~WebView2Engine() override {
        // The windows forget the engine, its own window goes, and the view
        // is closed with nothing left that points back at the engine.
        if (queue_) DestroyWindow(queue_);
        if (WindowState* state = container_ ? windowState(container_) : nullptr) state->resized = nullptr;
        if (WindowState* top = container_ ? windowState(GetAncestor(container_, GA_ROOT)) : nullptr) {
            top->activated = nullptr;
            top->moved = nullptr;
        }
        closeView();
    }

    bool start(HWND container, bool debug);

    void setCalls(WebViewCalls calls) override { calls_ = std::move(calls); }
    void bind(const std::string& name) override {
        bound_.insert(name);
        updateDocumentScript();
        execute(bindScript(name));
    }
    void unbind(const std::string& name) override {
        if (!bound_.erase(name)) return;
        updateDocumentScript();
        execute(unbindScript(name));
    }
    void reply(const std::string& id, int status, const std::string& result) override {
        // Queued as the calls are, so replies reach the page in order.
        queue([this, script = replyScript(id, status, result)] { execute(script); });
    }
    void setPage(const std::string& html) override {
        page_ = wideFrom(html);
        pageWaiting_ = true;
        navigateWhenScriptsReady();
    }
    void eval(const std::string& script) override {
        queue([this, script] { execute(script); });
    }
    bool holdFirstPage(void (*opener)(const Text& address)) override {
        holding_ = true;
        opener_ = opener;
        return true;
    }

private:
    void execute(const std::string& script) {
        if (view_) view_->ExecuteScript(wideFrom(script).c_str(), nullptr);
    }
    void queue(std::function<void()> work) {
        queued_.push_back(std::move(work));
        PostMessageW(queue_, kRunQueued, 0, 0);
    }
    static LRESULT CALLBACK queueProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void runOneQueued() {
        if (queued_.empty()) return;
        std::function<void()> work = std::move(queued_.front());
        queued_.pop_front();
        work();
    }
    void resized(int width, int height) {
        if (controller_) controller_->put_Bounds(RECT{0, 0, width, height});
    }
    void moved() {
        if (controller_) controller_->NotifyParentWindowPositionChanged();
    }
    void focus() {
        if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
    void updateDocumentScript();
    // A document script is ready only once WebView2 has completed adding it:
    // the page is set when none is still on its way, so that it starts with
    // the bridge and every bound name, and with no outdated script.
    bool addDocumentScript(const std::string& script, std::function<void(LPCWSTR id)> added);
    void navigateWhenScriptsReady() {
        if (!pageWaiting_ || scriptsOnTheirWay_ > 0) return;
        pageWaiting_ = false;
        navigatePage();
    }
    // The shell may pump messages, which WebView2 does not allow inside its
    // event handlers: the opener runs after the handler has returned, in
    // order with the page's calls.
    void passToOpener(const Text& address) {
        if (address.empty() || !opener_) return;
        queue([opener = opener_, address] { opener(address); });
    }
    void navigatePage() {
        if (!view_ || page_.empty()) return;
        pageLoads_ = 1;
        // Refused (a page over 2 MB), the load never starts: the lock must not
        // let the next navigation through in its place.
        if (FAILED(view_->NavigateToString(page_.c_str()))) pageLoads_ = 0;
    }
    HRESULT onMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
    HRESULT onNavigation(ICoreWebView2NavigationStartingEventArgs* args);
    HRESULT onNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
    HRESULT onNewWindow(ICoreWebView2NewWindowRequestedEventArgs* args);
    HRESULT onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args);
    bool createView();
    bool configure();
    void closeView();
    void recreateView();

    HWND container_ = nullptr;
    HWND queue_ = nullptr;
    CreateEnvironmentFn create_ = nullptr;
    std::wstring userData_;
    bool debug_ = false;
    int recoveries_ = 0;
    // Counts the views made, so that a completion from a view that has gone
    // counts for nothing.
    unsigned viewNumber_ = 0;
    ICoreWebView2Controller* controller_ = nullptr;
    ICoreWebView2* view_ = nullptr;
    WebViewCalls calls_;
    std::set<std::string> bound_;                  // the names the page has
    std::vector<std::function<void()>> removers_;  // take the view's handlers off
    std::deque<std::function<void()>> queued_;
    // The script that defines the bound names in each new document: its id
    // once WebView2 has given it, and how many were added in all, so that an
    // id arriving for an outdated one removes that one.
    std::wstring documentScriptId_;
    unsigned documentScripts_ = 0;
    bool holding_ = false;
    int pageLoads_ = 0;
    UINT64 pageNavigation_ = 0;  // the navigation that loads the program's page
    std::wstring page_;
    bool pageWaiting_ = false;
    int scriptsOnTheirWay_ = 0;
    void (*opener_)(const Text& address) = nullptr;
};

LRESULT CALLBACK WebView2Engine::queueProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunQueued) {
        auto* engine = reinterpret_cast<WebView2Engine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (engine) engine->runOneQueued();
        return 0;
    }
    if (message == WM_NCCREATE) keepCreationState(window, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

void WebView2Engine::updateDocumentScript() {
    if (!view_) return;
    if (!documentScriptId_.empty()) {
        view_->RemoveScriptToExecuteOnDocumentCreated(documentScriptId_.c_str());
        documentScriptId_.clear();
    }
    const std::vector<std::string> names(bound_.begin(), bound_.end());
    const unsigned number = ++documentScripts_;
    addDocumentScript(documentBindScript(names), [this, number](LPCWSTR id) {
        if (number == documentScripts_) {
            documentScriptId_ = id;
        } else if (view_) {
            view_->RemoveScriptToExecuteOnDocumentCreated(id);
        }
    });
}

bool WebView2Engine::addDocumentScript(const std::string& script, std::function<void(LPCWSTR id)> added) {
    const HRESULT started = view_->AddScriptToExecuteOnDocumentCreated(
        wideFrom(script).c_str(),
        make<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            std::function<HRESULT(HRESULT, LPCWSTR)>([this, added, view = viewNumber_](HRESULT result, LPCWSTR id) {
                if (view != viewNumber_) return S_OK;
                if (SUCCEEDED(result) && id) added(id);
                --scriptsOnTheirWay_;
                navigateWhenScriptsReady();
                return S_OK;
            })));
    // A call that failed completes never.
    if (SUCCEEDED(started)) ++scriptsOnTheirWay_;
    return SUCCEEDED(started);
}

HRESULT WebView2Engine::onMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&text)) || !text) return S_OK;
    const std::string message = utf8From(text);
    CoTaskMemFree(text);
    std::string id, method, params;
    // A method nobody bound gets no reply, and its promise never settles.
    if (!parseBridgeMessage(message, id, method, params) || !bound_.count(method)) return S_OK;
    queue([this, id, method, params] {
        if (bound_.count(method) && calls_) calls_(method, id, params);
    });
    return S_OK;
}

// The address of a refused link that the user activated goes to the opener;
// a frame, a form or a script that loads something by itself is just refused.
HRESULT WebView2Engine::onNavigation(ICoreWebView2NavigationStartingEventArgs* args) {
    if (!holding_) return S_OK;
    if (pageLoads_ > 0) {
        --pageLoads_;
        args->get_NavigationId(&pageNavigation_);
        return S_OK;
    }
    args->put_Cancel(TRUE);
    passToOpener(userAddress(args));
    return S_OK;
}

// A runtime before 121 cannot cancel a navigation to about:blank, and a
// document that came in spite of the lock gets the whole bridge: whatever
// completes in place of the program's page is replaced by the page again.
HRESULT WebView2Engine::onNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL shown = FALSE;
    UINT64 id = 0;
    if (!holding_ || page_.empty() || FAILED(args->get_IsSuccess(&shown)) || !shown ||
        FAILED(args->get_NavigationId(&id)) || id == pageNavigation_) {
        return S_OK;
    }
    queue([this] { navigatePage(); });
    return S_OK;
}

HRESULT WebView2Engine::onNewWindow(ICoreWebView2NewWindowRequestedEventArgs* args) {
    // Handled without a window of its own: nothing opens.
    args->put_Handled(TRUE);
    if (!holding_) return S_OK;
    passToOpener(userAddress(args));
    return S_OK;
}

// A render process that exits or hangs leaves an error page or a dead page:
// the page is set again. A browser process that exits takes the view with
// it: a new one is made, with the bindings, and shows the page. Neither runs
// inside the handler, and a run recovers only so often.
HRESULT WebView2Engine::onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (!browser && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED &&
        kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
        return S_OK;  // the runtime recovers from the others itself
    }
    if (recoveries_ == kRecoveries) {
        queue([this] { closeView(); });
        return S_OK;
    }
    ++recoveries_;
    queue([this, browser] {
        if (browser) {
            recreateView();
        } else {
            navigatePage();
        }
    });
    return S_OK;
}

// The handlers go first (they point at the engine), then the controller
// closes the view, and the references go, the view's before the
// controller's.
void WebView2Engine::closeView() {
    for (const auto& remove : removers_) remove();
    removers_.clear();
    if (controller_) controller_->Close();
    release(view_);
    release(controller_);
    ++viewNumber_;
    scriptsOnTheirWay_ = 0;
    documentScriptId_.clear();
}

void WebView2Engine::recreateView() {
    closeView();
    if (!createView()) return;
    updateDocumentScript();
    pageWaiting_ = !page_.empty();
    navigateWhenScriptsReady();
    if (GetActiveWindow() == GetAncestor(container_, GA_ROOT)) focus();
}

bool WebView2Engine::configure() {
    const bool debug = debug_;
    ICoreWebView2Settings* settings = nullptr;
    if (FAILED(view_->get_Settings(&settings)) || !settings) return false;
    const bool set = SUCCEEDED(settings->put_AreDevToolsEnabled(debug ? TRUE : FALSE)) &&
                     SUCCEEDED(settings->put_IsStatusBarEnabled(FALSE)) &&
                     SUCCEEDED(settings->put_AreDefaultScriptDialogsEnabled(TRUE)) &&
                     SUCCEEDED(settings->put_IsWebMessageEnabled(TRUE));
    settings->Release();
    if (!set) return false;

    const bool handled =
        addHandler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2PermissionRequestedEventArgs>(
            view_, &ICoreWebView2::add_PermissionRequested, &ICoreWebView2::remove_PermissionRequested,
            IID_ICoreWebView2PermissionRequestedEventHandler,
            [](ICoreWebView2PermissionRequestedEventArgs* args) {
                COREWEBVIEW2_PERMISSION_KIND kind;
                if (SUCCEEDED(args->get_PermissionKind(&kind)) && kind == COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ) {
                    args->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
                }
                return S_OK;
            },
            removers_) &&
        addHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2WebMessageReceivedEventArgs>(
            view_, &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [this](ICoreWebView2WebMessageReceivedEventArgs* args) { return onMessage(args); }, removers_) &&
        addHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2NavigationStartingEventArgs>(
            view_, &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
            IID_ICoreWebView2NavigationStartingEventHandler,
            [this](ICoreWebView2NavigationStartingEventArgs* args) { return onNavigation(args); }, removers_) &&
        addHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NavigationCompletedEventArgs>(
            view_, &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
            IID_ICoreWebView2NavigationCompletedEventHandler,
            [this](ICoreWebView2NavigationCompletedEventArgs* args) { return onNavigationCompleted(args); },
            removers_) &&
        addHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2NewWindowRequestedEventArgs>(
            view_, &ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [this](ICoreWebView2NewWindowRequestedEventArgs* args) { return onNewWindow(args); }, removers_) &&
        addHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventArgs>(
            view_, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
            IID_ICoreWebView2ProcessFailedEventHandler,
            [this](ICoreWebView2ProcessFailedEventArgs* args) { return onProcessFailed(args); }, removers_);
    if (!handled) return false;

    // Kept for the life of the view: its id is never needed.
    const bool added = addDocumentScript(
        bridgeScript("function (message) { window.chrome.webview.postMessage(message); }"), [](LPCWSTR) {});
    return added && SUCCEEDED(controller_->put_IsVisible(TRUE));
}

// One attempt at an environment and its controller in container, serving
// the window meanwhile: the controller (referenced), or null with the
// failure in outcome. No environment options: the runtime takes its extra
// arguments from WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS.
ICoreWebView2Controller* createController(CreateEnvironmentFn create, const std::wstring& userData, HWND container,
                                          WindowState* top, HRESULT& outcome) {
    // Shared with the completions, which may still arrive after a wait that
    // a close request ended.
    struct Progress {
        bool done = false;
        HRESULT outcome = E_FAIL;
        ICoreWebView2Controller* controller = nullptr;
    };
    auto progress = std::make_shared<Progress>();
    const HRESULT started =
        create(nullptr, userData.c_str(), nullptr,
               make<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                   IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                   std::function<HRESULT(HRESULT, ICoreWebView2Environment*)>(
                       [progress, container](HRESULT result, ICoreWebView2Environment* environment) {
                           if (FAILED(result) || !environment) {
                               progress->outcome = FAILED(result) ? result : E_FAIL;
                               progress->done = true;
                               return S_OK;
                           }
                           const HRESULT asked = environment->CreateCoreWebView2Controller(
                               container, make<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                                              IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                              std::function<HRESULT(HRESULT, ICoreWebView2Controller*)>(
                                                  [progress](HRESULT made, ICoreWebView2Controller* controller) {
                                                      if (SUCCEEDED(made) && controller) {
                                                          controller->AddRef();
                                                          progress->controller = controller;
                                                      }
                                                      progress->outcome = made;
                                                      progress->done = true;
                                                      return S_OK;
                                                  })));
                           if (FAILED(asked)) {
                               progress->outcome = asked;
                               progress->done = true;
                           }
                           return S_OK;
                       })));
    outcome = started;
    if (FAILED(started)) return nullptr;
    MSG msg;
    while (!progress->done && !(top && top->closeRequested)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got < 0) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    outcome = progress->done ? progress->outcome : E_ABORT;
    if (!progress->done || FAILED(progress->outcome)) return nullptr;
    return progress->controller;
}

bool WebView2Engine::start(HWND container, bool debug) {
    static const HMODULE loader = loadCarriedLoader();
    create_ = loader ? reinterpret_cast<CreateEnvironmentFn>(
                           reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")))
                     : nullptr;
    if (!create_) return false;

    static const bool registered = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = queueProcedure;
        windowClass.hInstance = programInstance();
        windowClass.lpszClassName = kQueueClass;
        return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) return false;
    queue_ = CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, programInstance(), this);
    if (!queue_) return false;
    container_ = container;
    debug_ = debug;

    // The user data folder: the roaming application-data folder joined with
    // the program's file name.
    wchar_t appData[MAX_PATH] = {};
    const std::wstring program = programFileName();
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)) || program.empty()) {
        return false;
    }
    userData_ = std::wstring(appData) + L"\\" + program;
    if (!createView()) return false;

    // The container keeps the browser at its client size.
    WindowState* state = windowState(container);
    if (state) {
        state->resized = [](void* context, int width, int height) {
            static_cast<WebView2Engine*>(context)->resized(width, height);
        };
        state->resizedContext = this;
    }
    if (WindowState* top = windowState(GetAncestor(container, GA_ROOT))) {
        top->activated = [](void* context) { static_cast<WebView2Engine*>(context)->focus(); };
        top->moved = [](void* context) { static_cast<WebView2Engine*>(context)->moved(); };
        top->viewContext = this;
    }
    // The window is already active: the page takes the keys at once.
    if (GetActiveWindow() == GetAncestor(container, GA_ROOT)) focus();
    return true;
}

// A controller and its view in the container, at its size, configured and
// with the bridge. The window keeps being served while the runtime starts;
// a close request ends the wait.
bool WebView2Engine::createView() {
    WindowState* top = windowState(GetAncestor(container_, GA_ROOT));
    // WebView2 asks for creation to be tried again, from a new environment,
    // when it fails for any reason but ERROR_INVALID_STATE (or E_ABORT, a
    // creation given up): a runtime that is being updated, or the browser
    // process of a run that just ended.
    ICoreWebView2Controller* made = nullptr;
    for (int attempt = 0; attempt < kCreationAttempts && !made && !(top && top->closeRequested); ++attempt) {
        HRESULT outcome = E_FAIL;
        made = createController(create_, userData_, container_, top, outcome);
        if (outcome == HRESULT_FROM_WIN32(ERROR_INVALID_STATE) || outcome == E_ABORT) break;
    }
    if (!made) return false;
    controller_ = made;
    if (FAILED(controller_->get_CoreWebView2(&view_)) || !view_) return false;
    RECT client;
    GetClientRect(container_, &client);
    return SUCCEEDED(controller_->put_Bounds(client)) && configure();
}

}  // namespace

std::unique_ptr<WebViewEngine> createWebViewEngine(WebViewContainer container, bool debug) {
    if (!container || !windowState(hwndOf(container))) return nullptr;
    // The runtime's disk cache in the temporary folder, not in the user data
    // folder that roams with the profile.
    addBrowserArgument(u"--disk-cache-dir", u"--disk-cache-dir=\"" + tempPath() + u"\\WebView2_Cache\"");
    auto engine = std::make_unique<WebView2Engine>();
    if (!engine->start(hwndOf(container), debug)) {
        // Kept, not freed: a runtime that failed half-way may still call the
        // handlers it was given, which point at the engine.
        engine.release();
        return nullptr;
    }
    return engine;
}

}  // namespace platform

// The web view engine on Windows: the webview library beside the program.
#include <windows.h>

#include <map>
#include <string>

#include "platform/linux/webview_api.h"
#include "platform/platform.h"
#include "platform/win32/gui.h"

namespace platform {

namespace {

// Looks up the export name in library and stores it in function as type T; returns false when the
// export is missing, and function is then null.
template <typename T>
bool load(HMODULE library, const char* name, T& function) {
    function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return function != nullptr;
}

// Loads fileName from the running program's own folder by its full path, with its imports taken
// from the system folder only. Where Windows refuses that flag with ERROR_INVALID_PARAMETER, the
// altered search path is used instead.
HMODULE loadBesideProgram(const wchar_t* fileName) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so nothing is loaded.
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::wstring full(path, n);
    // With no separator, find_last_of gives npos, npos + 1 wraps to 0, and the bare file name is
    // used.
    full = full.substr(0, full.find_last_of(L"\\/") + 1) + fileName;
    HMODULE library = LoadLibraryExW(full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER) {
        library = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return library;
}

bool loadApi(webview_api::Api& api) {
    // Static, so the library is loaded once, on the first call; a failed load stays null for every
    // later call.
    static HMODULE library = loadBesideProgram(L"libwebview.dll");
    // Stops at the first missing export and returns false, which leaves the later members of api
    // unset.
    return library && load(library, "webview_create", api.create) &&
           load(library, "webview_get_native_handle", api.get_native_handle) &&
           load(library, "webview_set_html", api.set_html) && load(library, "webview_bind", api.bind) &&
           load(library, "webview_unbind", api.unbind) && load(library, "webview_return", api.ret) &&
           load(library, "webview_eval", api.eval);
}

class LibraryEngine : public WebViewEngine {
public:
    LibraryEngine(const webview_api::Api& api, webview_api::webview_t instance) : api_(api), instance_(instance) {}

    void bind(const std::string& name, WebViewCall call, void* context) override {
        // std::map keeps each element at its address while others are added or erased, so &binding
        // stays valid as the library's argument until unbind erases it. Binding the same name
        // again overwrites the entry in place.
        auto& binding = bindings_[name];
        binding = Binding{call, context};
        api_.bind(instance_, name.c_str(), &LibraryEngine::onCall, &binding);
    }
    void unbind(const std::string& name) override {
        api_.unbind(instance_, name.c_str());
        bindings_.erase(name);
    }
    void reply(const std::string& id, int status, const std::string& result) override {
        api_.ret(instance_, id.c_str(), status, result.c_str());
    }
    void setPage(const std::string& html) override { api_.set_html(instance_, html.c_str()); }
    void eval(const std::string& script) override { api_.eval(instance_, script.c_str()); }
    bool holdFirstPage(void (*)(const Text&)) override { return false; }

private:
    struct Binding {
        WebViewCall call;
        void* context;
    };
    // A null id or request reaches the handler as an empty string.
    static void onCall(const char* id, const char* request, void* arg) {
        const Binding* binding = static_cast<const Binding*>(arg);
        binding->call(id ? id : "", request ? request : "", binding->context);
    }
    webview_api::Api api_;
    webview_api::webview_t instance_;
    std::map<std::string, Binding> bindings_;
};

}  // namespace

std::unique_ptr<WebViewEngine> createWebViewEngine(NativeWindow container, bool debug) {
    WindowState* state = windowState(static_cast<HWND>(container));
    // One api is shared by every engine; loadApi repeats the lookups on each call.
    static webview_api::Api api;
    if (!state || !loadApi(api)) return nullptr;
    // The library gets the address of the container's window handle.
    webview_api::webview_t instance = api.create(debug ? 1 : 0, &state->self);
    if (!instance) return nullptr;
    state->widget = static_cast<HWND>(api.get_native_handle(instance, webview_api::kUiWidget));
    RECT client;
    GetClientRect(static_cast<HWND>(container), &client);
    // The widget fills the container's client area from its top-left corner.
    MoveWindow(state->widget, 0, 0, client.right, client.bottom, TRUE);
    if (!api.get_native_handle(instance, webview_api::kBrowserController)) return nullptr;
    return std::make_unique<LibraryEngine>(api, instance);
}

}  // namespace platform

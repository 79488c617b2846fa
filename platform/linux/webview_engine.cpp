// The web view engine on Linux: WebKitGTK through the webview library, which
// brings the page side of the bridge; loaded at run time from beside the
// program.
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <set>
#include <string>

#include "platform/linux/gui.h"
#include "platform/linux/paths.h"
#include "platform/linux/webview_api.h"
#include "platform/platform.h"

namespace platform {

namespace {

// Named by its SONAME, so the loader finds it by the name it links as.
constexpr char kLibraryName[] = "libwebview.so.0.12";

template <typename T>
bool load(void* library, const char* name, T& function) {
    function = reinterpret_cast<T>(dlsym(library, name));
    return function != nullptr;
}

bool loadApi(webview_api::Api& api) {
    // Kept for the life of the process: the page runs inside it.
    static void* library = dlopen((moduleFolder() + "/" + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
    return library && load(library, "webview_create", api.create) &&
           load(library, "webview_get_native_handle", api.get_native_handle) &&
           load(library, "webview_set_html", api.set_html) && load(library, "webview_bind", api.bind) &&
           load(library, "webview_unbind", api.unbind) && load(library, "webview_return", api.ret) &&
           load(library, "webview_eval", api.eval);
}

gboolean grantClipboardRead(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        webkit_permission_request_allow(request);
        return TRUE;
    }
    return FALSE;  // the engine's default handling
}

struct PageHold {
    bool shown = false;
    void (*opener)(const Text& address) = nullptr;
};

void markShown(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<PageHold*>(data)->shown = true;
}

// Hands on the address of a refused link, and of nothing else: a frame, a
// form or a script that loads something by itself is just refused. WebKit
// counts whatever runs after a bridge reply as a user gesture, so only the
// kind of navigation tells a link apart.
void openRefused(const PageHold& hold, WebKitNavigationAction* action) {
    if (!hold.opener || !action) return;
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri && *uri) hold.opener(utf8ToText(uri));
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    const PageHold& hold = *static_cast<PageHold*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;  // responses: the engine's default handling
    }
    // The program's own page is the one load that goes through. WebKit does
    // not say which frame a navigation is for, so frames of the page are
    // refused too; the page has none of its own.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !hold.shown) return FALSE;
    webkit_policy_decision_ignore(decision);
    openRefused(hold,
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    return TRUE;
}

class WebKitEngine : public WebViewEngine {
public:
    WebKitEngine(const webview_api::Api& api, webview_api::webview_t instance, WebKitWebView* view)
        : api_(api), instance_(instance), view_(view) {}

    void setCalls(WebViewCalls calls) override { calls_ = std::move(calls); }
    void bind(const std::string& name) override {
        const auto [bound, added] = bound_.insert(Bound{this, name});
        if (added) api_.bind(instance_, name.c_str(), &WebKitEngine::onCall, const_cast<Bound*>(&*bound));
    }
    void unbind(const std::string& name) override {
        api_.unbind(instance_, name.c_str());
        bound_.erase(Bound{this, name});
    }
    void reply(const std::string& id, int status, const std::string& result) override {
        api_.ret(instance_, id.c_str(), status, result.c_str());
    }
    void setPage(const std::string& html) override { api_.set_html(instance_, html.c_str()); }
    void eval(const std::string& script) override { api_.eval(instance_, script.c_str()); }

    bool holdFirstPage(void (*opener)(const Text& address)) override {
        // Lives as long as the view, which lives until the process ends.
        PageHold* hold = new PageHold();
        hold->opener = opener;
        g_signal_connect(view_, "load-changed", G_CALLBACK(markShown), hold);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(decidePolicy), hold);
        // A new window is refused before it is asked for; should the engine
        // ask anyway, it gets none.
        g_signal_connect(
            view_, "create",
            G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
            nullptr);
        return true;
    }

private:
    // What the library hands back with each call: the engine and the name.
    struct Bound {
        WebKitEngine* engine;
        std::string name;
        bool operator<(const Bound& other) const { return name < other.name; }
    };
    static void onCall(const char* id, const char* request, void* arg) {
        const Bound* bound = static_cast<const Bound*>(arg);
        if (bound->engine->calls_) bound->engine->calls_(bound->name, id ? id : "", request ? request : "");
    }

    webview_api::Api api_;
    // Never destroyed: it lives until the process ends, like the window it is in.
    webview_api::webview_t instance_;
    WebKitWebView* view_;
    WebViewCalls calls_;
    // std::set keeps each entry where it is, so the library may point at it.
    std::set<Bound> bound_;
};

}  // namespace

std::unique_ptr<WebViewEngine> createWebViewEngine(WebViewContainer handle, bool debug) {
    GtkWidget* container = widgetOf(handle);
    if (!container) return nullptr;
    static webview_api::Api api;
    if (!loadApi(api)) return nullptr;
    void* window = g_object_get_data(G_OBJECT(container), "quillbox-window");
    webview_api::webview_t instance = api.create(debug ? 1 : 0, window);
    if (!instance) return nullptr;

    // The library leaves its widget unattached; it goes into our container.
    GtkWidget* widget = GTK_WIDGET(api.get_native_handle(instance, webview_api::kUiWidget));
    if (!widget) return nullptr;
    if (gtk_widget_get_parent(widget) != GTK_WIDGET(container)) {
        if (gtk_widget_get_parent(widget)) gtk_widget_unparent(widget);
        gtk_box_append(GTK_BOX(container), widget);
    }
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    // Keys reach the page from the start: otherwise the window holds the
    // focus itself, and the first Tab only moves it into the web view.
    gtk_widget_grab_focus(widget);

    void* controller = api.get_native_handle(instance, webview_api::kBrowserController);
    if (!controller || !WEBKIT_IS_WEB_VIEW(controller)) return nullptr;
    WebKitWebView* view = WEBKIT_WEB_VIEW(controller);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, debug ? TRUE : FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    // Script dialogs (alert, confirm, prompt) are WebKit's own by default.
    g_signal_connect(view, "permission-request", G_CALLBACK(grantClipboardRead), nullptr);
    return std::make_unique<WebKitEngine>(api, instance, view);
}

}  // namespace platform

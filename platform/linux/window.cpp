// The main window on GTK 4, and the engine side of the web view.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "platform/common.h"
#include "platform/linux/gui.h"
#include "platform/linux/paths.h"
#include "platform/platform.h"

namespace platform {

namespace {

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
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;  // responses: the engine's default handling
    }
    // The program's own page is the one load that goes through. WebKit does
    // not say which frame a navigation is for, so frames of the page are
    // refused too; the page has none of its own.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !hold.shown) return FALSE;
    webkit_policy_decision_ignore(decision);
    openRefused(hold, webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    return TRUE;
}

}  // namespace

NativeWindow createMainWindow(const Text& title, int clientWidth, int clientHeight) {
    if (!ensureGtk()) return nullptr;
    const int dpi = screenDpi();
    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), textToUtf8(title).c_str());
    gtk_window_set_icon_name(GTK_WINDOW(window), kProgramIconName);
    gtk_window_set_default_size(GTK_WINDOW(window), mulDiv(clientWidth, dpi, 96), mulDiv(clientHeight, dpi, 96));
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    g_object_set_data(G_OBJECT(window), "quillbox-dpi", GINT_TO_POINTER(dpi));
    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow* w, gpointer) -> gboolean {
        g_object_set_data(G_OBJECT(w), "quillbox-closed", GINT_TO_POINTER(1));
        closeOpenMessageBoxes();
        return TRUE;  // the program ends; nothing is torn down one by one
    }), nullptr);
    gtk_window_present(GTK_WINDOW(window));
    centreWindow(GTK_WINDOW(window), nullptr);
    return window;
}

void clientSize(NativeWindow window, int& width, int& height) {
    width = height = 0;
    if (!window) return;
    const int dpi = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "quillbox-dpi"));
    int w = 0, h = 0;
    gtk_window_get_default_size(GTK_WINDOW(window), &w, &h);
    width = mulDiv(w, 96, dpi);
    height = mulDiv(h, 96, dpi);
}

NativeWindow createContainer(NativeWindow parent, int x, int y, int width, int height) {
    if (!parent) return nullptr;
    const int dpi = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(parent), "quillbox-dpi"));
    GtkWidget* container = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_margin_start(container, mulDiv(x, dpi, 96));
    gtk_widget_set_margin_top(container, mulDiv(y, dpi, 96));
    gtk_widget_set_size_request(container, mulDiv(width, dpi, 96), mulDiv(height, dpi, 96));
    gtk_window_set_child(GTK_WINDOW(parent), container);
    g_object_set_data(G_OBJECT(container), "quillbox-window", parent);
    return container;
}

void* webViewParent(NativeWindow container) {
    return container ? g_object_get_data(G_OBJECT(container), "quillbox-window") : nullptr;
}

void fitWebViewWidget(NativeWindow container, void* widget) {
    if (!container || !widget) return;
    GtkWidget* view = GTK_WIDGET(widget);
    // The library leaves its widget unattached; it goes into our container.
    if (gtk_widget_get_parent(view) != GTK_WIDGET(container)) {
        if (gtk_widget_get_parent(view)) gtk_widget_unparent(view);
        gtk_box_append(GTK_BOX(container), view);
    }
    gtk_widget_set_hexpand(view, TRUE);
    gtk_widget_set_vexpand(view, TRUE);
    // Keys reach the page from the start: otherwise the window holds the
    // focus itself, and the first Tab only moves it into the web view.
    gtk_widget_grab_focus(view);
}

bool configureWebView(void* browserController) {
    if (!browserController || !WEBKIT_IS_WEB_VIEW(browserController)) return false;
    WebKitWebView* view = WEBKIT_WEB_VIEW(browserController);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    // Script dialogs (alert, confirm, prompt) are WebKit's own by default.
    g_signal_connect(view, "permission-request", G_CALLBACK(grantClipboardRead), nullptr);
    return true;
}

bool holdFirstPage(void* browserController, void (*opener)(const Text& address)) {
    if (!browserController || !WEBKIT_IS_WEB_VIEW(browserController)) return false;
    // Lives as long as the view, which lives until the process ends.
    PageHold* hold = new PageHold();
    hold->opener = opener;
    g_signal_connect(browserController, "load-changed", G_CALLBACK(markShown), hold);
    g_signal_connect(browserController, "decide-policy", G_CALLBACK(decidePolicy), hold);
    // A new window is refused before it is asked for; should the engine ask
    // anyway, it gets none.
    g_signal_connect(browserController, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                     nullptr);
    return true;
}

void runUntilClosed(NativeWindow window) {
    if (!window) return;
    while (!closeRequested(window)) g_main_context_iteration(nullptr, TRUE);
}

bool closeRequested(NativeWindow window) {
    return window && g_object_get_data(G_OBJECT(window), "quillbox-closed") != nullptr;
}

void serveEvents(int maxWaitMilliseconds) {
    if (!g_main_context_pending(nullptr)) {
        // The timeout only bounds the wait; the iteration returns early for
        // any event, or for wakeEventLoop.
        GSource* timeout = g_timeout_source_new(static_cast<guint>(maxWaitMilliseconds));
        g_source_set_callback(timeout, +[](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(timeout, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        g_source_destroy(timeout);
        g_source_unref(timeout);
    }
    // Bounded, so that a source that is always ready (a frame clock) cannot
    // keep the caller from looking at its work.
    const gint64 until = g_get_monotonic_time() + 20000;
    while (g_main_context_iteration(nullptr, FALSE) && g_get_monotonic_time() < until) {}
}

void wakeEventLoop() { g_main_context_wakeup(nullptr); }

}  // namespace platform

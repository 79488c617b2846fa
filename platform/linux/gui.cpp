#include "platform/linux/gui.h"

#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/linux/paths.h"

namespace platform {

namespace {

// GTK binds Control+Shift+I and Control+Shift+D in every window to its
// interactive debugger, which would let anyone at the keyboard change the
// program's widgets. GTK 4.8 reads that binding's switch from the user's
// desktop settings only, so the program takes both keys before the window's
// own bindings see them.
gboolean swallowInspectorKeys(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer) {
    const GdkModifierType both = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    if ((state & both) != both) return FALSE;
    const guint key = gdk_keyval_to_lower(keyval);
    return key == GDK_KEY_i || key == GDK_KEY_d;
}

void keepInspectorShut(GListModel* toplevels, guint position, guint, guint added, gpointer) {
    for (guint i = position; i < position + added; ++i) {
        GObject* window = static_cast<GObject*>(g_list_model_get_item(toplevels, i));
        if (window && !g_object_get_data(window, "quillbox-inspector-keys")) {
            GtkEventController* keys = gtk_event_controller_key_new();
            gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
            g_signal_connect(keys, "key-pressed", G_CALLBACK(swallowInspectorKeys), nullptr);
            gtk_widget_add_controller(GTK_WIDGET(window), keys);
            g_object_set_data(window, "quillbox-inspector-keys", keys);
        }
        if (window) g_object_unref(window);
    }
}

// A display the environment names may still be coming up when the program
// starts (a session's autostart, a display server started just before us):
// it gets this long before the program gives up on showing anything.
constexpr gint64 kDisplayPatience = 5 * G_USEC_PER_SEC;

bool isSet(const char* variable) {
    const char* value = g_getenv(variable);
    return value && *value;
}

std::string namedDisplay(const char* variable) {
    return isSet(variable) ? std::string(variable) + "=\"" + g_getenv(variable) + "\""
                           : std::string(variable) + " unset";
}

// Without a display every later box would count as the user's No, and the
// program would end without a word, so the one line here is all there is.
bool openDisplay() {
    if (gtk_init_check()) return true;
    // GTK is set up all the same, only the display is missing; the first one
    // opened later becomes the default.
    const bool named = isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
    const gint64 until = g_get_monotonic_time() + kDisplayPatience;
    while (named && g_get_monotonic_time() < until) {
        g_usleep(G_USEC_PER_SEC / 10);
        if (gdk_display_open(nullptr)) return true;
    }
    std::fprintf(stderr, "quillbox: no window can be shown: cannot open a display (%s, %s)\n",
                 namedDisplay("DISPLAY").c_str(), namedDisplay("WAYLAND_DISPLAY").c_str());
    return false;
}

}  // namespace

bool ensureGtk() {
    static int state = -1;
    if (state < 0) {
        state = openDisplay() ? 1 : 0;
        if (state) {
            GdkDisplay* display = gdk_display_get_default();
            gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(display),
                                           (moduleFolder() + "/icons").c_str());
            gtk_window_set_default_icon_name(kProgramIconName);
            // Every window of the program, whoever creates it, as it appears.
            GListModel* toplevels = gtk_window_get_toplevels();
            g_signal_connect(toplevels, "items-changed", G_CALLBACK(keepInspectorShut), nullptr);
            keepInspectorShut(toplevels, 0, 0, g_list_model_get_n_items(toplevels), nullptr);
        }
    }
    return state == 1;
}

int screenDpi() {
    int xftDpi = -1;
    GtkSettings* settings = gtk_settings_get_default();
    if (settings) g_object_get(settings, "gtk-xft-dpi", &xftDpi, nullptr);
    return xftDpi > 0 ? (xftDpi + 512) / 1024 : 96;
}

std::string displayText(const Text& text) {
    std::string utf8 = textToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r') {
            out += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

const char* gtkButtonLabel(const char* label) {
    // GTK binds its domain, in UTF-8, and sets the locale in gtk_init.
    ensureGtk();
    return g_dgettext("gtk40", label);
}

GtkWidget* stockButton(const char* label) {
    GtkWidget* button = gtk_button_new_with_mnemonic(gtkButtonLabel(label));
    // GTK 4.8 gives a button with a mnemonic label its name twice ("OK OK",
    // or "_OK OK") on the accessibility bus: the label's text, once.
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   gtk_label_get_text(GTK_LABEL(gtk_button_get_child(GTK_BUTTON(button)))), -1);
    return button;
}

GtkWindow* foregroundWindow() {
    GListModel* windows = gtk_window_get_toplevels();
    const guint count = g_list_model_get_n_items(windows);
    for (guint i = 0; i < count; ++i) {
        GtkWindow* window = GTK_WINDOW(g_list_model_get_item(windows, i));
        g_object_unref(window);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_is_active(window)) return window;
    }
    return nullptr;
}

std::vector<GtkWidget*> disableOtherWindows(GtkWindow* except) {
    std::vector<GtkWidget*> disabled;
    GListModel* windows = gtk_window_get_toplevels();
    const guint count = g_list_model_get_n_items(windows);
    for (guint i = 0; i < count; ++i) {
        GtkWidget* window = GTK_WIDGET(g_list_model_get_item(windows, i));
        g_object_unref(window);
        if (window != GTK_WIDGET(except) && gtk_widget_get_visible(window) && gtk_widget_get_sensitive(window)) {
            gtk_widget_set_sensitive(window, FALSE);
            disabled.push_back(window);
        }
    }
    return disabled;
}

void waitUntilMapped(GtkWindow* window) {
    for (int i = 0; i < 200 && !gtk_widget_get_mapped(GTK_WIDGET(window)); ++i) {
        g_main_context_iteration(nullptr, TRUE);
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

bool workArea(GdkRectangle& area) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    if (GDK_IS_X11_DISPLAY(display)) {
        GdkMonitor* primary = gdk_x11_display_get_primary_monitor(display);
        if (primary) {
            // The desktop's work area (_NET_WORKAREA): without the panels.
            gdk_x11_monitor_get_workarea(primary, &area);
            return area.width > 0 && area.height > 0;
        }
    }
    GListModel* monitors = gdk_display_get_monitors(display);
    GdkMonitor* first = g_list_model_get_n_items(monitors) ? GDK_MONITOR(g_list_model_get_item(monitors, 0)) : nullptr;
    if (!first) return false;
    gdk_monitor_get_geometry(first, &area);
    g_object_unref(first);
    return area.width > 0 && area.height > 0;
}

void setFittedChild(GtkWindow* window, GtkWidget* content, int width, int height) {
    gtk_widget_set_size_request(content, width, height);
    GdkRectangle work;
    if (!workArea(work) || (width <= work.width && height <= work.height)) {
        if (gtk_window_get_child(window) != content) gtk_window_set_child(window, content);
        gtk_window_set_default_size(window, width, height);
        return;
    }
    const int fittedWidth = std::min(width, work.width), fittedHeight = std::min(height, work.height);
    g_object_ref(content);
    if (gtk_window_get_child(window) == content) gtk_window_set_child(window, nullptr);
    GtkWidget* viewport = gtk_viewport_new(nullptr, nullptr);
    gtk_viewport_set_scroll_to_focus(GTK_VIEWPORT(viewport), TRUE);
    gtk_viewport_set_child(GTK_VIEWPORT(viewport), content);
    g_object_unref(content);
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), viewport);
    gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(scrolled), fittedWidth);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scrolled), fittedHeight);
    gtk_scrolled_window_set_max_content_width(GTK_SCROLLED_WINDOW(scrolled), fittedWidth);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), fittedHeight);
    gtk_window_set_child(window, scrolled);
    gtk_window_set_default_size(window, fittedWidth, fittedHeight);
}

void centreWindow(GtkWindow* window, GtkWindow* owner) {
    waitUntilMapped(window);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return;  // Wayland places windows itself
    GdkDisplay* display = gdk_surface_get_display(surface);
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const Window xid = gdk_x11_surface_get_xid(surface);
    XWindowAttributes self;
    if (!XGetWindowAttributes(xdisplay, xid, &self)) return;
    // The X window may not have its final size yet; the size GTK gives the
    // window is the one it is about to get.
    int width = std::max({self.width, gtk_widget_get_width(GTK_WIDGET(window)), gdk_surface_get_width(surface)});
    int height = std::max({self.height, gtk_widget_get_height(GTK_WIDGET(window)), gdk_surface_get_height(surface)});
    int defaultWidth = 0, defaultHeight = 0;
    gtk_window_get_default_size(window, &defaultWidth, &defaultHeight);
    width = std::max(width, defaultWidth);
    height = std::max(height, defaultHeight);

    GdkRectangle work = {0, 0, 0, 0};
    if (!workArea(work)) {
        Screen* screen = DefaultScreenOfDisplay(xdisplay);
        work = {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    }
    GdkRectangle area = work;
    GdkSurface* ownerSurface = owner ? gtk_native_get_surface(GTK_NATIVE(owner)) : nullptr;
    if (ownerSurface && GDK_IS_X11_SURFACE(ownerSurface)) {
        const Window ownerId = gdk_x11_surface_get_xid(ownerSurface);
        XWindowAttributes other;
        Window child;
        if (XGetWindowAttributes(xdisplay, ownerId, &other)) {
            XTranslateCoordinates(xdisplay, ownerId, DefaultRootWindow(xdisplay), 0, 0, &area.x, &area.y, &child);
            area.width = other.width;
            area.height = other.height;
        }
    }
    // Centred, and never past the work area's edges.
    int left = area.x + (area.width - width) / 2;
    int top = area.y + (area.height - height) / 2;
    left = std::max(work.x, std::min(left, work.x + work.width - width));
    top = std::max(work.y, std::min(top, work.y + work.height - height));
    XMoveWindow(xdisplay, xid, left, top);
    XFlush(xdisplay);
}

void addStyleOnce(GdkDisplay* display, const char* css, bool& added) {
    if (added) return;
    added = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

}  // namespace platform

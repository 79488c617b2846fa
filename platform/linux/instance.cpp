// One program at a time, through the session bus's application uniqueness.
#include <gdk/x11/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

// The application id for the executable's file name: an id element allows
// letters, digits, "_" and "-" only, and no digit first.
std::string applicationId() {
    char* self = g_file_read_link("/proc/self/exe", nullptr);
    char* base = self ? g_path_get_basename(self) : nullptr;
    const std::string name = base ? base : "quillbox";
    g_free(base);
    g_free(self);
    std::string element = "_";
    for (unsigned char c : name) element += g_ascii_isalnum(c) || c == '-' ? static_cast<char>(c) : '_';
    return "org.quillbox.SetupSelection." + element;
}

// The window the user would expect: the newest one that takes input (a
// box disables the windows below it).
void raiseCurrentWindow(GApplication*, gpointer) {
    if (!gtk_is_initialized()) return;
    GListModel* windows = gtk_window_get_toplevels();
    GtkWindow* current = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        GtkWindow* window = GTK_WINDOW(g_list_model_get_item(windows, i));
        g_object_unref(window);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_widget_get_sensitive(GTK_WIDGET(window))) {
            current = window;
        }
    }
    if (!current) return;
    gtk_window_unminimize(current);
    gtk_window_present(current);
    // Without a window manager nothing else restacks a window on X11.
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(current));
    if (surface && GDK_IS_X11_SURFACE(surface)) {
        Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
        XRaiseWindow(display, gdk_x11_surface_get_xid(surface));
        XFlush(display);
    }
}

}  // namespace

bool claimSingleInstance() {
    const std::string id = applicationId();
    if (!g_application_id_is_valid(id.c_str())) return true;
    // Lives for the run: its name on the bus is the claim.
    GApplication* application = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(application, "activate", G_CALLBACK(raiseCurrentWindow), nullptr);
    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        g_clear_error(&error);
        return true;
    }
    if (!g_application_get_is_remote(application)) return true;
    g_application_activate(application);
    // The request goes out before this program ends.
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    if (bus) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return false;
}

}  // namespace platform

// The window shown while the program waits for something the user may give
// up on: a text, a progress bar that pulses, and Cancel.
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include "platform/dialog_layout.h"
#include "platform/linux/gui.h"
#include "platform/platform.h"

namespace platform {

namespace {

// closeRequested reads the same mark as for the main window.
void markClosed(GtkWidget* widget) {
    GtkRoot* root = gtk_widget_get_root(widget);
    if (root) g_object_set_data(G_OBJECT(root), "quillbox-closed", GINT_TO_POINTER(1));
}

gboolean pulse(gpointer progress) {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(progress));
    return G_SOURCE_CONTINUE;
}

// The input dialog's button-face background and controls sized by the
// layout alone.
void addBusyStyle(GdkDisplay* display) {
    static bool added = false;
    addStyleOnce(
        display,
        "window.quillbox-busy { background-color: @theme_bg_color; }\n"
        "window.quillbox-busy button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
        "window.quillbox-busy progressbar trough, window.quillbox-busy progressbar progress { min-height: 8px; }\n",
        added);
}

// The window's role, which tells it apart from a message box of the same
// title for the window manager and for anyone who looks at the windows.
void setRole(GtkWidget* window, gpointer) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    static const char kRole[] = "quillbox-busy";
    XChangeProperty(display, gdk_x11_surface_get_xid(surface), XInternAtom(display, "WM_WINDOW_ROLE", False), XA_STRING,
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(kRole),
                    static_cast<int>(sizeof kRole - 1));
}

void place(GtkWidget* fixed, GtkWidget* control, const DialogRect& rect) {
    gtk_widget_set_size_request(control, rect.width, rect.height);
    gtk_fixed_put(GTK_FIXED(fixed), control, rect.x, rect.y);
}

}  // namespace

BusyWindow showBusyWindow(const Text& title, const Text& text) {
    if (!ensureGtk()) return nullptr;
    const int dpi = screenDpi();
    const BusyWindowLayout layout = busyWindowLayout(dpi, dpi);

    GtkWidget* window = gtk_window_new();
    addBusyStyle(gtk_widget_get_display(window));
    gtk_widget_add_css_class(window, "quillbox-busy");
    gtk_window_set_title(GTK_WINDOW(window), textToUtf8(title).c_str());
    gtk_window_set_icon_name(GTK_WINDOW(window), kProgramIconName);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    g_signal_connect_after(window, "realize", G_CALLBACK(setRole), nullptr);

    GtkWidget* fixed = gtk_fixed_new();
    setFittedChild(GTK_WINDOW(window), fixed, layout.innerWidth, layout.innerHeight);
    GtkWidget* label = gtk_label_new(displayText(text).c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    place(fixed, label, layout.text);
    GtkWidget* progress = gtk_progress_bar_new();
    gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(progress), 0.1);
    // Named by the text, for screen readers.
    gtk_accessible_update_property(GTK_ACCESSIBLE(progress), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   gtk_label_get_text(GTK_LABEL(label)), -1);
    place(fixed, progress, layout.progress);
    GtkWidget* cancel = stockButton("_Cancel");
    place(fixed, cancel, layout.cancel);

    g_signal_connect(cancel, "clicked",
                     G_CALLBACK(+[](GtkButton* button, gpointer) { markClosed(GTK_WIDGET(button)); }), nullptr);
    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow* w, gpointer) -> gboolean {
                         markClosed(GTK_WIDGET(w));
                         return TRUE;  // closeBusyWindow destroys it
                     }),
                     nullptr);
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(
        keys, "key-pressed",
        G_CALLBACK(+[](GtkEventControllerKey* controller, guint key, guint, GdkModifierType, gpointer) -> gboolean {
            if (key != GDK_KEY_Escape) return FALSE;
            markClosed(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
            return TRUE;
        }),
        nullptr);
    gtk_widget_add_controller(window, keys);

    g_object_set_data(G_OBJECT(window), "quillbox-pulse", GUINT_TO_POINTER(g_timeout_add(100, pulse, progress)));

    gtk_window_present(GTK_WINDOW(window));
    centreWindow(GTK_WINDOW(window), nullptr);
    gtk_widget_grab_focus(cancel);
    return handleOf<BusyWindow>(window);
}

void prepareBusyWindow() { ensureGtk(); }

void closeBusyWindow(BusyWindow handle) {
    GtkWidget* window = widgetOf(handle);
    if (!window) return;
    g_source_remove(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(window), "quillbox-pulse")));
    gtk_window_destroy(GTK_WINDOW(window));
    // The window leaves the screen now, not at the next wait for events.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace platform

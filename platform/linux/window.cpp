// The main window on GTK 4.
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "platform/dialog_layout.h"
#include "platform/linux/gui.h"
#include "platform/linux/paths.h"
#include "platform/platform.h"

namespace platform {

MainWindow createMainWindow(const Text& title, int clientWidth, int clientHeight) {
    if (!ensureGtk()) return nullptr;
    const int dpi = screenDpi();
    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), textToUtf8(title).c_str());
    gtk_window_set_icon_name(GTK_WINDOW(window), kProgramIconName);
    // Never larger than the work area: on a small screen at a high DPI the
    // page scrolls inside a smaller window.
    int width = mulDiv(clientWidth, dpi, 96), height = mulDiv(clientHeight, dpi, 96);
    GdkRectangle work;
    if (workArea(work)) {
        width = std::min(width, work.width);
        height = std::min(height, work.height);
    }
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    g_object_set_data(G_OBJECT(window), "quillbox-dpi", GINT_TO_POINTER(dpi));
    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow* w, gpointer) -> gboolean {
                         g_object_set_data(G_OBJECT(w), "quillbox-closed", GINT_TO_POINTER(1));
                         closeOpenMessageBoxes();
                         return TRUE;  // the program ends; nothing is torn down one by one
                     }),
                     nullptr);
    gtk_window_present(GTK_WINDOW(window));
    centreWindow(GTK_WINDOW(window), nullptr);
    return handleOf<MainWindow>(window);
}

void clientSize(MainWindow handle, int& width, int& height) {
    width = height = 0;
    GtkWidget* window = widgetOf(handle);
    if (!window) return;
    const int dpi = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "quillbox-dpi"));
    int w = 0, h = 0;
    gtk_window_get_default_size(GTK_WINDOW(window), &w, &h);
    width = mulDiv(w, 96, dpi);
    height = mulDiv(h, 96, dpi);
}

WebViewContainer createContainer(MainWindow handle, int x, int y, int width, int height) {
    GtkWidget* parent = widgetOf(handle);
    if (!parent) return nullptr;
    const int dpi = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(parent), "quillbox-dpi"));
    GtkWidget* container = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_margin_start(container, mulDiv(x, dpi, 96));
    gtk_widget_set_margin_top(container, mulDiv(y, dpi, 96));
    // A size the window reported in logical units comes back here rounded;
    // the container never asks for more than the window has.
    int windowWidth = 0, windowHeight = 0;
    gtk_window_get_default_size(GTK_WINDOW(parent), &windowWidth, &windowHeight);
    gtk_widget_set_size_request(container, std::min(mulDiv(width, dpi, 96), windowWidth - mulDiv(x, dpi, 96)),
                                std::min(mulDiv(height, dpi, 96), windowHeight - mulDiv(y, dpi, 96)));
    gtk_window_set_child(GTK_WINDOW(parent), container);
    g_object_set_data(G_OBJECT(container), "quillbox-window", parent);
    return handleOf<WebViewContainer>(container);
}

void runUntilClosed(MainWindow window) {
    if (!window) return;
    while (!closeRequested(window)) g_main_context_iteration(nullptr, TRUE);
}

namespace {

bool closeMarked(GtkWidget* window) {
    return window && g_object_get_data(G_OBJECT(window), "quillbox-closed") != nullptr;
}

}  // namespace

bool closeRequested(MainWindow window) { return closeMarked(widgetOf(window)); }

// The waiting window's Cancel, Escape and close button set the same mark.
bool closeRequested(BusyWindow window) { return closeMarked(widgetOf(window)); }

void serveEvents(int maxWaitMilliseconds) {
    if (!g_main_context_pending(nullptr)) {
        // The timeout only bounds the wait; the iteration returns early for
        // any event, or for wakeEventLoop.
        GSource* timeout = g_timeout_source_new(static_cast<guint>(maxWaitMilliseconds));
        g_source_set_callback(
            timeout, +[](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(timeout, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        g_source_destroy(timeout);
        g_source_unref(timeout);
    }
    // Bounded, so that a source that is always ready (a frame clock) cannot
    // keep the caller from looking at its work.
    const gint64 until = g_get_monotonic_time() + 20000;
    while (g_main_context_iteration(nullptr, FALSE) && g_get_monotonic_time() < until) {
    }
}

void wakeEventLoop() { g_main_context_wakeup(nullptr); }

}  // namespace platform

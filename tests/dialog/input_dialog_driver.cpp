// Opens the real input dialog for the GUI tests and prints what it returned
// as a JSON string on a line "RESULT ...".
//
//   input-dialog-driver [--title T] [--message M] [--width N] [--default D]
//                       [--default-length N] [--cancel C] [--owner]
//   input-dialog-driver --box FLAGS [--title T] [--message M]
//
// --box shows a message box with those flags instead and prints its result
// as a number. While the input dialog is open, every change of its entry's
// length is printed as "LENGTH n" (characters), so that a test can wait for
// a paste, which arrives asynchronously, before it confirms.
//
// With --labels the texts of the buttons of the open dialog or box, as they
// are shown (mnemonic underlines left out), are printed once as a line
// "BUTTONS [...]" (a JSON array).
//
// --default-length makes the default text N letters "x" (longer than a
// command line may carry). With --owner the driver first opens a window of
// its own, prints "OWNER READY", and opens the dialog once a line arrives on
// standard input and that window has the focus; changes of the window's
// sensitivity are printed as "OWNER SENSITIVE 0|1".
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace {

bool gLineArrived = false;

void waitForLineAndFocus(GtkWindow* owner) {
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(
        input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
        +[](GIOChannel*, GIOCondition, gpointer) -> gboolean {
            gLineArrived = true;
            return FALSE;
        },
        nullptr);
    while (!gLineArrived) g_main_context_iteration(nullptr, TRUE);
    // The focus was given before the line was sent; its event may still be on
    // its way.
    for (int i = 0; i < 100 && !gtk_window_is_active(owner); ++i) {
        g_usleep(20000);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    g_io_channel_unref(input);
}

GtkWidget* findEntry(GtkWidget* widget) {
    if (GTK_IS_ENTRY(widget)) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* entry = findEntry(child)) return entry;
    }
    return nullptr;
}

gboolean reportEntryLength(gpointer) {
    static long reported = -1;
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
        GtkWidget* entry = findEntry(window);
        g_object_unref(window);
        if (!entry) continue;
        const long length = gtk_entry_buffer_get_length(gtk_entry_get_buffer(GTK_ENTRY(entry)));
        if (length != reported) {
            printf("LENGTH %ld\n", length);
            fflush(stdout);
            reported = length;
        }
    }
    return G_SOURCE_CONTINUE;
}

void collectButtonLabels(GtkWidget* widget, nlohmann::json& labels) {
    if (GTK_IS_BUTTON(widget)) {
        GtkWidget* child = gtk_button_get_child(GTK_BUTTON(widget));
        labels.push_back(child && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "");
        return;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collectButtonLabels(child, labels);
    }
}

gboolean reportButtonLabels(gpointer) {
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
        nlohmann::json labels = nlohmann::json::array();
        if (gtk_widget_get_mapped(window)) collectButtonLabels(window, labels);
        g_object_unref(window);
        if (labels.empty()) continue;
        printf("BUTTONS %s\n", labels.dump().c_str());
        fflush(stdout);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    std::string title = "Enter proxy server", message = "Message", defaultText, cancel = "-1";
    int width = 500;
    bool withOwner = false;
    int boxFlags = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--owner") {
            withOwner = true;
            continue;
        }
        if (arg == "--labels") {
            g_timeout_add(50, reportButtonLabels, nullptr);
            continue;
        }
        if (arg == "--title")
            title = value;
        else if (arg == "--message")
            message = value;
        else if (arg == "--width")
            width = atoi(value);
        else if (arg == "--default")
            defaultText = value;
        else if (arg == "--default-length")
            defaultText.assign(strtoul(value, nullptr, 10), 'x');
        else if (arg == "--cancel")
            cancel = value;
        else if (arg == "--box")
            boxFlags = atoi(value);
        else {
            fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
        ++i;
    }

    if (boxFlags >= 0) {
        const platform::BoxAnswer answer = platform::messageBox(
            platform::utf8ToText(title), platform::utf8ToText(message), static_cast<platform::BoxFlags>(boxFlags));
        printf("RESULT %d\n", static_cast<int>(answer));
        return 0;
    }

    if (withOwner) {
        auto* owner = reinterpret_cast<GtkWindow*>(platform::createMainWindow(u"input-dialog-owner", 800, 600));
        if (!owner) return 1;
        g_signal_connect(owner, "notify::sensitive", G_CALLBACK(+[](GObject* window, GParamSpec*, gpointer) {
                             printf("OWNER SENSITIVE %d\n", gtk_widget_get_sensitive(GTK_WIDGET(window)) ? 1 : 0);
                             fflush(stdout);
                         }),
                         nullptr);
        printf("OWNER READY\n");
        fflush(stdout);
        waitForLineAndFocus(owner);
    }

    g_timeout_add(50, reportEntryLength, nullptr);
    const Text result = platform::inputDialog(platform::utf8ToText(title), platform::utf8ToText(message), width,
                                              platform::utf8ToText(defaultText), platform::utf8ToText(cancel));
    printf("RESULT %s\n", nlohmann::json(platform::textToUtf8(result)).dump().c_str());
    return 0;
}

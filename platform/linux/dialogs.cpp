// Message boxes on GTK 4, with MessageBoxW's buttons, results and owner rule.
#include <gtk/gtk.h>

#include <algorithm>

#include <vector>

#include "platform/linux/gui.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr int kIdOk = 1;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

struct BoxState {
    GMainLoop* loop = nullptr;
    int result = 0;
    int closeResult = 0;  // what the close button and Escape mean
};

void finish(BoxState* state, int result) {
    if (state->result == 0) state->result = result;
    g_main_loop_quit(state->loop);
}

// Boxes open one inside another's wait, the newest last.
std::vector<BoxState*> gOpenBoxes;

GtkWidget* addButton(GtkWidget* row, const char* label, int id, BoxState* state) {
    GtkWidget* button = stockButton(label);
    gtk_widget_set_size_request(button, 88, -1);
    g_object_set_data(G_OBJECT(button), "quillbox-id", GINT_TO_POINTER(id));
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer data) {
                         finish(static_cast<BoxState*>(data),
                                GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "quillbox-id")));
                     }),
                     state);
    gtk_box_append(GTK_BOX(row), button);
    return button;
}

// The icon beside the text: GtkMessageDialog shows none in GTK 4, so the box
// draws its own.
void addIcon(GtkWidget* body, unsigned icon) {
    if (icon != 0x10 && icon != 0x40) return;
    GtkWidget* image = gtk_image_new_from_icon_name(icon == 0x10 ? "dialog-error" : "dialog-information");
    gtk_image_set_pixel_size(GTK_IMAGE(image), 32);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(body), image, 0, 0, 1, 1);
}

// The number of characters in the longest line.
size_t longestLine(const std::string& utf8) {
    size_t longest = 0, run = 0;
    for (size_t i = 0; i <= utf8.size(); ++i) {
        if (i == utf8.size() || utf8[i] == '\n') {
            longest = std::max(longest, run);
            run = 0;
        } else if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            ++run;
        }
    }
    return longest;
}

// The most characters a line of the label may hold: 70, or fewer where the
// box would be wider than the work area at the screen's DPI.
int widestLine(GtkWidget* label) {
    constexpr int kMost = 70, kBesideText = 2 * 20 + 12 + 32;  // margins, spacing, icon
    GdkRectangle work;
    if (!workArea(work)) return kMost;
    PangoFontMetrics* metrics = pango_context_get_metrics(gtk_widget_get_pango_context(label), nullptr, nullptr);
    const int charWidth = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                                   pango_font_metrics_get_approximate_digit_width(metrics)) /
                          PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    if (charWidth <= 0) return kMost;
    return std::clamp((work.width - kBesideText) / charWidth - 1, 10, kMost);
}

GtkWidget* addText(GtkWidget* body, const Text& text) {
    const std::string shown = displayText(text);
    GtkWidget* label = gtk_label_new(shown.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    const int most = widestLine(label);
    gtk_label_set_max_width_chars(GTK_LABEL(label), most);
    // A wrapping label asks for the height it needs at its narrowest, which
    // leaves the box far too tall; start it at the width of its longest line
    // (up to the maximum), as MessageBoxW sizes itself to the text.
    gtk_label_set_width_chars(GTK_LABEL(label), static_cast<int>(std::min<size_t>(longestLine(shown), most)));
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    // The mouse can select a part of the text to copy. A selectable label
    // would join the Tab order, which goes round the buttons alone, unless
    // it can never have the focus.
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_widget_set_can_focus(label, FALSE);
    gtk_grid_attach(GTK_GRID(body), label, 1, 0, 1, 1);
    return label;
}

// Ctrl+C anywhere in the box copies the text's selection, or without one its
// whole text as MessageBoxW does, so that a user can pass on what went wrong.
gboolean copyText(GtkEventControllerKey*, guint key, guint, GdkModifierType state, gpointer data) {
    if ((key != GDK_KEY_c && key != GDK_KEY_C) || !(state & GDK_CONTROL_MASK)) return FALSE;
    GtkLabel* label = GTK_LABEL(data);
    std::string copied = gtk_label_get_text(label);
    int start = 0;
    int end = 0;
    if (gtk_label_get_selection_bounds(label, &start, &end)) {
        const char* all = gtk_label_get_text(label);
        const char* begin = g_utf8_offset_to_pointer(all, start);
        copied.assign(begin, static_cast<const char*>(g_utf8_offset_to_pointer(all, end)));
    }
    gdk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(label)), copied.c_str());
    return TRUE;
}

void copyOnControlC(GtkWidget* window, GtkWidget* label) {
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(copyText), label);
    gtk_widget_add_controller(window, keys);
}

// The buttons, right-aligned; returns the first, which gets the focus.
GtkWidget* addButtons(GtkWidget* column, bool yesNo, BoxState* state) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    gtk_widget_set_margin_end(row, 12);
    gtk_widget_set_margin_bottom(row, 12);
    GtkWidget* first;
    if (yesNo) {
        first = addButton(row, "_Yes", kIdYes, state);
        addButton(row, "_No", kIdNo, state);
    } else {
        first = addButton(row, "_OK", kIdOk, state);
    }
    gtk_box_append(GTK_BOX(column), row);
    return first;
}

GtkWidget* boxWindow(const Text& title, GtkWindow* owner) {
    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), textToUtf8(title).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    // Modal as MessageBoxW is: the program's other windows are disabled
    // while it is open. GTK's own modality is not used, since its grab would
    // also swallow the main window's close request, which must end the
    // program whatever box is open.
    gtk_window_set_icon_name(GTK_WINDOW(window), kProgramIconName);
    if (owner) gtk_window_set_transient_for(GTK_WINDOW(window), owner);
    return window;
}

// The close button means what Escape means; Escape works only where the box
// has a way to cancel: the OK box.
void connectWaysOut(GtkWidget* window, bool yesNo, BoxState* state) {
    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                         auto* s = static_cast<BoxState*>(data);
                         finish(s, s->closeResult);
                         return TRUE;
                     }),
                     state);
    if (yesNo) return;
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(
        keys, "key-pressed",
        G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data) -> gboolean {
            if (key != GDK_KEY_Escape) return FALSE;
            finish(static_cast<BoxState*>(data), kIdOk);
            return TRUE;
        }),
        state);
    gtk_widget_add_controller(window, keys);
}

}  // namespace

void closeOpenMessageBoxes() {
    for (BoxState* box : gOpenBoxes) finish(box, box->closeResult);
}

BoxAnswer messageBox(const Text& title, const Text& text, BoxFlags flags) {
    if (!ensureGtk()) return BoxAnswer::NotShown;
    const bool yesNo = (static_cast<unsigned>(flags) & 0x0F) == 4;
    GtkWindow* owner = foregroundWindow();

    BoxState state;
    state.loop = g_main_loop_new(nullptr, FALSE);
    state.closeResult = yesNo ? kIdNo : kIdOk;

    GtkWidget* window = boxWindow(title, owner);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* body = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(body), 12);
    gtk_widget_set_margin_start(body, 20);
    gtk_widget_set_margin_end(body, 20);
    gtk_widget_set_margin_top(body, 20);
    gtk_widget_set_margin_bottom(body, 20);
    addIcon(body, static_cast<unsigned>(flags) & 0xF0);
    GtkWidget* label = addText(body, text);
    gtk_box_append(GTK_BOX(column), body);
    GtkWidget* first = addButtons(column, yesNo, &state);
    // A long text on a small screen: the box scrolls rather than leave it.
    int width = 0, height = 0;
    gtk_widget_measure(column, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
    gtk_widget_measure(column, GTK_ORIENTATION_VERTICAL, width, nullptr, &height, nullptr, nullptr);
    setFittedChild(GTK_WINDOW(window), column, width, height);
    connectWaysOut(window, yesNo, &state);
    copyOnControlC(window, label);

    // While the box is open the program's other windows take no input.
    std::vector<GtkWidget*> disabled = disableOtherWindows(GTK_WINDOW(window));
    gtk_window_present(GTK_WINDOW(window));
    centreWindow(GTK_WINDOW(window), owner);
    gtk_widget_grab_focus(first);
    gOpenBoxes.push_back(&state);
    g_main_loop_run(state.loop);
    gOpenBoxes.erase(std::find(gOpenBoxes.begin(), gOpenBoxes.end(), &state));

    for (GtkWidget* widget : disabled) gtk_widget_set_sensitive(widget, TRUE);
    gtk_window_destroy(GTK_WINDOW(window));
    if (owner) gtk_window_present(owner);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_loop_unref(state.loop);
    return static_cast<BoxAnswer>(state.result);
}

}  // namespace platform

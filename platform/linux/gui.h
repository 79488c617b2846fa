// Shared pieces of the GTK windows of the platform layer.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// Window icons are by name; the icon lies in the "icons" folder beside the
// executable.
inline constexpr const char* kProgramIconName = "quillbox";

// gtk_init_check once per process; false where no display can be opened.
bool ensureGtk();

// The screen DPI as GTK has it (gtk-xft-dpi, from Xft.dpi); 96 when unset.
// X11 has one DPI for both directions.
int screenDpi();

// A native text as Pango shows it: Windows breaks lines at a lone carriage
// return, Pango wants line feeds.
std::string displayText(const Text& text);

// A button label in the desktop's language, from GTK's own translations of
// its stock labels ("_OK", "_Cancel", "_Yes", "_No"), mnemonic included.
// GTK takes the language from LC_ALL, LC_MESSAGES and LANG, in that order,
// as the program's own texts do.
const char* gtkButtonLabel(const char* label);

// A push button with such a label, named by its visible text on the
// accessibility bus.
GtkWidget* stockButton(const char* label);

// The program's window that has the focus, or none.
GtkWindow* foregroundWindow();

// Makes every other visible, enabled window of the program insensitive and
// returns them, so the caller can enable them again.
std::vector<GtkWidget*> disableOtherWindows(GtkWindow* except);

// The work area of the primary monitor (without the desktop's panels), or
// its whole area where the desktop does not tell; false without a display.
bool workArea(GdkRectangle& area);

// Sets the window's child (content may be it already): content at its laid-out size, or, where that is
// larger than the work area, content in a view of the work area's size that
// scrolls and keeps the focused control in sight.
void setFittedChild(GtkWindow* window, GtkWidget* content, int width, int height);

// The GTK widget behind a window handle of the platform contract, and back.
template <typename Handle>
GtkWidget* widgetOf(Handle handle) {
    return reinterpret_cast<GtkWidget*>(handle);
}
template <typename Handle>
Handle handleOf(GtkWidget* widget) {
    return reinterpret_cast<Handle>(widget);
}

// Places a shown window centred over owner, or on the primary monitor's work
// area when owner is null, and never past that work area's edges. GTK 4
// cannot move windows, so on X11 this moves the X window itself.
void centreWindow(GtkWindow* window, GtkWindow* owner);

// Ends every message box that is open as its close button would: the main
// window's close request ends the program, whatever box is waiting.
void closeOpenMessageBoxes();

// Adds css for the whole display the first time it is called with this
// added flag; the sheets style only windows of their own CSS class.
void addStyleOnce(GdkDisplay* display, const char* css, bool& added);

// Runs the main context until the window is mapped with its final size.
void waitUntilMapped(GtkWindow* window);

}  // namespace platform

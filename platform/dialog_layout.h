// The geometry of the proxy dialog and of the waiting window, and how a
// dialog ended: the same on both platform layers. Plain logic, no
// operating-system call, so it is tested on either build.
#pragma once

#include "platform/platform.h"

namespace platform {

// Geometry of the proxy input dialog. The dialog is laid out in units of
// 1/96 inch around the measured height of its message; these numbers turn
// that into pixels for the screen's DPI, the same on every platform.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct InputDialogLayout {
    int messageHeight = 0;  // H: the message height in 1/96-inch units
    int innerWidth = 0;     // the window's inner area, in pixels
    int innerHeight = 0;
    DialogRect message;  // the controls inside the window, in pixels
    DialogRect edit;
    DialogRect ok;
    DialogRect cancel;
};

// MulDiv: value * numerator / denominator rounded to the nearest whole
// number, halves away from zero; -1 for a zero denominator.
int mulDiv(int value, int numerator, int denominator);

// The pixel width at which the message is measured and wrapped: the inner
// width less both margins, at the horizontal DPI.
int inputDialogTextWidth(int width, int dpiX);

// The layout of a dialog whose inner width is width units and whose message
// measured measuredHeight pixels at inputDialogTextWidth. x and widths scale
// by the horizontal DPI, y and heights by the vertical one.
InputDialogLayout inputDialogLayout(int width, int measuredHeight, int dpiX, int dpiY);

// Geometry of the window shown while the update list loads: a line or two
// of text, an indeterminate progress bar and a Cancel button at the right,
// in 1/96-inch units with the input dialog's margin and button size, scaled
// as the input dialog is.
struct BusyWindowLayout {
    int innerWidth = 0;  // pixels
    int innerHeight = 0;
    DialogRect text;
    DialogRect progress;
    DialogRect cancel;
};
BusyWindowLayout busyWindowLayout(int dpiX, int dpiY);

// How an input dialog ended: the first way out counts (a click on OK, then
// the close request the window gets as it goes, must not undo it).
struct DialogOutcome {
    bool done = false;
    bool accepted = false;
    Text text;  // the entry's text when accepted
    // False when the dialog had already ended.
    bool settle(bool accept) {
        if (done) return false;
        done = true;
        accepted = accept;
        return true;
    }
    Text result(const Text& cancelValue) const { return accepted ? text : cancelValue; }
};

}  // namespace platform

// What both platform layers share: the proxy dialog's geometry and its
// outcome, MulDiv, ASCII case folding, the values of a DER name and the
// Windows command-line rules.
// Plain logic, no operating-system call, so it is tested on either build.
#pragma once

#include <vector>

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

// A-Z to a-z; every other character stays, as Windows' ordinal
// case-insensitive comparisons of ASCII names do.
char16_t asciiLower(char16_t c);
char asciiLower(char c);
// Whether text begins with prefix, ignoring the case of ASCII letters.
bool startsWithCaseless(const Text& text, const Text& prefix);

// The value of each attribute of a DER-encoded X.500 name, in the order
// they stand: its tag and its content bytes. False when der is not such a
// name and nothing more.
struct DerValue {
    unsigned char tag = 0;
    std::string content;
};
bool derNameValues(const std::string& der, std::vector<DerValue>& values);

// Splits a command line into arguments as CommandLineToArgvW does.
std::vector<Text> splitCommandLine(const Text& line);

// "*" any run, "?" one character, ASCII letters in either case: the
// wildcards of FindFirstFileW and of the proxy bypass list.
bool wildcardMatch(const char16_t* pattern, const char16_t* name);

// The scheme and the host of url as written: "http" when it names no scheme,
// no user part, an IPv6 host without its brackets. For the narrow URLs of
// the transfer and the wide ones of WinHTTP alike; callers fold the case.
template <typename String>
void schemeAndHost(const String& url, String& scheme, String& host) {
    using Char = typename String::value_type;
    const Char separator[] = {':', '/', '/', 0};
    const Char ends[] = {'/', '?', '#', 0};
    const Char http[] = {'h', 't', 't', 'p', 0};
    const size_t colon = url.find(separator);
    scheme = colon == String::npos ? String(http) : url.substr(0, colon);
    size_t start = colon == String::npos ? 0 : colon + 3;
    size_t end = url.find_first_of(ends, start);
    if (end == String::npos) end = url.size();
    const size_t at = url.rfind(Char('@'), end);
    if (at != String::npos && at >= start) start = at + 1;
    const String authority = url.substr(start, end - start);
    if (!authority.empty() && authority[0] == Char('[')) {
        const size_t close = authority.find(Char(']'));
        host = authority.substr(1, close == String::npos ? String::npos : close - 1);
    } else {
        host = authority.substr(0, authority.find(Char(':')));
    }
}

}  // namespace platform

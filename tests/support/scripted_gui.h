// A scripted stand-in for the message box, the input dialog and the window
// shown while the update list loads.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace scripted {

struct Box {
    Text title;
    Text text;
    unsigned flags;  // the value MessageBoxW would get
};

struct Prompt {
    Text title;
    Text message;
    int width;
    Text defaultText;
    Text cancelValue;
};

// Answers given in order; a box with no answer left returns 0 (no box shown),
// a dialog with no answer left returns its cancel value.
extern std::deque<platform::BoxAnswer> boxAnswers;
extern std::deque<Text> dialogAnswers;
extern std::vector<Box> boxes;
extern std::vector<Prompt> prompts;
// Called as each box is shown, to look at what the flow has done by then.
extern std::function<void()> whileBoxShown;

// The main window's close request, as closeRequested reports it. With
// closeOnWake a close arrives together with the next wake of the event loop:
// the close of a user who gives up in the very moment the work ends.
extern std::atomic<bool> closeRequest;
extern std::atomic<bool> closeOnWake;

// The waiting windows shown ({title, text}), and how many are open now.
extern std::vector<std::pair<Text, Text>> busyWindows;
extern int openBusyWindows;
// Whether the user cancels a waiting window as soon as it shows.
extern bool cancelBusyWindow;

void reset();

}  // namespace scripted

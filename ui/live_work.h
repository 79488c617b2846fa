// Long work with a live window: the work runs on a thread of its own while
// the GUI thread goes on serving the window.
#pragma once

#include <functional>

#include "platform/platform.h"
#include "setup/activity.h"

// Runs work on another thread and serves the events of this thread until it
// has ended. Every 200 ms show gets the activity (it may be empty); a close
// request of window cancels the activity. work must touch no window.
void serveWindowWhile(platform::MainWindow window, const std::function<void()>& work, SetupActivity& activity,
                      const std::function<void(const SetupActivity&)>& show);

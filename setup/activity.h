// The long part of a setup request (the download and the signature check),
// and how the window keeps serving while it runs.
#pragma once

#include <atomic>
#include <functional>

#include "net/http_transfer.h"

enum class SetupPhase { Downloading, Checking };

struct SetupActivity {
    std::atomic<SetupPhase> phase{SetupPhase::Downloading};
    // Its cancel flag ends the download and the check alike.
    TransferControl transfer;
    bool cancelled() const { return transfer.cancel; }
};

// Runs work to its end. Without a window it runs on the calling thread; the
// main window installs a runner that runs it on a thread of its own and
// serves the window meanwhile: it shows the activity, and cancels it when
// the user asks to or closes the window. work touches no window.
using ActivityRunner = void (*)(const std::function<void()>& work, SetupActivity& activity);
void setActivityRunner(ActivityRunner runner);
void runActivity(const std::function<void()>& work, SetupActivity& activity);

// Makes activity the one that cancelCurrentSetup ends, for its lifetime.
class CurrentSetup {
public:
    explicit CurrentSetup(SetupActivity& activity);
    ~CurrentSetup();
    CurrentSetup(const CurrentSetup&) = delete;
    CurrentSetup& operator=(const CurrentSetup&) = delete;

private:
    SetupActivity* previous_;
};
void cancelCurrentSetup();

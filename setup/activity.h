// The long part of a setup request (the download and the signature check),
// and the session that runs it under the window.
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

// What the install flow needs of the window it runs under: how long work
// runs while the window goes on serving, and the request under way, which
// the page may cancel. Only the GUI thread starts, ends and cancels setups.
class SetupSession {
public:
    // Runs work to its end. The main window's runs it on a thread of its own
    // and serves the window meanwhile: it shows the activity, and cancels it
    // when the window is closed. work touches no window.
    using Runner = std::function<void(const std::function<void()>& work, SetupActivity& activity)>;

    // Without a runner, work runs on the calling thread.
    explicit SetupSession(Runner runner = nullptr) : runner_(std::move(runner)) {}
    SetupSession(const SetupSession&) = delete;
    SetupSession& operator=(const SetupSession&) = delete;

    // Runs work unless activity is cancelled already.
    void run(const std::function<void()>& work, SetupActivity& activity);
    // Ends the download or check of the request under way, if there is one.
    void cancel();

    // Makes activity the one that cancel() ends, for its lifetime.
    class Current {
    public:
        Current(SetupSession& session, SetupActivity& activity);
        ~Current();
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;

    private:
        SetupSession& session_;
        SetupActivity* previous_;
    };

private:
    Runner runner_;
    SetupActivity* current_ = nullptr;
};

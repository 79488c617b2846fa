/*
 * Runs setup work through the session's runner, or directly, and tracks which activity cancel()
 * ends; Current sets that activity and restores the previous one when destroyed, so scopes nest.
 */
#include "setup/activity.h"

void SetupSession::run(const std::function<void()>& work, SetupActivity& activity) {
    if (runner_) {
        runner_(work, activity);
    } else if (!activity.cancelled()) {
        work();
    }
}

void SetupSession::cancel() {
    if (current_) current_->transfer.cancel = true;
}

SetupSession::Current::Current(SetupSession& session, SetupActivity& activity)
    : session_(session), previous_(session.current_) {
    session_.current_ = &activity;
}

SetupSession::Current::~Current() { session_.current_ = previous_; }

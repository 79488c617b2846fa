#include "setup/activity.h"

namespace {

ActivityRunner gRunner = nullptr;
// Only the GUI thread starts, ends and cancels setups.
SetupActivity* gCurrent = nullptr;

}  // namespace

void setActivityRunner(ActivityRunner runner) { gRunner = runner; }

void runActivity(const std::function<void()>& work, SetupActivity& activity) {
    if (gRunner) {
        gRunner(work, activity);
    } else if (!activity.cancelled()) {
        work();
    }
}

CurrentSetup::CurrentSetup(SetupActivity& activity) : previous_(gCurrent) { gCurrent = &activity; }

CurrentSetup::~CurrentSetup() { gCurrent = previous_; }

void cancelCurrentSetup() {
    if (gCurrent) gCurrent->transfer.cancel = true;
}

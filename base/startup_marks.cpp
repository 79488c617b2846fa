/*
 * Forwards each startup mark to the recorder set by setStartupRecorder, or drops it when none is
 * set.
 */
#include "base/startup_marks.h"

namespace {

StartupRecorder gStartupRecorder = nullptr;

}  // namespace

void setStartupRecorder(StartupRecorder recorder) { gStartupRecorder = recorder; }

void markStartup(const char* step, const char* detail) {
    if (gStartupRecorder) gStartupRecorder(step, detail);
}

// Build settings of the end-to-end test flavour, read from the environment
// so that one build serves every test. With QUILLBOX_TEST_STARTUP_TRACE set,
// the flavour also writes each step of its start to that file, one line
// each: the wall-clock time in seconds, the step and its detail.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/build_settings.h"
#include "base/startup_marks.h"
#include "platform/platform.h"

const char* buildUpdateListUrl() {
    const char* value = getenv("QUILLBOX_TEST_UPDATE_LIST_URL");
    return value ? value : "";
}

const char* buildDriveCFolder() {
    const char* value = getenv("QUILLBOX_TEST_DRIVE_C");
    return value ? value : "";
}

namespace {

FILE* gTrace = nullptr;

void recordStep(const char* step, const char* detail) {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    fprintf(gTrace, "%.6f %s%s%s\n", now, step, *detail ? " " : "", detail);
    fflush(gTrace);
}

// Before main: the earliest moment the program itself can see.
const bool gTracing = [] {
    const char* path = getenv("QUILLBOX_TEST_STARTUP_TRACE");
    if (!path || !(gTrace = fopen(path, "a"))) return false;
    setStartupRecorder(recordStep);
    recordStep("process start", "");
    return true;
}();

}  // namespace

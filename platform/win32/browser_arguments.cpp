#include "platform/win32/browser_arguments.h"

namespace platform {

namespace {

constexpr size_t kArgumentBuffer = 16000;
// Windows limits an environment variable to 32,767 characters.
constexpr size_t kEnvironmentLimit = 32767;

}  // namespace

void addBrowserArgument(const Text& name, const Text& option) {
    const Text variable = u"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
    Text value;
    environmentVariable(variable, value);
    // A value that does not fit the buffer cannot be read back whole, so it
    // is left as it is rather than cut short.
    if (value.size() >= kArgumentBuffer) return;
    if (value.find(name) != Text::npos) return;
    const Text extended = value + u" " + option;
    if (extended.size() > kEnvironmentLimit) return;
    setEnvironmentVariable(variable, extended);
}

}  // namespace platform

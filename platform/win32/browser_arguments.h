// WebView2 takes extra browser options from an environment variable.
#pragma once

#include "platform/platform.h"

namespace platform {

// Adds an option to WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS unless the variable
// already names it; the runtime starts with these options, and programs we
// start later inherit them.
void addBrowserArgument(const Text& name, const Text& option);

}  // namespace platform

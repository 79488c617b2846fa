// What the page's install button asks of the native side.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "setup/activity.h"

inline constexpr int64_t MinimumSetupSize = 5120;
inline constexpr const char16_t* ExpectedSigner = u"CN=tolvane";

// Downloads the setup at url into the temporary folder, checks its size and
// signature and starts it; or tells the user why not. The download and the
// check run through session, which may cancel them: then nothing is shown.
void installSetup(const Text& url, SetupSession& session);

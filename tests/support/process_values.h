// The process-wide values as a run starts them: the values set for an update
// list location, the catalogue filled, the texts in English, ProxySettings
// unset, no last proxy entry, the transfers' usual timings, setups run on
// the calling thread, and the scripted GUI with no answers. The
// suite's entry (test_main.cpp) restores them around every test; a test
// that runs several cases in a loop may call it between them.
#pragma once

#include "platform/platform.h"

void resetProcessValues(const Text& updateListUrl = u"https://example.invalid/update.json");

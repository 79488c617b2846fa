// The question for a proxy after the update list could not be had.
#pragma once

#include "platform/platform.h"

// The last entry, trimmed, that was neither empty nor the cancel value: the
// dialog shows it again.
extern Text lastProxyInput;

// Asks for a proxy until the entry is usable, cleared or cancelled, and
// sets the proxy settings from it.
void askProxySettings();

// The page's web and mail links.
#pragma once

#include "platform/platform.h"

// Hands a web or mail address ("http://", "https://", "mailto:", any case)
// to the shell; anything else is not opened.
void openLink(const Text& address);

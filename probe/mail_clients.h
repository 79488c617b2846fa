// Which mail clients are installed, by the program file or package folder at
// fixed places.
#pragma once

#include "platform/platform.h"

// True for an existing file of at least one byte.
bool isNonEmptyFile(const Text& path);

bool thunderbirdInstalled();
bool outlookClassic32Installed();
bool outlookClassic64Installed();
bool outlookNewInstalled();

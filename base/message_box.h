// How the program shows a message: every box goes through showMessageBox.
#pragma once

#include "platform/platform.h"

inline constexpr const char16_t* MessageBoxTitle = u"quillbox Setup Selection Tool";

using platform::BoxAnswer;
using platform::BoxFlags;

// Returns the button pressed, or NotShown when no box could be shown, which
// every caller reads as No.
BoxAnswer showMessageBox(const Text& title, const Text& text, BoxFlags flags);

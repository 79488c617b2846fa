/*
 * Hands each box to the platform, first cutting a text over 65,535 characters to 65,534.
 */
#include "app/message_box.h"

BoxAnswer showMessageBox(const Text& title, const Text& text, BoxFlags flags) {
    // MessageBoxW shows at most 65,535 characters.
    const size_t limit = 65535;
    return platform::messageBox(title, text.size() > limit ? text.substr(0, limit - 1) : text, flags);
}

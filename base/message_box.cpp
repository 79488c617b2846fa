#include "base/message_box.h"

BoxAnswer showMessageBox(const Text& title, const Text& text, BoxFlags flags) {
    // A text longer than 65,535 characters keeps its first 65,534.
    const size_t limit = 65535;
    return platform::messageBox(title, text.size() > limit ? text.substr(0, limit - 1) : text, flags);
}

// The message box as the core shows it: the text it is given, cut where
// MessageBoxW would cut it, under the program's title.
#include <gtest/gtest.h>

#include "base/message_box.h"
#include "base/values.h"
#include "tests/support/scripted_gui.h"

namespace {

// MessageBoxW shows at most 65,535 characters; a longer text loses its end.
TEST(MessageBox, TextLongerThanTheLimitIsCut) {
    const struct {
        size_t length;
        size_t shown;
    } cases[] = {
        {0, 0}, {65534, 65534}, {65535, 65535}, {65536, 65534}, {200000, 65534},
    };
    for (const auto& c : cases) {
        scripted::reset();
        Text text(c.length, u'x');
        if (c.length > 0) text[c.length - 1] = u'!';  // the end, which a cut text loses
        showMessageBox(MessageBoxTitle, text, BoxFlags::Ok);
        ASSERT_EQ(scripted::boxes.size(), 1u);
        EXPECT_EQ(scripted::boxes[0].text.size(), c.shown) << c.length;
        EXPECT_EQ(scripted::boxes[0].text, text.substr(0, c.shown)) << c.length;
        EXPECT_EQ(scripted::boxes[0].title, u"quillbox Setup Selection Tool");
    }
    scripted::reset();
}

}  // namespace

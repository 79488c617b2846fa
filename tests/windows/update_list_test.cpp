// The update list as the Windows program reads it: a local file through
// CreateFileW without sharing, decoded with the system's converters, and
// the network case over libcurl with Schannel, answered through the
// scripted message box.
#include <gtest/gtest.h>

#include "app/catalogue.h"
#include "app/message_box.h"
#include "app/values.h"
#include "net/proxy_settings.h"
#include "net/update_list.h"
#include "tests/support/scripted_gui.h"
#include "tests/support/fixtures.h"

namespace {

class WinUpdateList : public ::testing::Test {
protected:
    void SetUp() override {
        ProxySettings = ProxySettingsRecord{};
        scripted::reset();
    }
    void use(const std::string& location) {
        setProcessValues(T(location));
        fillCatalogue();
        ActiveLanguage = u"en";
    }
    TempFolder folder{"list"};
};

// Read through CreateFileW and decoded by the system's converters; the
// decoding table itself is shared with the Linux build.
TEST_F(WinUpdateList, ALocalFileIsReadAndDecoded) {
    writeFile(folder / "update.json", "\xEF\xBB\xBF{\"n\":\"M\xC3\xBC" "ller\"}");
    use(folder.path() + "\\update.json");
    EXPECT_EQ(fetchUpdateList(), u"{\"n\":\"M\u00FCller\"}");
}

TEST_F(WinUpdateList, AFileThatAnotherProgramHoldsCannotBeRead) {
    writeFile(folder / "update.json", "{}");
    use(folder.path() + "\\update.json");
    platform::File holder;
    ASSERT_TRUE(holder.openForRead(T(folder / "update.json"), platform::Share::Read));
    EXPECT_EQ(fetchUpdateList(), u"");
    scripted::boxAnswers = {platform::BoxAnswer::No};
    EXPECT_FALSE(runUpdateListLoop().has_value());
    ASSERT_EQ(scripted::boxes.size(), 1u);
    EXPECT_EQ(scripted::boxes[0].flags, 20u);
    EXPECT_NE(scripted::boxes[0].text.find(T(folder.path())), Text::npos) << "the path is named in the box";
    holder.close();
    EXPECT_EQ(fetchUpdateList(), u"{}");
}

TEST_F(WinUpdateList, FromTheTestServer) {
    const std::string server = testServer();
    if (server.empty()) GTEST_SKIP() << "no test server";
    struct Case {
        std::string path;
        const char* key;  // nullptr: accepted
    } cases[] = {
        {"/file/update-sample.json", nullptr},
        {"/zero", nullptr},
        {"/empty", "errUpdateJson"},
        {"/bom", "errUpdateValid"},
        {"/status/404", "errUpdateValid"},
    };
    for (const Case& c : cases) {
        use(server + c.path);
        scripted::reset();
        scripted::boxAnswers = {platform::BoxAnswer::No};
        const auto list = runUpdateListLoop();
        EXPECT_EQ(list.has_value(), c.key == nullptr) << c.path;
        if (c.key) {
            ASSERT_EQ(scripted::boxes.size(), 1u) << c.path;
            const Text& text = scripted::boxes[0].text;
            if (std::string(c.key) == "errUpdateJson") {
                EXPECT_NE(text.find(u"[" + T(server + c.path) + u"]"), Text::npos) << c.path;
            } else {
                EXPECT_EQ(text.rfind(u"No valid JSON file!", 0), 0u) << c.path;
            }
        }
    }
}

}  // namespace

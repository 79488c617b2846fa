#include "net/update_list.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/startup_marks.h"
#include "base/values.h"
#include "net/failure_cause.h"
#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "platform/text_rules.h"

namespace {

std::string withoutZeroBytes(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c != '\0') out.push_back(c);
    }
    return out;
}

// The decoder turns every invalid sequence into U+FFFD, so only valid UTF-8
// survives the round trip unchanged.
bool isValidUtf8(const std::string& bytes) { return platform::textToUtf8(platform::utf8ToText(bytes)) == bytes; }

// How long an attempt may take before the user is shown that the program is
// busy: long enough that a quick answer shows nothing at all.
constexpr auto kBusyWindowDelay = std::chrono::milliseconds(500);

// Anything that does not name an http or https address is a file path.
bool listIsLocal() { return UpdateListUrl.size() < 4 || UpdateListUrl.compare(0, 4, u"http") != 0; }

// Why the list that arrived is not one: for a file what is wrong with it,
// for a transfer what it met or the error the server answered with.
Text listFailureCause(const Text& list, const TransferReport& report) {
    if (listIsLocal()) {
        if (platform::pathKind(UpdateListUrl) != platform::PathKind::File) return localizedMessage(u"causeNoFile");
        if (!list.empty()) return localizedMessage(u"causeFileNotList");
        platform::File file;
        const bool inUse =
            !file.openForRead(UpdateListUrl, platform::Share::Exclusive) && file.fault() == platform::FileFault::InUse;
        return localizedMessage(inUse ? u"causeFileInUse" : u"causeFileEmpty");
    }
    const Text cause = transferFailureCause(report);
    if (!cause.empty()) return cause;
    const Text status = platform::utf8ToText(std::to_string(report.status));
    return localizedMessage(list.empty() ? u"causeEmpty" : u"causeNotList", u"<status>", status);
}

Text readLocalFile(const Text& path) {
    platform::File file;
    if (!file.openForRead(path, platform::Share::Exclusive)) return Text();
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = file.read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    file.close();
    return decodeListFile(bytes);
}

}  // namespace

Text decodeListFile(const std::string& bytes) {
    auto startsWith = [&](const char* mark, size_t length) { return bytes.compare(0, length, mark, length) == 0; };
    if (startsWith("\xEF\xBB\xBF", 3)) return platform::utf8ToText(withoutZeroBytes(bytes.substr(3)));
    if (startsWith("\xFF\xFE", 2)) {
        Text text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {  // a final odd byte is ignored
            const char16_t unit =
                static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
            if (unit != 0) text.push_back(unit);
        }
        return text;
    }
    if (startsWith("\x00\x00\xFE\xFF", 4)) return platform::ansiToText(withoutZeroBytes(bytes.substr(4)));
    if (startsWith("\xFE\xFF", 2)) return platform::ansiToText(withoutZeroBytes(bytes.substr(2)));
    // Without a mark a UTF-8 list keeps its umlauts and an ANSI one still
    // reads right.
    const std::string content = withoutZeroBytes(bytes);
    return isValidUtf8(content) ? platform::utf8ToText(content) : platform::ansiToText(content);
}

Text fetchUpdateList(TransferControl* control) {
    if (listIsLocal()) return readLocalFile(UpdateListUrl);
    markStartup("list request");
    std::optional<std::string> block = downloadToMemory(UpdateListUrl, control);
    markStartup("list received");
    if (!block) return Text();
    // The text ends at the first zero byte; a byte-order mark stays as U+FEFF.
    // Cut in place: a large list is held once as bytes and once as text.
    block->resize(std::min(block->find('\0'), block->size()));
    return platform::utf8ToText(*block);
}

Text rejectedExtract(const Text& text) {
    Text extract = text.substr(0, 40);
    for (const char16_t* removed : {u"\r", u"\n", u"\t"}) extract = platform::replaceAll(extract, removed, Text());
    return extract;
}

std::optional<Text> fetchUpdateListWhileWaiting(TransferReport* report) {
    TransferControl control;
    std::promise<Text> promise;
    std::future<Text> result = promise.get_future();
    const auto started = std::chrono::steady_clock::now();
    // The attempt reads only values that nothing changes while it runs.
    std::thread worker([&] {
        promise.set_value(fetchUpdateList(&control));
        platform::wakeEventLoop();
    });
    // The windows' set-up, which the main window needs right after a quick
    // list as well, runs while the list is on its way instead of before it;
    // the waiting window still shows when its time after the request comes.
    platform::prepareBusyWindow();
    markStartup("windows set up");
    platform::BusyWindow window = nullptr;
    if (result.wait_until(started + kBusyWindowDelay) != std::future_status::ready) {
        window = platform::showBusyWindow(MessageBoxTitle, localizedMessage(u"loadingList"));
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            if (platform::closeRequested(window)) {
                control.cancel = true;
                break;
            }
            platform::serveEvents(100);
        }
    }
    worker.join();
    platform::closeBusyWindow(window);
    if (report) *report = control.report;
    if (control.cancel) return std::nullopt;
    return result.get();
}

std::optional<Text> runUpdateListLoop() {
    for (;;) {
        TransferReport report;
        const std::optional<Text> fetched = fetchUpdateListWhileWaiting(&report);
        // Giving up while the list loads is the No of the questions below.
        if (!fetched) return std::nullopt;
        const Text& list = *fetched;
        BoxAnswer answer;
        if (list.empty()) {
            answer = showMessageBox(
                MessageBoxTitle,
                withCause(localizedMessage(u"errUpdateJson", u"<url>", UpdateListUrl), listFailureCause(list, report)),
                BoxFlags::YesNoError);
        } else {
            const Text trimmed = platform::trimSpaces(list);
            if (!trimmed.empty() && trimmed[0] == u'{') return list;
            answer = showMessageBox(MessageBoxTitle,
                                    withCause(localizedMessage(u"errUpdateValid", u"<extract>", rejectedExtract(list)),
                                              listFailureCause(list, report)),
                                    BoxFlags::YesNoError);
        }
        if (answer != BoxAnswer::Yes) return std::nullopt;
        askProxySettings();
    }
}

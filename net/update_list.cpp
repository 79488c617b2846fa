#include "net/update_list.h"

#include <algorithm>
#include <optional>

#include "base/catalogue.h"
#include "base/startup_marks.h"
#include "base/values.h"
#include "net/failure_cause.h"
#include "net/http_transfer.h"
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

// Anything that does not name an http or https address is a file path.
bool listIsLocal() { return UpdateListUrl.size() < 4 || UpdateListUrl.compare(0, 4, u"http") != 0; }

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

Text updateListFailureCause(const Text& list, const TransferReport& report) {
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

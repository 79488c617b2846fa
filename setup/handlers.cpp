#include "setup/handlers.h"

#include <nlohmann/json.hpp>

#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/path_size.h"
#include "net/failure_cause.h"
#include "net/http_transfer.h"
#include "platform/text_rules.h"
#include "setup/activity.h"
#include "setup/runner.h"
#include "setup/signature.h"

namespace {

const char* const kReply = "{ }";

// An unverified file must not stay in the folder that verified setups (and
// the runtime installer) start from: it could be a library that such a
// program loads from its own folder. It is never started, even when it
// cannot be removed.
void removeUnverified(platform::File& held, const Text& target) {
    held.close();
    platform::deleteFile(target);
}

void showDownloadFailure(const Text& url, const Text& cause) {
    showMessageBox(MessageBoxTitle, withCause(localizedMessage(u"errDwnld", u"<url>", url), cause), BoxFlags::Ok);
}

// Why a downloaded file is not kept for the check: what the transfer met,
// an error page the server sent, another program holding it, or too few bytes.
Text unusableDownloadCause(const TransferReport& report, const platform::File& held, int64_t size) {
    if (report.fault != TransferFault::NoFault || report.status >= 400) return transferFailureCause(report);
    if (!held.isOpen()) {
        return localizedMessage(held.fault() == platform::FileFault::InUse ? u"causeFileInUse" : u"causeNotSaved");
    }
    return localizedMessage(u"causeTooSmall", u"<received>", byteSize(size));
}

}  // namespace

std::optional<Text> singleTextArgument(const Text& params) {
    try {
        const nlohmann::json document = nlohmann::json::parse(platform::textToUtf8(params), nullptr, false);
        if (document.is_discarded() || !document.is_array() || document.size() != 1) return std::nullopt;
        const nlohmann::json& element = document[0];
        return element.is_string() ? platform::utf8ToText(element.get<std::string>()) : Text();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Text urlPath(const Text& url) {
    const size_t scheme = url.find(u"://");
    if (scheme == Text::npos) return Text();
    const size_t slash = url.find(u'/', scheme + 3);
    if (slash == Text::npos) return Text();
    const size_t query = url.find(u'?', slash + 1);
    const Text path = url.substr(slash + 1, query == Text::npos ? Text::npos : query - slash - 1);
    // The path is cut before the ANSI round trip, so that a character the
    // code page lacks becomes a "?" in the name (which no file may have)
    // instead of a query that cuts the name short.
    return platform::ansiToText(platform::textToAnsi(path));
}

Text lastPathSegment(const Text& path) {
    const size_t separator = path.find_last_of(u"/\\");
    size_t start = separator == Text::npos ? 0 : separator + 1;
    if (start == 0 && !path.empty() && path[0] == u'"') start = 1;
    const size_t quote = path.find(u'"', start);
    return path.substr(start, quote == Text::npos ? Text::npos : quote - start);
}

bool isPlainFileName(const Text& name) {
    if (name.empty()) return true;
    for (char16_t c : name) {
        if (c == u':' || c < 0x20) return false;
    }
    if (name.back() == u'.' || name.back() == u' ') return false;
    // Windows opens a device for its name before any extension, blanks cut.
    Text base = name.substr(0, name.find(u'.'));
    while (!base.empty() && base.back() == u' ') base.pop_back();
    for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
        if (base.size() == 3 && platform::startsWithCaseless(base, device)) return false;
    }
    if (base.size() == 4 &&
        (platform::startsWithCaseless(base, u"COM") || platform::startsWithCaseless(base, u"LPT"))) {
        const char16_t digit = base[3];
        if ((digit >= u'1' && digit <= u'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3) return false;
    }
    return true;
}

Text setupTargetPath(const Text& url) {
    // Without a temporary folder the bare file name would be a path in the
    // current folder, and the setup would be started from wherever the
    // system finds that name. A name that is not one plain file would write
    // into a stream of another file ("setup.exe:x.exe"), or to a device.
    const Text folder = temporaryFolder();
    const Text name = lastPathSegment(urlPath(url));
    return folder.empty() || !isPlainFileName(name) ? Text() : folder + name;
}

std::optional<std::string> runSetupHandler(const Text& params) {
    const std::optional<Text> url = singleTextArgument(params);
    if (!url) return std::nullopt;
    const Text target = setupTargetPath(*url);
    if (target.empty()) {
        showDownloadFailure(*url,
                            localizedMessage(temporaryFolder().empty() ? u"causeNoTempFolder" : u"causeFileName"));
        return std::string(kReply);
    }
    if (pathSize(target) >= 0) platform::deleteFile(target);

    // The download and the check run while the window goes on serving; the
    // user may cancel either, or close the window. Then nothing is shown,
    // and the unfinished or unchecked file goes.
    SetupActivity activity;
    CurrentSetup current(activity);
    int downloaded = 0;
    runActivity([&] { downloaded = downloadToFile(*url, target, &activity.transfer); }, activity);
    if (activity.cancelled()) {
        platform::deleteFile(target);
        return std::string(kReply);
    }

    // From the end of its download until it has been started, the setup is
    // held open, shared for reading only, so that no other program can change
    // or replace the file between the check and the start. A file that cannot
    // be held is not started.
    const TransferReport& report = activity.transfer.report;
    platform::File held;
    const bool heldOpen = downloaded && held.openForRead(target, platform::Share::Read);
    const int64_t size = heldOpen ? pathSize(target) : -1;
    if (!heldOpen || size < MinimumSetupSize) {
        // An address that ends in "/" names the folder itself, which no
        // download can be saved as: that, not the save, is what to mend.
        const Text cause = lastPathSegment(urlPath(*url)).empty() ? localizedMessage(u"causeFileName")
                                                                  : unusableDownloadCause(report, held, size);
        removeUnverified(held, target);
        showDownloadFailure(*url, cause);
        return std::string(kReply);
    }
    activity.phase = SetupPhase::Checking;
    int valid = 0;
    SignatureVerdict verdict;
    runActivity([&] { valid = verifySignature(target, ExpectedSigner, &activity.transfer.cancel, &verdict); },
                activity);
    if (activity.cancelled()) {
        removeUnverified(held, target);
    } else if (valid) {
        startDocument(target);
    } else {
        removeUnverified(held, target);
        // An error page is no setup, whatever its signature.
        const Text cause = report.status >= 400 ? httpStatusCause(report.status) : signatureRefusalCause(verdict);
        showMessageBox(MessageBoxTitle, withCause(localizedMessage(u"errSig"), cause), BoxFlags::OkError);
    }
    return std::string(kReply);
}

void openLink(const Text& address) {
    // Links are only ever opened, never run: a path or command line in the
    // list must not start an unsigned program.
    if (platform::startsWithCaseless(address, u"http://") || platform::startsWithCaseless(address, u"https://") ||
        platform::startsWithCaseless(address, u"mailto:")) {
        platform::shellOpen(address, Text());
    }
}

std::optional<std::string> cancelSetupHandler(const Text&) {
    cancelCurrentSetup();
    return std::string(kReply);
}

std::optional<std::string> openUrlHandler(const Text& params) {
    const std::optional<Text> url = singleTextArgument(params);
    if (!url) return std::nullopt;
    openLink(*url);
    return std::string(kReply);
}

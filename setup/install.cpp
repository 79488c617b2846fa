#include "setup/install.h"

#include "base/catalogue.h"
#include "base/message_box.h"
#include "base/path_size.h"
#include "net/failure_cause.h"
#include "net/http_transfer.h"
#include "setup/runner.h"
#include "setup/signature.h"
#include "setup/target_path.h"

namespace {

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

void installSetup(const Text& url, SetupSession& session) {
    const Text target = setupTargetPath(url);
    if (target.empty()) {
        showDownloadFailure(url, localizedMessage(temporaryFolder().empty() ? u"causeNoTempFolder" : u"causeFileName"));
        return;
    }
    if (pathSize(target) >= 0) platform::deleteFile(target);

    // The download and the check run while the window goes on serving; the
    // user may cancel either, or close the window. Then nothing is shown,
    // and the unfinished or unchecked file goes.
    SetupActivity activity;
    SetupSession::Current current(session, activity);
    int downloaded = 0;
    session.run([&] { downloaded = downloadToFile(url, target, &activity.transfer); }, activity);
    if (activity.cancelled()) {
        platform::deleteFile(target);
        return;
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
        const Text cause = lastPathSegment(urlPath(url)).empty() ? localizedMessage(u"causeFileName")
                                                                 : unusableDownloadCause(report, held, size);
        removeUnverified(held, target);
        showDownloadFailure(url, cause);
        return;
    }
    activity.phase = SetupPhase::Checking;
    int valid = 0;
    SignatureVerdict verdict;
    session.run([&] { valid = verifySignature(target, ExpectedSigner, &activity.transfer.cancel, &verdict); },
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
}

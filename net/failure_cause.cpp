/*
 * Turns a transfer report into one localized sentence about why the transfer failed, and formats
 * byte counts with the active language's units. transferFailureCause maps each fault to a
 * catalogue message, handing error statuses to httpStatusCause; the broken-off message states how
 * much arrived through byteSize.
 */
#include "net/failure_cause.h"

#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/values.h"

namespace {

Text number(long long value) { return platform::utf8ToText(std::to_string(value)); }

// A negative total means the size was never announced, so only the received amount is shown;
// otherwise it reads as part of total.
Text received(const TransferReport& report) {
    if (report.total < 0) return byteSize(report.received);
    return localizedMessage(u"sizeOfTotal", u"<part>", byteSize(report.received), u"<total>", byteSize(report.total));
}

}  // namespace

Text byteSize(int64_t bytes) {
    std::vector<Text> units;
    const Text names = localizedMessage(u"sizeUnits");
    // Splits the "|"-separated unit names; the test start <= size keeps a trailing empty piece,
    // and resize pads missing units with empty text, so units[3] always exists.
    for (size_t start = 0; start <= names.size();) {
        const size_t bar = std::min(names.find(u'|', start), names.size());
        units.push_back(names.substr(start, bar - start));
        start = bar + 1;
    }
    units.resize(4);
    if (bytes < 1024) return number(bytes) + u" " + units[0];
    // Kilobytes round up: 1025 bytes gives (1025 + 1023) / 1024 = 2 KB.
    if (bytes < 1048576) return number((bytes + 1023) / 1024) + u" " + units[1];
    // One decimal, rounded, in MB up to 1000 MB and in GB beyond.
    const bool giga = bytes >= 1000LL * 1048576;
    // Adds half a unit before dividing, rounding half up. For 9961472 bytes: 99614720 + 524288 =
    // 100139008, divided by 1048576 gives 95 tenths, shown as 9.5 MB.
    const long long tenths = (bytes * 10 + (giga ? 536870912LL : 524288LL)) / (giga ? 1073741824LL : 1048576LL);
    Text text = number(tenths / 10);
    // A zero tenth drops the decimal: exactly 1000 MB gives 10 tenths of a GB, shown as 1 GB.
    if (tenths % 10 != 0)
        text += (ActiveLanguage == u"de" || ActiveLanguage == u"fr" ? u"," : u".") + number(tenths % 10);
    return text + u" " + units[giga ? 3 : 2];
}

Text httpStatusCause(long status) {
    // Success and redirect statuses have no cause to tell.
    if (status < 400) return Text();
    if (status == 404 || status == 410) return localizedMessage(u"causeHttpMissing", u"<status>", number(status));
    // 407 is tested before the generic ranges so a proxy login is not reported as an HTTP error.
    if (status == 407) return localizedMessage(u"causeProxyLogin");
    if (status == 401 || status == 403) return localizedMessage(u"causeHttpDenied", u"<status>", number(status));
    if (status >= 500) return localizedMessage(u"causeHttpServer", u"<status>", number(status));
    return localizedMessage(u"causeHttpOther", u"<status>", number(status));
}

Text transferFailureCause(const TransferReport& report) {
    switch (report.fault) {
    case TransferFault::NoFault: return httpStatusCause(report.status);
    case TransferFault::ProxyRefusedLogin: return localizedMessage(u"causeProxyLogin");
    case TransferFault::ProxyRefused:
        return report.status > 0 ? localizedMessage(u"causeProxyRefusedStatus", u"<status>", number(report.status))
                                 : localizedMessage(u"causeProxyRefused");
    case TransferFault::ProxyNotReachable: return localizedMessage(u"causeProxyUnreachable");
    case TransferFault::ProxyNameNotFound: return localizedMessage(u"causeProxyName");
    case TransferFault::ProxyPortInvalid: return localizedMessage(u"causeProxyPort");
    case TransferFault::ServerNotReachable: return localizedMessage(u"causeServerUnreachable");
    case TransferFault::NameNotFound: return localizedMessage(u"causeServerName");
    case TransferFault::CertificateNotTrusted: return localizedMessage(u"causeCertificate");
    case TransferFault::SchemeRefused: return localizedMessage(u"causeScheme");
    case TransferFault::BadAddress: return localizedMessage(u"causeAddress");
    case TransferFault::SecureConnectionFailed: return localizedMessage(u"causeSecure");
    case TransferFault::Stalled:
        // Names the same stall length that the transfer uses as its low-speed time.
        return localizedMessage(u"causeStalled", u"<seconds>", number(TransferTiming.stallSeconds));
    case TransferFault::BrokenOff:
        // An error page that broke off is still the server's error.
        if (report.status >= 400) return httpStatusCause(report.status);
        // A single try gets its own wording without a count of tries.
        return report.attempts > 1 ? localizedMessage(u"causeBroken", u"<tries>", number(report.attempts),
                                                      u"<received>", received(report))
                                   : localizedMessage(u"causeBrokenOnce", u"<received>", received(report));
    case TransferFault::FileInUse: return localizedMessage(u"causeFileInUse");
    case TransferFault::DiskFull: return localizedMessage(u"causeDiskFull");
    case TransferFault::FileNotWritten: return localizedMessage(u"causeNotSaved");
    case TransferFault::Other: break;
    }
    // Other, and any fault value no case matches, falls through to the generic message with the
    // report's code.
    return localizedMessage(u"causeTransfer", u"<code>", number(report.code));
}

// Every HTTP transfer of the program: GET with one fixed set of options and
// the user's proxy. The HTTP status is not looked at: an error page is a body.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

// Why a transfer failed, as far as the program can tell from libcurl and the
// file it wrote. An HTTP error status is no failure: its page is a body.
enum class TransferFault {
    NoFault,
    ProxyRefusedLogin,   // the proxy answered 407
    ProxyRefused,        // the proxy could not, or would not, connect us (status)
    ProxyNotReachable,   // no connection to the proxy
    ProxyNameNotFound,   // the proxy's name does not resolve
    ProxyPortInvalid,    // the proxy entered has a port that is no number from 1 to 65535
    ServerNotReachable,  // no connection to the server
    NameNotFound,        // the server's name does not resolve
    CertificateNotTrusted,
    SecureConnectionFailed,  // no TLS connection could be made
    SchemeRefused,           // an address, or a redirect, that is not http or https
    BadAddress,              // an address, or a redirect, that libcurl cannot read
    Stalled,                 // no data for TransferTiming.stallSeconds
    BrokenOff,               // the body broke off, attempts times
    FileInUse,               // another program holds the target file
    DiskFull,
    FileNotWritten,  // the target file could not be created or written otherwise
    Other,           // libcurl's result in code
};

// What a transfer learned on its way; read once it has ended.
struct TransferReport {
    TransferFault fault = TransferFault::NoFault;
    long status = 0;   // the last final HTTP status (of the proxy for ProxyRefused)
    int attempts = 0;  // requests made for the body
    int64_t received = 0;
    int64_t total = -1;
    int code = 0;  // libcurl's result
};

// What a transfer running on another thread tells the thread that waits for
// it, and how that thread can end it.
struct TransferControl {
    std::atomic<int64_t> received{0};
    std::atomic<int64_t> total{-1};  // the size the server announced, or -1
    std::atomic<bool> cancel{false};
    // The request under way or waiting to start (1 for the first), when the
    // pause before a further one ends (ms of the steady clock; 0 while none
    // waits), and how often the server sent the whole file again.
    std::atomic<int> attempt{1};
    std::atomic<int64_t> pauseEndsMs{0};
    std::atomic<int> startOvers{0};
    TransferReport report;  // written by the transfer, read after it
};

// The steady clock in ms, as pauseEndsMs counts it.
int64_t steadyMilliseconds();

// The response body, or nothing when the transfer failed. An empty body is
// an empty block and a success. With control, as for downloadToFile.
std::optional<std::string> downloadToMemory(const Text& url, TransferControl* control = nullptr);

// Stores the body in path (created, or emptied, before the request). Returns
// 1 on success, else 0, and then no file is left at path. With control, the
// figures are kept up to date and setting cancel ends the transfer within a
// tenth of a second, as a failure, during a pause between attempts too.
//
// A body that breaks off or stalls after its first byte is continued where
// it stopped, by up to ResumeAttempts further requests for the rest, each
// after its pause: a range request guarded by the first response's ETag or
// Last-Modified. A server that answers with the whole file starts it over
// in the same file; any other answer ends the download as a failure.
int downloadToFile(const Text& url, const Text& path, TransferControl* control = nullptr);

constexpr int ResumeAttempts = 5;

// The waits of a transfer. Only tests change them, so that a stall, the
// pauses of a resumed download or a system that never names its proxies
// take a fraction of the time.
struct TransferTimings {
    // Less than a byte a second for this long counts as a stall.
    long stallSeconds = 60;
    // Before each further attempt of a download.
    int pauseMilliseconds[ResumeAttempts] = {1000, 2000, 4000, 8000, 16000};
    // For the system to name its proxies, before the transfer connects
    // directly.
    int systemProxyMilliseconds = 10000;
};
extern TransferTimings TransferTiming;

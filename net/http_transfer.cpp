#include "net/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "net/proxy_settings.h"
#include "net/system_proxy.h"
#include "platform/text_rules.h"

namespace {

const char16_t* const kUserAgent = u"Mozilla/5.0 Gecko/41.0 Firefox/41.0";
constexpr size_t kInitialCapacity = 524288;

void ensureGlobalInit() {
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

// A realloc'd block: large blocks grow in place (the allocator remaps
// their pages), where a std::string would copy the whole body each time.
struct MemorySink {
    char* block = nullptr;
    size_t received = 0;
    size_t capacity = 0;
    ~MemorySink() { free(block); }
};

size_t writeToMemory(char* data, size_t size, size_t count, void* state) {
    auto* sink = static_cast<MemorySink*>(state);
    const size_t n = size * count;
    // Grow by the chunk plus the initial size, so a typical body needs only
    // a few reallocations.
    if (sink->received + n > sink->capacity) {
        const size_t capacity = sink->capacity + n + kInitialCapacity;
        char* grown = static_cast<char*>(realloc(sink->block, capacity));
        if (!grown) return 0;  // makes libcurl end the transfer with an error
        sink->block = grown;
        sink->capacity = capacity;
    }
    memcpy(sink->block + sink->received, data, n);
    sink->received += n;
    return n;
}

// The target file of a download, and what the responses said about it.
struct FileSink {
    CURL* curl = nullptr;
    platform::File* file = nullptr;
    TransferControl* control = nullptr;
    int64_t written = 0;       // bytes in the file
    bool bodyArrived = false;  // in any attempt
    int64_t size = -1;         // of the whole file, as a response announced it
    // Where the running request asked the body to begin; 0 for all of it.
    int64_t requestedFrom = 0;
    // The file's own answer (a 200) began the file, with a strong ETag or a
    // Last-Modified that can make sure a range continues the same file.
    bool resumable = false;
    std::string validator;
    // A range request got the whole file (start it over), or an answer
    // that does not continue it (give up).
    bool startOver = false;
    bool refused = false;
    // The header fields of the response being read.
    std::string etag, lastModified, contentRange, contentLength;
    int attempts = 0;
    bool viaProxy = false;  // the last attempt
};

size_t writeToFile(char* data, size_t size, size_t count, void* state) {
    auto* sink = static_cast<FileSink*>(state);
    const size_t written = sink->file->write(data, size * count);
    sink->written += static_cast<int64_t>(written);
    sink->bodyArrived = sink->bodyArrived || written > 0;
    if (sink->control) sink->control->received = sink->written;
    return written;
}

// The value of a header line named name (any letter case), without the
// blanks around it; false for another line.
bool headerValue(const char* line, size_t length, const char* name, std::string& value) {
    const size_t n = strlen(name);
    if (length <= n || line[n] != ':' || !platform::startsWithCaseless(std::string_view(line, n), name)) return false;
    size_t begin = n + 1, end = length;
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (end > begin && strchr(" \t\r\n", line[end - 1])) --end;
    value.assign(line + begin, end - begin);
    return true;
}

// "bytes first-last/size" continues the file when it begins where the file
// ends and runs to the end of the whole, which it must not resize.
bool continuesFile(const std::string& range, const FileSink& sink) {
    long long first = -1, last = -1, size = -1;
    char end = 0;
    if (sscanf(range.c_str(), "bytes %lld-%lld/%lld%c", &first, &last, &size, &end) != 3) return false;
    return first == sink.requestedFrom && last == size - 1 && (sink.size < 0 || size == sink.size);
}

// Called once per header line of every response (redirects included), and
// with the empty line that ends them; a 0 ends the transfer.
size_t readHeader(char* data, size_t size, size_t count, void* state) {
    auto* sink = static_cast<FileSink*>(state);
    const size_t length = size * count;
    if (length >= 5 && memcmp(data, "HTTP/", 5) == 0) {
        sink->etag.clear();
        sink->lastModified.clear();
        sink->contentRange.clear();
        sink->contentLength.clear();
        return length;
    }
    if (headerValue(data, length, "ETag", sink->etag) ||
        headerValue(data, length, "Last-Modified", sink->lastModified) ||
        headerValue(data, length, "Content-Range", sink->contentRange) ||
        headerValue(data, length, "Content-Length", sink->contentLength)) {
        return length;
    }
    for (size_t i = 0; i < length; ++i) {
        if (data[i] != '\r' && data[i] != '\n') return length;
    }
    // The end of a response's header.
    long status = 0;
    curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 == 1 || status / 100 == 3) return length;  // an interim answer, or a redirect on its way
    if (sink->requestedFrom == 0) {
        sink->size = sink->contentLength.empty() ? -1 : strtoll(sink->contentLength.c_str(), nullptr, 10);
        // A weak ETag does not promise the same bytes, so it cannot guard a
        // range; the date can, to the second.
        const bool strong = !sink->etag.empty() && sink->etag.compare(0, 2, "W/") != 0;
        sink->validator = strong ? sink->etag : sink->lastModified;
        sink->resumable = status == 200 && !sink->validator.empty();
        if (sink->control) sink->control->total = sink->size;
        return length;
    }
    if (status == 206 && continuesFile(sink->contentRange, *sink)) {
        sink->size = strtoll(sink->contentRange.c_str() + sink->contentRange.find('/') + 1, nullptr, 10);
        if (sink->control) sink->control->total = sink->size;
        return length;
    }
    // Before libcurl sees the body: a 200 to a range request is the whole
    // file, which the next request fetches into the emptied file.
    (status == 200 ? sink->startOver : sink->refused) = true;
    return 0;
}

// Without a user name, NTLM and Negotiate proxies get the signed-in user's
// credentials where the system can give them, as its own programs do; the
// other methods have nothing to send.
void signInAsUser(CURL* curl) {
    if (!platform::proxySignsInAsUser()) return;
    curl_easy_setopt(curl, CURLOPT_PROXYUSERPWD, ":");
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_NTLM | CURLAUTH_NEGOTIATE));
}

// The options in their fixed order, the same for both transfers. False when
// the transfer cannot be limited to HTTP and HTTPS: it must not run then.
bool setOptions(CURL* curl, const std::string& url, const std::string& userAgent, curl_write_callback sink,
                void* state) {
    // HTTP and HTTPS only, redirects included: a file:// URL would read a
    // local file or, on Windows, connect to a file share with the user's
    // credentials, and other schemes have no business here either. A local
    // update list is read by the program itself, not through libcurl.
    // A transfer that starts at https stays there: a redirect to plain http
    // would hand the list, or the setup, to anyone on the way.
    const bool secure = platform::startsWithCaseless(url, "https://");
    if (curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") != CURLE_OK) {
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    if (ProxySettings.set) {
        // An empty server makes libcurl connect directly, ignoring the
        // proxy environment variables.
        curl_easy_setopt(curl, CURLOPT_PROXY, ProxySettings.server.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, ProxySettings.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, ProxySettings.password.c_str());
    }
    // The strongest method the proxy offers (Basic, Digest, NTLM,
    // Negotiate), not Basic whatever it asks for.
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    if (ProxySettings.set && !ProxySettings.server.empty() && ProxySettings.user.empty()) signInAsUser(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, sink);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, state);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // There is no overall limit, but a transfer that delivers less than one
    // byte a second for a minute has stalled and would never end.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, TransferTiming.stallSeconds);
    return true;
}

// The transfer step by step, so that a cancel is seen between two waits for
// the network even while nothing arrives.
CURLcode performWatched(CURL* curl, TransferControl& control) {
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    int running = 1;
    while (running && !control.cancel) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (running && curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) break;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && !control.cancel) result = message->data.result;
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

// The ways a body can break off on a poor line, or through a proxy that
// drops its connections, and come through on a later try.
bool brokenOff(CURLcode result) {
    switch (result) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:  // the stall rule, or no connection in time
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return true;
    default: return false;
    }
}

// One attempt: watched when the caller holds a control, else at once.
CURLcode performOnce(CURL* curl, TransferControl* control) {
    return control ? performWatched(curl, *control) : curl_easy_perform(curl);
}

// With the proxies the system names for the URL, tries each in turn until
// one can be reached ("DIRECT" connects directly); otherwise performs once
// with the proxy options as they stand. viaProxy tells whether the last
// attempt went to a proxy.
CURLcode perform(CURL* curl, const std::string& url, TransferControl* control, bool& viaProxy) {
    const std::vector<std::string> proxies = systemProxiesForTransfer(url);
    viaProxy = ProxySettings.set ? !ProxySettings.server.empty() : environmentNamesProxy(url);
    if (proxies.empty()) return performOnce(curl, control);
    CURLcode result = CURLE_COULDNT_CONNECT;
    for (const std::string& proxy : proxies) {
        const bool direct = proxy == "DIRECT";
        viaProxy = !direct;
        curl_easy_setopt(curl, CURLOPT_PROXY, direct ? "" : proxy.c_str());
        if (!direct) signInAsUser(curl);
        result = performOnce(curl, control);
        if (direct || (control && control->cancel)) break;
        if (result != CURLE_COULDNT_CONNECT && result != CURLE_COULDNT_RESOLVE_PROXY) break;
    }
    return result;
}

// Whether the port of a proxy entry ("[scheme://][user[:password]@]host
// [:port]") is missing or a number from 1 to 65535. libcurl reports any
// other as a name it cannot resolve, which sends the user looking in the
// wrong place.
bool proxyPortValid(const std::string& proxy) {
    const size_t scheme = proxy.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = std::min(proxy.find('/', start), proxy.size());
    const size_t at = proxy.rfind('@', end);
    if (at != std::string::npos && at >= start) start = at + 1;
    const std::string authority = proxy.substr(start, end - start);
    const size_t close = authority[0] == '[' ? authority.find(']') : 0;
    if (close == std::string::npos) return false;
    const size_t colon = authority.find(':', close);
    if (colon == std::string::npos) return true;
    const std::string port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    const long value = std::stol(port);
    return value >= 1 && value <= 65535;
}

// What the user can be told about a failed attempt: the proxy's answer to
// CONNECT comes first, since everything after it never happened.
TransferFault faultOf(CURL* curl, CURLcode result, long connectStatus, bool viaProxy, const platform::File* file) {
    if (result == CURLE_OK) return TransferFault::NoFault;
    if (connectStatus == 407) return TransferFault::ProxyRefusedLogin;
    if (connectStatus >= 300) return TransferFault::ProxyRefused;
    switch (result) {
    case CURLE_PROXY: {
        long socksError = CURLPX_OK;
        curl_easy_getinfo(curl, CURLINFO_PROXY_ERROR, &socksError);
        return socksError == CURLPX_USER_REJECTED || socksError == CURLPX_NO_AUTH || socksError == CURLPX_SEND_AUTH
                   ? TransferFault::ProxyRefusedLogin
                   : TransferFault::ProxyRefused;
    }
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ProxySettings.set && !proxyPortValid(ProxySettings.server) ? TransferFault::ProxyPortInvalid
                                                                          : TransferFault::ProxyNameNotFound;
    case CURLE_COULDNT_RESOLVE_HOST: return TransferFault::NameNotFound;
    case CURLE_OPERATION_TIMEDOUT: {
        // The stall rule, unless no connection was made in time.
        curl_off_t connected = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        if (connected > 0) return TransferFault::Stalled;
    }
        [[fallthrough]];
    case CURLE_COULDNT_CONNECT: return viaProxy ? TransferFault::ProxyNotReachable : TransferFault::ServerNotReachable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR: return TransferFault::CertificateNotTrusted;
    case CURLE_UNSUPPORTED_PROTOCOL: return TransferFault::SchemeRefused;
    case CURLE_URL_MALFORMAT: return TransferFault::BadAddress;
    case CURLE_SSL_CONNECT_ERROR: return TransferFault::SecureConnectionFailed;
    case CURLE_WRITE_ERROR:
        if (!file || file->fault() == platform::FileFault::NoFault) return TransferFault::Other;
        return file->fault() == platform::FileFault::DiskFull ? TransferFault::DiskFull : TransferFault::FileNotWritten;
    default: return brokenOff(result) ? TransferFault::BrokenOff : TransferFault::Other;
    }
}

void fillReport(CURL* curl, CURLcode result, bool viaProxy, const platform::File* file, TransferReport& report) {
    long connectStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    report.fault = faultOf(curl, result, connectStatus, viaProxy, file);
    report.code = result;
    report.status = 0;
    if (report.fault == TransferFault::ProxyRefused || report.fault == TransferFault::ProxyRefusedLogin) {
        report.status = connectStatus;
    }
    if (report.status == 0) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &report.status);
}

// False when Cancel came first. The control shows when the pause ends.
bool pause(int milliseconds, TransferControl* control) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (control) control->pauseEndsMs = steadyMilliseconds() + milliseconds;
    bool waited = false;
    while (!(control && control->cancel)) {
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            waited = true;
            break;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
    }
    if (control) control->pauseEndsMs = 0;
    return waited;
}

// Asks for the body from where the file ends, guarded by the validator, or
// for all of it, into the emptied file.
bool requestRest(CURL* curl, FileSink& sink, curl_slist*& ifRange, bool fromStart) {
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(ifRange);
    ifRange = nullptr;
    sink.startOver = false;
    if (!fromStart && sink.written > 0) {
        ifRange = curl_slist_append(nullptr, ("If-Range: " + sink.validator).c_str());
        if (!ifRange) return false;
        sink.requestedFrom = sink.written;
    } else {
        if (!sink.file->truncateToStart()) return false;
        sink.written = 0;
        sink.requestedFrom = 0;
        if (sink.control) sink.control->received = 0;
    }
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(sink.requestedFrom));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, ifRange);
    return true;
}

// The download with its further attempts. A start-over belongs to the
// attempt whose range request learned that the file had to start again.
CURLcode performResuming(CURL* curl, const std::string& url, FileSink& sink) {
    TransferControl* control = sink.control;
    curl_slist* ifRange = nullptr;
    CURLcode result = perform(curl, url, control, sink.viaProxy);
    sink.attempts = 1;
    for (int attempt = 0;;) {
        if (control && control->cancel) break;
        if (sink.startOver) {
            if (control) ++control->startOvers;
            if (!requestRest(curl, sink, ifRange, true)) break;
            result = perform(curl, url, control, sink.viaProxy);
            ++sink.attempts;
            continue;
        }
        if (result == CURLE_OK && sink.requestedFrom > 0) {
            // libcurl takes a complete answer to a range request for an
            // empty rest; only a continuation may end the file.
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            if (status != 206) result = CURLE_RANGE_ERROR;
        }
        if (result == CURLE_OK || !brokenOff(result) || !sink.resumable || !sink.bodyArrived || sink.refused ||
            attempt == ResumeAttempts) {
            break;
        }
        if (control) control->attempt = sink.attempts + 1;
        if (!pause(TransferTiming.pauseMilliseconds[attempt++], control) || !requestRest(curl, sink, ifRange, false)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        result = perform(curl, url, control, sink.viaProxy);
        ++sink.attempts;
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(ifRange);
    if (control && control->cancel) result = CURLE_ABORTED_BY_CALLBACK;
    return result;
}

}  // namespace

TransferTimings TransferTiming;

int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<std::string> downloadToMemory(const Text& url, TransferControl* control) {
    ensureGlobalInit();
    const std::string narrowUrl = platform::textToAnsi(url);
    const std::string userAgent = platform::textToAnsi(kUserAgent);
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;

    MemorySink sink;
    sink.block = static_cast<char*>(malloc(kInitialCapacity));
    if (!sink.block) {
        curl_easy_cleanup(curl);
        return std::nullopt;
    }
    sink.capacity = kInitialCapacity;
    const bool ready = setOptions(curl, narrowUrl, userAgent, writeToMemory, &sink);
    bool viaProxy = false;
    const CURLcode result = ready ? perform(curl, narrowUrl, control, viaProxy) : CURLE_UNSUPPORTED_PROTOCOL;
    if (control) {
        fillReport(curl, result, viaProxy, nullptr, control->report);
        control->report.attempts = 1;
        control->report.received = static_cast<int64_t>(sink.received);
    }
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) return std::nullopt;
    try {
        return std::optional<std::string>(std::in_place, sink.block, sink.received);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

int downloadToFile(const Text& url, const Text& path, TransferControl* control) {
    ensureGlobalInit();
    const std::string narrowUrl = platform::textToAnsi(url);
    const std::string userAgent = platform::textToAnsi(kUserAgent);
    CURL* curl = curl_easy_init();
    if (!curl) return 0;

    platform::File file;
    if (!file.create(path, platform::Share::Read)) {
        if (control) {
            control->report = TransferReport();
            control->report.fault = file.fault() == platform::FileFault::InUse      ? TransferFault::FileInUse
                                    : file.fault() == platform::FileFault::DiskFull ? TransferFault::DiskFull
                                                                                    : TransferFault::FileNotWritten;
        }
        curl_easy_cleanup(curl);
        return 0;
    }
    FileSink sink;
    sink.curl = curl;
    sink.file = &file;
    sink.control = control;
    bool ready = setOptions(curl, narrowUrl, userAgent, writeToFile, &sink);
    // The header tells whether a later range request may continue the file;
    // a proxy's answer to CONNECT is no part of it.
    ready = ready && curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeader) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    const CURLcode result = ready ? performResuming(curl, narrowUrl, sink) : CURLE_UNSUPPORTED_PROTOCOL;
    if (control) {
        fillReport(curl, result, sink.viaProxy, &file, control->report);
        if (sink.refused) control->report.fault = TransferFault::BrokenOff;  // the rest could not be had
        control->report.attempts = sink.attempts;
        control->report.received = sink.written;
        control->report.total = sink.size;
    }
    file.close();
    if (result != CURLE_OK) platform::deleteFile(path);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? 1 : 0;
}

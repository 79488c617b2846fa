#include "net/http_transfer.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "net/proxy_settings.h"
#include "net/system_proxy.h"
#include "platform/common.h"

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

size_t writeToFile(char* data, size_t size, size_t count, void* state) {
    return static_cast<platform::File*>(state)->write(data, size * count);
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
    bool secure = url.size() >= 8;
    for (size_t i = 0; secure && i < 8; ++i) secure = platform::asciiLower(url[i]) == "https://"[i];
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
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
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
        curl_off_t received = 0, total = -1;
        curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        control.received = received;
        control.total = total;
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

// One attempt: watched when the caller holds a control, else at once.
CURLcode performOnce(CURL* curl, TransferControl* control) {
    return control ? performWatched(curl, *control) : curl_easy_perform(curl);
}

// With the proxies the system names for the URL, tries each in turn until
// one can be reached ("DIRECT" connects directly); otherwise performs once
// with the proxy options as they stand.
CURLcode perform(CURL* curl, const std::string& url, TransferControl* control) {
    const std::vector<std::string> proxies = systemProxiesForTransfer(url);
    if (proxies.empty()) return performOnce(curl, control);
    CURLcode result = CURLE_COULDNT_CONNECT;
    for (const std::string& proxy : proxies) {
        const bool direct = proxy == "DIRECT";
        curl_easy_setopt(curl, CURLOPT_PROXY, direct ? "" : proxy.c_str());
        if (!direct) signInAsUser(curl);
        result = performOnce(curl, control);
        if (direct || (control && control->cancel)) break;
        if (result != CURLE_COULDNT_CONNECT && result != CURLE_COULDNT_RESOLVE_PROXY) break;
    }
    return result;
}

}  // namespace

std::optional<std::string> downloadToMemory(const Text& url) {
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
    const CURLcode result = ready ? perform(curl, narrowUrl, nullptr) : CURLE_UNSUPPORTED_PROTOCOL;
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
        curl_easy_cleanup(curl);
        return 0;
    }
    const bool ready = setOptions(curl, narrowUrl, userAgent, writeToFile, &file);
    const CURLcode result = ready ? perform(curl, narrowUrl, control) : CURLE_UNSUPPORTED_PROTOCOL;
    file.close();
    if (result != CURLE_OK) platform::deleteFile(path);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? 1 : 0;
}

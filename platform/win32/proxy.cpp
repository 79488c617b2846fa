// The user's Internet proxy settings through WinHTTP: the manual proxy with
// its bypass list, auto-detection (WPAD) and the automatic configuration
// script. winhttp.dll is loaded from the system folder when first needed,
// so the program imports nothing more at start.
#include <windows.h>
#include <winhttp.h>

#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text_rules.h"

namespace platform {

namespace {

using GetIEProxyConfig = BOOL(WINAPI*)(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG*);
using Open = HINTERNET(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
using GetProxyForUrl = BOOL(WINAPI*)(HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS*, WINHTTP_PROXY_INFO*);
using SetTimeouts = BOOL(WINAPI*)(HINTERNET, int, int, int, int);

struct WinHttp {
    GetIEProxyConfig getIEProxyConfig = nullptr;
    GetProxyForUrl getProxyForUrl = nullptr;
    // One session for the run: WinHTTP keeps the automatic configuration
    // script it has fetched and run in it.
    HINTERNET session = nullptr;
};

// GetProcAddress's generic pointer as the function it names.
template <typename Function>
Function symbol(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

const WinHttp& winHttp() {
    static const WinHttp api = [] {
        WinHttp result;
        HMODULE library = LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!library) return result;
        result.getIEProxyConfig = symbol<GetIEProxyConfig>(library, "WinHttpGetIEProxyConfigForCurrentUser");
        result.getProxyForUrl = symbol<GetProxyForUrl>(library, "WinHttpGetProxyForUrl");
        const Open open = symbol<Open>(library, "WinHttpOpen");
        const SetTimeouts setTimeouts = symbol<SetTimeouts>(library, "WinHttpSetTimeouts");
        if (open) {
            result.session = open(L"Mozilla/5.0 Gecko/41.0 Firefox/41.0", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        }
        if (result.session && setTimeouts) setTimeouts(result.session, 10000, 10000, 10000, 10000);
        return result;
    }();
    return api;
}

// The one ANSI conversion of the platform layer, in the wide strings WinHTTP takes.
std::wstring toWide(const std::string& ansi) {
    const Text text = ansiToText(ansi);
    return std::wstring(text.begin(), text.end());
}

std::string toAnsi(const std::wstring& wide) { return textToAnsi(Text(wide.begin(), wide.end())); }

// Only ASCII letters fold, whatever the locale, as in every caseless rule of
// the program.
std::wstring lower(const std::wstring& text) {
    const Text folded = lowerAscii(Text(text.begin(), text.end()));
    return std::wstring(folded.begin(), folded.end());
}

void freeText(LPWSTR text) {
    if (text) GlobalFree(text);
}

// The entries of a list divided by semicolons or white space.
std::vector<std::wstring> entries(const std::wstring& list) {
    std::vector<std::wstring> out;
    std::wstring entry;
    for (wchar_t c : list + L";") {
        if (c == L';' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            if (!entry.empty()) out.push_back(entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
    return out;
}

// The bypass list: host patterns, and "<local>" for names without a dot.
bool bypassed(const std::wstring& host, const std::wstring& list) {
    for (const std::wstring& entry : entries(lower(list))) {
        if (entry == L"<local>") {
            if (host.find(L'.') == std::wstring::npos && host.find(L':') == std::wstring::npos) return true;
            continue;
        }
        std::wstring pattern = entry;
        const size_t scheme = pattern.find(L"://");
        if (scheme != std::wstring::npos) pattern = pattern.substr(scheme + 3);
        if (wildcardMatch(Text(pattern.begin(), pattern.end()).c_str(), Text(host.begin(), host.end()).c_str())) {
            return true;
        }
    }
    return false;
}

// The manual setting: "host:port" for every scheme, or per scheme
// ("http=host:port;https=host:port;socks=host:port"). A SOCKS entry serves
// when the scheme has none of its own.
std::vector<std::string> manualProxies(const std::wstring& scheme, const std::wstring& setting) {
    std::wstring forAll, own, socks;
    for (const std::wstring& entry : entries(setting)) {
        const size_t equals = entry.find(L'=');
        if (equals == std::wstring::npos) {
            forAll = entry;
            continue;
        }
        const std::wstring key = lower(entry.substr(0, equals));
        if (key == scheme) own = entry.substr(equals + 1);
        if (key == L"socks") socks = entry.substr(equals + 1);
    }
    auto withScheme = [](const std::wstring& proxy, const char* prefix) {
        return proxy.find(L"://") == std::wstring::npos ? prefix + toAnsi(proxy) : toAnsi(proxy);
    };
    if (!own.empty()) return {withScheme(own, "http://")};
    if (!forAll.empty()) return {withScheme(forAll, "http://")};
    if (!socks.empty()) return {withScheme(socks, "socks4://")};
    return {"DIRECT"};
}

// What WinHttpGetProxyForUrl found: its proxy list ("host:port" entries,
// or "DIRECT"), or a direct connection.
std::vector<std::string> scriptProxies(const WINHTTP_PROXY_INFO& info) {
    std::vector<std::string> out;
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NO_PROXY || !info.lpszProxy) return {"DIRECT"};
    for (const std::wstring& entry : entries(info.lpszProxy)) {
        if (lower(entry) == L"direct") {
            out.push_back("DIRECT");
        } else {
            out.push_back(entry.find(L"://") == std::wstring::npos ? "http://" + toAnsi(entry) : toAnsi(entry));
        }
    }
    if (out.empty()) out.push_back("DIRECT");
    return out;
}

// Auto-detection that found no script once finds none for the rest of the
// run; asking again would cost every transfer the DHCP and DNS round trips.
volatile LONG autoDetectionFailed = 0;

std::vector<std::string> lookup(const std::wstring& url) {
    const WinHttp& api = winHttp();
    if (!api.getIEProxyConfig) return {};
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    if (!api.getIEProxyConfig(&config)) {
        // No Internet settings of the user's own: WPAD decides.
        config.fAutoDetect = TRUE;
    }
    std::wstring scheme, host;
    schemeAndHost(url, scheme, host);
    scheme = lower(scheme);
    host = lower(host);
    const std::wstring manual = config.lpszProxy ? config.lpszProxy : L"";
    const std::wstring bypass = config.lpszProxyBypass ? config.lpszProxyBypass : L"";
    std::vector<std::string> proxies;
    const bool autoDetect = config.fAutoDetect && !InterlockedCompareExchange(&autoDetectionFailed, 0, 0);
    if ((autoDetect || config.lpszAutoConfigUrl) && api.getProxyForUrl && api.session) {
        WINHTTP_AUTOPROXY_OPTIONS options = {};
        if (config.lpszAutoConfigUrl) {
            options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
            options.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
        }
        if (autoDetect) {
            options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
        }
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO info = {};
        if (api.getProxyForUrl(api.session, url.c_str(), &options, &info)) {
            proxies = scriptProxies(info);
        } else if (GetLastError() == ERROR_WINHTTP_AUTODETECTION_FAILED) {
            InterlockedExchange(&autoDetectionFailed, 1);
        }
        freeText(info.lpszProxy);
        freeText(info.lpszProxyBypass);
    }
    // Without a script, or when it cannot be had, the manual setting serves.
    if (proxies.empty() && !manual.empty()) {
        proxies = bypassed(host, bypass) ? std::vector<std::string>{"DIRECT"} : manualProxies(scheme, manual);
    }
    freeText(config.lpszAutoConfigUrl);
    freeText(config.lpszProxy);
    freeText(config.lpszProxyBypass);
    return proxies;
}

// A lookup on a thread of its own, so that the caller can stop waiting. A
// lookup that outlives the wait frees its job when it ends.
struct Job {
    std::wstring url;
    std::vector<std::string> proxies;
    LONG owners = 2;
};

void release(Job* job) {
    if (InterlockedDecrement(&job->owners) == 0) delete job;
}

DWORD WINAPI runJob(void* parameter) {
    Job* job = static_cast<Job*>(parameter);
    job->proxies = lookup(job->url);
    release(job);
    return 0;
}

}  // namespace

std::vector<std::string> systemProxiesFor(const std::string& url, int timeoutMs) {
    Job* job = new (std::nothrow) Job;
    if (!job) return {};
    job->url = toWide(url);
    HANDLE thread = CreateThread(nullptr, 0, runJob, job, 0, nullptr);
    if (!thread) {
        delete job;
        return {};
    }
    std::vector<std::string> proxies;
    if (WaitForSingleObject(thread, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) proxies = job->proxies;
    CloseHandle(thread);
    release(job);
    return proxies;
}

bool proxySignsInAsUser() { return true; }

}  // namespace platform

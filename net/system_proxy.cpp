#include "net/system_proxy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "platform/platform.h"
#include "platform/text_rules.h"

namespace {

// Whether the environment holds name (even empty), as libcurl reads it: on
// Windows from the process environment block, which the C library's copy
// does not follow.
bool variable(const char* name, std::string& value) {
    Text text;
    if (!platform::environmentVariable(platform::utf8ToText(name), text)) return false;
    value = platform::textToAnsi(text);
    return true;
}

// The scheme and the host of url, in lower case; an IPv6 host without its
// brackets.
void schemeAndHost(const std::string& url, std::string& scheme, std::string& host) {
    platform::schemeAndHost(url, scheme, host);
    scheme = platform::lowerAscii(scheme);
    host = platform::lowerAscii(host);
    while (!host.empty() && host.back() == '.') host.pop_back();
}

bool ipv4(const std::string& text, unsigned& address) {
    unsigned parts[4];
    char tail;
    if (sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) return false;
    address = 0;
    for (unsigned part : parts) {
        if (part > 255) return false;
        address = address << 8 | part;
    }
    return true;
}

// libcurl's no_proxy rules: entries divided by commas or spaces; "*" alone
// matches every host; a name matches itself and the names below it (a
// leading dot is ignored); an IPv4 address matches itself, or its network
// when a prefix length follows.
bool excluded(const std::string& host, const std::string& list) {
    if (list == "*") return true;
    size_t pos = 0;
    while (pos < list.size()) {
        const size_t end = std::min(list.find_first_of(", ", pos), list.size());
        std::string entry = platform::lowerAscii(list.substr(pos, end - pos));
        pos = end + 1;
        if (!entry.empty() && entry[0] == '.') entry.erase(0, 1);
        while (!entry.empty() && entry.back() == '.') entry.pop_back();
        if (entry.empty()) continue;
        unsigned address, network;
        const size_t slash = entry.find('/');
        if (ipv4(host, address) && ipv4(entry.substr(0, slash), network)) {
            const int bits = slash == std::string::npos ? 32 : atoi(entry.c_str() + slash + 1);
            if (bits < 0 || bits > 32) continue;
            const unsigned mask = bits == 0 ? 0u : 0xFFFFFFFFu << (32 - bits);
            if ((address & mask) == (network & mask)) return true;
            continue;
        }
        if (host == entry) return true;
        if (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
            host[host.size() - entry.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

// Whether no_proxy or NO_PROXY (the first that exists) excludes the host of
// url: libcurl then connects directly.
bool excludedByEnvironment(const std::string& url) {
    std::string scheme, host;
    schemeAndHost(url, scheme, host);
    std::string noProxy;
    return (variable("no_proxy", noProxy) || variable("NO_PROXY", noProxy)) && excluded(host, noProxy);
}

// The proxy variable's value for url, empty when it names none. libcurl
// takes the first of these that exists, even when it is empty; an empty
// one names no proxy. HTTP_PROXY is never read: a web server's CGI
// environment could set it from a request header.
std::string proxyVariable(const std::string& url) {
    std::string scheme, host;
    schemeAndHost(url, scheme, host);
    std::string upper = scheme + "_PROXY";
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::vector<std::string> names = {scheme + "_proxy"};
    if (scheme != "http") names.push_back(upper);
    names.push_back("all_proxy");
    names.push_back("ALL_PROXY");
    for (const std::string& name : names) {
        std::string value;
        if (variable(name.c_str(), value)) return value;
    }
    return std::string();
}

}  // namespace

bool environmentDecidesProxy(const std::string& url) {
    return excludedByEnvironment(url) || !proxyVariable(url).empty();
}

bool environmentNamesProxy(const std::string& url) {
    return !excludedByEnvironment(url) && !proxyVariable(url).empty();
}

std::vector<std::string> systemProxiesForTransfer(const std::string& url) {
    if (ProxySettings.set || environmentDecidesProxy(url)) return {};
    std::vector<std::string> proxies = platform::systemProxiesFor(url, TransferTiming.systemProxyMilliseconds);
    if (proxies.empty()) proxies.push_back("DIRECT");
    return proxies;
}

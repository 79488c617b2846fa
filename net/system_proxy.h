// Which proxies a transfer tries when the user has entered none.
#pragma once

#include <string>
#include <vector>

// Whether libcurl's proxy environment variables decide the proxy for url, by
// libcurl's own rules: no_proxy or NO_PROXY excludes its host (a direct
// connection, which libcurl keeps even for a proxy we set), or a variable
// names a proxy: http_proxy (lower case only) for http URLs, https_proxy or
// HTTPS_PROXY for https URLs, then all_proxy or ALL_PROXY.
bool environmentDecidesProxy(const std::string& url);
// Whether, by those rules, libcurl goes to a proxy that a variable names.
bool environmentNamesProxy(const std::string& url);

// The proxies to try in order for url, "DIRECT" for a direct connection.
// Empty while the user's entry or the environment decides, which libcurl
// handles itself. A system that cannot answer in time
// (TransferTiming.systemProxyMilliseconds) gives "DIRECT".
std::vector<std::string> systemProxiesForTransfer(const std::string& url);

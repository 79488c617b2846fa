// A proxy entry as the user types it, straight into the parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/proxy_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Text entry = platform::utf8ToText(std::string(reinterpret_cast<const char*>(data), size));
    ProxyEntry parsed;
    // Usable only with a scheme and exactly two colons.
    if (parseProxyEntry(entry, &parsed)) {
        size_t colons = 0;
        for (char16_t c : parsed.server) colons += c == u':';
        if (colons != 2 || parsed.server.find(u"://") == Text::npos) abort();
        // The user and the password are pieces of the entry.
        if (entry.find(parsed.user) == Text::npos || entry.find(parsed.password) == Text::npos) abort();
    }
    return 0;
}

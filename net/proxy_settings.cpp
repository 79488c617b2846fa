/*
 * Keeps the proxy the user entered for this run and reads such an entry. setProxySettings stores
 * the three texts in ANSI and marks the record set; parseProxyEntry splits an entry at single
 * spaces and accepts it only with a port.
 */
#include "net/proxy_settings.h"

ProxySettingsRecord ProxySettings;

void setProxySettings(const Text& server, const Text& user, const Text& password) {
    ProxySettings.server = platform::textToAnsi(server);
    ProxySettings.user = platform::textToAnsi(user);
    ProxySettings.password = platform::textToAnsi(password);
    ProxySettings.set = true;
}

namespace {

// The fields between single spaces: two spaces in a row give an empty field.
Text field(const Text& entry, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = entry.find(u' ', start);
        if (start == Text::npos) return Text();
        ++start;
    }
    const size_t end = entry.find(u' ', start);
    return entry.substr(start, end == Text::npos ? Text::npos : end - start);
}

}  // namespace

int parseProxyEntry(const Text& entry, ProxyEntry* parsed) {
    Text server = field(entry, 0);
    if (server.find(u"://") == Text::npos) server = u"http://" + server;
    size_t colons = 0;
    for (char16_t c : server) colons += c == u':';
    if (colons != 2) return 0;
    *parsed = ProxyEntry{server, field(entry, 1), field(entry, 2)};
    return 1;
}

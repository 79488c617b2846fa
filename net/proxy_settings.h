// The proxy the user entered: in memory for this run only.
#pragma once

#include <string>

#include "platform/platform.h"

// Texts in the ANSI code page, as libcurl takes them. Written only by
// setProxySettings; read by the transfers at their start.
struct ProxySettingsRecord {
    bool set = false;
    std::string server;
    std::string user;
    std::string password;
};
extern ProxySettingsRecord ProxySettings;

void setProxySettings(const Text& server, const Text& user = Text(), const Text& password = Text());

// A proxy as the user enters it: "server[:port] [user [password]]", the
// fields between single spaces; a server without "://" is an http:// one.
struct ProxyEntry {
    Text server;
    Text user;
    Text password;
};

// 1 and the fields in parsed when the entry, with its scheme, holds exactly
// two colons (a scheme and a port); else 0, and parsed is left alone.
int parseProxyEntry(const Text& entry, ProxyEntry* parsed);

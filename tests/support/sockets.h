// Plain TCP on 127.0.0.1 for the tests of both builds, beside the product's
// own transfers: a port nothing listens on, a listener that never answers,
// and a GET that goes through no proxy.
#pragma once

#include <string>

// A port nothing listens on.
int freePort();

// Whether something accepts connections on the port.
bool canConnect(int port);

// A port on 127.0.0.1 that takes connections into its queue and never
// answers: tells whether a client connected at all.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return port_; }
    // Whether a connection is waiting in the queue.
    bool connected() const;

private:
    long long socket_ = -1;  // a descriptor, or a SOCKET under Windows
    int port_ = 0;
};

// GET through no proxy at all, for reading a test server's records.
std::string plainGet(int port, const std::string& path);

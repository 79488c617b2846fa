// Real servers on 127.0.0.1 for the tests: our HTTP test server, tinyproxy,
// microsocks and Squid. Each stops when its object goes away.
#pragma once

#include <string>
#include <vector>

#include "tests/support/sockets.h"

// text in single quotes for the shell.
std::string quote(const std::string& text);

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    void stop();

protected:
    // Starts argv and waits until something accepts connections on port (or,
    // with port 0, until the program prints "PORT <n>").
    bool launch(const std::vector<std::string>& argv, int port);

    int pid_ = -1;
    int port_ = 0;
};

// tools/testserver.py serving files from root.
class HttpTestServer : public ServerProcess {
public:
    explicit HttpTestServer(const std::string& root, double stallSeconds = 90.0, const std::string& tlsCert = "");
};

// tinyproxy on a free port, optionally with Basic credentials.
class TinyProxy : public ServerProcess {
public:
    TinyProxy(const std::string& folder, const std::string& user = "", const std::string& password = "");
    std::string log() const;

private:
    std::string logPath_;
};

// microsocks (SOCKS5) on a free port, optionally with credentials.
class MicroSocks : public ServerProcess {
public:
    MicroSocks(const std::string& user = "", const std::string& password = "");
};

// Squid on a free port with a working folder of its own that
// tools/test_proxies.py makes (and this object removes), ending by itself
// after five minutes at the latest. It asks for credentials when auth names
// methods ("basic", "digest", "ntlm", several divided by spaces, offered in
// that order), and opens tunnels to any port.
class Squid : public ServerProcess {
public:
    struct Account {
        std::string user;
        std::string basicPassword;
        std::string digestPassword;
    };
    explicit Squid(const std::string& auth = "", const Account& account = Account());
    ~Squid();
    // The access log: one line per request, with the user name it carried.
    // Squid writes a line when a request has ended, which may be a little
    // after the client saw its end: this waits up to five seconds for a line
    // holding text, and returns the log as it is then.
    std::string log(const std::string& text = "") const;

private:
    std::string folder_;
};

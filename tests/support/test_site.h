// The servers a transfer test talks to, as each build reaches them. The
// Linux suite starts them for each test; under Wine the suite's runner
// (tests/windows/unit_suite.py) started them for the whole suite and names
// them in the environment. A test that finds none is skipped.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

// Our HTTP test server (tools/testserver.py), with the folder it serves at
// /file/<name>.
class TestSite {
public:
    TestSite();
    ~TestSite();
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    bool running() const { return port_ > 0; }
    std::string url(const std::string& path) const;
    // A file of the served folder, as this layer names it.
    std::string file(const std::string& name) const;
    // The requests the server has seen, oldest first, each with its path and
    // headers.
    nlohmann::json requests() const;
    // The request headers of the last request to path.
    nlohmann::json lastHeaders(const std::string& path) const;

private:
    struct Started;  // what the test started itself
    std::unique_ptr<Started> started_;
    std::string root_;
    int port_ = 0;
};

// An open HTTP proxy (tinyproxy, which adds a Via header) and an open SOCKS5
// proxy (microsocks) on 127.0.0.1, as URLs; "" where there is none.
class OpenProxies {
public:
    OpenProxies();
    ~OpenProxies();
    OpenProxies(const OpenProxies&) = delete;
    OpenProxies& operator=(const OpenProxies&) = delete;

    std::string http;
    std::string socks;

private:
    struct Started;
    std::unique_ptr<Started> started_;
};

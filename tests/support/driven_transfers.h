// Transfers whose configuration must be fresh (the desktop's proxy
// settings, the system's trust store) run in transfer-driver, a process of
// their own; these helpers start it and give it what it needs.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/sockets.h"
#include "tests/support/test_server.h"

// Runs transfer-driver with args (behind prefix, a command that ends by
// running its arguments) and returns its lines.
std::vector<std::string> drive(const std::vector<std::string>& args, const std::string& prefix = "");

// A test authority and a server certificate for 127.0.0.1 and localhost
// that it signed: folder/ca.pem, and folder/server.pem with its key.
bool makeAuthority(const std::string& folder);

// A prefix under which the system's trust store holds the test authority
// alone: a mount namespace of the driver's own, so nothing changes for
// anyone else. libcurl reads only the bundle it was built with, never
// SSL_CERT_FILE or CURL_CA_BUNDLE.
std::string trusting(const std::string& caFile);

// Our test server with an update list, and no proxy from the environment.
class ProxyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        writeFile(root / "update.json", "{\"quillbox\":{}}");
    }

    // Whether the server's last request for path came through Squid.
    bool cameThroughSquid(const std::string& path) {
        const nlohmann::json requests = nlohmann::json::parse(plainGet(server.port(), "/_requests"));
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if ((*it)["path"] == path) return (*it)["headers"].value("Via", "").find("squid-test") != std::string::npos;
        }
        ADD_FAILURE() << "no request for " << path;
        return false;
    }
    std::string squidEntry(const Squid& squid) { return "127.0.0.1:" + std::to_string(squid.port()); }

    NoProxyEnvironment noProxy;
    TempFolder root{"proxies"};
    HttpTestServer server{root.path()};
};

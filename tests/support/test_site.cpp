#include "tests/support/test_site.h"

#include "tests/support/fixtures.h"
#include "tests/support/sockets.h"
#ifndef _WIN32
#include "tests/support/test_server.h"
#endif

#ifdef _WIN32
namespace {

// The port of "http://127.0.0.1:<port>", or 0.
int portOf(const std::string& url) {
    const size_t colon = url.rfind(':');
    return colon == std::string::npos || url.find("://") == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

}  // namespace

struct TestSite::Started {};
struct OpenProxies::Started {};

#else

struct TestSite::Started {
    TempFolder folder{"site"};
    HttpTestServer server{folder.path()};
};

struct OpenProxies::Started {
    TempFolder folder{"tinyproxy"};
    TinyProxy tinyProxy{folder.path()};
    MicroSocks microSocks;
};

#endif

TestSite::TestSite() {
#ifdef _WIN32
    root_ = environmentOr("QUILLBOX_TEST_SERVER_ROOT");
    port_ = portOf(testServer());
#else
    started_ = std::make_unique<Started>();
    root_ = started_->folder.path();
    port_ = started_->server.port();
#endif
}

TestSite::~TestSite() = default;

std::string TestSite::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

std::string TestSite::file(const std::string& name) const { return root_ + (kWindowsLayer ? "\\" : "/") + name; }

nlohmann::json TestSite::requests() const {
    const nlohmann::json seen = nlohmann::json::parse(plainGet(port_, "/_requests"), nullptr, false);
    return seen.is_array() ? seen : nlohmann::json::array();
}

nlohmann::json TestSite::lastHeaders(const std::string& path) const {
    const nlohmann::json seen = requests();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
        if ((*it)["path"] == path) return (*it)["headers"];
    }
    return nlohmann::json::object();
}

OpenProxies::OpenProxies() {
#ifdef _WIN32
    http = environmentOr("QUILLBOX_TEST_HTTP_PROXY");
    socks = environmentOr("QUILLBOX_TEST_SOCKS_PROXY");
#else
    started_ = std::make_unique<Started>();
    if (started_->tinyProxy.port() > 0) http = "http://127.0.0.1:" + std::to_string(started_->tinyProxy.port());
    if (started_->microSocks.port() > 0) socks = "socks5://127.0.0.1:" + std::to_string(started_->microSocks.port());
#endif
}

OpenProxies::~OpenProxies() = default;

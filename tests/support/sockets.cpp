#include "tests/support/sockets.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void closeSocket(Socket s) { closesocket(s); }

Socket openSocket() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : kNoSocket;
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void closeSocket(Socket s) { close(s); }
Socket openSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
#endif

sockaddr_in loopback(int port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The port a bound socket got.
int boundPort(Socket s) {
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

}  // namespace

int freePort() {
    const Socket s = openSocket();
    if (s == kNoSocket) return 0;
    sockaddr_in address = loopback(0);
    const int port = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? boundPort(s) : 0;
    closeSocket(s);
    return port;
}

bool canConnect(int port) {
    const Socket s = openSocket();
    if (s == kNoSocket) return false;
    sockaddr_in address = loopback(port);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    closeSocket(s);
    return ok;
}

SilentListener::SilentListener() {
    const Socket s = openSocket();
    if (s == kNoSocket) return;
    socket_ = static_cast<long long>(s);
    sockaddr_in address = loopback(0);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(s, 8) == 0) {
        port_ = boundPort(s);
    }
}

SilentListener::~SilentListener() {
    if (socket_ != -1) closeSocket(static_cast<Socket>(socket_));
}

bool SilentListener::connected() const {
    if (socket_ == -1) return false;
#ifdef _WIN32
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<Socket>(socket_), &readable);
    timeval now = {0, 0};
    return select(0, &readable, nullptr, nullptr, &now) > 0;
#else
    pollfd waiting = {static_cast<Socket>(socket_), POLLIN, 0};
    return poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
#endif
}

std::string plainGet(int port, const std::string& path) {
    const Socket s = openSocket();
    if (s == kNoSocket) return std::string();
    sockaddr_in address = loopback(port);
    std::string response;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        send(s, request.data(), static_cast<int>(request.size()), 0);
        char buffer[65536];
        for (int n; (n = static_cast<int>(recv(s, buffer, sizeof buffer, 0))) > 0;) {
            response.append(buffer, static_cast<size_t>(n));
        }
    }
    closeSocket(s);
    const size_t body = response.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : response.substr(body + 4);
}

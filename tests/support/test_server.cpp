#include "tests/support/test_server.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

ServerProcess::~ServerProcess() { stop(); }

std::string ServerProcess::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ServerProcess::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

bool ServerProcess::launch(const std::vector<std::string>& argv, int port) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    if (port == 0) {
        FILE* stream = fdopen(out[0], "r");
        char line[128] = {};
        if (fgets(line, sizeof line, stream)) sscanf(line, "PORT %d", &port_);
        fclose(stream);
        return port_ > 0;
    }
    close(out[0]);
    port_ = port;
    for (int i = 0; i < 200; ++i) {
        if (canConnect(port)) return true;
        usleep(25000);
    }
    return false;
}

HttpTestServer::HttpTestServer(const std::string& root, double stallSeconds, const std::string& tlsCert) {
    std::vector<std::string> argv = {"python3",         QUILLBOX_SOURCE_DIR "/tools/testserver.py",
                                     "--root",          root,
                                     "--stall-seconds", std::to_string(stallSeconds)};
    if (!tlsCert.empty()) argv.insert(argv.end(), {"--tls-cert", tlsCert});
    launch(argv, 0);
}

namespace {

// Runs tools/test_proxies.py with args and returns the one line it prints:
// the path of what it wrote.
std::string writeProxyConfiguration(const std::vector<std::string>& args) {
    std::string command = "python3 '" QUILLBOX_SOURCE_DIR "/tools/test_proxies.py'";
    for (const std::string& arg : args) command += " " + quote(arg);
    std::string line;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096] = {};
        if (fgets(buffer, sizeof buffer, pipe)) line = buffer;
        pclose(pipe);
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

}  // namespace

TinyProxy::TinyProxy(const std::string& folder, const std::string& user, const std::string& password) {
    const int port = freePort();
    logPath_ = folder + "/tinyproxy.log";
    const std::string config = writeProxyConfiguration(
        {"tinyproxy", folder, std::to_string(port), "--user=" + user, "--password=" + password});
    if (!config.empty()) launch({"tinyproxy", "-d", "-c", config}, port);
}

std::string TinyProxy::log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

MicroSocks::MicroSocks(const std::string& user, const std::string& password) {
    const int port = freePort();
    std::vector<std::string> argv = {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)};
    if (!user.empty()) {
        argv.insert(argv.end(), {"-u", user, "-P", password});
    }
    launch(argv, port);
}

Squid::Squid(const std::string& auth, const Account& account) {
    const int port = freePort();
    folder_ = writeProxyConfiguration({"squid", std::to_string(port), "--auth=" + auth, "--user=" + account.user,
                                       "--basic-password=" + account.basicPassword,
                                       "--digest-password=" + account.digestPassword});
    if (!folder_.empty()) launch({"timeout", "300", "squid", "-N", "-f", folder_ + "/squid.conf"}, port);
}

Squid::~Squid() {
    stop();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

std::string Squid::log(const std::string& text) const {
    std::string content;
    for (int i = 0; i < 100; ++i) {
        std::ifstream in(folder_ + "/access.log");
        std::stringstream read;
        read << in.rdbuf();
        content = read.str();
        if (text.empty() || content.find(text) != std::string::npos) break;
        usleep(50000);
    }
    return content;
}

#include "tests/support/test_server.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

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

TinyProxy::TinyProxy(const std::string& folder, const std::string& user, const std::string& password) {
    const int port = freePort();
    logPath_ = folder + "/tinyproxy.log";
    const std::string config = folder + "/tinyproxy.conf";
    std::ofstream out(config);
    out << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nLogLevel Connect\n"
        << "LogFile \"" << logPath_ << "\"\nAllow 127.0.0.1\nViaProxyName \"tinyproxy\"\n"
        << "ConnectPort 443\nConnectPort 0\n";
    if (!user.empty()) out << "BasicAuth " << user << " " << password << "\n";
    out.close();
    launch({"tinyproxy", "-d", "-c", config}, port);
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

Squid::Squid(const std::string& folder, const std::string& auth, const Account& account) : folder_(folder) {
    const int port = freePort();
    std::ofstream out(folder + "/squid.conf");
    out << "http_port 127.0.0.1:" << port << "\n"
        << "pid_filename " << folder << "/squid.pid\n"
        << "cache_log " << folder << "/cache.log\n"
        << "access_log stdio:" << folder << "/access.log\n"
        << "cache_store_log none\ncache deny all\ncache_mem 1 MB\ncoredump_dir " << folder << "\n"
        << "pinger_enable off\nshutdown_lifetime 0 seconds\nvisible_hostname squid-test\n"
        << "netdb_filename none\nvia on\n";
    if (auth.find("basic") != std::string::npos) {
        const std::string command = "openssl passwd -apr1 '" + account.basicPassword + "'";
        std::string hash;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char line[256] = {};
            if (fgets(line, sizeof line, pipe)) hash = line;
            pclose(pipe);
        }
        std::ofstream(folder + "/basic.passwd") << account.user << ":" << hash;
        out << "auth_param basic program /usr/lib/squid/basic_ncsa_auth " << folder << "/basic.passwd\n"
            << "auth_param basic realm quillbox test\n";
    }
    if (auth.find("digest") != std::string::npos) {
        std::ofstream(folder + "/digest.passwd") << account.user << ":" << account.digestPassword << "\n";
        out << "auth_param digest program /usr/lib/squid/digest_file_auth " << folder << "/digest.passwd\n"
            << "auth_param digest realm quillbox test\n";
    }
    if (auth.find("ntlm") != std::string::npos) {
        out << "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\nauth_param ntlm children 2\n";
    }
    if (auth.empty()) {
        out << "http_access allow all\n";
    } else {
        out << "acl users proxy_auth REQUIRED\nhttp_access allow users\nhttp_access deny all\n";
    }
    out.close();
    // Started as root, Squid works as the proxy user: its files must be its.
    if (const passwd* user = getpwnam("proxy")) {
        const std::string command = "chown -R " + std::to_string(user->pw_uid) + " '" + folder + "'";
        (void)!system(command.c_str());
    }
    launch({"timeout", "300", "squid", "-N", "-f", folder + "/squid.conf"}, port);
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

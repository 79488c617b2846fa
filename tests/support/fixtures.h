// Small file-system fixtures for the tests.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// The layer the suite runs over. The unit suite is built for both; a case
// that only one layer can show is marked with the layer it needs.
#ifdef _WIN32
constexpr bool kWindowsLayer = true;
#else
constexpr bool kWindowsLayer = false;
#endif

// A fresh folder under the build's test area, removed when it goes away.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void makeFolders(const std::string& path);

// Sets or unsets an environment variable for one scope.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value);
    ~EnvGuard();

private:
    std::string name_;
    std::string old_;
    bool had_;
};

// Unsets, for one scope, every proxy variable of the environment that
// libcurl reads, so a developer's own proxy cannot reach a test.
struct NoProxyEnvironment {
    EnvGuard http{"http_proxy", nullptr}, httpUpper{"HTTP_PROXY", nullptr}, https{"https_proxy", nullptr},
        httpsUpper{"HTTPS_PROXY", nullptr}, all{"all_proxy", nullptr}, allUpper{"ALL_PROXY", nullptr},
        no{"no_proxy", nullptr}, noUpper{"NO_PROXY", nullptr};
};

// Drive C: as the detectors and pathSize see it, for one scope, with paths
// below it given with "/". On Linux a fresh folder stands for it. Under Wine
// it is the prefix's real drive C:: only what this object made is removed
// again, and C:\ is the current folder, so rooted paths land there too.
class FixtureDrive {
public:
    FixtureDrive();
    ~FixtureDrive();
    FixtureDrive(const FixtureDrive&) = delete;
    FixtureDrive& operator=(const FixtureDrive&) = delete;

    // Makes the file or the folder, with the folders above it. A path that is
    // there already is refused, so no case rests on what the drive happens
    // to hold.
    bool file(const std::string& below, const std::string& bytes = "MZ");
    bool folder(const std::string& below);
    // The path as this layer's own file functions name it.
    std::string native(const std::string& below) const;

private:
    std::string root_;
    std::vector<std::string> made_;  // the first missing folder of each path
    std::string previousFolder_;
};

// A drive letter that names no drive.
char missingDriveLetter();

// Makes a folder the current one for one scope.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& path);
    ~CurrentFolder();

private:
    std::string old_;
};

// A file URL for a path of this layer ("file:///C:/a/b.json" on Windows).
inline std::string fileUrl(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return (path.front() == '/' ? "file://" : "file:///") + path;
}

inline Text T(const std::string& utf8) { return platform::utf8ToText(utf8); }
inline std::string U(const Text& text) { return platform::textToUtf8(text); }

// Stands in for the shell's open action: xdg-open and gio on PATH become a
// recorder that writes each call's arguments as one line into a file.
class ShellRecorder {
public:
    ShellRecorder();
    // The lines recorded so far, after waiting up to timeoutMs for at least
    // `expected` of them (detached starts arrive a little later).
    std::vector<std::string> calls(size_t expected = 1, int timeoutMs = 5000) const;

private:
    TempFolder folder_{"recorder"};
    EnvGuard path_;
};

// A program the build made for the tests (tests/support/*_program.c), by
// its full path.
std::string testProgram(const std::string& name);

// The signed test setups, made at build time by tools/signing_fixtures.py.
std::string signingFixture(const std::string& name);

#ifdef _WIN32
// Under Wine, beyond the above (tests/windows/win_fixtures.cpp).

// The HTTP test server and the proxies that the suite's runner started on
// 127.0.0.1 ("http://127.0.0.1:<port>"), or "" when it started none.
std::string testServer();
std::string environmentOr(const char* name, const std::string& fallback = "");

void removeTree(const std::string& path);

// The folder of the running test program, with a trailing backslash.
std::string programFolder();

// Waits until a started marker program has written its whole record line
// to path, up to the given time.
bool waitForFile(const std::string& path, int milliseconds = 30000);

// The short (8.3) form of an existing path, or "".
std::string shortPathName(const std::string& path);
#endif

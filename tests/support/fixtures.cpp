/*
 * Linux implementations of the test fixtures. Fresh folders are made under the build's test area
 * and removed with rm -rf. There are helpers to write, read and check files, and scoped guards for
 * an environment variable and for the current folder. FixtureDrive points the platform's drive C
 * at a fresh folder. ShellRecorder puts recording scripts first on PATH. Each scoped object
 * restores in its destructor what its constructor changed, so nested objects undo their changes in
 * reverse order.
 */
#include "tests/support/fixtures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A new folder under the build's test area.
std::string freshFolder(const std::string& name) {
    const std::string base = std::string(QUILLBOX_BINARY_DIR) + "/test-area";
    makeFolders(base);
    std::string pattern = base + "/" + name + "-XXXXXX";
    // mkdtemp fills in the XXXXXX in place. If it fails, the plain unsuffixed name is used
    // instead, and it may not be fresh.
    return mkdtemp(&pattern[0]) ? pattern : base + "/" + name;
}

void removeFolder(const std::string& path) {
    // The path is wrapped in single quotes for the shell.
    const std::string command = "rm -rf '" + path + "'";
    (void)!system(command.c_str());
}

}  // namespace

TempFolder::TempFolder(const std::string& name) : path_(freshFolder(name)) {}

TempFolder::~TempFolder() { removeFolder(path_); }

void writeFile(const std::string& path, const std::string& bytes) {
    const size_t slash = path.rfind('/');
    // Makes the parent folders first, so a file can be written into folders that do not exist yet.
    if (slash != std::string::npos) makeFolders(path.substr(0, slash));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path) {
    struct stat info;
    // Uses lstat, so a symbolic link counts as present even when its target is missing.
    return lstat(path.c_str(), &info) == 0;
}

void makeFolders(const std::string& path) {
    // Calls mkdir on each prefix that ends just before a '/', then on the whole path, ignoring
    // errors such as "already exists". For "/a/b" it makes "/a" and then "/a/b". Starting at 1
    // skips the empty prefix before a leading slash.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    }
}

// Records whether the variable was set and its old value, so the destructor can restore it or
// unset it again. A null value unsets the variable for the scope.
EnvGuard::EnvGuard(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

EnvGuard::~EnvGuard() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

FixtureDrive::FixtureDrive() : root_(freshFolder("drive")) { platform::setDriveCFolder(root_); }

// Resets drive C to "" before removing the folder, so nothing keeps pointing at a folder that is
// gone.
FixtureDrive::~FixtureDrive() {
    platform::setDriveCFolder("");
    removeFolder(root_);
}

std::string FixtureDrive::native(const std::string& below) const { return root_ + "/" + below; }

// Refuses a path that already exists, then reports whether the write actually produced it.
bool FixtureDrive::file(const std::string& below, const std::string& bytes) {
    if (fileExists(native(below))) return false;
    writeFile(native(below), bytes);
    return fileExists(native(below));
}

bool FixtureDrive::folder(const std::string& below) {
    if (fileExists(native(below))) return false;
    makeFolders(native(below));
    return fileExists(native(below));
}

// The Linux layer knows drive C: only.
char missingDriveLetter() { return 'D'; }

// If getcwd fails, old_ stays empty, and the destructor then leaves the current folder as it is.
CurrentFolder::CurrentFolder(const std::string& path) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) old_ = buffer;
    (void)!chdir(path.c_str());
}

CurrentFolder::~CurrentFolder() {
    if (!old_.empty()) (void)!chdir(old_.c_str());
}

namespace {

// Puts the recorder folder first so its scripts shadow the real xdg-open and gio. If PATH is
// unset, /usr/bin:/bin follows instead.
std::string recorderPath(const TempFolder& folder) {
    const char* path = getenv("PATH");
    return folder.path() + ":" + (path ? path : "/usr/bin:/bin");
}

}  // namespace

ShellRecorder::ShellRecorder() : path_("PATH", recorderPath(folder_).c_str()) {
    // Each script appends all its arguments, joined by spaces, as one line to calls.txt.
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + folder_.path() + "/calls.txt'\n";
    for (const char* name : {"xdg-open", "gio"}) {
        writeFile(folder_ / name, script);
        chmod((folder_ / name).c_str(), 0755);
    }
}

std::vector<std::string> ShellRecorder::calls(size_t expected, int timeoutMs) const {
    std::vector<std::string> lines;
    // Re-reads the whole file every 50 ms until it holds at least `expected` lines or the time is
    // up. With the default 5000 ms, that is at most 101 reads.
    for (int waited = 0;; waited += 50) {
        lines.clear();
        std::stringstream text(readFile(folder_ / "calls.txt"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        if (lines.size() >= expected || waited >= timeoutMs) return lines;
        usleep(50000);
    }
}

std::string signingFixture(const std::string& name) {
    return std::string(QUILLBOX_BINARY_DIR) + "/fixtures/signing/" + name;
}

std::string testProgram(const std::string& name) { return std::string(QUILLBOX_BINARY_DIR) + "/tools/" + name; }

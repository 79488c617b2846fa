// The verdict on a signature: one osslsigncode run, started without a shell,
// its output read back once it has ended.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/linux/signature_checker/signature_checker.h"

extern char** environ;

namespace signature_checker {

namespace {

// ---- The verdict: one osslsigncode run ------------------------------------

// Starts the program without a shell; pid -1 when it could not be started.
Child start(const std::vector<std::string>& args) {
    Child child;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int started = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (started != 0) {
        close(pipeFds[0]);
        child.pid = -1;
        return child;
    }
    child.output = pipeFds[0];
    return child;
}

// Everything the program writes, once it has ended; its exit code goes to
// exitCode (128 when it did not exit by itself).
std::string finish(const Child& child, int& exitCode) {
    std::string output;
    char buffer[16384];
    for (ssize_t n; (n = read(child.output, buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(child.output);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return output;
}

bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

// Checks the primary signature only, as Windows does; nested ones do not
// count.
Child startVerifying(const std::string& path, const std::string& trust) {
    return start({"osslsigncode", "verify", "-CAfile", trust, "-ignore-cdp", "-index", "0", "-in", path});
}

// PowerShell's status names for what osslsigncode reports.
std::string signatureStatus(const Child& verifier) {
    if (verifier.pid < 0) return "UnknownError";
    int exitCode = 1;
    const std::string out = finish(verifier, exitCode);
    if (contains(out, "No signature found")) return "NotSigned";
    if (contains(out, "unsupported input file type") || contains(out, "Initialization error")) {
        return "NotSupportedFileFormat";
    }
    if (contains(out, "MISMATCH")) return "HashMismatch";
    if (exitCode == 0 && contains(out, "Signature verification: ok") && contains(out, "Succeeded")) return "Valid";
    std::string lower = out;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (contains(out, "PKCS7_verify error") || contains(lower, "certificate")) return "NotTrusted";
    return "UnknownError";
}

}  // namespace signature_checker

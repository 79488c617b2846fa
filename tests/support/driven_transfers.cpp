/*
 * Runs the transfer-driver program as a child shell command and collects its output lines. Uses
 * openssl to make a throwaway certificate authority and a localhost server certificate signed by
 * it. Builds a command prefix that bind-mounts a CA file over the system bundle, inside a mount
 * namespace private to the command that follows.
 */
#include "tests/support/driven_transfers.h"

#include <cstdio>
#include <cstdlib>

// The prefix, the quoted driver path and each quoted argument are joined with spaces, and stderr
// is discarded. Each line loses its trailing newline. A line longer than 511 bytes is returned in
// pieces. If popen fails, the result is empty.
std::vector<std::string> drive(const std::vector<std::string>& args, const std::string& prefix) {
    std::string command = prefix + " " + quote(QUILLBOX_BINARY_DIR "/tools/transfer-driver");
    for (const std::string& arg : args) command += " " + quote(arg);
    std::vector<std::string> lines;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, pipe)) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n') text.pop_back();
            lines.push_back(text);
        }
        pclose(pipe);
    }
    return lines;
}

bool makeAuthority(const std::string& folder) {
    const std::string f = quote(folder);
    const std::string script =
        "cd " + f +
        " && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
        "-days 2 -subj '/CN=quillbox test authority' -addext basicConstraints=critical,CA:TRUE "
        "-addext keyUsage=critical,keyCertSign,cRLSign && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
        "-subj /CN=localhost && "
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\nextendedKeyUsage=serverAuth\\n' > server.ext && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext "
        "-out server.crt && cat server.crt server.key > server.pem";
    // All steps are joined with &&, so this returns true only if every openssl step and the final
    // cat succeed; their output is silenced.
    return system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
}

std::string trusting(const std::string& caFile) {
    // The CA file becomes $1. drive() appends the driver and its arguments after it, so once shift
    // drops $1, "$@" runs exactly that command under the mount.
    return "unshare -m sh -c 'mount --bind \"$1\" /etc/ssl/certs/ca-certificates.crt && shift && exec \"$@\"' sh " +
           quote(caFile);
}

// What the PowerShell reference test needs of the signature check, apart
// from running PowerShell:
//   signature-tool arguments PATH   the arguments powershell.exe is started
//                                   with for PATH, split by the Windows rules,
//                                   each ended by a zero byte (UTF-8)
//   signature-tool judge            the decision on standard input, read as
//                                   the runner reads a program's output: "1"
//                                   or "0"
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/text_rules.h"
#include "setup/install.h"
#include "setup/signature.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "arguments" && argc == 3) {
        for (const Text& argument : platform::splitCommandLine(signatureCommand(platform::utf8ToText(argv[2])))) {
            const std::string bytes = platform::textToUtf8(argument);
            fwrite(bytes.data(), 1, bytes.size() + 1, stdout);
        }
        return 0;
    }
    if (mode == "judge" && argc == 2) {
        const std::string report((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        printf("%d\n", judgeSignatureReport(platform::ansiToText(report), ExpectedSigner));
        return 0;
    }
    fprintf(stderr, "usage: signature-tool arguments PATH | signature-tool judge\n");
    return 2;
}

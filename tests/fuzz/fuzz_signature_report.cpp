// The signer's subject as PowerShell would print it: any bytes, in Base64
// behind a Valid status. A name is accepted only when its bytes hold the
// maker's name; a report of any bytes is judged without harm.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "setup/signature.h"
#include "tests/support/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    judgeSignatureReport(platform::ansiToText(bytes), u"CN=tolvane");
    const Text report = platform::ansiToText("quillbox-status: Valid\r\nquillbox-signer: " + base64(bytes) + "\r\n");
    if (judgeSignatureReport(report, u"CN=tolvane") == 1) {
        std::string lower = bytes;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // UTF-8, printable or IA5 strings carry the name as these bytes; a
        // BMP string carries each letter behind a zero byte.
        if (lower.find("tolvane") == std::string::npos &&
            lower.find(std::string("t\0o\0l\0v\0a\0n\0e", 13)) == std::string::npos) {
            abort();
        }
    }
    return 0;
}

// quillbox-signature-check FILE SIGNER: the program's own check of a setup's
// signature (the signature checker beside this tool, and the same decision
// on its report), for the release: exit 0 and "accepted" when FILE carries
// a valid signature of SIGNER ("KEY=value", as the program expects its
// maker), else exit 1 and why. AUTHENTICODE_TRUST_FILE names the roots.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "setup/signature.h"

namespace {

std::string why(const SignatureVerdict& verdict) {
    switch (verdict.refusal) {
    case SignatureRefusal::NoSignature: return "no signature";
    case SignatureRefusal::Broken: return "the signature is broken or the file was changed";
    case SignatureRefusal::NotTrusted: return "not trusted (" + platform::textToUtf8(verdict.status) + ")";
    case SignatureRefusal::OtherPublisher:
        return "signed by another publisher (" + platform::textToUtf8(verdict.publisher) + ")";
    case SignatureRefusal::NotChecked: break;
    }
    return "the signature could not be checked";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: quillbox-signature-check FILE SIGNER\n");
        return 2;
    }
    SignatureVerdict verdict;
    if (verifySignature(platform::utf8ToText(argv[1]), platform::utf8ToText(argv[2]), nullptr, &verdict)) {
        printf("accepted\n");
        return 0;
    }
    printf("refused: %s\n", why(verdict).c_str());
    return 1;
}

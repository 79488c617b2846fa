// Whether a downloaded file carries a valid Authenticode signature of the
// expected signer, as Windows PowerShell reports it.
#pragma once

#include <atomic>

#include "platform/platform.h"

// Why a signature was refused, for the user: what PowerShell reported, and
// the common name of a signer that is not the expected one.
enum class SignatureRefusal {
    NotChecked,      // no report came (PowerShell could not run, or was ended)
    NoSignature,     // NotSigned, or a file that cannot carry one
    Broken,          // HashMismatch: the signature is broken or the file changed
    NotTrusted,      // any other status but Valid; its name in status
    OtherPublisher,  // Valid, but signed by another; publisher may be empty
};
struct SignatureVerdict {
    SignatureRefusal refusal = SignatureRefusal::NotChecked;
    Text status;     // PowerShell's name for it, letters only
    Text publisher;  // the signer's common name, safe to show
};

// 1 when PowerShell reports the status Valid and the signer certificate's
// subject, decoded from its DER bytes, has an attribute of the key of
// expectedSigner ("KEY=value") whose value is that value, or begins with it
// and a blank (U+0020): its ASCII letters in any case, every other character
// exactly. Else 0.
// Setting cancel ends the check, which then gives 0.
// With verdict, a 0 says why there.
int verifySignature(const Text& path, const Text& expectedSigner, const std::atomic<bool>* cancel = nullptr,
                    SignatureVerdict* verdict = nullptr);

// The decision on what PowerShell printed, apart from running it: the
// first line behind the status marker must read "Valid"; everything behind
// the signer marker, blanks and line breaks removed, must be the Base64 of
// one DER name and nothing more.
int judgeSignatureReport(const Text& report, const Text& expectedSigner, SignatureVerdict* verdict = nullptr);

// The sentence that tells the user why, in the active language.
Text signatureRefusalCause(const SignatureVerdict& verdict);

// The arguments for powershell.exe that ask for the signature of path.
Text signatureCommand(const Text& path);

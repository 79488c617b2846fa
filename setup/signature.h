// Whether a downloaded file carries a valid Authenticode signature of the
// expected signer, as Windows PowerShell reports it.
#pragma once

#include <atomic>

#include "platform/platform.h"

// 1 when PowerShell reports the status Valid and the signer certificate's
// subject, decoded from its DER bytes, has an attribute of the key of
// expectedSigner ("KEY=value") whose value is that value, or begins with it
// and a blank (U+0020): its ASCII letters in any case, every other character
// exactly. Else 0.
// Setting cancel ends the check, which then gives 0.
int verifySignature(const Text& path, const Text& expectedSigner, const std::atomic<bool>* cancel = nullptr);

// The decision on what PowerShell printed, apart from running it: the
// first line behind the status marker must read "Valid"; everything behind
// the signer marker, blanks and line breaks removed, must be the Base64 of
// one DER name and nothing more.
int judgeSignatureReport(const Text& report, const Text& expectedSigner);

// The arguments for powershell.exe that ask for the signature of path.
Text signatureCommand(const Text& path);

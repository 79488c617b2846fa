// Whether a downloaded file carries a valid Authenticode signature of the
// expected signer, as Windows PowerShell reports it.
#pragma once

#include <atomic>

#include "platform/platform.h"

// 1 when the report's status is Valid and the signer certificate's subject,
// read as a name, has an attribute of its own that is expectedSigner
// ("KEY=value"): the same key, and a value that is that value or begins
// with it and a blank, in any letter case. Else 0.
// Setting cancel ends the check, which then gives 0.
int verifySignature(const Text& path, const Text& expectedSigner, const std::atomic<bool>* cancel = nullptr);

// The decision on a report, apart from running PowerShell.
int judgeSignatureReport(const Text& report, const Text& expectedSigner);

// The PowerShell command that asks for the signature of path.
Text signatureCommand(const Text& path);

// The Linux layer's stand-in for powershell.exe: the signature checker the
// program starts as it would start Windows PowerShell. It answers exactly one
// command:
//
//   -NoProfile -NonInteractive -Command $s = Get-AuthenticodeSignature -LiteralPath '<path>';
//   'quillbox-status: ' + $s.Status; if ($s.SignerCertificate) { 'quillbox-signer: ' +
//   [Convert]::ToBase64String($s.SignerCertificate.SubjectName.RawData) }
//
// (one line) with the lines PowerShell prints for it: the status by its name
// and, when there is a signer certificate, the Base64 of its subject's DER
// encoding. osslsigncode checks the primary signature against the trust file
// named by AUTHENTICODE_TRUST_FILE, or the system trust store, without
// fetching a revocation list. The signer certificate is read from the
// signature itself: the one whose issuer and serial number the signer
// information names, as Windows picks it. Any other command is a parse
// error on standard error and no status.
#pragma once

#include <sys/types.h>

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

namespace signature_checker {

// ---- command.cpp: the command, in PowerShell's reading
// The path of the one pipeline we answer; anything else ends the process
// with PowerShell's parse error.
std::string parseCommand(const std::string& command);

// ---- osslsigncode.cpp: the verdict, from one osslsigncode run
// A program started with its standard output and error going into one pipe.
struct Child {
    pid_t pid = -1;
    int output = -1;
};
// Starts checking the file's primary signature against the trust file.
Child startVerifying(const std::string& path, const std::string& trust);
// PowerShell's status name for what the check reported, once it has ended.
std::string signatureStatus(const Child& verifier);

// ---- signature.cpp: the signer, from the signature itself
// The DER bytes of the file's primary PKCS#7 signature; empty when none.
std::vector<unsigned char> primarySignature(const std::string& path);
// The certificate the signature's signer information names; null when the
// signature does not carry exactly that one.
X509* signerCertificate(PKCS7* signature);

// ---- main.cpp: the lines PowerShell prints
// The status line, and the signer's line when there is a certificate.
std::string reportText(const std::string& status, const X509* signer);

}  // namespace signature_checker

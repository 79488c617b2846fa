// The signature checker's start: the command, the check and the signer read
// side by side, then PowerShell's lines on standard output.
#include <sys/stat.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/signature_checker/signature_checker.h"

using namespace signature_checker;

namespace {

const char* const kSystemTrust = "/etc/ssl/certs/ca-certificates.crt";

bool isFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string signature_checker::reportText(const std::string& status, const X509* signer) {
    // Lines end as a Windows console program's do.
    std::string report = "quillbox-status: " + status + "\r\n";
    if (!signer) return report;
    // The subject's bytes as the certificate holds them.
    unsigned char* der = nullptr;
    const int size = i2d_X509_NAME(X509_get_subject_name(signer), &der);
    if (size <= 0) return report;
    std::string encoded(4 * ((static_cast<size_t>(size) + 2) / 3) + 1, '\0');
    encoded.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&encoded[0]), der, size)));
    OPENSSL_free(der);
    return report + "quillbox-signer: " + encoded + "\r\n";
}

int main(int argc, char** argv) {
    std::string command;
    for (int i = 1; i < argc; ++i) command += (i > 1 ? " " : "") + std::string(argv[i]);
    const std::string path = parseCommand(command);
    const char* trustFile = getenv("AUTHENTICODE_TRUST_FILE");
    const std::string trust = trustFile && *trustFile ? trustFile : kSystemTrust;
    if (!isFile(path)) {
        // The command goes on after the error, with nothing signed.
        fprintf(stderr, "Get-AuthenticodeSignature : Cannot find path '%s' because it does not exist.\n", path.c_str());
        const std::string report = reportText("", nullptr);
        fwrite(report.data(), 1, report.size(), stdout);
        return 1;
    }
    // osslsigncode's check runs while we read the signer ourselves.
    const Child verifier = startVerifying(path, trust);
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    const std::vector<unsigned char> der = primarySignature(path);
    const unsigned char* cursor = der.data();
    PKCS7* signature = der.empty() ? nullptr : d2i_PKCS7(nullptr, &cursor, static_cast<long>(der.size()));
    const X509* signer = signerCertificate(signature);
    std::string status = signatureStatus(verifier);
    // Without the certificate the signer information names, nothing can say
    // who signed: never valid.
    if (!signer && status == "Valid") status = "UnknownError";
    const std::string report = reportText(status, status != "NotSigned" ? signer : nullptr);
    PKCS7_free(signature);
    fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}

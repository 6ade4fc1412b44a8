/*
 * Generates a P-256 key, builds an X.509 certificate around it, signs the certificate with that
 * same key and writes both as PEM files. The extensions go in through a helper before signing,
 * because the signature covers them. Failures are reported through a flag in the result, not by an
 * exception.
 */
#pragma once
// Self-signed certificates for 127.0.0.1, made at test time with OpenSSL so no
// key lives in the repository. Each one is its own CA: trusting its file is
// what lets a client validate the server that presents it.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>

namespace testing_support {

// Both paths are filled in even when generation fails, so check ok before using them.
struct TestCertificate {
    std::string certFile;
    std::string keyFile;
    bool ok = false;
};

inline bool AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it signs itself. The "hash" key
    // identifier is computed from its public key, which must therefore be set first.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) {
        return false;
    }
    // X509_add_ext stores a copy, so the local extension is freed whether or not adding succeeded.
    bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Writes <prefix>.crt and <prefix>.key.
inline TestCertificate MakeTestCertificate(const std::string& prefix, long serial) {
    TestCertificate result{prefix + ".crt", prefix + ".key"};
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // The version field counts from zero: 2 means X.509 v3, the version that allows
        // extensions.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
        // Valid from one hour before now until 24 hours after it.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        std::string commonName = "loopback test " + std::to_string(serial);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
        // Copies the subject name, so it has to come after the common name is added.
        X509_set_issuer_name(cert, name);
        ok = AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE") &&
             AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
             AddExtension(cert, NID_subject_key_identifier, "hash") &&
             AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1") && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        BIO* certOut = BIO_new_file(result.certFile.c_str(), "w");
        BIO* keyOut = BIO_new_file(result.keyFile.c_str(), "w");
        // The null cipher writes the private key without a passphrase.
        ok = certOut && keyOut && PEM_write_bio_X509(certOut, cert) == 1 &&
             PEM_write_bio_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        BIO_free(certOut);
        BIO_free(keyOut);
    }
    // These free functions accept null, so one cleanup path serves every outcome.
    X509_free(cert);
    EVP_PKEY_free(key);
    result.ok = ok;
    return result;
}

} // namespace testing_support

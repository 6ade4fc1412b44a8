// Signature in the browser: Ed25519 through Web Crypto, whose promise the
// task polls once a frame. Where the page has no Web Crypto (a page served
// in the clear from another machine is not a secure context) or Web Crypto
// has no Ed25519, the check is Unavailable.

#include "platform/std/Signature.h"

#include "platform/TaskScheduler.h"

#include <emscripten.h>

namespace platform {

namespace {

// Results by id: 0 still running, 1 holds, 2 does not hold, 3 unavailable.
EM_JS(void, web_signature_start, (int id, const char* signature, int signatureLength, const char* message,
                                  int messageLength, const char* key, int keyLength), {
    const results = Module.webSignatures || (Module.webSignatures = new Map());
    results.set(id, 0);
    const bytes = (at, n) => HEAPU8.slice(at, at + n);
    const s = bytes(signature, signatureLength), m = bytes(message, messageLength), k = bytes(key, keyLength);
    const check = async () => {
        const subtle = globalThis.crypto && globalThis.crypto.subtle;
        if (!subtle) return 3;
        let imported;
        try {
            imported = await subtle.importKey("raw", k, { name: "Ed25519" }, false, ["verify"]);
        } catch (e) {
            return e && e.name === "NotSupportedError" ? 3 : 2;
        }
        try {
            return (await subtle.verify({ name: "Ed25519" }, imported, s, m)) ? 1 : 2;
        } catch (e) {
            return 2;
        }
    };
    check().then((r) => { if (results.has(id)) results.set(id, r); });
});

EM_JS(int, web_signature_result, (int id), {
    const results = Module.webSignatures;
    return results && results.has(id) ? results.get(id) : 3;
});

EM_JS(void, web_signature_forget, (int id), {
    if (Module.webSignatures) Module.webSignatures.delete(id);
});

int nextCheck = 0;

// Drops the page's result when the task ends, answered or cancelled.
struct PendingCheck {
    int id = ++nextCheck;
    ~PendingCheck() { web_signature_forget(id); }
};

} // namespace

bool Signature::Available() { return false; }

bool Signature::Holds(std::string_view, std::string_view, std::string_view) { return false; }

Task<SignatureCheck> Signature::Check(std::string signature, std::string message, std::string publicKey) {
    PendingCheck pending;
    web_signature_start(pending.id, signature.data(), static_cast<int>(signature.size()), message.data(),
                        static_cast<int>(message.size()), publicKey.data(), static_cast<int>(publicKey.size()));
    int result = 0;
    while ((result = web_signature_result(pending.id)) == 0) co_await NextFrame{};
    co_return result == 1 ? SignatureCheck::Holds : result == 2 ? SignatureCheck::DoesNotHold : SignatureCheck::Unavailable;
}

} // namespace platform

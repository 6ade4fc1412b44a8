// The few digest calls of the crypto library that the client uses, for the
// browser build, where they come from Sha256Digest.cpp.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A SHA-256 in progress: eight 32-bit chaining words, a running length, and room for one 64-byte
// input block, so data can arrive in pieces of other sizes.
typedef struct crypto_hash_sha256_state {
    uint32_t state[8];
    uint64_t count;
    uint8_t buf[64];
} crypto_hash_sha256_state;

// HMAC runs two hashes: the inner one takes the message, the outer one the inner digest.
typedef struct crypto_auth_hmacsha256_state {
    crypto_hash_sha256_state ictx;
    crypto_hash_sha256_state octx;
} crypto_auth_hmacsha256_state;

int crypto_hash_sha256_init(crypto_hash_sha256_state* state);
int crypto_hash_sha256_update(crypto_hash_sha256_state* state, const unsigned char* in, unsigned long long length);
int crypto_hash_sha256_final(crypto_hash_sha256_state* state, unsigned char* out);
int crypto_hash_sha256(unsigned char* out, const unsigned char* in, unsigned long long length);
int crypto_auth_hmacsha256_init(crypto_auth_hmacsha256_state* state, const unsigned char* key, size_t keyLength);
int crypto_auth_hmacsha256_update(crypto_auth_hmacsha256_state* state, const unsigned char* in, unsigned long long length);
// Call after init and the updates; out needs room for 32 bytes.
int crypto_auth_hmacsha256_final(crypto_auth_hmacsha256_state* state, unsigned char* out);

#ifdef __cplusplus
}
#endif

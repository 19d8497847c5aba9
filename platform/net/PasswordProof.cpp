/*
 * Computes and compares the digest that answers a password challenge, and fills buffers with
 * random bytes. Two sides get equal proofs when they use the same password and pass the two nonces
 * in the same order.
 */
#include "platform/net/PasswordProof.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <random>

namespace platform::net
{

wire::Proof MakePasswordProof(const std::string& password, const wire::Nonce& hostNonce, const wire::Nonce& joinerNonce)
{
    uint8_t message[wire::NonceSize * 2];
    std::copy(hostNonce.begin(), hostNonce.end(), message);
    // Each nonce has exactly 16 bytes, so the 32-byte message needs no length or separator between
    // them.
    std::copy(joinerNonce.begin(), joinerNonce.end(), message + wire::NonceSize);
    wire::Proof proof = {};
    unsigned int size = 0;
    HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()), message, sizeof(message), proof.data(),
         &size);
    return proof;
}

bool ProofsEqual(const wire::Proof& a, const wire::Proof& b)
{
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void RandomBytes(uint8_t* out, size_t size)
{
    if (RAND_bytes(out, static_cast<int>(size)) == 1)
        return;
    std::random_device device;
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(device());
}

} // namespace platform::net

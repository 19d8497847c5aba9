#pragma once

#include "platform/net/SessionWire.h"

#include <string>

namespace platform::net
{

// The joiner's answer to the host's challenge: HMAC-SHA256 keyed by the password over the host's nonce and then the
// joiner's. The password itself never travels.
wire::Proof MakePasswordProof(const std::string& password, const wire::Nonce& hostNonce,
                              const wire::Nonce& joinerNonce);
// Compares in constant time.
bool ProofsEqual(const wire::Proof& a, const wire::Proof& b);
// Random bytes from the system's generator (nonces, tokens, the first player id).
void RandomBytes(uint8_t* out, size_t size);

} // namespace platform::net

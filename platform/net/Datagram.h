#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net
{

// Sends one UDP datagram from a socket of its own (diagnostics and tests); false when it could not be sent.
bool SendDatagram(const std::string& address, uint16_t port, const void* data, size_t size);

} // namespace platform::net

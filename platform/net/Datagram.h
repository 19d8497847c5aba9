#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net
{

// Sends one UDP datagram from a socket of its own (diagnostics and tests); false when it could not be sent.
bool SendDatagram(const std::string& address, uint16_t port, const void* data, size_t size);

// A plain UDP socket (measurements next to the session, and tools).
class UdpSocket
{
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to the port on every address (0: any free port); false when it cannot.
    bool Bind(uint16_t port);
    uint16_t Port() const { return m_port; }
    bool SendTo(const std::string& address, uint16_t port, const void* data, size_t size);
    // Waits at most timeoutMs for a datagram; its size, or -1 when none came. The sender's port goes to `fromPort`.
    int Receive(void* buffer, size_t capacity, uint32_t timeoutMs, uint16_t* fromPort = nullptr);

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

} // namespace platform::net

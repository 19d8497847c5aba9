/*
 * Sends and receives plain UDP datagrams through ENet's socket layer, without an ENet host or
 * connection. SendDatagram opens a socket for a single message and closes it again. UdpSocket
 * keeps one socket for its lifetime, and its methods report failure if that socket could not be
 * made.
 */
#include "platform/net/Datagram.h"

#include <enet/enet.h>

namespace platform::net
{

bool SendDatagram(const std::string& address, uint16_t port, const void* data, size_t size)
{
    if (enet_initialize() != 0)
        return false;
    ENetAddress to = {};
    // A numeric address is tried first, so a name lookup happens only for text that is not one.
    if (enet_address_set_host_ip(&to, address.c_str()) != 0 && enet_address_set_host(&to, address.c_str()) != 0)
        return false;
    to.port = port;
    const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL)
        return false;
    ENetBuffer buffer = {};
    buffer.data = const_cast<void*>(data);
    buffer.dataLength = size;
    // Success means that the system took the whole datagram, not that it arrived.
    const bool sent = enet_socket_send(socket, &to, &buffer, 1) == static_cast<int>(size);
    enet_socket_destroy(socket);
    return sent;
}

} // namespace platform::net

namespace platform::net
{

UdpSocket::UdpSocket()
{
    if (enet_initialize() == 0)
        m_socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
}

UdpSocket::~UdpSocket()
{
    if (m_socket != ENET_SOCKET_NULL)
        enet_socket_destroy(m_socket);
}

bool UdpSocket::Bind(uint16_t port)
{
    ENetAddress address = {};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // The address is read back after binding because port 0 lets the system choose; m_port then
    // holds the real port.
    if (m_socket == ENET_SOCKET_NULL || enet_socket_bind(m_socket, &address) != 0 ||
        enet_socket_get_address(m_socket, &address) != 0)
        return false;
    m_port = address.port;
    return true;
}

bool UdpSocket::SendTo(const std::string& address, uint16_t port, const void* data, size_t size)
{
    ENetAddress to = {};
    if (m_socket == ENET_SOCKET_NULL ||
        (enet_address_set_host_ip(&to, address.c_str()) != 0 && enet_address_set_host(&to, address.c_str()) != 0))
        return false;
    to.port = port;
    ENetBuffer buffer = {};
    buffer.data = const_cast<void*>(data);
    buffer.dataLength = size;
    return enet_socket_send(m_socket, &to, &buffer, 1) == static_cast<int>(size);
}

int UdpSocket::Receive(void* buffer, size_t capacity, uint32_t timeoutMs, uint16_t* fromPort)
{
    if (m_socket == ENET_SOCKET_NULL)
        return -1;
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    // ENet overwrites condition with what happened, so a wait that merely timed out shows up as a
    // cleared receive bit.
    if (enet_socket_wait(m_socket, &condition, timeoutMs) != 0 || (condition & ENET_SOCKET_WAIT_RECEIVE) == 0)
        return -1;
    ENetAddress from = {};
    ENetBuffer into = {};
    into.data = buffer;
    into.dataLength = capacity;
    const int size = enet_socket_receive(m_socket, &from, &into, 1);
    // An empty datagram is reported like none at all, and fromPort is left untouched in both
    // cases.
    if (size <= 0)
        return -1;
    if (fromPort != nullptr)
        *fromPort = from.port;
    return size;
}

} // namespace platform::net

#include "platform/net/Datagram.h"

#include <enet/enet.h>

namespace platform::net
{

bool SendDatagram(const std::string& address, uint16_t port, const void* data, size_t size)
{
    if (enet_initialize() != 0)
        return false;
    ENetAddress to = {};
    if (enet_address_set_host_ip(&to, address.c_str()) != 0 && enet_address_set_host(&to, address.c_str()) != 0)
        return false;
    to.port = port;
    const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL)
        return false;
    ENetBuffer buffer = {};
    buffer.data = const_cast<void*>(data);
    buffer.dataLength = size;
    const bool sent = enet_socket_send(socket, &to, &buffer, 1) == static_cast<int>(size);
    enet_socket_destroy(socket);
    return sent;
}

} // namespace platform::net

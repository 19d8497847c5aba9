/*
 * Turns the voice messages into bytes and back. The first byte is the message kind, which lets a
 * receiver call ReadKind and then the matching reader. The readers check the pointer, size and
 * kind before they touch a field, and leave the output alone when they return false.
 */
#include "core/Network/VoiceWire.h"

#include "players/LocalPlayerPackets.h"

#include <algorithm>
#include <array>

// The fields are put and got little-endian as the game's own packets are (players/LocalPlayerPackets.h).
namespace voicewire
{

using netpacket::GetU16;
using netpacket::GetU32;
using netpacket::PutU16;
using netpacket::PutU32;

std::vector<uint8_t> WriteConnectRequest()
{
    return {static_cast<uint8_t>(EKind::ConnectRequest), Version, 0, 0};
}

std::vector<uint8_t> WriteConnectResult(const SConnectResult& result)
{
    // The zero fill supplies the reserved bytes 1 to 3. The result then takes bytes 4 to 7 and the
    // GUID bytes 8 to 23, which makes 24.
    std::vector<uint8_t> bytes(ConnectResultSize, 0);
    bytes[0] = static_cast<uint8_t>(EKind::ConnectResult);
    PutU32(bytes.data() + 4, result.result);
    const std::array<uint8_t, 16> guid = result.codec.ToBytes();
    std::copy(guid.begin(), guid.end(), bytes.begin() + 8);
    return bytes;
}

void WriteFrame(uint8_t codec, uint16_t sequence, const uint8_t* payload, size_t size, std::vector<uint8_t>& out)
{
    // Resizing lets a caller reuse one buffer for many frames. The payload must not lie in that
    // buffer, as resizing may move it.
    out.resize(FrameHeaderSize + size);
    out[0] = static_cast<uint8_t>(EKind::Frame);
    out[1] = codec;
    PutU16(out.data() + 2, sequence);
    if (size != 0)
        std::copy(payload, payload + size, out.begin() + FrameHeaderSize);
}

bool ReadKind(const uint8_t* data, size_t size, EKind& kind)
{
    if (data == nullptr || size < FrameHeaderSize)
        return false;
    // The kind is not checked against the known ones, so the caller must expect other values.
    kind = static_cast<EKind>(data[0]);
    return true;
}

bool ReadConnectRequest(const uint8_t* data, size_t size)
{
    // A request with another version is refused here, and CVoiceServer::Receive then drops it
    // without an answer.
    return data != nullptr && size == ConnectRequestSize && data[0] == static_cast<uint8_t>(EKind::ConnectRequest) &&
           data[1] == Version;
}

bool ReadConnectResult(const uint8_t* data, size_t size, SConnectResult& out)
{
    if (data == nullptr || size != ConnectResultSize || data[0] != static_cast<uint8_t>(EKind::ConnectResult))
        return false;
    out.result = GetU32(data + 4);
    out.codec = CGuid::FromBytes(data + 8);
    return true;
}

bool ReadFrame(const uint8_t* data, size_t size, SFrame& out)
{
    if (data == nullptr || size < FrameHeaderSize || data[0] != static_cast<uint8_t>(EKind::Frame))
        return false;
    out.codec = data[1];
    out.sequence = GetU16(data + 2);
    // The payload points into the caller's message and is valid only as long as that is.
    out.payload = data + FrameHeaderSize;
    out.size = size - FrameHeaderSize;
    return true;
}

} // namespace voicewire

#pragma once

#include "platform/net/PeerSessionTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The session's own control messages (on the control channel of a link) and the host search datagrams. Everything is
// little-endian, written and read field by field; a reader refuses a message whose counts or lengths do not fit it or
// that leaves bytes over.
namespace platform::net::wire
{

// The first word of the connect request: our protocol, and whether the link joins the session or links two members.
inline constexpr uint32_t ProtocolVersion = 0x54480001;
inline constexpr uint32_t MeshLinkFlag = 0x80000000;
inline constexpr uint8_t ControlChannel = 5;
inline constexpr uint8_t ChannelCount = 6;
inline constexpr size_t NonceSize = 16;
inline constexpr size_t ProofSize = 32;
inline constexpr uint32_t SearchQueryMagic = 0x51534854;  // "THSQ"
inline constexpr uint32_t SearchAnswerMagic = 0x41534854; // "THSA"

enum class ControlType : uint8_t
{
    Challenge = 1,
    JoinRequest,
    JoinResult,
    MemberAnnounce,
    LinkHello,
    LinkWelcome,
    MemberLeft,
    Terminate,
    Goodbye,
};

using Nonce = std::array<uint8_t, NonceSize>;
using Proof = std::array<uint8_t, ProofSize>;

struct Challenge
{
    Nonce nonce = {};
    uint32_t sessionFlags = 0;
};

struct JoinRequest
{
    SessionGuid application = {};
    Nonce nonce = {};
    std::u16string name;
    std::optional<Proof> proof;
};

struct MemberRecord
{
    PlayerId id = 0;
    std::u16string name;
    uint32_t ipv4 = 0; // as the socket layer keeps it (network order in memory)
    uint16_t port = 0;
    uint64_t token = 0;
};

struct JoinResult
{
    uint32_t result = DPN_OK;
    PlayerId playerId = 0;
    PlayerId hostId = 0;
    PlayerId highestId = 0;
    std::u16string hostName;
    std::vector<uint8_t> reply;
    ApplicationDesc desc;
    std::vector<MemberRecord> members;
};

struct MemberAnnounce
{
    PlayerId id = 0;
    std::u16string name;
    uint64_t token = 0;
};

struct LinkHello
{
    uint64_t token = 0;
    PlayerId id = 0;
};

struct MemberLeft
{
    PlayerId id = 0;
    uint32_t reason = 0;
};

struct Terminate
{
    std::vector<uint8_t> data;
};

struct SearchQuery
{
    SessionGuid application = {};
    uint32_t nonce = 0;
    uint32_t sentMs = 0;
};

struct SearchAnswer
{
    uint32_t nonce = 0;
    uint32_t sentMs = 0;
    ApplicationDesc desc;
};

std::vector<uint8_t> Write(const Challenge& message);
std::vector<uint8_t> Write(const JoinRequest& message);
std::vector<uint8_t> Write(const JoinResult& message);
std::vector<uint8_t> Write(const MemberAnnounce& message);
std::vector<uint8_t> Write(const LinkHello& message);
std::vector<uint8_t> WriteLinkWelcome(PlayerId id);
std::vector<uint8_t> Write(const MemberLeft& message);
std::vector<uint8_t> Write(const Terminate& message);
std::vector<uint8_t> WriteGoodbye();
std::vector<uint8_t> Write(const SearchQuery& message);
std::vector<uint8_t> Write(const SearchAnswer& message);

// The type of a control message (nullopt: empty or unknown).
std::optional<ControlType> PeekType(const uint8_t* data, size_t size);
bool Read(const uint8_t* data, size_t size, Challenge& out);
bool Read(const uint8_t* data, size_t size, JoinRequest& out);
bool Read(const uint8_t* data, size_t size, JoinResult& out);
bool Read(const uint8_t* data, size_t size, MemberAnnounce& out);
bool Read(const uint8_t* data, size_t size, LinkHello& out);
bool ReadLinkWelcome(const uint8_t* data, size_t size, PlayerId& out);
bool Read(const uint8_t* data, size_t size, MemberLeft& out);
bool Read(const uint8_t* data, size_t size, Terminate& out);
bool ReadGoodbye(const uint8_t* data, size_t size);
bool Read(const uint8_t* data, size_t size, SearchQuery& out);
bool Read(const uint8_t* data, size_t size, SearchAnswer& out);
// The first word of a datagram (0 when shorter).
uint32_t PeekMagic(const uint8_t* data, size_t size);

} // namespace platform::net::wire

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net
{

// A player of a session. 0 is never a player: it names every player of the session.
using PlayerId = uint32_t;
inline constexpr PlayerId AllPlayers = 0;
using SessionGuid = std::array<uint8_t, 16>;

// Result codes. The network code compares the first three with the values its peers and callers know; the others are
// this layer's own.
inline constexpr uint32_t DPN_OK = 0;
inline constexpr uint32_t DPNSUCCESS_PENDING = 0x0015800E;
inline constexpr uint32_t DPNERR_INVALIDPASSWORD = 0x80158410;
inline constexpr uint32_t DV_PENDING = 0x00150010;
inline constexpr uint32_t DPNERR_GENERIC = 0x80154000;
inline constexpr uint32_t DPNERR_INVALIDPARAM = 0x80154001;
inline constexpr uint32_t DPNERR_INVALIDPLAYER = 0x80154002;
inline constexpr uint32_t DPNERR_INVALIDHANDLE = 0x80154003;
inline constexpr uint32_t DPNERR_TIMEDOUT = 0x80154004;
inline constexpr uint32_t DPNERR_USERCANCEL = 0x80154005;
inline constexpr uint32_t DPNERR_SESSIONFULL = 0x80154006;
inline constexpr uint32_t DPNERR_INVALIDAPPLICATION = 0x80154007;
inline constexpr uint32_t DPNERR_INVALIDVERSION = 0x80154008;
inline constexpr uint32_t DPNERR_HOSTREJECTEDCONNECTION = 0x80154009;
inline constexpr uint32_t DPNERR_NOCONNECTION = 0x8015400A;
inline constexpr uint32_t DPNERR_CONNECTIONLOST = 0x8015400B;
inline constexpr uint32_t DPNERR_NOTHOST = 0x8015400C;
inline constexpr uint32_t DPNERR_ALREADYINITIALIZED = 0x8015400D;
inline constexpr uint32_t DPNERR_UNINITIALIZED = 0x8015400E;
inline constexpr uint32_t DPNERR_INVALIDHOSTADDRESS = 0x8015400F;
inline constexpr uint32_t DPNERR_BUFFERTOOSMALL = 0x80154010;
inline constexpr uint32_t DPNERR_NOTREADY = 0x80154011;
// Voice chat's results (in a range of their own).
inline constexpr uint32_t DV_OK = 0;
inline constexpr uint32_t DVERR_GENERIC = 0x80155001;
inline constexpr uint32_t DVERR_INVALIDPARAM = 0x80155002;
inline constexpr uint32_t DVERR_BUFFERTOOSMALL = 0x80155003;
// No microphone or no sound output on this machine: its audio set-up would have to be done first.
inline constexpr uint32_t DVERR_RUNSETUP = 0x80155004;
inline constexpr uint32_t DVERR_NOTCONNECTED = 0x80155005;
inline constexpr uint32_t DVERR_CONNECTED = 0x80155006;
inline constexpr uint32_t DVERR_TIMEOUT = 0x80155007;
inline constexpr uint32_t DVERR_COMPRESSIONNOTSUPPORTED = 0x80155008;
inline constexpr uint32_t DVERR_NOVOICESESSION = 0x80155009;
inline constexpr uint32_t DVERR_NOTINITIALIZED = 0x8015500A;
inline constexpr uint32_t DVERR_INVALIDTARGET = 0x8015500B;

// The symbolic name of a result code ("DPNERR_INVALIDPASSWORD"); "Unknown" for a code of nobody's.
const char* ResultName(uint32_t result);
inline bool Failed(uint32_t result)
{
    return (result & 0x80000000u) != 0;
}

// Send flags (the values the network code combines).
inline constexpr uint32_t DPNSEND_NOCOMPLETE = 0x02;
inline constexpr uint32_t DPNSEND_GUARANTEED = 0x08;
inline constexpr uint32_t DPNSEND_NONSEQUENTIAL = 0x10;
inline constexpr uint32_t DPNSEND_PRIORITY_LOW = 0x40;
inline constexpr uint32_t DPNSEND_PRIORITY_HIGH = 0x80;
// Our own: the message goes on the voice channel (unreliable unless DPNSEND_GUARANTEED is given too).
inline constexpr uint32_t DPNSEND_VOICE = 0x10000;

// Session flags of the application description.
inline constexpr uint32_t DPNSESSION_MIGRATE_HOST = 0x04;
inline constexpr uint32_t DPNSESSION_NODPNSVR = 0x40;
inline constexpr uint32_t DPNSESSION_REQUIREPASSWORD = 0x80;

// Player flags of the peer info.
inline constexpr uint32_t DPNPLAYER_LOCAL = 0x02;
inline constexpr uint32_t DPNPLAYER_HOST = 0x04;

// The channels of a link: what each send flag combination travels on.
inline constexpr uint8_t ChannelReliableOrdered = 0;
inline constexpr uint8_t ChannelReliable = 1;
inline constexpr uint8_t ChannelUnsequenced = 2;
inline constexpr uint8_t ChannelUnreliableOrdered = 3;
inline constexpr uint8_t ChannelVoice = 4;

inline constexpr uint32_t MaxSessionPlayers = 8;
inline constexpr size_t MaxReservedData = 1024;
inline constexpr size_t MaxConnectReplyData = 24;
inline constexpr size_t MaxPlayerNameUnits = 64;
inline constexpr uint16_t DefaultSearchPort = 6073;

enum class MessageId : uint32_t
{
    CreatePlayer = 1,
    DestroyPlayer,
    Receive,
    SendComplete,
    AsyncOpComplete,
    ConnectComplete,
    IndicateConnect,
    EnumHostsResponse,
    HostMigrate,
    TerminateSession,
    ReturnBuffer,
};
const char* MessageName(MessageId id);

// Why a player left (the reason of DESTROY_PLAYER).
inline constexpr uint32_t DestroyReasonNormal = 1;
inline constexpr uint32_t DestroyReasonConnectionLost = 2;
inline constexpr uint32_t DestroyReasonSessionTerminated = 3;
inline constexpr uint32_t DestroyReasonHostDestroyed = 4;

struct ApplicationDesc
{
    SessionGuid application = {};
    SessionGuid instance = {};
    std::u16string sessionName;
    uint32_t maxPlayers = MaxSessionPlayers;
    uint32_t currentPlayers = 0;
    uint32_t flags = DPNSESSION_MIGRATE_HOST;
    // Only given to Host; it never leaves this machine.
    std::string password;
    std::vector<uint8_t> reservedData;
};

struct PeerInfo
{
    PlayerId id = 0;
    std::u16string name;
    uint32_t playerFlags = 0;
};

struct ConnectionInfo
{
    uint32_t roundTripMs = 0;
    uint32_t packetLossPerMille = 0;
    uint32_t messagesSent = 0;
    uint32_t messagesReceived = 0;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
};

// One event of a session, raised on the session's own thread.
struct SessionEvent
{
    MessageId id = MessageId::CreatePlayer;
    // CREATE_PLAYER, DESTROY_PLAYER: the player; RECEIVE: the sender (the id of the link it came over);
    // HOST_MIGRATE: the new host.
    PlayerId player = 0;
    // Completions: the result code; CONNECT_COMPLETE also the joiner's id in `player`.
    uint32_t result = DPN_OK;
    // SEND_COMPLETE, ASYNC_OP_COMPLETE, CONNECT_COMPLETE: the operation; RECEIVE: the buffer to return.
    uint32_t handle = 0;
    uint64_t userContext = 0;
    // RECEIVE: the message; CONNECT_COMPLETE: the host's reply; TERMINATE_SESSION: the terminate data.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // RECEIVE: ChannelVoice for what was sent with DPNSEND_VOICE, another channel for everything else.
    uint8_t channel = ChannelReliableOrdered;
    // DESTROY_PLAYER: the reason.
    uint32_t reason = 0;
    // INDICATE_CONNECT: the joiner's name and address; ENUM_HOSTS_RESPONSE: the host's address.
    std::u16string playerName;
    std::string address;
    // ENUM_HOSTS_RESPONSE: the host's session and the query's round trip.
    ApplicationDesc desc;
    uint32_t roundTripMs = 0;
    // INDICATE_CONNECT: the handler's reply (at most 24 bytes), sent back on acceptance and refusal alike; the
    // session raises RETURN_BUFFER with the reply context once it has been sent.
    std::vector<uint8_t> reply;
    uint64_t replyContext = 0;
};

} // namespace platform::net

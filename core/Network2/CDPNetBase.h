#pragma once

#include "core/CWStr.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CHostEntry.h"
#include "platform/net/PeerSessionTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CStream;

// The network session of a network game.
class CDPNetBase
{
public:
    // The network step: the main loop runs it outside network games, the game thread inside them.
    static void Step();
    static void CloseSession();

    static bool IsPaused();
    // The session's flag word (CNetSession's bits).
    static uint32_t GetSessionFlags();
    // The turn-length setting and, derived from it and the game rate, the turn length in ticks.
    static uint32_t GetTurnLengthSetting();
    static uint32_t GetTurnLengthTicks();
    static void SetTurnLengthTicks(uint32_t ticks);
    // The thread tick at which the last turn began; set by the session that delivers turns.
    static uint32_t GetLastTurnTick();
    static void SetLastTurnTick(uint32_t tick);
    // This peer's game stream; in the local mode until a session is opened.
    static CGameStreamClient& GetGameStream();

    // The checksum of a data file's identity that peers compare: the CRC-32 (reflected, initial value 0, no final
    // inversion) of the file's 16-byte id in the file system (all zero for a file it lacks), 0xFFFFFFFF in place
    // of 0. Computed by the first call of the process and kept.
    static uint32_t GetPeerChecksum(const char* fileName);
    // Forgets the kept checksum (tests; a new process).
    static void ForgetPeerChecksum();
    // Whether a received file may replace a file of the same name (the wizard sets it for role-playing sessions).
    static void SetDownloadOverwrite(int32_t overwrite);
    static int32_t GetDownloadOverwrite();

    // Session set-up
    // The one service provider: UDP over the peer session, with a GUID of ours.
    struct SServiceProvider
    {
        uint32_t flags = 0;
        platform::net::SessionGuid guid = {};
        const char16_t* name = u"";
    };
    // The chosen provider's capabilities (the enumeration defaults are what the host search uses).
    struct SSPCaps
    {
        uint32_t size = 36;
        uint32_t flags = 0;
        uint32_t threads = 0;
        uint32_t defaultEnumCount = 0;
        uint32_t defaultEnumRetryInterval = 0;
        uint32_t defaultEnumTimeout = 0;
        uint32_t maxEnumPayloadSize = 0;
        uint32_t buffersPerThread = 0;
        uint32_t systemBufferSize = 0;
    };
    static constexpr uint32_t DefaultPort = 6073;
    static constexpr uint32_t NoPort = 0xFFFF;
    // Bits of the first byte of the session data that searching and joining peers read.
    static constexpr uint8_t SessionDataStarted = 0x1;
    static constexpr uint8_t SessionDataRolePlaying = 0x2;
    static constexpr uint8_t SessionDataAcceptsJoiners = 0x4;

    static const std::vector<SServiceProvider>& GetServiceProviders();
    static void SelectServiceProvider(int32_t index);
    static int32_t GetServiceProviderIndex();
    static const SSPCaps& GetSPCaps();
    // The application GUID: the two file ids combined byte by byte; peers whose program or parameter database
    // differ do not meet.
    static void SetApplicationGuid(const platform::net::SessionGuid& programId,
                                   const platform::net::SessionGuid& dataId);
    // The same from the file ids of the program file and the parameter database in the file system.
    static void SetApplicationGuidFromFiles();
    static const platform::net::SessionGuid& GetApplicationGuid();
    // A port of -1 leaves the choice to the session layer.
    static int32_t Host(const CWStr& sessionName, const CWStr& playerName, const CWStr& password, int32_t port);
    static int32_t StartEnumHosts();
    static int32_t StopEnumHosts();
    static int32_t Connect(CHostEntry* entry, const CWStr& playerName, const CWStr& password);
    // Prepares the connect to the first host that answers the next search at the host name (port NoPort: the
    // default port).
    static int32_t SetHostAddress(const CWStr& hostName, uint32_t port, const CWStr& playerName, const CWStr& password,
                                  bool acceptAnyHost);
    static int32_t ReleaseHostAddress();
    static int32_t SetSessionData(const void* data, int32_t size);
    // The setting "AddKNClientDeviceAddress" as last read (1 before the first read).
    static uint32_t GetAddKNClientDeviceAddress();
    // The local port of "NetConfig.cfg" (a line "LocalPort = N", N from 1024 to 65534); none without one.
    static std::optional<uint32_t> ReadLocalPort(CStream& file);
    static std::optional<uint32_t> ReadLocalPort();
    static const SNetAddress& GetDeviceAddress();
    static const std::optional<SNetAddress>& GetHostAddress();
    static CHostList& GetHostList();
    static uint32_t GetEnumOp();
    // The session's answers: a search answer and a connect that succeeded (the message handler); the host list's
    // report and ageing and the connect results' report (the receive step); the list's end (closing).
    static void OnEnumHostsResponse(const platform::net::SessionEvent& event);
    static void OnConnectSucceeded(const platform::net::SessionEvent& event);
    static void StepHostList();
    static void ReportConnectResults();
    static void ReleaseHostList();
};

// The CRC-32 the peer checksum is made with.
uint32_t PeerChecksumCrc(const uint8_t* data, size_t size);

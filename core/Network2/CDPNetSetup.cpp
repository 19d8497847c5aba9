// Setting a session up: the provider, the application GUID, hosting, the search for hosts with its host list,
// joining, the session data that searching peers read, and the report of how a connect ended.
#include "core/CGuid.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/StringTable.h"
#include "platform/Clock.h"
#include "platform/Guid.h"
#include "platform/net/PeerSession.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

using platform::net::DPNSUCCESS_PENDING;
using platform::net::Failed;
using platform::net::SessionEvent;
using platform::net::SessionGuid;

namespace
{

constexpr const char* SetupSource = "Core/Network2/DPNetBase";
// The string table's "Network" and "KavrenNet".
constexpr int32_t NetworkKeyString = 7970;
constexpr int32_t KavrenNetKeyString = 7986;

// ---- What the set-up takes from the session object. ----
using CNetSession::SESSION_ACCEPT_ANY_HOST;
using CNetSession::SESSION_CONNECT_FAILED;
using CNetSession::SESSION_CONNECT_FIRST_HOST;
using CNetSession::SESSION_CONNECTED;
using CNetSession::SESSION_CONNECTING;
using CNetSession::SESSION_FULL;
using CNetSession::SESSION_GAME_FILE_MISSING;
using CNetSession::SESSION_GAME_RUNNING;
using CNetSession::SESSION_HOSTING;
using CNetSession::SESSION_JOIN_CANCELLED;
using CNetSession::SESSION_JOIN_HOST_LOST;
using CNetSession::SESSION_JOIN_REFUSED;
using CNetSession::SESSION_JOINING_RUNNING_GAME;
using CNetSession::SESSION_WRONG_PASSWORD;

using SSetupLock = dpnet::CScopedNetLock;
platform::net::PeerSession* Peer()
{
    return CDPNetBase::GetPeer();
}
uint32_t Flags()
{
    return CDPNetBase::GetSessionFlags();
}
void SetBits(uint32_t bits)
{
    CDPNetBase::SetSessionFlags(bits);
}
void ClearBits(uint32_t bits)
{
    CDPNetBase::ClearSessionFlags(bits);
}
// Handle of the connect under way. During a search for the first host that answers, it holds the
// search's handle until Connect resets it.
std::atomic<uint32_t>& ConnectOp()
{
    return CDPNetBase::m_hConnectOp;
}
CWStr& Password()
{
    return CDPNetBase::m_strPassword;
}
// The player name a connect to the first host that answers uses.
CWStr& Slot0Name()
{
    return CDPNetBase::m_aPlayers[0].strName;
}
void CallOnHostListEntry(CHostEntry* entry)
{
    if (CDPNetBase::OnHostListEntry.fn != nullptr)
        CDPNetBase::OnHostListEntry.fn(entry, CDPNetBase::OnHostListEntry.context);
}
// The data pointer is null when the host sent nothing, and it is good for the length of the call:
// ReportConnectResults passes its own local copy.
void CallOnConnectResult(int32_t result, const uint8_t* data, int32_t size)
{
    if (CDPNetBase::OnConnectResult.fn != nullptr)
        CDPNetBase::OnConnectResult.fn(result, CDPNetBase::OnConnectResult.context, data, static_cast<uint32_t>(size));
}

// ---- Calls into the other parts of network play. ----
// Voice chat starts once the session is hosted or joined; a failure does not stop the game.
void StartVoice(bool host)
{
    dpnet::SSessionState& session = dpnet::State();
    if (session.voice.Get() == nullptr)
        return;
    const uint32_t result = session.voice.Get()->Init(session.peer, host ? 1 : 0);
    if (Failed(result))
        ReportDXError(SetupSource, __LINE__, result);
}
void SendFirstDynamicConnect()
{
    dpnet::SendJoinerConnected();
}

// ---- The set-up's own state. ----
// "UDP over the peer session": a GUID of ours.
constexpr SessionGuid UdpProviderGuid = {0x3b, 0x8e, 0x51, 0x7c, 0x2a, 0x64, 0x4f, 0x19,
                                         0x9d, 0x05, 0xc6, 0x71, 0xe0, 0x4a, 0xb2, 0x38};
// The provider's enumeration defaults: the search asks four times, 1.5 seconds apart, and a host that stays silent
// for three of them leaves the list.
constexpr uint32_t UdpEnumCount = 4;
constexpr uint32_t UdpEnumRetryMs = 1500;

// One instance serves the whole program. ReleaseHostList resets the addresses and the host list,
// while the provider and the application GUID carry over to the next session.
struct SSetupState
{
    int32_t spIndex = 0;
    SessionGuid guidServiceProvider = {};
    // A retry interval of 0 marks these as not yet filled in; GetSPCaps relies on that.
    CDPNetBase::SSPCaps spCaps;
    SessionGuid guidApplication = {};
    SNetAddress deviceAddress;
    // Empty when no particular host was named; StartEnumHosts then searches without an address.
    std::optional<SNetAddress> hostAddress;
    CHostList hostList;
    std::atomic<uint32_t> addKNClientDeviceAddress{1};
};

SSetupState& State()
{
    // Built on first use, which C++ guarantees happens once even when several threads arrive
    // together.
    static SSetupState state;
    return state;
}

uint64_t NowMs()
{
    // The monotonic clock keeps a change of the computer's time from ageing hosts out of the list.
    // The division drops the fraction: 1,500,900,000 ns gives 1500 ms.
    return platform::MonotonicNanoseconds() / 1000000u;
}

std::string Narrow(const CWStr& text)
{
    return text.ToStr().c_str();
}

std::u16string Wide(const CWStr& text)
{
    return std::u16string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

void FreeConnectData()
{
    CDPNetBase::m_connectData.clear();
}

// Ends a running search but keeps the hosts found. The flag and the handle are reset even if the
// peer reports an error, so a second call does nothing more and a new search can start.
void CancelSearch()
{
    SSetupState& state = State();
    if ((state.hostList.GetFlags() & CHostList::Enumerating) != 0 && CDPNetBase::m_hEnumOp != 0 && Peer() != nullptr)
    {
        const uint32_t result = Peer()->CancelAsyncOperation(CDPNetBase::m_hEnumOp);
        if (Failed(result))
            ReportDXError(SetupSource, __LINE__, result);
    }
    state.hostList.ClearFlags(CHostList::Enumerating);
    CDPNetBase::m_hEnumOp = 0;
}

// The port a connect or a host binds: the address's own, else none.
uint16_t AddressPort(const SNetAddress& address, uint16_t fallback)
{
    return address.port ? static_cast<uint16_t>(*address.port) : fallback;
}

void AddLocalPort(SNetAddress& address)
{
    // The port from the configuration file replaces one already in the address; without a valid
    // entry the address stays as it is.
    if (const std::optional<uint32_t> port = CDPNetBase::ReadLocalPort())
        address.port = *port;
}

} // namespace

const std::vector<CDPNetBase::SServiceProvider>& CDPNetBase::GetServiceProviders()
{
    static const std::vector<SServiceProvider> providers = {{0, UdpProviderGuid, u"UDP over the peer session"}};
    return providers;
}

void CDPNetBase::SelectServiceProvider(int32_t index)
{
    SSetupState& state = State();
    const auto& providers = GetServiceProviders();
    // A bad index is reported and the earlier choice stays in force.
    if (index < 0 || static_cast<size_t>(index) >= providers.size())
    {
        ReportDXError(SetupSource, __LINE__, platform::net::DPNERR_INVALIDPARAM);
        return;
    }
    state.spIndex = index;
    state.guidServiceProvider = providers[static_cast<size_t>(index)].guid;
    state.deviceAddress.serviceProvider = state.guidServiceProvider;
    // Reset to the defaults first, so nothing from an earlier provider remains in fields not set
    // below.
    state.spCaps = SSPCaps();
    state.spCaps.defaultEnumCount = UdpEnumCount;
    state.spCaps.defaultEnumRetryInterval = UdpEnumRetryMs;
    state.spCaps.maxEnumPayloadSize = static_cast<uint32_t>(platform::net::MaxReservedData);
}

int32_t CDPNetBase::GetServiceProviderIndex()
{
    return State().spIndex;
}

const CDPNetBase::SSPCaps& CDPNetBase::GetSPCaps()
{
    // Fills the values on first need. SelectServiceProvider sets a nonzero interval, so this
    // happens once for a valid index.
    if (State().spCaps.defaultEnumRetryInterval == 0)
        SelectServiceProvider(State().spIndex);
    return State().spCaps;
}

// Mixes the two ids byte by byte with XOR, 0x5A and 0x0F giving 0x55. If either id differs between
// two computers while the other is equal, their GUIDs differ and OnEnumHostsResponse ignores the
// answer, so copies with different files do not find each other.
void CDPNetBase::SetApplicationGuid(const SessionGuid& programId, const SessionGuid& dataId)
{
    for (size_t i = 0; i < programId.size(); ++i)
        State().guidApplication[i] = static_cast<uint8_t>(programId[i] ^ dataId[i]);
}

void CDPNetBase::SetApplicationGuidFromFiles()
{
    const auto fileId = [](const char* name)
    {
        SessionGuid id = {};
        CSWDFileInfo info;
        // A file that is not found, or has no GUID, leaves its id all zero; the XOR then yields
        // the other file's id unchanged.
        if (CSWDFileSystem::Instance().Lookup(name, info) != nullptr && info.guid)
            std::copy(info.guid->GetBytes(), info.guid->GetBytes() + id.size(), id.begin());
        return id;
    };
    SetApplicationGuid(fileId("Tarnhelve.exe"), fileId("PARAMETERS\\Tarnhelve.par"));
}

const SessionGuid& CDPNetBase::GetApplicationGuid()
{
    return State().guidApplication;
}

// Starts a session on this computer. A port of -1 means no particular one: the device address
// keeps a port it already has, and failing that the default search port is used.
int32_t CDPNetBase::Host(const CWStr& sessionName, const CWStr& playerName, const CWStr& password, int32_t port)
{
    SSetupState& state = State();
    FreeConnectData();
    CancelSearch();
    if (port != -1)
        state.deviceAddress.port = static_cast<uint32_t>(port);
    platform::net::ApplicationDesc desc;
    desc.flags = platform::net::DPNSESSION_MIGRATE_HOST;
    if (port != -1)
        desc.flags |= platform::net::DPNSESSION_NODPNSVR;
    desc.application = state.guidApplication;
    desc.maxPlayers = platform::net::MaxSessionPlayers;
    desc.sessionName = Wide(sessionName);
    // An empty password leaves the session open, as neither the text nor the flag that demands one
    // is set.
    if (!password.IsEmpty())
    {
        desc.password = Narrow(password);
        desc.flags |= platform::net::DPNSESSION_REQUIREPASSWORD;
    }
    // A random instance GUID tells this session from every other one the search finds.
    desc.instance = platform::NewGuid();

    const SSetupLock lock;
    if (Peer() == nullptr)
    {
        ReportDXError(SetupSource, __LINE__, platform::net::DPNERR_UNINITIALIZED);
        return 0;
    }
    const uint32_t result =
        Peer()->Host(desc, Wide(playerName), AddressPort(state.deviceAddress, platform::net::DefaultSearchPort));
    if (Failed(result))
    {
        ReportDXError(SetupSource, __LINE__, result);
        return 0;
    }
    // Set once the peer has accepted the session, so a failed attempt leaves no hosting flag,
    // voice or streams behind.
    SetBits(SESSION_HOSTING);
    StartVoice(true);
    dpnet::CreateHostGameStreams();
    return 1;
}

// Starts the search and returns 1 if one is running afterwards. With SESSION_CONNECT_FIRST_HOST
// set, the first acceptable answer leads straight to a connect; otherwise the answers fill the
// host list.
int32_t CDPNetBase::StartEnumHosts()
{
    SSetupState& state = State();
    if ((state.hostList.GetFlags() & CHostList::Enumerating) != 0 && CDPNetBase::m_hEnumOp != 0)
        return 1;
    const SSetupLock lock;
    if (Peer() == nullptr)
    {
        ReportDXError(SetupSource, __LINE__, platform::net::DPNERR_UNINITIALIZED);
        ClearBits(SESSION_CONNECT_FIRST_HOST);
        return 0;
    }
    // Marked before the call to the peer and taken back below if the search does not start.
    state.hostList.AddFlags(CHostList::Enumerating);
    state.hostList.ForgetAnswers();
    const bool firstHost = (Flags() & SESSION_CONNECT_FIRST_HOST) != 0;
    // The search for a named host ends after the provider's default count of queries (three retry intervals at
    // the least); the search for the host list runs until it is stopped.
    const uint32_t retry = GetSPCaps().defaultEnumRetryInterval;
    // With the provider's count of 4 this gives max(4, 3) = 4 queries; a smaller default would be
    // raised to 3.
    const uint32_t count = firstHost ? std::max<uint32_t>(GetSPCaps().defaultEnumCount, 3) : 0xFFFFFFFFu;
    std::string address;
    uint16_t port = 0;
    if (state.hostAddress && state.hostAddress->hostName)
    {
        const std::u16string& name = *state.hostAddress->hostName;
        // Each character is cut to one byte, so the host name has to be plain ASCII.
        address.assign(name.begin(), name.end());
        port = AddressPort(*state.hostAddress, platform::net::DefaultSearchPort);
    }
    uint32_t handle = 0;
    const uint32_t result = Peer()->EnumHosts(state.guidApplication, address, port, count, retry, 0, &handle);
    if (Failed(result))
        ReportDXError(SetupSource, __LINE__, result);
    // A search that runs on answers with pending. Any other result, even one that is no failure,
    // means there is nothing to follow, so the marks are undone.
    if (result != DPNSUCCESS_PENDING)
    {
        ClearBits(SESSION_CONNECT_FIRST_HOST);
        state.hostList.ClearFlags(CHostList::Enumerating);
        return 0;
    }
    CDPNetBase::m_hEnumOp = handle;
    // Kept here as well because this search is the first stage of a connect.
    if (firstHost)
        ConnectOp() = handle;
    return 1;
}

// Unlike CancelSearch alone, this empties the host list too. It returns 1 even when no search was
// running.
int32_t CDPNetBase::StopEnumHosts()
{
    const SSetupLock lock;
    CancelSearch();
    State().hostList.Clear();
    return 1;
}

void CDPNetBase::OnEnumHostsResponse(const SessionEvent& event)
{
    SSetupState& state = State();
    const SSetupLock lock;
    // Answers from other programs, or from copies with another application GUID, are ignored.
    if (event.desc.application != state.guidApplication)
        return;
    if ((Flags() & SESSION_CONNECT_FIRST_HOST) != 0)
    {
        // A host that has published no session data is passed over unless any host will do. The
        // search goes on and a later answer may still be taken.
        if (event.desc.reservedData.empty() && (Flags() & SESSION_ACCEPT_ANY_HOST) == 0)
            return;
        // The counted pointer holds the entry through the Connect call below.
        CHostEntryPtr entry = state.hostList.Append(event, state.deviceAddress, NowMs());
        // Kept for ReportConnectResults, which hands it to the callback with the outcome.
        CDPNetBase::m_connectData = event.desc.reservedData;
        // Copies, so Connect does not work on references into slot 0 and the stored password.
        const CWStr name = Slot0Name();
        const CWStr password = Password();
        Connect(entry.Get(), name, password);
        // Cleared whether or not Connect succeeded: one host is tried, and later answers no longer
        // start a connect.
        ClearBits(SESSION_CONNECT_FIRST_HOST);
        state.hostList.Clear();
        CDPNetBase::m_hEnumOp = 0;
        return;
    }
    state.hostList.Answer(event, state.deviceAddress, NowMs());
}

// Starts a connect to the entry's host and returns 1 while it is pending. The outcome comes later,
// through OnConnectSucceeded or a failure flag, and is told by ReportConnectResults. The entry
// itself is changed: it takes the password and the device address.
int32_t CDPNetBase::Connect(CHostEntry* entry, const CWStr& playerName, const CWStr& password)
{
    SSetupState& state = State();
    // Reset first, so an attempt that fails below leaves no handle of an older operation.
    ConnectOp() = 0;
    CancelSearch();
    if (entry == nullptr || Peer() == nullptr)
    {
        ReportDXError(SetupSource, __LINE__, platform::net::DPNERR_INVALIDPARAM);
        return 0;
    }
    // An empty password leaves the one already in the entry, which is what the peer is given.
    if (!password.IsEmpty())
    {
        entry->desc.password = Narrow(password);
        entry->desc.flags |= platform::net::DPNSESSION_REQUIREPASSWORD;
    }
    if (!entry->deviceAddress)
        entry->deviceAddress = state.deviceAddress;
    // Comes after the fallback above, so the configured port also applies to an address the entry
    // brought along.
    AddLocalPort(*entry->deviceAddress);
    const bool joinsRunningGame = entry->AcceptsJoiners();
    std::string address;
    if (entry->hostAddress.hostName)
        address.assign(entry->hostAddress.hostName->begin(), entry->hostAddress.hostName->end());
    uint32_t handle = 0;
    // The application GUID is the entry's own, and port 0 stands for an entry without a port.
    const uint32_t result = Peer()->Connect(entry->desc.application, address, AddressPort(entry->hostAddress, 0),
                                            Wide(playerName), entry->desc.password, 0, &handle);
    if (Failed(result))
        ReportDXError(SetupSource, __LINE__, result);
    if (result != DPNSUCCESS_PENDING)
        return 0;
    ConnectOp() = handle;
    // SESSION_JOINING_RUNNING_GAME makes OnConnectSucceeded check the level file and
    // ReportConnectResults send the joiner's first message.
    SetBits(SESSION_CONNECTING | (joinsRunningGame ? static_cast<uint32_t>(SESSION_JOINING_RUNNING_GAME) : 0u));
    return 1;
}

void CDPNetBase::OnConnectSucceeded(const SessionEvent& event)
{
    const SSetupLock lock;
    // A success that arrives after the attempt has ended is ignored.
    if ((Flags() & SESSION_CONNECTING) == 0)
        return;
    // The host's reply to a joiner of a running game: reply id, refused flag, the id of the game's level file.
    constexpr size_t ReplySize = 24;
    // A reply of another size is not examined, and the join goes on without the file check. The 24
    // bytes are 4 + 4 + 16, so the file id starts at offset 8 and ends with the data.
    if ((Flags() & SESSION_JOINING_RUNNING_GAME) != 0 && event.size == ReplySize && event.data != nullptr)
    {
        const CGuid fileId = CGuid::FromBytes(event.data + 8);
        CStr name;
        if (CSWDFileSystem::Instance().GetNameByGuid(name, fileId).IsEmpty())
        {
            DPNetTraceLog("The running game's level file %s is not on this computer\n", fileId.ToText().data());
            // Both bits go before the missing-file bit is set, so this attempt cannot count as
            // joined; the next ReportConnectResults reports -3.
            ClearBits(SESSION_CONNECTING | SESSION_JOINING_RUNNING_GAME);
            SetBits(SESSION_GAME_FILE_MISSING);
            return;
        }
    }
    // SESSION_CONNECTING stays set on purpose: both bits together tell ReportConnectResults that a
    // join has yet to be reported.
    SetBits(SESSION_CONNECTED);
    dpnet::CreateClientGameStreams();
}

// Turns the flags the connect left behind into one callback per call. Failures are tested before
// success, so with SESSION_FULL and both joined bits set the result is -2, not 0. If several
// failures are flagged, the others wait for later steps.
void CDPNetBase::ReportConnectResults()
{
    // A copy, because the callback may start another attempt that empties m_connectData while it
    // still reads the data.
    const std::vector<uint8_t> kept = CDPNetBase::m_connectData;
    const uint8_t* data = kept.empty() ? nullptr : kept.data();
    const int32_t size = static_cast<int32_t>(kept.size());
    const auto report = [&](int32_t code)
    {
        CallOnConnectResult(code, data, size);
        FreeConnectData();
    };
    constexpr uint32_t Ended = SESSION_CONNECTING | SESSION_CONNECTED | SESSION_JOINING_RUNNING_GAME;
    constexpr uint32_t Joined = SESSION_CONNECTING | SESSION_CONNECTED;
    // One snapshot decides the whole call; clearing bits below does not change which branch is
    // taken.
    const uint32_t flags = Flags();
    if ((flags & SESSION_CONNECT_FAILED) != 0)
    {
        ClearBits(SESSION_CONNECT_FAILED | SESSION_CONNECT_FIRST_HOST);
        report(-1);
    }
    else if ((flags & SESSION_WRONG_PASSWORD) != 0)
    {
        ClearBits(SESSION_WRONG_PASSWORD);
        report(static_cast<int32_t>(platform::net::DPNERR_INVALIDPASSWORD));
    }
    else if ((flags & SESSION_FULL) != 0)
    {
        ClearBits(SESSION_FULL | Ended);
        report(-2);
    }
    else if ((flags & SESSION_GAME_FILE_MISSING) != 0)
    {
        ClearBits(SESSION_GAME_FILE_MISSING | Ended);
        report(-3);
    }
    else if ((flags & SESSION_JOIN_REFUSED) != 0)
    {
        ClearBits(SESSION_JOIN_REFUSED | Ended);
        report(-4);
    }
    else if ((flags & SESSION_JOIN_CANCELLED) != 0)
    {
        ClearBits(SESSION_JOIN_CANCELLED | Ended);
        report(-5);
    }
    else if ((flags & SESSION_JOIN_HOST_LOST) != 0)
    {
        ClearBits(SESSION_JOIN_HOST_LOST | Ended);
        // With the game running the loss of the host is not reported as a failed join; the kept
        // data is just released.
        if ((flags & SESSION_GAME_RUNNING) == 0)
            report(-6);
        else
            FreeConnectData();
    }
    else if ((flags & Joined) == Joined)
    {
        // Clearing this bit keeps the success from being reported again in the next step, while
        // SESSION_CONNECTED stays for the life of the connection.
        ClearBits(SESSION_CONNECTING);
        StartVoice(false);
        // Goes out before the callback hears of the success, so the host is told of the joiner
        // first.
        if ((flags & SESSION_JOINING_RUNNING_GAME) != 0)
            SendFirstDynamicConnect();
        report(0);
    }
}

void CDPNetBase::StepHostList()
{
    SSetupState& state = State();
    // Reported before ageing, so an entry is told to the callback before this step can drop it as
    // silent.
    state.hostList.Report([](CHostEntry* entry) { CallOnHostListEntry(entry); });
    state.hostList.Age(NowMs(), GetSPCaps().defaultEnumRetryInterval);
}

void CDPNetBase::ReleaseHostList()
{
    SSetupState& state = State();
    CancelSearch();
    state.hostList.Clear();
    // The addresses go with the session: the next one starts from the provider alone.
    state.hostAddress.reset();
    state.deviceAddress = SNetAddress();
    // The provider choice outlives the session, so it is put back into the emptied address.
    state.deviceAddress.serviceProvider = state.guidServiceProvider;
}

// Prepares a connect to a host given by address; StartEnumHosts then does the search. Returns 1 if
// a host name was given and 0 if not, but the address, name, password and flags are stored in both
// cases.
int32_t CDPNetBase::SetHostAddress(const CWStr& hostName, uint32_t port, const CWStr& playerName, const CWStr& password,
                                   bool acceptAnyHost)
{
    SSetupState& state = State();
    FreeConnectData();
    state.hostAddress = SNetAddress();
    state.hostAddress->serviceProvider = state.deviceAddress.serviceProvider;
    // "Network\KavrenNet": read under the user's key, then the machine's; 1 is written when neither has it.
    CSettingsKey key(
        CSettingsKey::Root(),
        (CStr(GetResourceString(NetworkKeyString)) + "\\" + GetResourceString(KavrenNetKeyString)).c_str());
    state.addKNClientDeviceAddress = key.GetDword("AddKNClientDeviceAddress", 1);
    // Must come before NoPort is replaced below. Otherwise the default port would be taken for a
    // port the caller chose and be bound on this computer too.
    if (port != NoPort && state.addKNClientDeviceAddress != 0)
        state.deviceAddress.port = port;
    if (port == NoPort)
        port = DefaultPort;
    state.hostAddress->port = port;
    int32_t result = 0;
    if (!hostName.IsEmpty())
    {
        state.hostAddress->hostName = Wide(hostName);
        result = 1;
    }
    // Parked in slot 0 with the password below, until OnEnumHostsResponse passes both to Connect.
    Slot0Name() = playerName;
    SetBits(SESSION_CONNECT_FIRST_HOST | (acceptAnyHost ? static_cast<uint32_t>(SESSION_ACCEPT_ANY_HOST) : 0u));
    Password() = password;
    // Done last, so a port from the configuration file wins over the one set above.
    AddLocalPort(state.deviceAddress);
    return result;
}

int32_t CDPNetBase::ReleaseHostAddress()
{
    const SSetupLock lock;
    // A later StartEnumHosts then searches without a host name.
    State().hostAddress.reset();
    return 1;
}

int32_t CDPNetBase::SetSessionData(const void* data, int32_t size)
{
    // Null data is allowed with size 0, which empties the session data. Searching peers that
    // connect to the first host then pass this one over, unless they accept any host.
    if (Peer() == nullptr || size < 0 || (data == nullptr && size != 0))
        return 0;
    platform::net::ApplicationDesc desc;
    // The whole description is read, changed and written back, so the session's other fields keep
    // their values.
    uint32_t result = Peer()->GetApplicationDesc(desc);
    if (Failed(result))
    {
        ReportDXError(SetupSource, __LINE__, result);
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    desc.reservedData.assign(bytes, bytes + size);
    result = Peer()->SetApplicationDesc(desc);
    if (Failed(result))
    {
        ReportDXError(SetupSource, __LINE__, result);
        return 0;
    }
    return 1;
}

uint32_t CDPNetBase::GetAddKNClientDeviceAddress()
{
    return State().addKNClientDeviceAddress;
}

// Returns the first valid LocalPort entry in the file, or nothing if there is none.
std::optional<uint32_t> CDPNetBase::ReadLocalPort(CStream& file)
{
    char line[1024];
    while (file.GetState() == CStream::StateOk)
    {
        // Emptied first, so a read that delivers nothing is parsed as an empty line and not as the
        // previous one.
        line[0] = '\0';
        file.ReadLine(line, sizeof(line));
        // Tests for failure alone, so a last line that reaches the end of the file is still parsed
        // before the loop ends.
        if (file.GetState() == CStream::StateFailure)
            break;
        const char* text = line;
        while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)) != 0)
            ++text;
        unsigned int port = 0;
        // Spaces in the pattern match any run of blanks, even none, so "LocalPort=2302" counts
        // too; upper and lower case must match. A port outside 1024 to 65534, such as 80, is
        // skipped and the following lines are tried.
        if (std::sscanf(text, "LocalPort = %u", &port) == 1 && port >= 1024 && port <= 65534)
            return port;
    }
    return std::nullopt;
}

std::optional<uint32_t> CDPNetBase::ReadLocalPort()
{
    CSWDFile file("NetConfig.cfg", CStream::ModeRead | CStream::ModeText);
    // The file is optional: without it there is no configured port, and AddLocalPort leaves the
    // address alone.
    if (!file.IsOpen())
        return std::nullopt;
    return ReadLocalPort(file);
}

const SNetAddress& CDPNetBase::GetDeviceAddress()
{
    return State().deviceAddress;
}

// Refers to the live value, which SetHostAddress replaces and ReleaseHostAddress empties, so copy
// it if it must outlast those calls.
const std::optional<SNetAddress>& CDPNetBase::GetHostAddress()
{
    return State().hostAddress;
}

// Hands out the list itself, not a copy; StopEnumHosts and ReleaseHostList empty it.
CHostList& CDPNetBase::GetHostList()
{
    return State().hostList;
}

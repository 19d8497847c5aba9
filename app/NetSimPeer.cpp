/*
 * Plays a mission in lock-step with a second process over a socket whose number comes from the
 * environment. Starting builds a session object, a link on the socket and either the turn host or
 * its peer, installs the session as the service the game asks, and then starts the mission.
 * Packets the game sends go into the session's stream; the step after each tick exchanges turns
 * over the link and hands deliveries to the local controller. All of it lives in one process-wide
 * state, and a failed link stays failed.
 */
#include "app/NetSimPeer.h"

#include "app/CMainWnd.h"
#include "app/state/CGame.h"
#include "app/state/CGameSetupInfo.h"
#include "core/GameRandom.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CTurnLink.h"
#include "core/Network2/services/NetSession.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "platform/Environment.h"
#include "players/CLocalPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/LevelFiles.h"

#include <memory>
#include <string>

namespace
{

constexpr int32_t NetSimSides = 2;

void DeliverToController(const uint8_t* data, int32_t size, int32_t sender)
{
    if (CLocalPlayer* controller = CGame::GetLocalController())
        controller->ReceivedNetworkPacket(data, size, sender);
}

// The session of a net-sim game: host or client, started; the game's packets wait in this process's stream.
class CNetSimSession : public CNetSession
{
public:
    CNetSimSession(bool host, int32_t side) : m_host(host), m_stream(side) {}

    uint32_t GetSessionFlags() override { return SESSION_GAME_RUNNING | (m_host ? SESSION_HOSTING : SESSION_CONNECTED); }
    int32_t SendGameStreamData(const void* data, int32_t size) override { return m_stream.Send(data, size); }
    bool IsHost() override { return m_host; }
    // With two sides the other number is 1 minus the own one: a client playing 1 names 0 as the
    // host.
    int32_t GetHostPlayerNumber() override { return m_host ? m_stream.GetPlayer() : 1 - m_stream.GetPlayer(); }

    CGameStreamClient& Stream() { return m_stream; }

private:
    bool m_host;
    CGameStreamClient m_stream;
};

// Members are destroyed in reverse order, so the host and the peer go before the link and the
// session's stream they were given.
struct NetSim
{
    std::unique_ptr<CNetSimSession> session;
    std::unique_ptr<CTurnLink> link;
    std::unique_ptr<CTurnHost> host;
    std::unique_ptr<CTurnLinkPeer> peer;
    bool failed = false;
};

NetSim& Sim()
{
    static NetSim sim;
    return sim;
}

// Accepts up to six decimal digits, which keeps std::stoi within range: "12" gives 12, while an
// unset variable, "-1" or "12a" gives -1.
int ReadSocket()
{
    const std::string text = platform::GetEnvironmentValue("TARNHELVE_NETSIM_FD").value_or("");
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(text);
}

// Turns are exchanged inside every game tick, so the game thread never waits for one: the last turn always begins
// at the coming thread tick.
void OpenTurn()
{
    if (CMainWnd* window = CMainWnd::Current())
        CDPNetBase::SetLastTurnTick(window->GetThreadTickCount() + 1);
}

} // namespace

bool NetSimRequested()
{
    return platform::GetEnvironmentValue("TARNHELVE_NETSIM_FD").has_value();
}

int32_t StartNetSimMission(const char* name, int32_t side, uint32_t seed)
{
    const int socket = ReadSocket();
    if (socket < 0 || name == nullptr || side < 0 || side >= NetSimSides)
    {
        TraceLog("Game.StartMission: no net-sim game (socket, mission or side missing)\n");
        return 0;
    }
    NetSim& sim = Sim();
    const bool hosting = platform::GetEnvironmentValue("TARNHELVE_NETSIM_HOST").value_or("") == "1";
    sim.session = std::make_unique<CNetSimSession>(hosting, side);
    sim.link = std::make_unique<CTurnLink>(socket);
    if (hosting)
    {
        sim.host = std::make_unique<CTurnHost>();
        sim.host->AddPeer(&sim.session->Stream(), DeliverToController);
        // The host serves its own stream directly and the other side, 1 - side, through the link.
        sim.host->AddLinkedPeer(sim.link.get(), 1 - side);
    }
    else
        sim.peer = std::make_unique<CTurnLinkPeer>(*sim.link, sim.session->Stream(), DeliverToController);
    // The service gets a raw pointer; Sim() keeps the ownership, so the session must stay there
    // while the game uses it.
    TService<CNetSession>::Install(sim.session.get());

    // The mission's own sides: the two peers play the first two as humans, the others are computer sides.
    CGameSetupInfo setup;
    if (!BuildMissionSetup(name, side, setup))
        return 0;
    for (int32_t slot = 0; slot < NetSimSides; ++slot)
    {
        const uint32_t race = setup.slots[slot] & ~CGameSetupInfo::KindMask & ~CGameSetupInfo::LocalHuman;
        setup.slots[slot] = CGameSetupInfo::KindHuman | race | (slot == side ? CGameSetupInfo::LocalHuman : 0);
        setup.names[slot] = InterfaceService().GetProfileName();
    }
    setup.startFlags |= CGameSetupInfo::FlagNetwork;
    ResetGameSeeds();
    SeedGameRandom(seed);
    if (CGame::StartGame(setup) == 0)
    {
        TraceLog("Game.StartMission: the mission \"%s\" does not start as a net-sim game\n", name);
        return 0;
    }
    // Opens the turn for the first tick; afterwards StepNetSim opens the next one at its end.
    OpenTurn();
    TraceLog("Net-sim game: %s, side %d of %d\n", hosting ? "host" : "peer", side, NetSimSides);
    return 1;
}

bool StepNetSim(uint32_t tick)
{
    NetSim& sim = Sim();
    // Without a session this reports success and does nothing; after a failure later calls return
    // false without touching the link.
    if (sim.session == nullptr || sim.failed)
        return !sim.failed;
    if (sim.host != nullptr)
        sim.host->Step(tick);
    else if (sim.peer != nullptr && !sim.peer->Step(tick))
        sim.failed = true;
    // The host's step yields no result here, so a broken link on that side is found by this check.
    if (!sim.link->IsGood())
        sim.failed = true;
    if (sim.failed)
        TraceLog("Net-sim game: the link failed at tick %u\n", tick);
    OpenTurn();
    return !sim.failed;
}

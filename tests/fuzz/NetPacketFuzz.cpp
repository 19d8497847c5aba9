// Packets of a network game's turns from arbitrary bytes and senders, handed to the human player's controller in a
// small game (two sides of five units each, made once): every packet must be refused or taken, never crash nor read
// past its end. The first byte picks the sender (-1 to 16), the rest is the packet.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LogicClasses.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "objects/NetNumbers.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/support/DefaultTerrain.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

constexpr const char* kTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "Dev\Unit" @23 100 @109 "Anim"
record "Anim" size 1
)";

// A client of a network game whose host plays side 2.
class FuzzSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return SESSION_CONNECTED; }
    int32_t GetHostPlayerNumber() override { return 2; }
};

struct Game
{
    CLocalPlayer controller;
    CPlayer* sides[2] = {};
    std::vector<CMoveable*> units;
};

Game& SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    LoadParTextIntoDatabase(kTypes);
    static testsupport::DefaultTerrain terrain;
    static FuzzSession session;
    static TServiceInstall<CNetSession> install(&session);
    g_nGameState = GameStateNetwork;
    InitNetNumTable(NetNumTableBuckets);
    ResetNetNumCounter();
    auto* world = new CW();
    world->CreateEmpty(64, 64, 0, 0);
    AddWorld(world, 0);
    CGame::SetCurrentWorld(world);
    // Kept for the whole run (the objects stay reachable from it).
    static Game& game = *new Game();
    for (int32_t side = 0; side < 2; ++side)
    {
        auto* player = new CGamePlayer();
        player->Init(1u << (side + 1), side + 1, 0, CGamePlayer::ControlComputer, 0, 0, nullptr);
        AddGamePlayer(player);
        game.sides[side] = player->GetPlayer(0);
        // Units 1 to 5 are side 1's, 6 to 10 side 2's.
        for (int32_t i = 0; i < 5; ++i)
        {
            auto* unit = new CMoveable();
            unit->InitFromType(FindRecordByName("Walker"));
            unit->SetPlayer(game.sides[side]);
            unit->CreatePos(10 + i, 10 + 4 * side, 0, 0, 0, 1);
            game.units.push_back(unit);
        }
    }
    game.controller.SetPlayer(game.sides[0], 1);
    // The controller's side is out of play, so that save orders write no files.
    if (CAIPlayer* ai = game.sides[0]->GetAI())
        ai->m_dwState = 0;
    return game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Game& game = SetUp();
    if (size == 0 || size > (1u << 19))
        return 0;
    const int32_t sender = static_cast<int32_t>(data[0] % 18) - 1;
    game.controller.ReceivedNetworkPacket(data + 1, static_cast<int32_t>(size - 1), sender);
    // Queued commands would run at the next tick; here they go, so that the game stays small.
    for (CPlayer* side : game.sides)
        side->m_aQueue.SetSize(0, -1, 1);
    g_nGameRate = 30;
    return 0;
}

// A side's unit, builder and sleeping lists and the unit statistics of creation and removal.
#include "core/TService.h"
#include "objects/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/state/GameFixture.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

int32_t SizeOf(CPlayerUnitList** holder)
{
    return *holder != nullptr ? (*holder)->GetSize() : 0;
}

class PlayerUnits : public GameFixture
{
protected:
    PlayerUnits()
    {
        AddWorlds(1);
        player = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"side")->GetPlayer(0);
    }
    CPlayer* player = nullptr;
};

// Counts the unit-list refreshes a controller asks of the interface when it hears of a new unit.
class UnitListRefreshes : public CInterfaceService
{
public:
    void RefreshUnitsList() override { ++count; }
    int32_t count = 0;
};

} // namespace

TEST_F(PlayerUnits, UnitsJoinAndLeaveTheirListsCountedByKind)
{
    auto* plain = new CMoveable();
    auto* builder = new C11300111();
    auto* sleeper = new CMoveable();
    sleeper->m_dwMoveFlags |= 0x80;
    auto* hero = new CRPGUnit();
    plain->SetExperienceLevel(2);
    hero->SetExperienceLevel(3);
    const int32_t serial = player->m_unitSerial;

    player->OnUnitCreated(plain, 1, nullptr);
    player->OnUnitCreated(builder, 3, nullptr);
    player->OnUnitCreated(sleeper, 4, nullptr);
    player->OnUnitCreated(hero, 5, plain);
    player->SetInSleepingList(sleeper, 1);
    EXPECT_EQ(SizeOf(player->GetUnits()), 4);
    EXPECT_EQ(SizeOf(player->GetBuilderUnits()), 1);
    EXPECT_EQ(SizeOf(player->GetSleepingUnits()), 1);
    EXPECT_EQ(player->m_unitSerial, serial + 4);
    // Its own reference, the unit list's, the sleeping list's and the flagged objects'.
    EXPECT_EQ(sleeper->GetRefCount(), 4);
    EXPECT_EQ(player->GetFlaggedObjects().GetSize(), 1);
    const CPlayerStatistics& s = player->m_statistics;
    EXPECT_EQ(s.m_unitsCreated, 1);
    EXPECT_EQ(s.m_unitsGainedByCreation, 2);
    EXPECT_EQ(s.m_unitsReceived, 1);

    // Deaths and units taken into buildings count by level, except RPG units.
    player->OnUnitDestroyed(plain, 1);
    player->OnUnitDestroyed(builder, 3);
    player->OnUnitDestroyed(sleeper, 2);
    player->OnUnitDestroyed(hero, 4);
    EXPECT_EQ(*player->GetUnits(), nullptr);
    EXPECT_EQ(*player->GetBuilderUnits(), nullptr);
    EXPECT_EQ(*player->GetSleepingUnits(), nullptr);
    EXPECT_EQ(s.m_unitsLostByDeath, 1);
    EXPECT_EQ(s.m_unitsLostByRemoval, 1);
    EXPECT_EQ(s.m_unitsGivenAway, 1);
    EXPECT_EQ(s.m_unitsLostOtherwise, 1);
    EXPECT_EQ(s.m_unitsByLevel[2], 1);
    EXPECT_EQ(s.m_unitsByLevel[3], 0);
    for (CMoveable* unit : {plain, static_cast<CMoveable*>(builder), sleeper, static_cast<CMoveable*>(hero)})
    {
        EXPECT_EQ(unit->GetRefCount(), 1);
        unit->Release();
    }
}

TEST_F(PlayerUnits, FlaggedObjectsAreListedOnceAndGoWithTheirUnit)
{
    auto* sleeper = new CMoveable();
    sleeper->m_dwMoveFlags |= 0x80;
    auto* awake = new CMoveable();
    ASSERT_TRUE(CPlayer::IsFlaggedObject(sleeper));
    EXPECT_FALSE(CPlayer::IsFlaggedObject(awake));
    EXPECT_FALSE(CPlayer::IsFlaggedObject(nullptr));
    // A unit created asleep enters once, however it is told.
    player->SetFlaggedObject(sleeper, 1);
    player->OnUnitCreated(sleeper, 1, nullptr);
    player->OnUnitCreated(awake, 1, nullptr);
    EXPECT_EQ(player->GetFlaggedObjects().GetSize(), 1);
    // The setter itself adds without looking and removes one entry at a time; an absent object changes nothing.
    player->SetFlaggedObject(sleeper, 1);
    EXPECT_EQ(player->GetFlaggedObjects().GetSize(), 2);
    player->SetFlaggedObject(sleeper, 0);
    player->SetFlaggedObject(awake, 0);
    ASSERT_EQ(player->GetFlaggedObjects().GetSize(), 1);
    EXPECT_EQ(player->GetFlaggedObjects()[0], sleeper);
    // A unit that woke before it went leaves the list all the same.
    sleeper->m_dwMoveFlags &= ~0x80u;
    player->OnUnitDestroyed(sleeper, 1);
    player->OnUnitDestroyed(awake, 1);
    EXPECT_EQ(player->GetFlaggedObjects().GetSize(), 0);
    EXPECT_EQ(sleeper->GetRefCount(), 1);
    sleeper->Release();
    awake->Release();
}

TEST_F(PlayerUnits, LiveBuildersAreLookedForFromTheFrontAndAListOfGoneOnesIsDeleted)
{
    auto* gone = new C11300111();
    auto* live = new C11300111();
    live->SetLinked();
    player->OnUnitCreated(gone, 1, nullptr);
    player->OnUnitCreated(live, 1, nullptr);
    EXPECT_EQ(player->GetBuilderCount(), 2);
    EXPECT_EQ(player->HasLiveBuilders(), 1);
    EXPECT_EQ(player->GetBuilderCount(), 1);
    live->ClearLinked();
    EXPECT_EQ(player->HasLiveBuilders(), 0);
    EXPECT_EQ(*player->GetBuilderUnits(), nullptr);
    EXPECT_EQ(player->GetBuilderCount(), 0);
    player->OnUnitDestroyed(gone, 1);
    player->OnUnitDestroyed(live, 1);
    gone->Release();
    live->Release();
}

TEST_F(PlayerUnits, NoticesReachTheComputerPlayerTheMissionScriptAndTheControllerOfTheLocalSide)
{
    calls.Clear();
    auto* unit = new CMoveable();
    // Registered in the world (kind 1): no mission event; every other kind raises one. Removals always do.
    player->OnUnitCreated(unit, 1, nullptr);
    player->OnUnitDestroyed(unit, 1);
    player->OnUnitCreated(unit, 4, nullptr);
    player->OnUnitDestroyed(unit, 3);
    // (The mission script's side is the world script host's own test.)
    const std::vector<std::string> expected = {"CAIPlayer::OnUnitCreated -1 -1", "CAIPlayer::OnUnitDestroyed -1 1",
                                               "CAIPlayer::OnUnitCreated -1 -1", "CAIPlayer::OnUnitDestroyed -1 3"};
    std::vector<std::string> seen;
    for (const std::string& call : calls.Calls())
    {
        if (call.rfind("CAIPlayer::", 0) == 0)
            seen.push_back(call);
    }
    EXPECT_EQ(seen, expected);

    // A computer side played on this machine, with a controller only in its other world: a unit created in the world
    // without one reaches that controller; without the local-side flag it reaches none.
    UnitListRefreshes refreshes;
    TServiceInstall<CInterfaceService> install(&refreshes);
    ASSERT_EQ(AddWorld(MakeWorld("W1", 64, 0, 128, 64), 1), 1);
    for (const int32_t local : {1, 0})
    {
        CGamePlayer* side = CreateGamePlayer(2, 2, 0, CGamePlayer::ControlComputer, local, 0, u"computer");
        ASSERT_NE(side, nullptr);
        ASSERT_NE(side->GetPlayer(1), nullptr);
        CLocalPlayer controller;
        controller.SetPlayer(side->GetPlayer(0), 0);
        refreshes.count = 0;
        side->GetPlayer(1)->OnUnitCreated(unit, 1, nullptr);
        EXPECT_EQ(refreshes.count, local) << local;
        side->GetPlayer(1)->OnUnitDestroyed(unit, 1);
        controller.SetPlayer(nullptr, -1);
        RemoveGamePlayers(side);
    }
    EXPECT_EQ(unit->GetRefCount(), 1);
    unit->Release();
}

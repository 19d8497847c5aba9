// A side's unit, builder and sleeping lists and the unit statistics of creation and removal.
#include "objects/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/state/GameFixture.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(sleeper->GetRefCount(), 3);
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

// A side's campaign buffers and research-update stores in its saved record: several buffers, records and lines
// come back in their order and write the same bytes again. A developer who sets TARNHELVE_WRITE_FUZZ_SEEDS to a
// folder gets the record there as a seed of the players' load fuzzing.
#include "ai/CAIPlayer.h"
#include "ai/CGamePlayerRef.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "platform/Environment.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/players/ArchiveRoundTrip.h"
#include "tests/state/GameFixture.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace gameplayerstorestest
{
namespace
{

using playertests::LoadThrough;
using playertests::SaveThrough;

class GamePlayerStores : public GameFixture
{
protected:
    GamePlayerStores()
    {
        m_registry.Register(CClassInfo::For<CPlayer>(ClassIds::Player));
        m_registry.Register(CClassInfo::For<CGamePlayer>(ClassIds::GamePlayer));
        m_registry.Register(CClassInfo::For<CAIPlayer>(ClassIds::AIPlayer));
        m_registry.Register(CClassInfo::For<CGamePlayerRef>(ClassIds::GamePlayerRef));
    }
    ~GamePlayerStores() override { CParamDatabase::Instance().Empty(); }

    CClassRegistry m_registry;
};

SSavedUnitRecord Record(int32_t type, int32_t hitPoints, int32_t level, const char16_t* name)
{
    SSavedUnitRecord record;
    record.type = type;
    record.hitPoints = hitPoints;
    record.maxHitPoints = 100;
    record.level = level;
    record.name = name;
    record.group = 2;
    return record;
}

} // namespace

TEST_F(GamePlayerStores, BuffersAndUpdateLinesComeBackInTheirOrder)
{
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase(R"(
category type 2
record "Mace0" size 1 @0 0x21
record "Mace1" size 1 @0 0x21
record "Mace2" size 1 @0 0x21
category type 2
record "Sling0" size 1 @0 0x21
record "Sling1" size 1 @0 0x21
category type 1
record "Footman" size 135 @0 0x300111
record "Archer" size 135 @0 0x300111
)",
                                        &error))
        << error;
    AddWorlds(1);
    CGamePlayer* side = CreateGamePlayer(2, 2, 0, CGamePlayer::ControlHuman, 1, 0, u"Ilse");
    CPlayer* player = side->GetPlayer(0);
    player->m_money = 500.0f;
    const int32_t footman = FindRecordByName("Footman");
    const int32_t archer = FindRecordByName("Archer");
    // Buffers 7 and -3 (made in that order), one record with equipment and one with a level out of range.
    SSavedUnitsBuffer seven;
    seven.id = 7;
    seven.records.Add(Record(footman, 80, 2, u"Bert"));
    seven.records.Add(Record(archer, 35, 40, u""));
    seven.records[0].equipment.Add(FindRecordByName("Mace1"));
    SSavedUnitsBuffer minusThree;
    minusThree.id = -3;
    minusThree.records.Add(Record(archer, 100, 0, u"Anna"));
    side->m_aSavedUnits.Add(seven);
    side->m_aSavedUnits.Add(minusThree);
    // A line researched with the next version running, a granted line, and a disabled line.
    player->ResearchUpdate(FindRecordByName("Sling1"));
    player->ResearchUpdate(FindRecordByName("Mace1"));
    side->m_aUpdates[side->m_aUpdates.FindExact(static_cast<uint32_t>(FindRecordByName("Mace0")) & 0xFFFF0000u)]
        .inProgress = FindRecordByName("Mace2");
    player->EnableResearchUpdate(FindRecordByName("Sling1"), 0);
    // Worlds are saved by the game, not through their sides.
    player->SetWorld(nullptr);

    const std::vector<uint8_t> bytes = SaveThrough(m_registry, side);
    int32_t state = -1;
    CGamePlayer* back = LoadThrough<CGamePlayer>(m_registry, bytes, state);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    EXPECT_EQ(SaveThrough(m_registry, back), bytes);
    ASSERT_EQ(back->m_aSavedUnits.GetSize(), 2);
    EXPECT_EQ(back->m_aSavedUnits[1].id, -3);
    EXPECT_EQ(back->GetSavedUnitsCount(7), 2);
    EXPECT_EQ(back->GetSavedUnitsCount(7, archer), 1);
    const SSavedUnitRecord& bert = back->FindSavedUnitsBuffer(7)->records[0];
    EXPECT_EQ(bert.name, CWStr(u"Bert"));
    EXPECT_EQ(bert.equipment.GetSize(), 1);
    // The level is taken as stored; the unit that reads the record brings it into range.
    EXPECT_EQ(back->FindSavedUnitsBuffer(7)->records[1].level, 40);
    ASSERT_EQ(back->m_aUpdates.GetSize(), 2);
    EXPECT_EQ(back->m_aUpdates[0].researched, FindRecordByName("Mace1"));
    EXPECT_EQ(back->m_aUpdates[0].inProgress, FindRecordByName("Mace2"));
    EXPECT_EQ(back->m_aUpdates[1].researched, FindRecordByName("Sling1"));
    ASSERT_EQ(back->m_aDisabledUpdates.GetSize(), 1);
    EXPECT_EQ(back->m_aDisabledUpdates[0].researched, FindRecordByName("Sling1"));
    if (const auto folder = platform::GetEnvironmentValue("TARNHELVE_WRITE_FUZZ_SEEDS"))
    {
        std::ofstream out(*folder + "/buffers_and_updates", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    delete back;
}

} // namespace gameplayerstorestest

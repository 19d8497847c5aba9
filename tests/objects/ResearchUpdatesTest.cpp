// Research updates of a side: what may start, what a researched version makes available, disabled lines, running,
// finished, cancelled and aborted updates, granted versions, and the side's units taking the new version.
#include "objects/CParamDatabase.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/objects/UnitFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace researchupdatestest
{
namespace
{

// One update line of five axe versions (field 13 cost, 14 research time, 63 whether a version needs the update) and
// a line of two bows.
constexpr const char* kUpdateTypes = R"(
category type 5
record "Trooper" size 135 @0 0x300111 @1 "UpdMesh" @23 100 @99 4 4 4 4 4 4 @109 "UpdAnim"
record "UpdAnim" size 63 @19 1 @20 1
category type 2
record "Axe0" size 64 @0 0x21 @1 "M2" @13 10 @14 0 @24 0 @25 1 @63 -1
record "Axe1" size 64 @0 0x21 @1 "M2" @13 10 @14 0 @24 0 @25 1 @63 1
record "Axe2" size 64 @0 0x21 @1 "M2" @13 20 @14 4 @24 0 @25 1 @63 1
record "Axe3" size 64 @0 0x21 @1 "M2" @13 50 @14 4 @24 0 @25 1 @63 1
record "Axe4" size 64 @0 0x21 @1 "M2" @13 50 @14 4 @24 0 @25 1 @63 1
category type 2
record "Bow0" size 64 @0 0x21 @1 "M2" @13 30 @14 2 @24 1 @25 2 @63 -1
record "Bow1" size 64 @0 0x21 @1 "M2" @13 30 @14 2 @24 1 @25 2 @63 1
)";

class ResearchUpdates : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        SetUpUnits("UpdMesh", 4, kUpdateTypes);
        m_player->m_money = 1000.0f;
    }

    CUpdateStore& Updates() { return m_player->GetGamePlayer()->m_aUpdates; }
    const SUpdateEntry* Line(const char* type)
    {
        const int32_t at = Updates().FindExact(static_cast<uint32_t>(FindRecordByName(type)) & 0xFFFF0000u);
        return at >= 0 ? &Updates()[at] : nullptr;
    }
    // A trooper on the map holding the type.
    CMoveable* TrooperWith(const char* type, int32_t x)
    {
        CMoveable* unit = MakeUnit("Trooper");
        EXPECT_EQ(unit->PlaceAtCellEx(x, 5, 0, 0, 0, 0, 0), 1);
        EXPECT_GE(unit->AddEquipmentFromType(FindRecordByName(type), 1, 0, 0, 0, nullptr), 0);
        return unit;
    }
    static std::vector<int32_t> EquipmentOf(CMoveable* unit)
    {
        std::vector<int32_t> types;
        for (int32_t i = 0; i < unit->GetEquipmentCount(); ++i)
            types.push_back(unit->GetEquipment(i)->GetTypeId());
        return types;
    }
};

} // namespace

TEST_F(ResearchUpdates, AResearchedVersionDecidesWhatMayStartAndWhatIsAvailable)
{
    // Before any research only the version that needs no update is available.
    EXPECT_EQ(m_player->IsUpdateAvailable(FindRecordByName("Axe0")), 1);
    EXPECT_EQ(m_player->IsUpdateAvailable(FindRecordByName("Axe1")), 0);
    m_player->ResearchUpdate(FindRecordByName("Axe2"));
    struct Case
    {
        const char* type;
        int32_t canStart;
        int32_t available;
    } const cases[] = {
        {"Axe0", 0, 1}, {"Axe1", 0, 1}, {"Axe2", 0, 1}, {"Axe3", 1, 0}, {"Bow0", 1, 1}, {"Bow1", 1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_player->CanStartUpdate(FindRecordByName(c.type)), c.canStart) << c.type;
        EXPECT_EQ(m_player->IsUpdateAvailable(FindRecordByName(c.type)), c.available) << c.type;
    }
    // The line's researched version stands in for older ones; other lines keep their own type.
    EXPECT_EQ(m_player->GetUpdatedType(FindRecordByName("Axe0")), FindRecordByName("Axe2"));
    EXPECT_EQ(m_player->GetUpdatedType(FindRecordByName("Bow0")), FindRecordByName("Bow0"));
    // Money below the cost (whole money against it) refuses.
    m_player->m_money = 49.9f;
    EXPECT_EQ(m_player->CanStartUpdate(FindRecordByName("Axe3")), 0);
    m_player->m_money = 50.0f;
    EXPECT_EQ(m_player->CanStartUpdate(FindRecordByName("Axe3")), 1);
    // A granted older version changes nothing.
    m_player->ResearchUpdate(FindRecordByName("Axe1"));
    EXPECT_EQ(Line("Axe0")->researched, FindRecordByName("Axe2"));
}

TEST_F(ResearchUpdates, ScriptsDisableALineFromItsLowestDisabledVersion)
{
    m_player->EnableResearchUpdate(FindRecordByName("Axe4"), 0);
    m_player->EnableResearchUpdate(FindRecordByName("Axe2"), 0);
    m_player->EnableResearchUpdate(FindRecordByName("Axe3"), 0);
    CUpdateStore& disabled = m_player->GetGamePlayer()->m_aDisabledUpdates;
    ASSERT_EQ(disabled.GetSize(), 1);
    EXPECT_EQ(disabled[0].researched, FindRecordByName("Axe2"));
    EXPECT_EQ(m_player->CanStartUpdate(FindRecordByName("Axe1")), 1);
    EXPECT_EQ(m_player->CanStartUpdate(FindRecordByName("Axe2")), 0);
    EXPECT_EQ(m_player->CanStartUpdate(FindRecordByName("Axe4")), 0);
    // Enabling any version enables the whole line.
    m_player->EnableResearchUpdate(FindRecordByName("Axe0"), 1);
    EXPECT_EQ(disabled.GetSize(), 0);
    EXPECT_EQ(m_player->CanStartUpdate(FindRecordByName("Axe4")), 1);
}

TEST_F(ResearchUpdates, AnUpdateWithoutResearchTimeCompletesInsideTheStart)
{
    CMoveable* unit = TrooperWith("Axe0", 5);
    EXPECT_EQ(m_player->StartUpdate(FindRecordByName("Axe1"), 0), 0);
    EXPECT_EQ(EquipmentOf(unit), std::vector<int32_t>{FindRecordByName("Axe1")});
    const SUpdateEntry* line = Line("Axe1");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->researched, FindRecordByName("Axe1"));
    EXPECT_EQ(line->inProgress, -1);
    EXPECT_EQ(m_player->m_money, 990.0f);
    EXPECT_EQ(m_player->m_statistics.m_moneySpent, 10.0f);
    EXPECT_EQ(m_player->m_statistics.m_moneySpentOnResearch, 10.0f);
    // Immediate researches a version with research time at once too.
    EXPECT_EQ(m_player->StartUpdate(FindRecordByName("Axe2"), 1), 0);
    EXPECT_EQ(EquipmentOf(unit), std::vector<int32_t>{FindRecordByName("Axe2")});
}

TEST_F(ResearchUpdates, ARunningUpdateStepsToTheEndAndHoldsOffGrantsOfItsLine)
{
    CMoveable* unit = TrooperWith("Axe0", 5);
    const int32_t axe2 = FindRecordByName("Axe2");
    EXPECT_EQ(m_player->StartUpdate(axe2, 0), 1);
    EXPECT_EQ(m_player->IsUpdateRunning(axe2), 1);
    EXPECT_EQ(Line("Axe2")->total, 4);
    // Stepping another version, or granting one while the line is under research, changes nothing.
    EXPECT_EQ(m_player->StepUpdate(FindRecordByName("Axe3")), 0);
    m_player->ResearchUpdate(FindRecordByName("Axe3"));
    EXPECT_EQ(Line("Axe2")->remaining, 4);
    EXPECT_EQ(Line("Axe2")->researched, -1);
    for (int32_t step = 0; step < 3; ++step)
        EXPECT_EQ(m_player->StepUpdate(axe2), 1);
    EXPECT_EQ(EquipmentOf(unit), std::vector<int32_t>{FindRecordByName("Axe0")});
    EXPECT_EQ(m_player->StepUpdate(axe2), 0);
    EXPECT_EQ(Line("Axe2")->researched, axe2);
    EXPECT_EQ(Line("Axe2")->remaining, 0);
    EXPECT_EQ(EquipmentOf(unit), std::vector<int32_t>{axe2});
    // Now the grant goes through.
    m_player->ResearchUpdate(FindRecordByName("Axe3"));
    EXPECT_EQ(EquipmentOf(unit), std::vector<int32_t>{FindRecordByName("Axe3")});
}

TEST_F(ResearchUpdates, CancelRefundsUpToTheMaximumAbortDoesNotAndAnEmptyLineGoes)
{
    const int32_t bow1 = FindRecordByName("Bow1");
    m_player->m_moneyMaximum = 100.0f;
    m_player->m_money = 90.0f;
    ASSERT_EQ(m_player->StartUpdate(bow1, 0), 1);
    EXPECT_EQ(m_player->m_money, 60.0f);
    m_player->m_money = 80.0f;
    m_player->CancelUpdate(FindRecordByName("Bow0")); // not the running one
    EXPECT_NE(Line("Bow1"), nullptr);
    m_player->CancelUpdate(bow1);
    EXPECT_EQ(m_player->m_money, 100.0f);
    EXPECT_EQ(m_player->m_statistics.m_moneySpent, 0.0f);
    EXPECT_EQ(m_player->m_statistics.m_moneySpentOnResearch, 0.0f);
    EXPECT_EQ(Line("Bow1"), nullptr);

    // A line with a researched version keeps its entry; the abort gives nothing back.
    m_player->ResearchUpdate(FindRecordByName("Bow0"));
    ASSERT_EQ(m_player->StartUpdate(bow1, 0), 1);
    EXPECT_EQ(m_player->m_money, 70.0f);
    m_player->AbortUpdate(bow1);
    EXPECT_EQ(m_player->m_money, 70.0f);
    EXPECT_EQ(m_player->m_statistics.m_moneySpentOnResearch, 30.0f);
    ASSERT_NE(Line("Bow1"), nullptr);
    EXPECT_EQ(Line("Bow1")->researched, FindRecordByName("Bow0"));
    EXPECT_EQ(Line("Bow1")->inProgress, -1);
    EXPECT_EQ(m_player->IsUpdateRunning(bow1), 0);
}

} // namespace researchupdatestest

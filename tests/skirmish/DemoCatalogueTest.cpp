// A computer player's catalogues over the development data: the Settlers' headquarters and barracks measured from
// their meshes, the workers and fighters they make, a barracks requested before its headquarters stands, and the
// watchtower the side orders and rebuilds placed as itself.
#include "ai/CAIPlayer.h"
#include "core/CByte3.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "tests/skirmish/DemoSkirmishFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace democatalogue
{

using demoskirmish::DemoSkirmish;

class DemoCatalogue : public DemoSkirmish
{
protected:
    static int32_t Type(const char* name) { return FindRecordByName(name); }
};

TEST_F(DemoCatalogue, TheSettlersCatalogueTheirBaseAndItsUnits)
{
    CPlayer* side = Side(1);
    ASSERT_NE(side, nullptr);
    CAIPlayer* ai = side->GetAI();
    ASSERT_NE(ai, nullptr);
    ai->BuildBuildingCatalogue();
    ai->BuildUnitCatalogue();

    for (const char* name : {"DevHeadquarters", "DevBarracks"})
    {
        const int32_t at = ai->FindBuildingTypeRecord(Type(name));
        ASSERT_GE(at, 0) << name;
        const CAIBuildingType& record = ai->m_aBuildingTypes[at];
        EXPECT_NE(record.templateObject.Get(), nullptr) << name;
        EXPECT_EQ(record.roadSide, 1) << name;
        EXPECT_GT(record.width, 0) << name;
        EXPECT_GT(record.depth, 0) << name;
        ASSERT_LT(record.footprintClass, ai->m_aFootprintClasses.GetSize()) << name;
        EXPECT_EQ(ai->m_aFootprintClasses[record.footprintClass].width, record.width) << name;
        // Both let units out.
        EXPECT_NE(record.directions[0].exit1Dx, CAIBuildingType::NoExit) << name;
    }
    EXPECT_EQ(ai->m_aBuildingTypes[ai->FindBuildingTypeRecord(Type("DevHeadquarters"))].kind, 2);

    struct Case
    {
        const char* unit;
        int32_t unitClass;
        const char* producer;
    };
    const Case cases[] = {
        {"Harvester", CAIUnitType::ClassHarvester, "DevHeadquarters"},
        {"Carpenter", CAIUnitType::ClassBuilder, "DevHeadquarters"},
        {"Swordsman", CAIUnitType::ClassOther, "DevBarracks"},
    };
    for (const Case& c : cases)
    {
        const int32_t at = ai->FindUnitTypeRecord(Type(c.unit));
        ASSERT_GE(at, 0) << c.unit;
        EXPECT_EQ(ai->m_aUnitTypes[at].unitClass, c.unitClass) << c.unit;
        EXPECT_EQ(ai->m_aUnitTypes[at].producer, Type(c.producer)) << c.unit;
    }
    const int32_t swordsman = ai->FindUnitTypeRecord(Type("Swordsman"));
    EXPECT_GT(ai->m_aUnitTypes[swordsman].rating, 0);

    // No headquarters stands: a barracks brings the headquarters before it.
    ai->m_aOrders.SetSize(0, -1, 1);
    side->m_money = side->m_moneyMaximum;
    EXPECT_EQ(ai->OrderBuilding(Type("DevBarracks"), 3), 1);
    ASSERT_EQ(ai->m_aOrders.GetSize(), 2);
    EXPECT_EQ(ai->m_aOrders[0].type, Type("DevHeadquarters"));
    EXPECT_EQ(ai->m_aOrders[0].priority, 4);
    EXPECT_EQ(ai->m_aOrders[1].type, Type("DevBarracks"));
}

// Placing a type of a category with several records puts down one of them at random: the watchtower, which the
// computer side orders by its category (towers round the base, a lost tower put up again), stands in a category of
// its own, so that every placement is a watchtower.
TEST_F(DemoCatalogue, EveryPlacedWatchtowerIsAWatchtower)
{
    CPlayer* side = Side(1);
    ASSERT_NE(side, nullptr);
    side->m_money = 5000.0f;
    const int32_t tower = Type("Watchtower");
    std::vector<int32_t> placed;
    // Towers west of the side's base, on the first cells (row by row, three apart) where they may stand.
    for (int32_t y = 20; y < 40 && placed.size() < 4; y += 3)
    {
        for (int32_t x = 70; x < 90 && placed.size() < 4; x += 3)
        {
            CPlayerUnitList** sites = side->GetBuildingsOfKind7();
            const int32_t before = *sites != nullptr ? (*sites)->GetSize() : 0;
            auto* command = new CCommand(341);
            command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
            command->m_dwObjID = tower;
            const int32_t accepted = side->SetPlayerCommand1(command);
            command->Release();
            if (accepted == 0)
                continue;
            // A watchtower goes up from a construction site; anything else placed counts as -1.
            const auto* site = *sites != nullptr && (*sites)->GetSize() > before
                                   ? dynamic_cast<CBuilding*>((**sites)[before])
                                   : nullptr;
            const CGeneric* building = site != nullptr ? site->GetLinkedBuilding() : nullptr;
            placed.push_back(building != nullptr ? building->GetTypeId() : -1);
        }
    }
    EXPECT_EQ(placed, std::vector<int32_t>(4, tower));
}

} // namespace democatalogue

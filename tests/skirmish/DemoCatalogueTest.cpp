// A computer player's catalogues over the development data: the Settlers' headquarters and barracks measured from
// their meshes, the workers and fighters they make, and a barracks requested before its headquarters stands.
#include "ai/CAIPlayer.h"
#include "objects/CParamDatabase.h"
#include "tests/skirmish/DemoSkirmishFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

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

} // namespace democatalogue

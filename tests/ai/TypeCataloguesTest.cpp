// The computer player's catalogues: building categories measured from templates in four facings, footprint classes
// and the largest sizes, unit types with their class, producer and combat rating, and how a category that comes or
// goes changes the unit catalogue.
#include "ai/tasks/TypeCatalogues.h"

#include "objects/UnitRatingInputs.h"
#include "tests/ai/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using TypeCatalogues = CatalogueFixture;

TEST_F(TypeCatalogues, CategoriesShareAFootprintClassThatKeepsTheFirstRoadSideFlag)
{
    m_ai->BuildBuildingCatalogue();

    // Broken cannot be made and Forbidden may not be had: neither is catalogued. The rest stand by category.
    std::vector<uint32_t> categories;
    for (const CAIBuildingType& record : m_ai->m_aBuildingTypes)
        categories.push_back(record.category);
    const std::vector<uint32_t> expected = {Category("Barn"), Category("Hall"),  Category("Keep"), Category("Yard"),
                                            Category("Shed"), Category("Loop1"), Category("Loop2")};
    EXPECT_EQ(categories, expected);

    struct Case
    {
        const char* name;
        int32_t kind;
        int32_t roadSide;
        int32_t width;
        int32_t depth;
        int32_t footprintClass;
    };
    // The Barn comes first: the class it opens keeps its flag 0 although the Hall (a factory) and the Keep (a
    // delivery building) have 1 despite their flag.
    const Case cases[] = {
        {"Barn", 6, 0, 3, 3, 0}, {"Hall", 1, 1, 3, 3, 0}, {"Keep", 2, 1, 3, 3, 0},
        {"Yard", 6, 0, 4, 2, 1}, {"Shed", 6, 1, 2, 2, 2},
    };
    for (const Case& c : cases)
    {
        const CAIBuildingType* record = BuildingRecord(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->kind, c.kind) << c.name;
        EXPECT_EQ(record->roadSide, c.roadSide) << c.name;
        EXPECT_EQ(record->width, c.width) << c.name;
        EXPECT_EQ(record->depth, c.depth) << c.name;
        EXPECT_EQ(record->footprintClass, c.footprintClass) << c.name;
        EXPECT_NE(record->templateObject.Get(), nullptr) << c.name;
        EXPECT_FALSE(record->templateObject->IsPlaced()) << c.name;
    }
    ASSERT_EQ(m_ai->m_aFootprintClasses.GetSize(), 3);
    const CAIFootprintClass& shared = m_ai->m_aFootprintClasses[0];
    EXPECT_EQ(shared.width, 3);
    EXPECT_EQ(shared.depth, 3);
    EXPECT_EQ(shared.roadSide, 0);
    EXPECT_EQ(shared.ringMin, 0);
    EXPECT_EQ(shared.ringMax, 10);
    // Only road-side types count for the largest sizes: the Yard's 4 does not.
    EXPECT_EQ(m_ai->m_nMaxBuildingWidth, 3);
    EXPECT_EQ(m_ai->m_nMaxBuildingDepth, 3);
    // The templates are the side's but not its buildings.
    EXPECT_EQ(*m_side->GetBuildings(), nullptr);
}

TEST_F(TypeCatalogues, EachFacingHasItsPlacementCellAndExitsOrNone)
{
    m_ai->BuildBuildingCatalogue();
    constexpr int32_t N = CAIBuildingType::NoExit;
    struct Case
    {
        const char* name;
        CAIBuildingType::SDirection facings[4];
    };
    // The Keep's exit lies two cells ahead of its own cell and its dock one cell aside, turning with it; the Hall has
    // no dock, so its second exit is missing in every facing. The Yard's footprint turns from 4 x 2 to 2 x 4; without
    // exits in the first facing the other facings keep their zeros.
    const Case cases[] = {
        {"Keep", {{1, 1, 1, -1, 2, 1}, {1, 1, 3, 1, 1, 2}, {1, 1, 1, 3, 0, 1}, {1, 1, -1, 1, 1, 0}}},
        {"Hall", {{1, 1, 1, -1, N, N}, {1, 1, 3, 1, N, N}, {1, 1, 1, 3, N, N}, {1, 1, -1, 1, N, N}}},
        {"Yard", {{0, 0, N, N, N, N}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        const CAIBuildingType* record = BuildingRecord(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        for (int32_t d = 0; d < CAIBuildingType::DirectionCount; ++d)
        {
            const CAIBuildingType::SDirection& got = record->directions[d];
            const CAIBuildingType::SDirection& want = c.facings[d];
            EXPECT_EQ(
                std::vector<int32_t>({got.placeDx, got.placeDy, got.exit1Dx, got.exit1Dy, got.exit2Dx, got.exit2Dy}),
                std::vector<int32_t>(
                    {want.placeDx, want.placeDy, want.exit1Dx, want.exit1Dy, want.exit2Dx, want.exit2Dy}))
                << c.name << " facing " << d;
        }
    }
}

TEST_F(TypeCatalogues, ACategoryWithoutTemplateMeasuresMinusOneAndLosesItsBuildingOrders)
{
    CAIOrder broken;
    broken.kind = CAIOrder::KindBuilding;
    broken.type = Type("Broken");
    m_ai->FileOrder(broken);
    CAIOrder shed;
    shed.kind = CAIOrder::KindBuilding;
    shed.type = Type("Shed");
    m_ai->FileOrder(shed);

    CAIBuildingType record;
    EXPECT_EQ(m_ai->MeasureBuildingType(Type("Broken"), record), -1);
    EXPECT_EQ(record.templateObject.Get(), nullptr);
    EXPECT_EQ(m_ai->m_aFootprintClasses.GetSize(), 0);
    ASSERT_EQ(m_ai->m_aOrders.GetSize(), 1);
    EXPECT_EQ(m_ai->m_aOrders[0].type, Type("Shed"));

    // The limit notice that makes the category buildable leaves it out too.
    m_ai->m_dwState &= ~(CAIPlayer::StateSetUpPending | CAIPlayer::StateSkipStep);
    m_ai->OnLimitChanged(Type("Broken"), 1);
    EXPECT_EQ(BuildingRecord("Broken"), nullptr);
}

TEST_F(TypeCatalogues, UnitTypesGetTheirClassFromClassIdCategoryByteAndWeapon)
{
    m_ai->BuildUnitCatalogue();
    struct Case
    {
        const char* name;
        int32_t unitClass; // -1: left out
        const char* producer;
        int32_t price;
    };
    // Templar's producer may not be had and stands nowhere; Banned may not be had itself.
    const Case cases[] = {
        {"Peasant", CAIUnitType::ClassHarvester, "Keep", 20},
        {"Mason", CAIUnitType::ClassBuilder, "Keep", 30},
        {"Pikeman", CAIUnitType::ClassFighterA, "Hall", 60},
        {"Knight", CAIUnitType::ClassFighterB, "Hall", 150},
        {"Archer", CAIUnitType::ClassOther, "Hall", 70},
        {"Cart", CAIUnitType::ClassUnfit, "Keep", 40},
        {"Templar", -1, nullptr, 0},
        {"Banned", -1, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        const CAIUnitType* record = UnitRecord(c.name);
        if (c.unitClass < 0)
        {
            EXPECT_EQ(record, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->unitClass, c.unitClass) << c.name;
        EXPECT_EQ(record->producer, Type(c.producer)) << c.name;
        EXPECT_EQ(record->price, c.price) << c.name;
    }
    EXPECT_EQ(m_ai->m_aUnitTypes.GetSize(), 6);

    // A Templar's producer that stands on the map lets it in, although the side may not build another.
    Place("Forbidden", 20, 20);
    m_ai->BuildUnitCatalogue();
    EXPECT_NE(UnitRecord("Templar"), nullptr);
}

TEST_F(TypeCatalogues, TheCombatRatingIsTheSumOfDefenceDamageWeaponMagicHitPointsAndPrice)
{
    struct Case
    {
        const char* name;
        int32_t armed;
        int32_t rating;
    };
    // Pikeman: defence 5 x 8 = 40 -> 10, Thrust damage 24, Spear tier 3, 200 hit points -> 4, price 60 -> -6.
    // Knight: armour 20 -> 5, damage 24, tier 3, a magic +4, 300 -> 6, price 150 -> -15.
    // Archer: defence 4 -> 1, Arrow damage 16 and a quarter more for the bow's attack class 3 (+4), tier 5,
    // 120 -> 2, price 70 -> -7. The Cart carries no weapon: rating 0.
    const Case cases[] = {
        {"Pikeman", 1, 10 + 24 + 3 + 4 - 6},
        {"Knight", 1, 5 + 24 + 3 + 4 + 6 - 15},
        {"Archer", 1, 1 + 16 + 4 + 5 + 2 - 7},
        {"Cart", 0, 0},
    };
    for (const Case& c : cases)
    {
        CAIUnitType record;
        record.type = static_cast<uint32_t>(Type(c.name));
        record.rating = 99;
        EXPECT_EQ(m_ai->RateUnitType(record), c.armed) << c.name;
        EXPECT_EQ(record.rating, c.rating) << c.name;
    }
    SUnitRatingInputs inputs;
    EXPECT_EQ(GetUnitRatingInputs(Type("Knight"), m_side, inputs), 1);
    EXPECT_EQ(inputs.magicMask, 1u << 3);
    EXPECT_EQ(inputs.defence[0], 10);
    EXPECT_EQ(GetUnitRatingInputs(-1, m_side, inputs), 0);
}

TEST_F(TypeCatalogues, ACategoryThatComesOrGoesKeepsTheOtherProducersUnitTypes)
{
    Place("Keep", 20, 20);
    m_ai->BuildUnitCatalogue();
    ASSERT_NE(UnitRecord("Pikeman"), nullptr);

    // The Hall may no longer be built and none stands: its units go, the Keep's stay.
    m_side->SetMaxCountLimitForObject(Type("Hall"), 0);
    m_ai->RecheckUnitTypes(static_cast<int32_t>(Category("Hall")));
    for (const char* name : {"Pikeman", "Knight", "Archer"})
        EXPECT_EQ(UnitRecord(name), nullptr) << name;
    for (const char* name : {"Peasant", "Mason", "Cart"})
        EXPECT_NE(UnitRecord(name), nullptr) << name;

    // The Keep may no longer be built but stands: its units stay. The Hall comes back with its units.
    m_side->SetMaxCountLimitForObject(Type("Keep"), 0);
    m_side->SetMaxCountLimitForObject(Type("Hall"), -1);
    m_ai->RecheckUnitTypes(static_cast<int32_t>(Category("Hall")));
    EXPECT_EQ(m_ai->m_aUnitTypes.GetSize(), 6);
    const CAIUnitType* pikeman = UnitRecord("Pikeman");
    ASSERT_NE(pikeman, nullptr);
    EXPECT_EQ(pikeman->unitClass, CAIUnitType::ClassFighterA);
    EXPECT_EQ(pikeman->producer, Type("Hall"));
}

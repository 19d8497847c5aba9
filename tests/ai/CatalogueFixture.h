#pragma once

// A computer side of race 1 on a small database for the catalogues and the order requests: building categories with
// the footprints and exits of their meshes, unit categories of every catalogue class, a weapon, an armour and a magic.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "objects/CParamDatabase.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/objects/ActiveTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cataloguetest
{

// Building categories (one record each, so each is a category of its own): the Barn needs no road beside it; the
// Hall (a factory) needs the Keep; factories and delivery buildings (kinds 1 and 2) keep a road side whatever their
// flag says;
// the Yard has a wide footprint without road side; the Shed has no exits; the Broken one names no class there is.
// The houses may stand on level 0 (type flag 0x10).
// Unit categories: a harvester, a builder, fighters of category A and B, armed and unarmed others, a unit whose
// producer the side may not have, and one the side may not have itself.
inline constexpr const char* kTypes = R"(
category race 1 type 4
record "Barn" size 125 @0 0x10111 @1 "Big" @13 40 @23 100 @92 6 @94 0x4010
category race 1 type 4
record "Hall" size 125 @0 0x10111 @1 "Big" @13 50 @23 100 @34 "Keep" @92 1 @93 2 @94 0x4010 @100 4
category race 1 type 4
record "Keep" size 125 @0 0x10111 @1 "Big" @13 100 @23 100 @92 2 @93 1 @94 0x4010 @100 4
category race 1 type 4
record "Yard" size 125 @0 0x10111 @1 "Wide" @13 10 @23 100 @92 6 @94 0x4010
category race 1 type 4
record "Shed" size 125 @0 0x10111 @1 "Small" @13 10 @23 100 @92 6 @94 0x10
category race 1 type 4
record "Broken" size 125 @0 0x70000000 @1 "Small" @92 6
category race 1 type 4
record "Forbidden" size 125 @0 0x10111 @1 "Small" @92 1 @93 3
category race 1 type 4
record "Loop1" size 125 @0 0x10111 @1 "Small" @34 "Loop2" @92 6
category race 1 type 4
record "Loop2" size 125 @0 0x10111 @1 "Small" @34 "Loop1" @92 6
category race 1 type 1
record "Peasant" size 141 @0 0x2300111 @1 "M1" @13 20 @23 50 @94 "Keep" @109 "Anim"
category race 1 type 1
record "Mason" size 142 @0 0x11300111 @1 "M1" @13 30 @23 50 @94 "Keep" @109 "Anim"
category race 1 type 1
record "Pikeman" size 135 @0 0x1300111 @1 "M1" @13 60 @23 200 @25 8 8 8 8 8 @62 "Spear" @94 "Hall" @109 "Anim" @129 0
category race 1 type 1
record "Knight" size 135 @0 0x1300111 @1 "M1" @13 150 @23 300 @62 "Spear" @64 "Mail" @66 "Spark" @94 "Hall" @109 "Anim" @129 0x84
category race 1 type 1
record "Archer" size 135 @0 0x300111 @1 "M1" @13 70 @23 120 @25 4 0 0 0 0 @62 "Bow" @94 "Hall" @109 "Anim"
category race 1 type 1
record "Cart" size 135 @0 0x300111 @1 "M1" @13 40 @23 100 @94 "Keep" @109 "Anim"
category race 1 type 1
record "Templar" size 135 @0 0x1300111 @1 "M1" @13 90 @23 100 @62 "Spear" @94 "Forbidden" @109 "Anim"
category race 1 type 1
record "Banned" size 135 @0 0x1300111 @1 "M1" @13 90 @23 100 @62 "Spear" @94 "Keep" @109 "Anim"
category race 0 type 2
record "Spear" size 64 @0 0x121 @1 "Zero" @26 3 @51 1 @52 "Thrust"
record "Bow" size 64 @0 0x121 @1 "Zero" @26 5 @51 3 @52 "Arrow"
record "Mail" size 53 @0 0x421 @1 "Zero" @39 10 6 2 0 2
record "Spark" size 100 @0 0x821 @1 "Zero" @37 3
category race 0 type 5
record "Thrust" size 59 @0 0x10411 @1 "Zero" @38 20 4 0 0 0
record "Arrow" size 59 @0 0x10411 @1 "Zero" @38 0 16 0 0 0
record "Anim" size 195 @0 0 @1 0
)";

// Footprint words: the pattern in bits 0-15 (row r, column c at bit 15 - 4r - c), the own cell's column in bits
// 30-31 and row in bits 28-29.
inline constexpr uint32_t Square3 = 0xEEE0u | (1u << 30) | (1u << 28);
inline constexpr uint32_t Wide4x2 = 0xFF00u;
inline constexpr uint32_t Tall2x4 = 0xCCCCu;
inline constexpr uint32_t Square2 = 0xCC00u;

} // namespace cataloguetest

class CatalogueFixture : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        // The big house lets units out two cells ahead of its own cell, and delivery buildings dock one cell beside.
        CMeshInfo big = Mesh("Big", {1, 1, 1, 1});
        big.m_slots[CBuilding::SlotExit].position = CShort3(512, 0, 0);
        big.m_slots[CBuilding::SlotDock].position = CShort3(0, 256, 0);
        CMeshInfo wide = Mesh("Wide", {1, 1, 1, 1});
        CMeshInfo small = Mesh("Small", {1, 1, 1, 1});
        small.m_slots[CBuilding::SlotExit].position = CShort3(256, 0, 0);
        for (int32_t q = 0; q < 4; ++q)
        {
            big.m_footprints[q] = cataloguetest::Square3;
            wide.m_footprints[q] = (q & 1) == 0 ? cataloguetest::Wide4x2 : cataloguetest::Tall2x4;
            small.m_footprints[q] = cataloguetest::Square2;
        }
        m_meshes.Register(big);
        m_meshes.Register(wide);
        m_meshes.Register(small);
        LoadTypes(std::string(cataloguetest::kTypes) + ExtraTypes());
        AddWorld(0);
        auto* gamePlayer = new CGamePlayer();
        EXPECT_EQ(gamePlayer->Init(1u << 1, 1, 1, CGamePlayer::ControlComputer, 0, 0, nullptr), 1);
        AddGamePlayer(gamePlayer);
        m_side = gamePlayer->GetPlayer(0);
        ASSERT_NE(m_side, nullptr);
        m_side->m_moneyMaximum = 5000.0f;
        m_side->m_money = 5000.0f;
        // The side may not have a Forbidden house nor a Banned unit.
        m_side->SetMaxCountLimitForObject(Type("Forbidden"), 0);
        m_side->SetMaxCountLimitForObject(Type("Banned"), 0);
        m_ai = m_side->GetAI();
        ASSERT_NE(m_ai, nullptr);
    }
    void TearDown() override
    {
        ReleaseMadeObjects(m_made);
        ActiveFixture::TearDown();
    }

    // Further records a fixture adds to the database.
    virtual std::string ExtraTypes() const { return {}; }

    static int32_t Type(const char* name) { return FindRecordByName(name); }
    static uint32_t Category(const char* name) { return static_cast<uint32_t>(Type(name)) & 0xFFFF0000u; }

    // A building of the side standing on the map.
    CBuilding* Place(const char* type, int32_t x, int32_t y)
    {
        auto* building = new CBuilding();
        EXPECT_EQ(building->InitFromType(Type(type)), 1) << type;
        building->SetPlayer(m_side);
        EXPECT_EQ(building->PlaceAtCell(x, y, 0, 0, 0, 0), 1) << type;
        EXPECT_TRUE(building->IsPlaced()) << type;
        m_made.push_back(building);
        return building;
    }

    const CAIBuildingType* BuildingRecord(const char* name) const
    {
        const int32_t at = m_ai->FindBuildingTypeRecord(Type(name));
        return at >= 0 ? &m_ai->m_aBuildingTypes[at] : nullptr;
    }
    const CAIUnitType* UnitRecord(const char* name) const
    {
        const int32_t at = m_ai->FindUnitTypeRecord(Type(name));
        return at >= 0 ? &m_ai->m_aUnitTypes[at] : nullptr;
    }

    CPlayer* m_side = nullptr;
    CAIPlayer* m_ai = nullptr;
    std::vector<CGeneric*> m_made;
};

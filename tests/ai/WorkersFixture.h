#pragma once

// The catalogue's computer side on open ground with workers of the real classes that record the commands the
// computer player gives them instead of acting on them: builder units, harvesters and fighting units, standing on
// the map, with look-round items that make guards (effect flag 0x40) and co-builders (0x80).
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "objects/harvest/CHarvester.h"
#include "objects/placement/C10211.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CBuilder.h"
#include "tests/ai/SiteSearchFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace workerstest
{

// A command as a unit got it: its number, first position, the level byte of its second and its target.
struct SOrder
{
    int32_t number = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    int32_t tag = 0;
    CGeneric* target = nullptr;
};

// The recording part every worker class shares.
template <class Base>
class Recording : public Base
{
public:
    using Base::SetCommand;
    int32_t SetCommand(CCommand* command) override
    {
        SOrder order;
        order.number = command->m_nCom;
        order.x = command->m_pos1.x;
        order.y = command->m_pos1.y;
        order.level = command->m_pos1.z;
        order.tag = command->m_pos2.z;
        order.target = command->GetTarget();
        orders.push_back(order);
        return 1;
    }
    // The command the unit works on, as its script would hold it.
    void Work(uint16_t number, int32_t x = 0, int32_t y = 0, int32_t level = 0, uint8_t tag = 0)
    {
        auto* command = new CCommand(number);
        command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(level));
        command->m_pos2.z = tag;
        this->SetCurrentCommand(command);
        command->Release();
    }
    void SetLevel(int32_t level) { this->m_ptLoc.z = static_cast<int16_t>(level << 13); }
    std::vector<SOrder> orders;
};

class Mason : public Recording<CBuildWorker>
{
public:
    // Walking to its work on the object (the command target held, the work cell reserved).
    void WorkOn(CGeneric* target) { SetWorkTargetReserved(target); }
    // A command target it does not work on.
    void HoldTarget(CGeneric* target) { SetCommandTarget(target); }
};
using Harvester = Recording<CHarvester>;
using Fighter = Recording<CBuilder>;

// Workers that may stand on open ground; look-round items: guards with a radius of 2 blocks and with the carrier
// alone, and a builder's tool.
inline constexpr const char* kWorkerTypes = R"(
category race 1 type 1
record "Worker" size 142 @0 0x11300111 @1 "M1" @13 30 @23 50 @99 100 100 100 100 0 0 0 @109 "Anim"
category race 1 type 1
record "Gatherer" size 141 @0 0x2300111 @1 "M1" @13 20 @23 50 @99 100 100 100 100 0 0 0 @109 "Anim"
category race 1 type 1
record "Guardsman" size 135 @0 0x1300111 @1 "M1" @13 60 @23 200 @99 100 100 100 100 0 0 0 @109 "Anim"
category race 1 type 4
record "Site" size 125 @0 0x10111 @1 "Small" @13 10 @23 100 @92 7 @94 0x10
category race 1 type 4
record "Tower" size 125 @0 0x10111 @1 "Small" @13 10 @23 100 @92 5 @94 0x10
category race 1 type 4
record "Refinery" size 125 @0 0x10111 @1 "Small" @13 10 @23 100 @92 2 @94 0x10
category race 0 type 3
record "Footing" size 50 @0 0x10211 @1 "Small" @23 300 @33 0
category race 0 type 2
record "Lantern" size 53 @0 0x221 @1 "Zero" @37 0x40 @38 2
record "Candle" size 53 @0 0x221 @1 "Zero" @37 0x40 @38 -1
record "Trowel" size 53 @0 0x221 @1 "Zero" @37 0x80 @38 -1
)";

} // namespace workerstest

class WorkersFixture : public SiteSearchFixture
{
protected:
    std::string ExtraTypes() const override { return workerstest::kWorkerTypes; }

    void TearDown() override
    {
        for (CAIPlatoon* platoon : m_platoons)
        {
            platoon->Dispose();
            platoon->Release();
        }
        m_platoons.clear();
        SiteSearchFixture::TearDown();
    }

    // A unit of the class and type, of the side, standing on the cell; the fixture releases it.
    template <class T>
    T* Unit(const char* type, int32_t x, int32_t y)
    {
        auto* unit = new T();
        EXPECT_EQ(unit->InitFromType(Type(type)), 1) << type;
        unit->SetPlayer(m_side);
        EXPECT_NE(unit->CreatePos(x, y, 0, 0, 0, 1), 0) << type << " at " << x << ", " << y;
        m_made.push_back(unit);
        return unit;
    }
    workerstest::Mason* MakeBuilder(int32_t x, int32_t y) { return Unit<workerstest::Mason>("Worker", x, y); }
    workerstest::Harvester* MakeHarvester(int32_t x, int32_t y) { return Unit<workerstest::Harvester>("Gatherer", x, y); }
    workerstest::Fighter* MakeFighter(int32_t x, int32_t y, const char* item = nullptr)
    {
        auto* unit = Unit<workerstest::Fighter>("Guardsman", x, y);
        if (item != nullptr)
        {
            EXPECT_GE(unit->AddEquipmentFromType(Type(item), 1, 0, 0, 0, nullptr), 0) << item;
        }
        return unit;
    }
    // A construction site of the side whose building to be is of the type (none: nullptr).
    CBuilding* Site(int32_t x, int32_t y, const char* finalType = "Barn")
    {
        CBuilding* site = Place("Site", x, y);
        if (finalType != nullptr)
        {
            auto* final = new CBuilding();
            EXPECT_EQ(final->InitFromType(Type(finalType)), 1);
            site->SetLinkedBuilding(final);
            m_made.push_back(final);
        }
        return site;
    }
    // A passive construction of the side standing on the cell (listed with the side, not on the map).
    CGeneric* Foundation(int32_t x, int32_t y)
    {
        auto* foundation = new C10211();
        EXPECT_EQ(foundation->InitFromType(Type("Footing")), 1);
        foundation->SetPosition(CShort3(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128), 0),
                                CByte3(), 0);
        m_side->AddFoundation(foundation);
        m_made.push_back(foundation);
        return foundation;
    }
    // A platoon of the side holding the unit, locked when asked.
    void JoinPlatoon(CActive* unit, bool locked)
    {
        auto* platoon = new CAIPlatoon();
        platoon->SetPlayer(m_side);
        platoon->SetStateBits(CAIPlatoon::StateLocked, locked ? 1 : 0);
        m_platoons.push_back(platoon);
        EXPECT_EQ(unit->SetPlatoon(platoon, 1), 1);
    }

    std::vector<CAIPlatoon*> m_platoons;
};

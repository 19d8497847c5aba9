// Flying units in flight: a flyer crossing to its destination and landing, the step rules of take-off and landing,
// and a crowd of flyers crossing a ridge in both directions without ever sharing a band of a cell.
#include "app/state/GameFlowValues.h"
#include "core/CRefCountedPtr.h"
#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ObjectCreation.h"
#include "objects/units/AirBands.h"
#include "objects/units/CMoveable.h"
#include "objects/units/HookPointCache.h"
#include "objects/units/RouteRations.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"
#include "world/route/AirRoute.h"
#include "world/route/CPathRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// "Air": step timing (multipliers 64), animations 0 to 2 standing, deaths 69 to 72 at 20-23 ... 32-35. Every terrain
// class (the air is class 6) steps at factor 8. "Rotor" spins (body kind 2).
constexpr const char* kFlightTypes = R"(
category type 5
record "Glider" size 135 @0 0x300111 @1 "M1" @23 100 @31 3 @99 8 8 8 8 8 8 8 @109 "Air"
record "Rotor" size 135 @0 0x300111 @1 "M1" @23 100 @31 3 @97 2 @99 8 8 8 8 8 8 8 @109 "Air"
record "Spinner" size 135 @0 0x300111 @1 "M1" @23 100 @31 3 @97 3 @99 8 8 8 8 8 8 8 @109 "Air"
record "AirGuide" size 94 @0 0x1040211 @1 "M1" @23 10 @33 8
record "Air" size 260 @0 8 8 8 8 8 8 8 @7 64 90 64 64 64 64 64 64 64 64 64 64 @19 1 @20 1 @157 20 23 24 27 28 31 32 35
)";

class Flight : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kFlightTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        AddWorld(0);
        m_owner = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        ResetRouteRations();
    }
    void TearDown() override
    {
        for (CMoveable* unit : m_units)
        {
            unit->UnregisterNet(0);
            unit->ReleaseHeld(0);
            unit->Release();
        }
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ResetRouteRations();
        ObjectFixture::TearDown();
    }

    CMoveable* Place(const char* type, int32_t x, int32_t y, bool owned = true)
    {
        auto* unit =
            dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), owned ? m_owner : nullptr, 1, 0));
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->PlaceAtCellEx(x, y, 0, 64, 0, 0, 0), 1);
        m_units.push_back(unit);
        return unit;
    }

    // One tick of every unit, with the route rations moved on.
    void Tick()
    {
        StepRouteRations();
        for (CMoveable* unit : m_units)
            unit->StepState();
        g_nGameTick = g_nGameTick + 1;
    }

    // The bands each unit holds in its own cell, none shared.
    void ExpectNoSharedBands(int32_t tick)
    {
        std::map<std::pair<int32_t, int32_t>, uint32_t> held;
        for (CMoveable* unit : m_units)
        {
            const uint32_t first = static_cast<uint32_t>(unit->m_airRoute & 0xFF);
            if ((first >> 4) == 0)
                continue;
            const int32_t a = static_cast<int32_t>(first & 0xF) - 1;
            const int32_t b = static_cast<int32_t>(first >> 4) - 1;
            const uint32_t bands = airbands::RangeBits(std::min(a, b), std::max(a, b));
            uint32_t& cell = held[{unit->GetPosition().GetCellX(), unit->GetPosition().GetCellY()}];
            EXPECT_EQ(cell & bands, 0u) << "tick " << tick << " cell " << unit->GetPosition().GetCellX() << ","
                                        << unit->GetPosition().GetCellY();
            cell |= bands;
        }
    }

    CPlayer* m_owner = nullptr;
    std::vector<CMoveable*> m_units;
};

} // namespace

TEST_F(Flight, AFlyerCrossesToItsDestinationAndLands)
{
    CMoveable* glider = Place("Glider", 10, 10);
    ASSERT_NE(glider, nullptr);
    ASSERT_EQ(glider->m_airRoute, 0x11u);
    glider->MoveToC(20, 14, 0);
    int32_t tick = 0;
    for (; tick < 2000 && (glider->m_dwMoveFlags & CMoveable::MoveLanded) == 0; ++tick)
        Tick();
    EXPECT_EQ(glider->GetPosition().GetCellX(), 20);
    EXPECT_EQ(glider->GetPosition().GetCellY(), 14);
    EXPECT_NE(glider->m_dwMoveFlags & CMoveable::MoveLanded, 0u) << tick;
    for (int32_t i = 0; i < 50; ++i)
        Tick();
    // Landed: no band held anywhere, its ground cell marked.
    EXPECT_EQ(glider->m_airRoute, 0u);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(CellLayers().presenceMask[CellIndex(x, y)] & airbands::AllBands, 0) << x << "," << y;
    EXPECT_NE(CellOccupancy(CellLayers().cellWord[CellIndex(20, 14)], 0), 0u);
}

namespace
{

// A ridge across the middle columns: the ground of the air 8 bands up, its lowest free band 8.
void RaiseRidge()
{
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 30; x <= 33; ++x)
        {
            CellLayers().groundClass[CellIndex(x, y)] = 48 * 8;
            SetHeightClass(CellLayers(), x, y, 0);
        }
}

} // namespace

TEST_F(Flight, ACrowdCrossesARidgeBothWaysWithoutSharingABandAndLandsTheSameEveryRun)
{
    RaiseRidge();
    std::vector<std::vector<int32_t>> runs;
    for (int32_t run = 0; run < 2; ++run)
    {
        g_nGameTick = 1;
        ResetRouteRations();
        for (int32_t i = 0; i < 10; ++i)
        {
            Place("Glider", 5, 10 + 2 * i)->MoveToC(55, 10 + 2 * i, 0);
            Place(i % 2 == 0 ? "Glider" : "Rotor", 55, 10 + 2 * i)->MoveToC(5, 11 + 2 * i, 0);
        }
        int32_t tick = 0;
        auto landed = [&]()
        {
            for (CMoveable* unit : m_units)
                if ((unit->m_dwMoveFlags & CMoveable::MoveLanded) == 0 || unit->GetState() != CMoveable::StateIdle)
                    return false;
            return true;
        };
        for (; tick < 6000 && !landed(); ++tick)
        {
            Tick();
            ExpectNoSharedBands(tick);
            if (HasFailure())
                return;
        }
        EXPECT_TRUE(landed()) << "run " << run << " after " << tick << " ticks";
        std::vector<int32_t> positions;
        for (CMoveable* unit : m_units)
        {
            positions.push_back(unit->GetPosition().GetUX());
            positions.push_back(unit->GetPosition().GetUY());
            positions.push_back(unit->GetPosition().GetUZ());
        }
        for (size_t i = 0; i < m_units.size(); ++i)
        {
            const int32_t x = m_units[i]->GetPosition().GetCellX();
            EXPECT_EQ(x, i % 2 == 0 ? 55 : 5) << i;
        }
        runs.push_back(positions);
        for (CMoveable* unit : m_units)
        {
            unit->UnregisterNet(0);
            unit->ReleaseHeld(0);
            unit->Release();
        }
        m_units.clear();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(Flight, ALandedRotorSpinsUpBeforeItLiftsOffAndGlidersRiseAtOnce)
{
    for (const auto& [type, y] : {std::pair<const char*, int32_t>{"Rotor", 30}, {"Glider", 40}})
    {
        // Every band of the cell held: placed, it stays landed.
        CellLayers().presenceMask[CellIndex(30, y)] = airbands::AllBands;
        CMoveable* unit = Place(type, 30, y);
        ASSERT_NE(unit->m_dwMoveFlags & CMoveable::MoveLanded, 0u);
        CellLayers().presenceMask[CellIndex(30, y)] = 0;
        unit->MoveTo(36, y, 0);
        std::vector<int32_t> kinds;
        for (int32_t tick = 0; tick < 4000 && (kinds.empty() || kinds.back() != CMoveable::FlightRise); ++tick)
        {
            const int32_t before = unit->m_wStepLeft;
            Tick();
            if (unit->m_wStepLeft > before || (before == 0 && unit->m_wStepLeft != 0))
                kinds.push_back(unit->GetLastFlightStepKind());
        }
        ASSERT_FALSE(kinds.empty()) << type;
        const bool rotor = std::string(type) == "Rotor";
        size_t i = 0;
        if (rotor)
        {
            // Spin-up steps until the rotor turns at 126, then the rise.
            ASSERT_EQ(kinds[0], CMoveable::FlightSpinUp);
            while (i < kinds.size() && kinds[i] == CMoveable::FlightSpinUp)
                ++i;
            EXPECT_GE(unit->m_wSpinRate, 126);
        }
        ASSERT_LT(i, kinds.size()) << type;
        EXPECT_EQ(kinds[i], CMoveable::FlightRise) << type;
        // At the end of the rise it counts as in the air.
        for (int32_t tick = 0; tick < 400 && (unit->m_dwMoveFlags & CMoveable::MoveLanded) != 0; ++tick)
            Tick();
        EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveLanded, 0u) << type;
    }
}

TEST_F(Flight, AFlyerSavedInFlightHoldsTheSameBandsAfterItsLoad)
{
    RaiseRidge();
    // Without owner: the saved form then holds the unit alone.
    CMoveable* glider = Place("Glider", 20, 20, false);
    glider->MoveToC(45, 22, 0);
    for (int32_t tick = 0; tick < 5000 && ((glider->m_airRoute >> 8) == 0 || glider->m_lastFlightStepMoved == 0);
         ++tick)
        Tick();
    // Mid-route, with bands planned ahead and the cell ahead reserved in them, on a step over the ground.
    ASSERT_NE(glider->m_airRoute >> 8, 0u);
    ASSERT_NE(glider->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
    ASSERT_EQ(glider->m_lastFlightStepMoved, 1);
    const std::vector<uint16_t> before(CellLayers().presenceMask, CellLayers().presenceMask + CCellLayers::Cells);
    // The ground marks: a flyer in the air holds none, neither under it nor ahead.
    const auto groundMarks = []
    {
        std::vector<uint32_t> marks;
        for (int32_t i = 0; i < CCellLayers::Cells; ++i)
            marks.push_back(CellOccupancy(CellLayers().cellWord[i], 0));
        return marks;
    };
    const std::vector<uint32_t> groundBefore = groundMarks();
    const uint64_t airRoute = glider->m_airRoute;
    const std::vector<uint8_t> bytes = SaveObject(glider);
    if (const char* folder = std::getenv("TARNHELVE_UNIT_SEEDS"))
    {
        if (FILE* file = std::fopen((std::string(folder) + "/flyer_in_flight").c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    // It leaves the map with every band it held; its copy, entered again, holds them all once more.
    glider->UnregisterNet(0);
    for (int32_t i = 0; i < CCellLayers::Cells; ++i)
        ASSERT_EQ(CellLayers().presenceMask[i] & airbands::AllBands, 0) << i;
    EXPECT_EQ(groundMarks(), groundBefore);
    auto* copy = dynamic_cast<CMoveable*>(LoadObject(bytes));
    ASSERT_NE(copy, nullptr);
    m_units.push_back(copy);
    EXPECT_EQ(copy->m_airRoute, airRoute);
    EXPECT_EQ(copy->m_lastFlightStepMoved, 1);
    copy->AfterLoad();
    const std::vector<uint16_t> after(CellLayers().presenceMask, CellLayers().presenceMask + CCellLayers::Cells);
    EXPECT_EQ(after, before);
    EXPECT_EQ(groundMarks(), groundBefore);
}

TEST_F(Flight, AnIdleFlyerSinksBandByBandToTheGroundBand)
{
    // Bands 0 to 2 held when it is placed: it takes band 3; once they are free again it sinks while idle.
    CellLayers().presenceMask[CellIndex(25, 25)] = 0x7;
    CMoveable* glider = Place("Glider", 25, 25);
    ASSERT_EQ(glider->m_airRoute, 0x44u);
    CellLayers().presenceMask[CellIndex(25, 25)] &= ~0x7;
    std::vector<int32_t> bands;
    for (int32_t tick = 0; tick < 2000; ++tick)
    {
        Tick();
        const int32_t band = static_cast<int32_t>(glider->m_airRoute & 0xF) - 1;
        if (bands.empty() || bands.back() != band)
            bands.push_back(band);
    }
    EXPECT_EQ(bands, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(glider->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(CellLayers().presenceMask[CellIndex(25, 25)], 0x3);
}

TEST_F(Flight, ABlockedFlyerIsCutBackAndTheSecondReSearchOfATickIsRefused)
{
    // The cells east of both flyers are full to the top: no band reaches them.
    CMoveable* first = Place("Glider", 10, 10);
    CMoveable* second = Place("Glider", 10, 12);
    for (CMoveable* unit : {first, second})
    {
        unit->MoveTo(20, unit->GetPosition().GetCellY(), 0);
        CellLayers().presenceMask[CellIndex(11, unit->GetPosition().GetCellY())] = airbands::AllBands;
    }
    int32_t present = 0;
    int32_t next = 0;
    // The first re-search of the tick is counted: the flyer waits the ration's 40 ticks.
    EXPECT_EQ(first->NextFlightDirection(10, 10, present, next, 0), CMoveable::RouteWaitRation);
    // The second is refused: cut back to its route head and present band, it waits 20 ticks.
    EXPECT_EQ(second->NextFlightDirection(10, 12, present, next, 0), CMoveable::RouteWaitShort);
    for (CMoveable* unit : {first, second})
    {
        EXPECT_EQ(unit->m_route >> 59, 0u);
        EXPECT_EQ(unit->m_airRoute, 0x11u);
        EXPECT_EQ(present, unit->GetPosition().GetHeight());
    }
    EXPECT_EQ(FlyerRouteRation().GetRefusals(), 1u);
}

TEST_F(Flight, AirRoutesRunStraightAndStopBeforeBlockedAir)
{
    // Ten cells east: complete (flag A), every step east.
    uint64_t route = airroute::FindAirRoute(10, 10, 20, 10, 1);
    EXPECT_EQ(route >> 59, 10u);
    EXPECT_NE(route & (1ull << 57), 0u);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ((route >> (3 * i)) & 7, 1u) << i;
    // Diagonal first while both differences are large.
    EXPECT_EQ(airroute::FindAirRoute(10, 10, 13, 13, 1) & 7, 6u);
    // Blocked air at (15, 10): the line ends before it, incomplete.
    CellLayers().groundClass[CellIndex(15, 10)] = 0xF000;
    route = airroute::FindAirRoute(10, 10, 20, 10, 1);
    EXPECT_EQ(route >> 59, 4u);
    EXPECT_EQ(route & (1ull << 57), 0u);
    // Longer than 18 cells: cut at 18 without flag A.
    route = airroute::FindAirRoute(10, 30, 40, 30, 1);
    EXPECT_EQ(route >> 59, 18u);
    EXPECT_EQ(route & (1ull << 57), 0u);

    // Appending: onto an empty route the extension; else up to 18, flag A only when all of it fitted.
    const uint64_t two = (2ull << 59) | 1u | (1u << 3);
    const uint64_t threeComplete = (3ull << 59) | (1ull << 57) | 2u | (2u << 3) | (2u << 6);
    EXPECT_EQ(airroute::AppendAirRoute(0, threeComplete), threeComplete);
    const uint64_t joined = airroute::AppendAirRoute(two, threeComplete);
    EXPECT_EQ(joined >> 59, 5u);
    EXPECT_NE(joined & (1ull << 57), 0u);
    EXPECT_EQ((joined >> 6) & 0x1FF, 2u | (2u << 3) | (2u << 6));
    const uint64_t long17 = (17ull << 59);
    const uint64_t cut = airroute::AppendAirRoute(long17, threeComplete);
    EXPECT_EQ(cut >> 59, 18u);
    EXPECT_EQ(cut & (1ull << 57), 0u);
}

// ---- Making way in the air ----

namespace
{

uint32_t HeldBands(int32_t x, int32_t y)
{
    return CellLayers().presenceMask[CellIndex(x, y)] & airbands::AllBands;
}

} // namespace

TEST_F(Flight, AFlyerAskedToMakeWayRisesByTheBandsAskedForWhenTheBandAboveIsFree)
{
    struct Case
    {
        int32_t asked;
        int32_t cost;
        int32_t code;
        uint64_t airRoute;
        uint32_t held;
    };
    // On band 0 (holding bands 0 and 1): asked for r, it rises r + 1 bands in its own cell, holding the bands passed.
    const Case cases[] = {
        {0, 10, 9, 0x21, 0x7},
        {1, 20, 10, 0x31, 0xF},
        {2, 30, 11, 0x41, 0x1F},
    };
    int32_t y = 10;
    for (const Case& c : cases)
    {
        CMoveable* glider = Place("Glider", 10, y);
        ASSERT_EQ(glider->m_airRoute, 0x11u);
        EXPECT_EQ(glider->MakeWayCost(0, 0, c.asked), c.cost) << c.asked;
        EXPECT_EQ(glider->m_stepCode & 0xF, c.code) << c.asked;
        EXPECT_EQ(glider->StepAside(c.cost, 3), 10) << c.asked;
        EXPECT_EQ(glider->m_stepCode >> 4, 3);
        EXPECT_EQ(glider->m_airRoute, c.airRoute) << c.asked;
        EXPECT_EQ(HeldBands(10, y), c.held) << c.asked;
        EXPECT_EQ(glider->m_dwMoveFlags & (CMoveable::MoveMakingWay | CMoveable::MoveAheadReserved),
                  CMoveable::MoveMakingWay | CMoveable::MoveAheadReserved);
        EXPECT_EQ(glider->GetState(), CMoveable::StateMove);
        y += 2;
    }
}

TEST_F(Flight, AFlyerBelowAnotherPassesTheRequestUpAndRisesOnceTheUpperOneHasRisen)
{
    CMoveable* lower = Place("Glider", 20, 20);
    CMoveable* upper = Place("Glider", 20, 20);
    ASSERT_EQ(lower->m_airRoute, 0x11u);
    ASSERT_EQ(upper->m_airRoute, 0x33u);
    // The band the lower one needs (2) is the upper one's own: the upper one must rise two bands (code 10).
    EXPECT_EQ(lower->MakeWayCost(1, 0, 0), 30);
    EXPECT_EQ(lower->m_stepCode & 0xF, 9);
    EXPECT_EQ(upper->m_stepCode & 0xF, 10);
    // The upper one goes first; the lower one waits to be released.
    EXPECT_EQ(lower->StepAside(30, 2), 20);
    EXPECT_EQ(upper->m_airRoute, 0x53u);
    EXPECT_EQ(HeldBands(20, 20), 0x3Fu);
    EXPECT_NE(upper->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
    EXPECT_NE(lower->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
    EXPECT_EQ(lower->m_wStepLeft, 0x7FFF);
    EXPECT_EQ(lower->m_airRoute, 0x11u);

    // The upper one rises two bands and, once there, lets the lower one go, which rises one band; no band of the
    // cell is ever held by both.
    int32_t released = -1;
    int32_t lowerTop = 0;
    int32_t upperTop = 0;
    for (int32_t tick = 0; tick < 400; ++tick)
    {
        Tick();
        ExpectNoSharedBands(tick);
        if (released < 0 && (lower->m_dwMoveFlags & CMoveable::MoveWaitingAhead) == 0)
            released = tick;
        lowerTop = std::max(lowerTop, static_cast<int32_t>(lower->m_airRoute >> 4 & 0xF) - 1);
        upperTop = std::max(upperTop, static_cast<int32_t>(upper->m_airRoute >> 4 & 0xF) - 1);
    }
    EXPECT_GT(released, 0);
    EXPECT_EQ(upperTop, 4);
    EXPECT_EQ(lowerTop, 1);
}

TEST_F(Flight, TheSearchForRoomInTheAirFollowsOneStraightLine)
{
    // A glider on band 0: its line runs east (direction 1). Its own cell is full.
    CMoveable* glider = Place("Glider", 20, 30);
    struct Case
    {
        const char* what;
        uint64_t route;
        bool eastFull;
        bool eastBlocked;
        int32_t answer;
        int32_t spotX;
    };
    const Case cases[] = {
        {"the next cell east has room", 0, false, false, 1, 21},
        {"east is the asker's own way", 1, false, false, 0, 20},
        {"the air east is blocked", 0, false, true, 0, 20},
        {"one further east has room", 0, true, false, 2, 21},
    };
    for (const Case& c : cases)
    {
        CellLayers().presenceMask[CellIndex(20, 30)] = airbands::AllBands;
        CellLayers().presenceMask[CellIndex(21, 30)] = c.eastFull ? airbands::AllBands : 0;
        CellLayers().groundClass[CellIndex(21, 30)] = c.eastBlocked ? 0xF000 : 0;
        int32_t x = 20;
        int32_t y = 30;
        EXPECT_EQ(glider->FindAirSpot(1, c.route, x, y, 1), c.answer) << c.what;
        EXPECT_EQ(x, c.spotX) << c.what;
        EXPECT_EQ(y, 30) << c.what;
    }
    // A cell with room answers at once.
    CellLayers().presenceMask[CellIndex(20, 30)] = 0x3;
    CellLayers().presenceMask[CellIndex(21, 30)] = 0;
    CellLayers().groundClass[CellIndex(21, 30)] = 0;
    int32_t x = 20;
    int32_t y = 30;
    EXPECT_EQ(glider->FindAirSpot(1, 0, x, y, 0), 0);
    EXPECT_EQ(x, 20);
}

TEST_F(Flight, AFlyerThatCannotRiseStepsAsideAlongItsLineToACellWithRoom)
{
    CMoveable* lower = Place("Glider", 20, 40);
    CMoveable* upper = Place("Glider", 20, 40);
    // The flyer above waits for another itself, so it makes way for nobody: the lower one looks for room.
    upper->m_dwMoveFlags |= CMoveable::MoveWaitingAhead;
    EXPECT_EQ(lower->MakeWayCost(1, 0, 0), 10);
    EXPECT_EQ(lower->m_stepCode & 0xF, 1);
    EXPECT_EQ(lower->StepAside(10, 2), 10);
    EXPECT_EQ(lower->m_destX, 21);
    EXPECT_EQ(lower->m_destY, 40);
    EXPECT_NE(lower->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
    EXPECT_EQ(lower->GetState(), CMoveable::StateMove);
}

TEST_F(Flight, ALandedFlyerInAWalkersWayIsFoundOnTheGroundAndLiftsOffToLetItPass)
{
    CellLayers().presenceMask[CellIndex(30, 50)] = airbands::AllBands;
    CMoveable* rotor = Place("Rotor", 30, 50);
    ASSERT_NE(rotor->m_dwMoveFlags & CMoveable::MoveLanded, 0u);
    ASSERT_EQ(rotor->m_airRoute, 0u);
    CellLayers().presenceMask[CellIndex(30, 50)] = 0;
    CRefPtr<CMapObject> found;
    GetMovingUnitInCell(30, 50, 0, found);
    EXPECT_EQ(found.Get(), rotor);
    // A walker asks with 2: three bands up from the ground, off the ground first.
    EXPECT_EQ(rotor->MakeWayCost(0, 0, 2), 30);
    EXPECT_EQ(rotor->m_stepCode & 0xF, 11);
    EXPECT_EQ(rotor->StepAside(30, 1), 10);
    EXPECT_EQ(rotor->m_airRoute, 0x41u);
    EXPECT_EQ(HeldBands(30, 50), 0x1Fu);
    EXPECT_NE(rotor->m_dwMoveFlags & CMoveable::MoveLiftingOff, 0u);
    // It spins up, rises and leaves the ground cell free for the walker.
    int32_t tick = 0;
    for (; tick < 400 && CellOccupancy(CellLayers().cellWord[CellIndex(30, 50)], 0) != 0; ++tick)
        Tick();
    EXPECT_EQ(CellOccupancy(CellLayers().cellWord[CellIndex(30, 50)], 0), 0u) << tick;
    EXPECT_EQ(rotor->m_dwMoveFlags & (CMoveable::MoveLanded | CMoveable::MoveLiftingOff), 0u);
    EXPECT_GT(rotor->GetPosition().GetHeight(), 0);
}

TEST_F(Flight, AFlyerHoldingABandIsAirborneFiresFromItsBandAndFallsWhenKilled)
{
    CMoveable* flying = Place("Glider", 40, 10);
    CellLayers().presenceMask[CellIndex(40, 12)] = 0x7;
    CMoveable* high = Place("Glider", 40, 12);
    CellLayers().presenceMask[CellIndex(40, 14)] = airbands::AllBands;
    CMoveable* landed = Place("Glider", 40, 14);
    ASSERT_EQ(high->m_airRoute, 0x44u);
    ASSERT_EQ(landed->m_airRoute, 0u);
    struct Case
    {
        CMoveable* unit;
        int32_t airborne;
        int32_t fireBand;
        bool falls;
    };
    const Case cases[] = {{flying, 1, 0, true}, {high, 1, 3, true}, {landed, 0, 0, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.unit->IsAirborne(), c.airborne);
        int32_t step = -1;
        EXPECT_EQ(c.unit->FindRaisedFirePoint(c.unit->GetPosition(), step), c.airborne);
        EXPECT_EQ(step, c.fireBand);
        c.unit->Destroy(0);
        EXPECT_EQ(c.unit->attackPose == CMoveable::AnimFalling, c.falls) << c.unit->attackPose;
    }
}

// ---- Guidance, the region check and the arrival check of flight routes ----

namespace
{

// An object in a blocked cell that guides flyers by a fixed answer.
class AirGuide : public C1040211
{
public:
    int32_t GetGuideDirection(CGeneric*) override { return m_answer; }
    int32_t m_answer = -1;
};

uint32_t GroundMark(int32_t x, int32_t y)
{
    return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0);
}

void SetGroundMark(int32_t x, int32_t y, uint32_t mark)
{
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    word = WithCellOccupancy(word, 0, mark);
}

AirGuide* NewAirGuide(int32_t x, int32_t y)
{
    auto* guide = new AirGuide();
    EXPECT_EQ(guide->InitFromType(FindRecordByName("AirGuide")), 1);
    guide->CreatePos(x, y, 0, 0, 0, 0);
    SetGroundMark(x, y, CMoveable::MarkBlocked);
    return guide;
}

} // namespace

TEST_F(Flight, AGuidedFlyerGoesWhereTheGuideAheadSays)
{
    // The guide stands east of the flyer, in its blocked cell; north-east lies a cell type without terrain class and
    // south-east a blocked cell of nobody's.
    AirGuide* guide = NewAirGuide(11, 10);
    uint32_t& northEast = CellLayers().cellWord[CellIndex(11, 9)];
    northEast = (northEast & ~CCellLayers::CellTypeMask) | 11;
    SetGroundMark(11, 11, CMoveable::MarkBlocked);
    constexpr int32_t kSearchedOn = 100;
    struct Case
    {
        const char* name;
        int32_t answer;
        int32_t expected;
        bool stillGuided;
    };
    const Case cases[] = {
        {"a direction onto a free cell", 2, 2, true},
        {"into the guide's own blocked cell", 1, 1, true},
        {"wait a tick", CMapObject::GuideWaitTick, -1, true},
        {"a cell that cannot be entered", 5, CMoveable::RouteWaitGuideTarget, true},
        {"a cell blocked by another", 6, CMoveable::RouteWaitBlocked, true},
        {"stop", CMapObject::GuideStop, CMoveable::RouteStop, true},
        // Guidance ends and the flyer plans its way on through the air.
        {"no more guidance", CMapObject::GuideNone, kSearchedOn, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMoveable* glider = Place("Glider", 10, 10);
        ASSERT_NE(glider, nullptr);
        glider->m_destX = glider->m_planDestX = 20;
        glider->m_route = unitroute::Make({1}, unitroute::FlagA);
        glider->m_dwMoveFlags = (glider->m_dwMoveFlags & ~CMoveable::MoveAheadReserved) | CMoveable::MoveGuided;
        guide->m_answer = c.answer;
        int32_t present = -1;
        int32_t next = -1;
        const int32_t answer = glider->NextFlightDirection(10, 10, present, next, 0);
        EXPECT_EQ((glider->m_dwMoveFlags & CMoveable::MoveGuided) != 0, c.stillGuided);
        if (c.expected == kSearchedOn)
        {
            EXPECT_GE(answer, 0);
            EXPECT_LT(answer, 8);
        }
        else
        {
            EXPECT_EQ(answer, c.expected);
            EXPECT_EQ(present, glider->GetPosition().GetHeight());
        }
        if (c.expected >= 0 && c.expected < 8)
        {
            EXPECT_NE(glider->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
            EXPECT_EQ(unitroute::Count(glider->m_route), 0);
            EXPECT_EQ(unitroute::Head(glider->m_route), c.expected);
            // A free target is reserved on the ground level; the guide's own blocked cell stays blocked.
            const int32_t tx = 10 + unitwalk::DirectionDx[c.expected];
            const int32_t ty = 10 + unitwalk::DirectionDy[c.expected];
            EXPECT_EQ(GroundMark(tx, ty), c.expected == 1 ? CMoveable::MarkBlocked : CMoveable::MarkReserved);
            if (c.expected != 1)
                SetGroundMark(tx, ty, CMoveable::MarkFree);
        }
        glider->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        glider->UnregisterNet(0);
        glider->ReleaseHeld(0);
        glider->Release();
        m_units.clear();
    }
    guide->UnregisterNet(0);
    guide->Release();
}

TEST_F(Flight, AGuidedFlyerInABlockedCellAsksTheUnitAheadToMakeWayAndKeepsItsRoute)
{
    // The flyer stands in the guide's blocked cell; the cell the guide points to is reserved by a unit.
    CMoveable* glider = Place("Glider", 30, 30);
    ASSERT_NE(glider, nullptr);
    AirGuide* guide = NewAirGuide(30, 30);
    guide->m_answer = 2;
    SetGroundMark(30, 31, CMoveable::MarkReserved);
    const uint64_t route = unitroute::Make({1, 1}, unitroute::FlagA);
    glider->m_route = route;
    glider->m_dwMoveFlags = (glider->m_dwMoveFlags & ~CMoveable::MoveAheadReserved) | CMoveable::MoveGuided;
    int32_t present = -1;
    int32_t next = -1;
    // Entering a cell it waits; the route and the reservation stay as they were.
    EXPECT_EQ(glider->NextFlightDirection(30, 30, present, next, 1), CMoveable::RouteWaitShort);
    EXPECT_EQ(glider->m_route, route);
    EXPECT_EQ(GroundMark(30, 31), static_cast<uint32_t>(CMoveable::MarkReserved));
    EXPECT_EQ(glider->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
    // From the centre the making way is asked for; nothing moves there, and the route still stands.
    const int32_t answer = glider->NextFlightDirection(30, 30, present, next, 0);
    EXPECT_LT(answer, 0);
    EXPECT_EQ(glider->m_route, route);
    EXPECT_EQ(present, glider->GetPosition().GetHeight());
    guide->UnregisterNet(0);
    guide->Release();
}

TEST_F(Flight, TheRegionCheckDropsARouteWhoseRegionIsGoneOrWhoseDestinationMoved)
{
    // The flyer's own route is a detour to (10, 5): east, five times north, west. A fresh search flies straight.
    const uint64_t detour = unitroute::Make({1, 0, 0, 0, 0, 0, 3}, unitroute::FlagA);
    struct Case
    {
        const char* name;
        bool deadRegion;
        int32_t destX;
        int32_t destY;
        int32_t answer;
        bool routeKept;
    };
    const Case cases[] = {
        {"an empty region path and the destination planned for", false, 10, 5, 1, true},
        {"a region of the path is gone", true, 10, 5, 0, false},
        {"the destination moved", false, 4, 10, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMoveable* glider = Place("Glider", 10, 10);
        ASSERT_NE(glider, nullptr);
        ASSERT_EQ(glider->m_airRoute, 0x11u);
        glider->m_destX = glider->m_planDestX = 10;
        glider->m_destY = glider->m_planDestY = 5;
        glider->m_route = detour;
        if (c.deadRegion)
            glider->m_regionPath.push_back(CRefCountedPtr<CPathRegion>::Adopted(new CPathRegion));
        glider->m_destX = static_cast<uint8_t>(c.destX);
        glider->m_destY = static_cast<uint8_t>(c.destY);
        int32_t present = -1;
        int32_t next = -1;
        EXPECT_EQ(glider->NextFlightDirection(10, 10, present, next, 0), c.answer);
        EXPECT_EQ((glider->m_route & ~7ull) == (detour & ~7ull), c.routeKept);
        EXPECT_TRUE(glider->m_regionPath.empty());
        EXPECT_EQ(glider->m_planDestX, c.destX);
        EXPECT_EQ(glider->m_planDestY, c.destY);
        // The bands planned ahead lie along the route it answered.
        const int32_t nx = 10 + unitwalk::DirectionDx[c.answer];
        const int32_t ny = 10 + unitwalk::DirectionDy[c.answer];
        EXPECT_NE(HeldBands(nx, ny), 0u);
        glider->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        glider->UnregisterNet(0);
        glider->ReleaseHeld(0);
        glider->Release();
        m_units.clear();
        for (int32_t i = 0; i < CCellLayers::Cells; ++i)
            ASSERT_EQ(CellLayers().presenceMask[i] & airbands::AllBands, 0) << i;
    }
}

TEST_F(Flight, AFlyerArrivingFromAMoveAtACrowdedDestinationMovesOnToACellWithRoom)
{
    struct Case
    {
        const char* name;
        uint8_t moved;
        int32_t advance;
        bool crowded;
        int32_t answer;
        int32_t destX;
    };
    // The flyer holds band 0 at (30, 30), its destination; its line of search runs east (band 0 + 1).
    const Case cases[] = {
        {"moved here into a crowded cell", 1, 0, true, 1, 31},
        {"turned or hovered here", 0, 0, true, CMoveable::RouteArrived, 30},
        {"moved here into a cell with room", 1, 0, false, CMoveable::RouteArrived, 30},
        {"entering the cell", 1, 1, true, CMoveable::RouteArrived, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMoveable* glider = Place("Glider", 30, 30);
        ASSERT_NE(glider, nullptr);
        ASSERT_EQ(glider->m_airRoute, 0x11u);
        glider->m_dwDestFlags |= CMoveable::DestStopShort;
        glider->m_lastFlightStepMoved = c.moved;
        // Other flyers' bands 4 to 13.
        const uint16_t others = c.crowded ? static_cast<uint16_t>(airbands::RangeBits(4, 13)) : 0;
        CellLayers().presenceMask[CellIndex(30, 30)] |= others;
        int32_t present = -1;
        int32_t next = -1;
        EXPECT_EQ(glider->NextFlightDirection(30, 30, present, next, c.advance), c.answer);
        EXPECT_EQ(glider->m_destX, c.destX);
        EXPECT_EQ(glider->m_destY, 30);
        // Its own bands are held again after the look round.
        EXPECT_EQ(HeldBands(30, 30) & 0x3u, 0x3u);
        if (c.answer == 1)
        {
            EXPECT_EQ(glider->m_dwDestFlags, 0xFFFFFFFFu);
            EXPECT_NE(glider->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
            EXPECT_NE(HeldBands(31, 30), 0u);
        }
        else
            EXPECT_EQ(present, airbands::BandHeight(30, 30, 0));
        CellLayers().presenceMask[CellIndex(30, 30)] &= static_cast<uint16_t>(~others);
        glider->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        glider->UnregisterNet(0);
        glider->ReleaseHeld(0);
        glider->Release();
        m_units.clear();
        for (int32_t i = 0; i < CCellLayers::Cells; ++i)
            ASSERT_EQ(CellLayers().presenceMask[i] & airbands::AllBands, 0) << i;
    }
}

TEST_F(Flight, AFlyerSentToACrowdedCellSettlesInTheNextCellWithRoom)
{
    // Other flyers' bands 4 to 13 over (30, 20): the glider flies there, finds it crowded on arrival and moves on
    // to a neighbour cell along the line its band gives, where it stays.
    CellLayers().presenceMask[CellIndex(30, 20)] = static_cast<uint16_t>(airbands::RangeBits(4, 13));
    CMoveable* glider = Place("Glider", 24, 20);
    ASSERT_NE(glider, nullptr);
    glider->MoveTo(30, 20, 0);
    glider->m_dwDestFlags |= CMoveable::DestStopShort;
    int32_t tick = 0;
    for (; tick < 3000 && !(glider->GetState() == CMoveable::StateIdle && glider->GetPosition().GetCellX() != 24);
         ++tick)
        Tick();
    const int32_t x = glider->GetPosition().GetCellX();
    const int32_t y = glider->GetPosition().GetCellY();
    EXPECT_NE(std::pair(x, y), std::pair(30, 20)) << tick;
    EXPECT_LE(std::abs(x - 30), 1);
    EXPECT_LE(std::abs(y - 20), 1);
    EXPECT_EQ(glider->m_destX, x);
    EXPECT_EQ(glider->m_destY, y);
    EXPECT_EQ(HeldBands(30, 20), airbands::RangeBits(4, 13));
}

TEST_F(Flight, TheLastPlannedStepOfACompleteRouteAimsAtTheBandOfItsLandingMode)
{
    struct Case
    {
        uint32_t landingMode;
        int32_t lastBand;
    };
    // From band 0, two cells east: the last step can reach bands 0 to 2; mode 3 aims at band 14, modes 1 and 2 at
    // band 0, none at band 1.
    const Case cases[] = {{3, 2}, {1, 0}, {2, 0}, {0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.landingMode);
        CMoveable* glider = Place("Glider", 40, 40);
        ASSERT_NE(glider, nullptr);
        ASSERT_EQ(glider->m_airRoute, 0x11u);
        glider->m_destX = 42;
        glider->m_destY = 40;
        glider->m_dwDestFlags = (glider->m_dwDestFlags & ~0x30000000u) | (c.landingMode << 28);
        int32_t present = -1;
        int32_t next = -1;
        EXPECT_EQ(glider->NextFlightDirection(40, 40, present, next, 0), 1);
        ASSERT_EQ(unitroute::Count(glider->m_route), 2);
        ASSERT_NE(glider->m_route & unitroute::FlagA, 0u);
        const int32_t first = static_cast<int32_t>((glider->m_airRoute >> 8) & 0xF) - 1;
        const int32_t last = static_cast<int32_t>((glider->m_airRoute >> 16) & 0xF) - 1;
        EXPECT_EQ(last, c.lastBand);
        // Each step within one band of the one before it.
        EXPECT_LE(std::abs(first - 0), 1);
        EXPECT_LE(std::abs(last - first), 1);
        glider->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        glider->UnregisterNet(0);
        glider->ReleaseHeld(0);
        glider->Release();
        m_units.clear();
    }
}

// ---- The height rules of flight steps, spinning bodies, and where planning and searching stop ----

namespace
{

// One flight step as it was started: its kind, where it started (place and height) and where it aims.
struct SFlightStep
{
    int32_t kind;
    int32_t cellX;
    int32_t place;
    int32_t z;
    int32_t targetZ;
    int32_t dx;
    int32_t dy;
    int32_t dFacing;
};

SFlightStep StepJustStarted(const CMoveable& unit)
{
    const uint16_t x = static_cast<uint16_t>(unit.m_stepTargetX - unit.m_stepDX);
    const uint16_t y = static_cast<uint16_t>(unit.m_stepTargetY - unit.m_stepDY);
    const int32_t targetZ = unit.m_stepTargetZ & 0x1FFF;
    return {unit.GetLastFlightStepKind(),
            x >> 8,
            unitwalk::PlaceOf(x, y),
            targetZ - unit.m_stepDZ,
            targetZ,
            unit.m_stepDX,
            unit.m_stepDY,
            unit.m_stepDFacing};
}

std::string Describe(const std::vector<SFlightStep>& steps)
{
    std::string text;
    for (const SFlightStep& s : steps)
        text += "[kind " + std::to_string(s.kind) + " cell " + std::to_string(s.cellX) + " place " +
                std::to_string(s.place) + " z " + std::to_string(s.z) + "->" + std::to_string(s.targetZ) + " dfacing " +
                std::to_string(s.dFacing) + "] ";
    return text;
}

} // namespace

TEST_F(Flight, AFlyerWhoseNextCellLiesOffItsPlannedHeightChangesHeightInPlaceFirst)
{
    struct Case
    {
        const char* name;
        const char* type;
        uint16_t bandsHeldAtPlacing; // in its own cell, freed again once it is placed
        uint16_t bandsHeldAhead;     // in every cell east of it
        uint16_t groundAhead;        // air ground value east of it
        int32_t firstKind;
        int32_t heightChange; // sign of the first step's height change, made in place
    };
    const Case cases[] = {
        {"level air ahead", "Glider", 0, 0, 0, CMoveable::FlightStartOff, 0},
        {"the ground ahead three bands up", "Glider", 0, 0, 144, CMoveable::FlightRise, 1},
        {"other flyers in the low bands ahead", "Glider", 0, 0xF, 0, CMoveable::FlightRise, 1},
        {"other flyers in the high bands ahead", "Glider", 0x1F, static_cast<uint16_t>(airbands::RangeBits(3, 14)), 0,
         CMoveable::FlightRise, -1},
        {"a rotor not yet spinning", "Rotor", 0, 0, 144, CMoveable::FlightSpinUp, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int32_t y = 18; y <= 22; ++y)
            for (int32_t x = 21; x < 64; ++x)
            {
                CellLayers().presenceMask[CellIndex(x, y)] = c.bandsHeldAhead;
                CellLayers().groundClass[CellIndex(x, y)] = c.groundAhead;
            }
        CellLayers().presenceMask[CellIndex(20, 20)] = c.bandsHeldAtPlacing;
        CMoveable* unit = Place(c.type, 20, 20);
        ASSERT_NE(unit, nullptr);
        CellLayers().presenceMask[CellIndex(20, 20)] &= static_cast<uint16_t>(~c.bandsHeldAtPlacing);
        unit->MoveTo(26, 20, 0);
        std::vector<SFlightStep> steps;
        for (int32_t tick = 0; tick < 2000 && (steps.empty() || steps.back().dx == 0); ++tick)
        {
            const int64_t before = CMoveable::FlightStepCount();
            Tick();
            if (CMoveable::FlightStepCount() != before)
                steps.push_back(StepJustStarted(*unit));
        }
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps[0].kind, c.firstKind) << Describe(steps);
        // Every step before the first one that moves stays on the centre; the change made there is over 32.
        for (size_t i = 0; i + 1 < steps.size(); ++i)
        {
            EXPECT_EQ(steps[i].place, unitwalk::PlaceCentre) << Describe(steps);
            EXPECT_EQ(steps[i].dx, 0) << Describe(steps);
            EXPECT_EQ(steps[i].dy, 0) << Describe(steps);
        }
        if (c.heightChange != 0)
        {
            EXPECT_GT((steps[0].targetZ - steps[0].z) * c.heightChange, 32) << Describe(steps);
        }
        // It starts off from the height it changed to, toward the next cell east.
        const SFlightStep& off = steps.back();
        EXPECT_EQ(off.kind, CMoveable::FlightStartOff) << Describe(steps);
        EXPECT_EQ(off.cellX, 20);
        EXPECT_LE(std::abs(off.z - steps[steps.size() > 1 ? steps.size() - 2 : 0].targetZ), 32) << Describe(steps);
        EXPECT_GT(off.dx, 0);
        unit->UnregisterNet(0);
        unit->ReleaseHeld(0);
        unit->Release();
        m_units.clear();
    }
}

TEST_F(Flight, OnAnEntryPlaceAFlyerPassesOnlyWithinAHeightOf32AndOtherwiseSettlesToTheCentre)
{
    struct Case
    {
        // The air ground is 50 (height 100) everywhere else: the flyer reaches the entry place at height 100, level.
        uint16_t groundOfTheCellEntered;
        int32_t kind;
        // After a settle, from the centre: a change of more than 32 is made in place first.
        int32_t fromTheCentre;
    };
    const Case cases[] = {
        {50, CMoveable::FlightPass, -1},
        {65, CMoveable::FlightPass, -1},
        {35, CMoveable::FlightPass, -1},
        {66, CMoveable::FlightSettle, CMoveable::FlightStartOff},
        {70, CMoveable::FlightSettle, CMoveable::FlightRise},
        {30, CMoveable::FlightSettle, CMoveable::FlightRise},
        {100, CMoveable::FlightSettle, CMoveable::FlightRise},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.groundOfTheCellEntered);
        for (int32_t y = 18; y <= 22; ++y)
            for (int32_t x = 18; x < 30; ++x)
                CellLayers().groundClass[CellIndex(x, y)] = 50;
        CMoveable* glider = Place("Glider", 20, 20);
        ASSERT_NE(glider, nullptr);
        ASSERT_EQ(glider->GetPosition().GetHeight(), 100);
        glider->MoveTo(26, 20, 0);
        Tick();
        ASSERT_EQ(glider->GetLastFlightStepKind(), CMoveable::FlightStartOff);
        while (glider->AdvanceFlightStep() != 0)
        {
        }
        ASSERT_EQ(unitwalk::PlaceOf(glider->GetPosition().GetUX(), glider->GetPosition().GetUY()), 3);
        ASSERT_EQ(glider->GetPosition().GetCellX(), 21);
        // Meanwhile the ground under the bands of the cell it entered moved.
        CellLayers().groundClass[CellIndex(21, 20)] = c.groundOfTheCellEntered;
        const int32_t z = glider->GetPosition().GetHeight();
        Tick();
        const SFlightStep step = StepJustStarted(*glider);
        EXPECT_EQ(step.kind, c.kind);
        if (c.kind == CMoveable::FlightSettle)
        {
            // To the centre, level, where the height changes in place before it goes on when more than 32 remain.
            EXPECT_EQ(glider->m_stepTargetX, 21 * 256 + 128);
            EXPECT_EQ(glider->m_stepTargetY, 20 * 256 + 128);
            EXPECT_EQ(step.targetZ, z);
            while (glider->AdvanceFlightStep() != 0)
            {
            }
            Tick();
            EXPECT_EQ(glider->GetLastFlightStepKind(), c.fromTheCentre);
            if (c.fromTheCentre == CMoveable::FlightRise)
            {
                EXPECT_EQ(glider->m_stepTargetZ & 0x1FFF, 2 * c.groundOfTheCellEntered);
                EXPECT_EQ(glider->m_stepDX, 0);
            }
            else
                EXPECT_EQ(glider->m_stepTargetX, 22 * 256);
        }
        else
        {
            // Straight on to the entry place of the next cell, two thirds of the way to its planned height.
            EXPECT_EQ(glider->m_stepTargetX, 22 * 256);
            EXPECT_EQ(step.targetZ, z + 2 * (100 - z) / 3);
        }
        glider->UnregisterNet(0);
        glider->ReleaseHeld(0);
        glider->Release();
        m_units.clear();
    }
}

TEST_F(Flight, ASpinningBodyNeverTurnsInPlaceWhereOtherBodiesDo)
{
    enum class Order
    {
        RouteBehind,
        LandFacingFromAHigherBand,
        HoverOverTheSpotFacing,
    };
    struct Case
    {
        const char* name;
        Order order;
    };
    const Case cases[] = {
        {"a route that leads back behind it", Order::RouteBehind},
        {"landing to a final facing from band 3", Order::LandFacingFromAHigherBand},
        {"hovering over its spot to a final facing", Order::HoverOverTheSpotFacing},
    };
    for (const Case& c : cases)
    {
        for (const char* type : {"Glider", "Spinner"})
        {
            SCOPED_TRACE(std::string(c.name) + ", " + type);
            // Bands 0 to 2 held while it is placed: it starts on band 3.
            CellLayers().presenceMask[CellIndex(30, 30)] = 0x7;
            CMoveable* unit = Place(type, 30, 30);
            ASSERT_NE(unit, nullptr);
            ASSERT_EQ(unit->m_airRoute, 0x44u);
            CellLayers().presenceMask[CellIndex(30, 30)] &= static_cast<uint16_t>(~0x7);
            switch (c.order)
            {
                case Order::RouteBehind:
                    unit->MoveTo(24, 30, 0);
                    break;
                case Order::LandFacingFromAHigherBand:
                    unit->MoveToFacing(30, 30, 0, 128);
                    unit->m_dwDestFlags = (unit->m_dwDestFlags & ~0x30000000u) | (1u << 28);
                    break;
                case Order::HoverOverTheSpotFacing:
                    unit->TurnInFlight(128, 150, 0);
                    break;
            }
            std::vector<SFlightStep> steps;
            if (c.order == Order::HoverOverTheSpotFacing)
                steps.push_back(StepJustStarted(*unit));
            for (int32_t tick = 0; tick < 1500; ++tick)
            {
                const int64_t before = CMoveable::FlightStepCount();
                if (c.order == Order::HoverOverTheSpotFacing)
                {
                    // A builder's turn to its work drives the steps itself.
                    StepRouteRations();
                    unit->MoveOneTick();
                    g_nGameTick = g_nGameTick + 1;
                }
                else
                    Tick();
                if (CMoveable::FlightStepCount() != before)
                    steps.push_back(StepJustStarted(*unit));
            }
            const bool spinning = std::string(type) == "Spinner";
            int32_t turnsInPlace = 0;
            for (const SFlightStep& s : steps)
                if (s.dx == 0 && s.dy == 0 && s.dFacing != 0)
                    ++turnsInPlace;
            if (spinning)
                EXPECT_EQ(turnsInPlace, 0) << Describe(steps);
            else
                EXPECT_GT(turnsInPlace, 0) << Describe(steps);
            // Each gets where it was sent all the same.
            switch (c.order)
            {
                case Order::RouteBehind:
                    EXPECT_EQ(unit->GetPosition().GetCellX(), 24) << Describe(steps);
                    break;
                case Order::LandFacingFromAHigherBand:
                    EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveLanded, 0u) << Describe(steps);
                    break;
                case Order::HoverOverTheSpotFacing:
                    EXPECT_EQ(unit->GetPosition().GetHeight(), 150) << Describe(steps);
                    break;
            }
            unit->UnregisterNet(0);
            unit->ReleaseHeld(0);
            unit->Release();
            m_units.clear();
            for (int32_t y = 28; y <= 32; ++y)
                for (int32_t x = 22; x <= 32; ++x)
                    SetGroundMark(x, y, CMoveable::MarkFree);
        }
    }
}

TEST_F(Flight, ABlockedCellEndsTheBandPlanningOnceWideningTheStepsBeforeItHelpsNoMore)
{
    struct Case
    {
        const char* name;
        uint16_t heldHere;  // the bands other flyers hold in the flyer's own cell (10, 10)
        int32_t crowdedX;   // the crowded cell on the line east of it
        uint16_t held;      // the bands other flyers hold there
        int32_t plannedTo;  // the last cell east whose band is written (bytes 1 and 2 at most)
        int32_t secondExit; // the band the second step leaves its cell by, -1 not looked at
    };
    const Case cases[] = {
        {"every band held two cells ahead", 0, 12, airbands::AllBands, 11, -1},
        {"every band held three cells ahead", 0, 13, airbands::AllBands, 12, 1},
        // Growing its own cell's range opens bands 7 to 14 beyond: the planning goes on past the crowd.
        {"bands 0 to 5 held three cells ahead", 0, 13, 0x3F, 12, 6},
        // Its own cell cannot grow past band 1; widening the step in front of the crowd makes that step a rising
        // range up to the free bands.
        {"the same with the high bands of its own cell held", 0x7FF8, 13, 0x3F, 12, 6},
        // No widening reaches over a full cell.
        {"every band held three cells ahead, the high bands held here", 0x7FF8, 13, airbands::AllBands, 12, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CellLayers().presenceMask[CellIndex(10, 10)] = c.heldHere;
        CellLayers().presenceMask[CellIndex(c.crowdedX, 10)] = c.held;
        CMoveable* glider = Place("Glider", 10, 10);
        ASSERT_NE(glider, nullptr);
        ASSERT_EQ(glider->m_airRoute, 0x11u);
        glider->m_destX = glider->m_planDestX = 20;
        glider->m_destY = glider->m_planDestY = 10;
        int32_t present = -1;
        int32_t next = -1;
        EXPECT_EQ(glider->NextFlightDirection(10, 10, present, next, 0), 1);
        EXPECT_EQ(unitroute::Count(glider->m_route), 10);
        int32_t exitBefore = static_cast<int32_t>((glider->m_airRoute >> 4) & 0xF) - 1;
        for (int32_t x = 11; x <= 12; ++x)
        {
            const uint32_t entry = static_cast<uint32_t>(glider->m_airRoute >> (8 * (x - 10))) & 0xFF;
            ASSERT_EQ(entry != 0, x <= c.plannedTo) << x;
            if (entry == 0)
                continue;
            // Entered within one band of the band the cell before was left by, and held from entry to exit.
            const int32_t in = static_cast<int32_t>(entry & 0xF) - 1;
            const int32_t out = static_cast<int32_t>(entry >> 4) - 1;
            EXPECT_LE(std::abs(in - exitBefore), 1) << x;
            EXPECT_EQ(HeldBands(x, 10), airbands::RangeBits(std::min(in, out) - 1, std::max(in, out) + 1)) << x;
            if (x == 12 && c.secondExit >= 0)
            {
                EXPECT_EQ(out >= 6, c.secondExit >= 6) << out;
            }
            exitBefore = out;
        }
        // Nothing of its own in the crowded cell.
        EXPECT_EQ(HeldBands(c.crowdedX, 10), c.held);
        glider->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        glider->UnregisterNet(0);
        glider->ReleaseHeld(0);
        glider->Release();
        m_units.clear();
        CellLayers().presenceMask[CellIndex(10, 10)] = 0;
        CellLayers().presenceMask[CellIndex(c.crowdedX, 10)] = 0;
        for (int32_t k = 0; k < CCellLayers::Cells; ++k)
            ASSERT_EQ(CellLayers().presenceMask[k] & airbands::AllBands, 0) << k;
    }
}

TEST_F(Flight, ASearchThatAddsNoDirectionEndsTheSearchingOfTheCall)
{
    // The air is blocked at (15, 10): every search from the end of the route there finds nothing more, and the
    // route stays short of the destination without its completion flag.
    CellLayers().groundClass[CellIndex(15, 10)] = airbands::BlocksAir;
    struct Case
    {
        int32_t fromX;
        int32_t answer;
        int32_t count;
    };
    const Case cases[] = {{10, 1, 4}, {12, 1, 2}, {14, CMoveable::RouteStop, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fromX);
        CMoveable* glider = Place("Glider", c.fromX, 10);
        ASSERT_NE(glider, nullptr);
        glider->m_destX = glider->m_planDestX = 20;
        glider->m_destY = glider->m_planDestY = 10;
        int32_t present = -1;
        int32_t next = -1;
        EXPECT_EQ(glider->NextFlightDirection(c.fromX, 10, present, next, 0), c.answer);
        EXPECT_EQ(glider->m_route & unitroute::FlagA, 0u);
        if (c.count != 0)
        {
            EXPECT_EQ(unitroute::Count(glider->m_route), c.count);
        }
        glider->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        glider->UnregisterNet(0);
        glider->ReleaseHeld(0);
        glider->Release();
        m_units.clear();
    }
    // Sent there, a flyer flies as far as the air lets it and stops in front of the blocked cell.
    CMoveable* glider = Place("Glider", 10, 10);
    glider->MoveTo(20, 10, 0);
    int32_t tick = 0;
    for (; tick < 3000 && !(glider->GetState() == CMoveable::StateIdle && tick > 10); ++tick)
        Tick();
    EXPECT_EQ(glider->GetState(), CMoveable::StateIdle) << tick;
    EXPECT_EQ(glider->GetPosition().GetCellX(), 14);
    EXPECT_EQ(glider->GetPosition().GetCellY(), 10);
}

TEST_F(Flight, AFlyerClimbsThroughTheRangeItWidenedAndNeverEntersBandsOthersHold)
{
    // Others hold bands 3 to 14 over its own cell and 0 to 5 three cells east: it climbs in the cell before them.
    std::map<std::pair<int32_t, int32_t>, uint16_t> others = {{{10, 10}, 0x7FF8}, {{13, 10}, 0x3F}};
    for (const auto& [cell, bands] : others)
        CellLayers().presenceMask[CellIndex(cell.first, cell.second)] = bands;
    CMoveable* glider = Place("Glider", 10, 10);
    ASSERT_NE(glider, nullptr);
    glider->MoveTo(20, 10, 0);
    int32_t highest = 0;
    for (int32_t tick = 0; tick < 3000 && glider->GetState() != CMoveable::StateIdle; ++tick)
    {
        Tick();
        const int32_t x = glider->GetPosition().GetCellX();
        const int32_t y = glider->GetPosition().GetCellY();
        const auto found = others.find({x, y});
        const uint16_t held = found != others.end() ? found->second : 0;
        // Its height lies in no band held by others, nor in the margin band next to one.
        const int32_t z = glider->GetPosition().GetHeight();
        const int32_t below = z / airbands::BandStep;
        const int32_t above = (z + airbands::BandStep - 1) / airbands::BandStep;
        ASSERT_EQ(held & (airbands::Bit(below) | airbands::Bit(above)), 0)
            << "tick " << tick << " at " << x << " z " << z;
        ASSERT_EQ(HeldBands(x, y) & held, held);
        highest = std::max(highest, z);
    }
    EXPECT_EQ(glider->GetPosition().GetCellX(), 20);
    EXPECT_GT(highest, 6 * airbands::BandStep);
    for (const auto& [cell, bands] : others)
        CellLayers().presenceMask[CellIndex(cell.first, cell.second)] = 0;
}

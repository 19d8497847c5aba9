// Animated scenery, map and usable artefacts, ambient flyers and idlers, and flee zones.
#include "app/state/GameFlowValues.h"
#include "core/CHashStream.h"
#include "core/CMemoryStream.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/passive/ArtefactCreation.h"
#include "objects/passive/ItemDropCell.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/ModuleFromText.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace worldscenerytest
{
namespace
{

// "Mill" has smoke at slots 48-49 and lights at 56-58; "Plain" no slots. "Rock" a collapsing passive whose remains
// are "Rubble". Artefacts: "Coin" money 100 (respawn 600), "Potion" heals (delay 0), "Relic" a trigger, "Chest"
// carries "Sword". "Bird" a flyer of speed 40, "Still" speed 0, "Fast" speed 3000; "Goat" an idler of five
// sequences; "Scare" a flee zone of lifetime 100 and radius 3.
constexpr const char* kTypes = R"(
category type 5
record "Puff" size 46 @0 0x80411 @1 "Plain"
record "Lamp" size 46 @0 0x80411 @1 "Plain"
record "Mill" size 50 @0 0x40211 @1 "Slotted" @38 "Puff" @40 "Lamp"
record "Plain" size 50 @0 0x40211 @1 "Plain" @38 "Puff" @40 "Lamp"
record "Coin" size 68 @0 0x14040211 @1 "Plain" @33 0x8000 @50 100 @56 600 @57 0x80
record "Potion" size 68 @0 0x14040211 @1 "Plain" @33 0x8000 @50 5 @56 0 @57 0x20
record "Relic" size 68 @0 0x14040211 @1 "Plain" @33 0x8000 @56 -1 @57 0x8000
record "Chest" size 70 @0 0x34040211 @1 "Plain" @33 0x8000 @56 -1 @69 -1
record "Bird" size 50 @0 0x8040211 @1 "Plain" @33 0x400800C @36 40
record "Still" size 50 @0 0x8040211 @1 "Plain" @33 0x800C @36 0
record "Fast" size 50 @0 0x8040211 @1 "Plain" @33 0x800C @36 3000
record "Goat" size 50 @0 0x8040211 @1 "Frames" @33 0x800D @48 "GoatSeq"
record "Scare" size 50 @0 0x2040211 @1 "Plain" @33 0x8000 @36 100 @37 3
record "Cure" size 68 @0 0x14040211 @1 "Plain" @33 0x8000 @56 -1 @57 0x800001
record "Balm" size 68 @0 0x14040211 @1 "Plain" @33 0x8000 @50 5 @56 -1 @57 0x800020
record "Salve" size 68 @0 0x14040211 @1 "Plain" @33 0x8000 @50 5 @56 -1 @57 0x20
record "Edge" size 68 @0 0x14040211 @1 "Plain" @33 0x8000 @51 3 0 0 0 4 @56 -1 @57 0x8
record "Spike" size 68 @0 0x14040211 @1 "Plain" @33 0x8000 @51 0 0 4 0 0 @56 -1 @57 0x8
record "Fighter" size 135 @0 0x300111 @1 "Plain" @23 10 @40 6 @99 1 1 1 1 1 1 @109 "Anim"
record "Walker" size 135 @0 0x300111 @1 "Plain" @23 10 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
record "Clock" size 50 @0 0x40211 @1 "Plain" @33 0x208000 @44 0 @45 10 @46 0 @47 0
record "FuzzSmoke" size 46 @0 0x80411 @1 "Plain"
record "FuzzTorch" size 37 @0 0x21 @1 "Plain"
record "FuzzScenery" size 50 @0 0x40211 @1 "Slotted" @33 0x200000 @38 "FuzzSmoke" @40 "FuzzSmoke" @44 5 9 5 9
record "FuzzTouch" size 50 @0 0x4040211 @1 "Plain" @33 0x8000
record "FuzzCoin" size 68 @0 0x14040211 @1 "Plain" @33 0x8000 @50 10 @56 60 @57 0x80
record "FuzzChest" size 70 @0 0x34040211 @1 "Plain" @33 0x8000 @56 -1 @68 "FuzzTorch"
record "FuzzBird" size 50 @0 0x8040211 @1 "Plain" @33 0x400800C @36 40
record "FuzzZone" size 50 @0 0x2040211 @1 "Plain" @33 0x8000 @36 50 @37 3
record "GoatSeq" size 11 @1 0 3 4 7 8 11 12 15 16 19
record "Rubble" size 50 @0 0x211 @1 "Plain"
record "Slump" size 70 @0 0x10002 @67 1 @68 2 @69 3
record "Topple" size 70 @0 0x10002 @67 1 @68 2 @69 0
record "Rock" size 50 @0 0x40211 @1 "Plain" @19 "Slump" @21 "Rubble"
record "Crag" size 50 @0 0x40211 @1 "Plain" @19 "Topple" @21 "Rubble"
)";

// The passive objects of a type standing on a cell.
int32_t CountOfTypeAt(const char* type, int32_t x, int32_t y)
{
    const int32_t typeId = FindRecordByName(type);
    int32_t count = 0;
    objectgrid::Walk(x >> 2, y >> 2, (x >> 2) + 1, (y >> 2) + 1, false,
                     [&](CGeneric* object)
                     {
                         const CShort3& at = object->GetPosition();
                         if (object->GetTypeId() == typeId && at.GetCellX() == x && at.GetCellY() == y)
                             ++count;
                     });
    return count;
}

// A unit that keeps the commands it is given.
class RecordingWalker : public CMoveable
{
public:
    int32_t SetCommand(CCommand* command) override
    {
        given.push_back({command->m_nCom, command->m_pos1, command->m_pos2});
        return 1;
    }
    using CMoveable::SetCommand;
    struct Given
    {
        uint16_t number;
        CByte3 pos1;
        CByte3 pos2;
    };
    std::vector<Given> given;
};

class LivingScenery : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo slotted = Mesh("Slotted", {1, 1, 1, 1});
        slotted.m_slots[48].position = CShort3(10, 0, 100);
        slotted.m_slots[49].position = CShort3(-10, 0, 100);
        for (int32_t slot = 56; slot <= 58; ++slot)
            slotted.m_slots[slot].position = CShort3(0, static_cast<int16_t>(slot), 200);
        m_meshes.Register(slotted);
        m_meshes.Register(Mesh("Plain", {1, 1, 1, 1}));
        CMeshInfo frames = Mesh("Frames", {20, 1, 1, 1});
        frames.m_frameCounts[0] = 20;
        m_meshes.Register(frames);
        partest::LoadText(kTypes);
        m_world = AddWorld(0);
        // A day of fixed phase.
        g_nDayLengthPercent = 0;
    }
    void TearDown() override
    {
        for (CGeneric* object : m_made)
        {
            if (object->IsPlaced())
                object->UnregisterNet(0);
            object->Release();
        }
        ObjectFixture::TearDown();
    }

    template <class T>
    T* Put(const char* type, int32_t x, int32_t y, int32_t level = 0)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        m_made.push_back(object);
        object->CreatePos(x, y, level, 0, 0, 1);
        return object;
    }

    CW* m_world = nullptr;
    std::vector<CGeneric*> m_made;
};

// Delay 2 and sink time 3: the remains come on the third step, when the sinking starts, and the object goes on the
// sixth. Sink time 0: the remains come as the object goes, on the third step.
TEST_F(LivingScenery, ACollapseMakesItsRemainsWhenTheSinkingStartsOrAsItGoesWithoutOne)
{
    const struct
    {
        const char* type;
        int32_t cell;
        int32_t remainsOnStep;
        int32_t lastStep;
    } cases[] = {{"Rock", 30, 3, 6}, {"Crag", 40, 3, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        auto* rock = Put<CArtefact>(c.type, c.cell, c.cell);
        EXPECT_EQ(rock->Destroy(0), 1);
        ASSERT_EQ(rock->IsCollapsing(), 1);
        int32_t remainsOnStep = -1;
        int32_t lastStep = -1;
        for (int32_t step = 1; step <= 20 && lastStep < 0; ++step)
        {
            if (rock->StepAnimated() == 0)
                lastStep = step;
            if (remainsOnStep < 0 && CountOfTypeAt("Rubble", c.cell, c.cell) > 0)
                remainsOnStep = step;
        }
        EXPECT_EQ(remainsOnStep, c.remainsOnStep);
        EXPECT_EQ(lastStep, c.lastStep);
        EXPECT_FALSE(rock->IsPlaced());
        EXPECT_EQ(CountOfTypeAt("Rubble", c.cell, c.cell), 1);
    }
}

TEST_F(LivingScenery, LightsAreMadeDarkByDayAndLitAtNightOneCellAtATimeAtDusk)
{
    g_nDayPhase = 100;
    auto* mill = Put<CArtefact>("Mill", 10, 10);
    EXPECT_EQ(mill->GetChildCount(), 5);
    EXPECT_EQ(mill->GetLights(), -3);
    g_nDayPhase = 210;
    mill->Step(0);
    EXPECT_EQ(mill->GetLights(), 3);
    // Without slots 48 to 63 no child is made.
    auto* plain = Put<CArtefact>("Plain", 20, 20);
    EXPECT_EQ(plain->GetChildCount(), 0);
    EXPECT_EQ(plain->GetLights(), 0);

    // In the dusk band each cell switches at its own phase, and at the same phase every run.
    std::vector<int32_t> switched;
    for (int32_t x : {11, 14})
    {
        g_nDayPhase = 100;
        auto* object = Put<CArtefact>("Mill", x, 30);
        int32_t at = -1;
        for (int32_t t = 195; t <= 206 && at < 0; ++t)
        {
            g_nDayPhase = t;
            object->Step(0);
            if (object->GetLights() > 0)
                at = t;
        }
        switched.push_back(at);
    }
    EXPECT_NE(switched[0], switched[1]);
    EXPECT_GT(switched[0], 195);
}

TEST_F(LivingScenery, WithoutADayLengthTheDayStateNeverShowsAndItsTimerSettles)
{
    g_nDayPhase = 100;
    auto* clock = Put<CArtefact>("Clock", 10, 10);
    EXPECT_EQ(clock->GetDayAnimCheck(), 30);
    EXPECT_GE(clock->GetDayAnimTimer(), 0);
    for (int32_t tick = 0; tick < 3000; ++tick)
    {
        clock->Step(0);
        ASSERT_EQ(clock->GetStateFlags() & CArtefact::DayState, 0) << tick;
    }
    EXPECT_EQ(clock->GetDayAnimTimer(), -1);
}

TEST_F(LivingScenery, TheStateHashIsTheSameWhetherOrNotTheObjectWasDrawn)
{
    auto* mill = Put<CArtefact>("Mill", 10, 10);
    auto hashOf = [&]
    {
        uint64_t hash = 0;
        CStateHashScope scope;
        CHashStream stream(hash);
        mill->Save(stream);
        return hash;
    };
    const uint64_t unseen = hashOf();
    mill->OnDrawn(5);
    EXPECT_EQ(hashOf(), unseen);
    EXPECT_NE(SaveObject(mill), std::vector<uint8_t>());
}

TEST_F(LivingScenery, MapArtefactsServeCollectAndComeBackByTheirDelay)
{
    CPlayer* player = AddPlayer(0, 0, 0);
    ASSERT_NE(player, nullptr);
    auto* walker = Put<CMoveable>("Walker", 12, 12);
    walker->SetPlayer(player);

    // Money 50 below the maximum gives 50; the statistics count the full value.
    player->m_money = player->m_moneyMaximum - 50;
    auto* coin = Put<C14040211>("Coin", 12, 12);
    EXPECT_EQ(coin->OnTouched(walker), 0);
    EXPECT_FLOAT_EQ(player->m_money, player->m_moneyMaximum);
    EXPECT_FLOAT_EQ(player->m_statistics.m_moneyEarned, 100.0f);
    EXPECT_FALSE(coin->IsPlaced());
    // Delay 600 with the divisor 4: back after 150 ticks.
    ASSERT_EQ(m_world->m_aDelayedCalls.GetSize(), 1);
    EXPECT_EQ(m_world->m_aDelayedCalls[0].countdown, 150);

    // The divisor -1: never again.
    g_nArtefactRespawnDivisor = -1;
    player->m_money = 0;
    auto* second = Put<C14040211>("Coin", 12, 12);
    EXPECT_EQ(second->OnTouched(walker), 0);
    EXPECT_EQ(m_world->m_aDelayedCalls.GetSize(), 1);

    // Delay 0 serves every unit and stays.
    auto* potion = Put<C14040211>("Potion", 12, 12);
    walker->SetHitPoints(2);
    EXPECT_EQ(potion->OnTouched(walker), 1);
    EXPECT_TRUE(potion->IsPlaced());
    EXPECT_EQ(walker->GetHitPoints(), 7);

    // A trigger without a mission host is left alone.
    auto* relic = Put<C14040211>("Relic", 12, 12);
    EXPECT_EQ(relic->OnTouched(walker), 1);
    EXPECT_TRUE(relic->IsPlaced());
}

// Healing types with the cure flag end the poison; extra damage goes only to a unit whose weapon deals one of the
// artefact's kinds, and then all five values at once.
TEST_F(LivingScenery, ArtefactsCurePoisonAndAddExtraDamageOnlyWhereTheyApply)
{
    const struct
    {
        const char* artefact;
        const char* unit;
        bool armed;
        uint16_t hitPoints;
        bool poisoned;
        int32_t answer;
        bool poisonedAfter;
        int16_t extra0;
        int16_t extra4;
    } cases[] = {
        {"Cure", "Walker", false, 3, true, 1, false, 0, 0},
        {"Cure", "Walker", false, 10, true, 0, false, 0, 0}, // cured at full health, but not used
        {"Balm", "Walker", false, 3, true, 1, false, 0, 0},
        {"Salve", "Walker", false, 3, true, 1, true, 0, 0},
        {"Edge", "Fighter", true, 10, false, 1, false, 3, 4},
        {"Edge", "Fighter", false, 10, false, 0, false, 0, 0}, // no weapon of its own
        {"Edge", "Walker", true, 10, false, 0, false, 0, 0},   // the weapon deals no damage of kind 0
        {"Spike", "Fighter", true, 10, false, 0, false, 0, 0}, // only kind 2, which the weapon does not deal
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.artefact) + " on " + c.unit + (c.armed ? " armed" : ""));
        auto* unit = Put<CMoveable>(c.unit, 40, 40);
        if (c.armed)
            unit->weapon = new CGeneric();
        unit->SetHitPoints(c.hitPoints);
        if (c.poisoned)
            unit->AddPoison(nullptr, 30, 30, -1);
        ASSERT_EQ(unit->GetPoisonCount() > 0, c.poisoned);
        EXPECT_EQ(ApplyArtefactEffects(FindRecordByName(c.artefact), unit), c.answer);
        EXPECT_EQ(unit->GetPoisonCount() > 0, c.poisonedAfter);
        EXPECT_EQ(unit->damageAdd[0], c.extra0);
        EXPECT_EQ(unit->damageAdd[4], c.extra4);
    }
}

TEST_F(LivingScenery, ArtefactsAvoidBlockedCellsAlongTheAxesAndDropsPickTheEmptiestCell)
{
    // A blocked cell and its northern neighbour: the search goes on east.
    for (const auto& cell : {std::pair{30, 30}, std::pair{30, 29}})
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(cell.first, cell.second)];
        word = WithCellOccupancy(word, 0, 4);
    }
    CGeneric* coin = CreateArtefactOfType(FindRecordByName("Coin"), 30, 30, 0, 1, 7, -1);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->GetPosition().GetCellX(), 31);
    EXPECT_EQ(coin->GetPosition().GetCellY(), 30);
    EXPECT_EQ(static_cast<C14040211*>(coin)->GetValue(), 7);
    EXPECT_EQ(CountArtefactsAt(31, 30, 0), 1);
}

TEST_F(LivingScenery, ADropAmongArtefactsOnEveryNeighbourTakesTheCellWithTheFewest)
{
    m_world->RecomputeCellData(0, 0, 0);
    auto* walker = Put<CMoveable>("Walker", 20, 20);
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t n = 0; n < ((dx == -1 && dy == 1) ? 1 : 2); ++n)
                if (dx != 0 || dy != 0)
                    Put<C14040211>("Coin", 20 + dx, 20 + dy);
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = -1;
    EXPECT_EQ(FindItemDropCell(*walker, 0, x, y, level), 1);
    EXPECT_EQ(x, 19);
    EXPECT_EQ(y, 21);
    EXPECT_EQ(level, 0);
    // The own cell, allowed and empty of artefacts, wins.
    EXPECT_EQ(FindItemDropCell(*walker, 1, x, y, level), 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 20);
}

TEST_F(LivingScenery, FlyersThreeCellsApartPairAndSixApartDoNot)
{
    g_nDayPhase = 100;
    for (const int32_t apart : {3, 6})
    {
        auto* follower = Put<C8040211>("Bird", 10, 10 + 4 * apart);
        auto* other = Put<C8040211>("Bird", 10 + apart, 10 + 4 * apart);
        follower->Step(0);
        EXPECT_EQ(follower->GetLeader(), apart == 3 ? other : nullptr) << apart;
        EXPECT_EQ(other->IsFollowed(), apart == 3 ? 1 : 0) << apart;
        follower->UnregisterNet(0);
        other->UnregisterNet(0);
    }
}

TEST_F(LivingScenery, ASavedUsableArtefactKeepsExactlyTheMapArtefactsForm)
{
    auto* chest = Put<C34040211>("Chest", 5, 5);
    // Off the map, so that the one reference read is the only one.
    auto* spare = new C34040211();
    ASSERT_EQ(spare->InitFromType(FindRecordByName("Chest")), 1);
    m_made.push_back(spare);
    spare->SetValue(42);
    const std::vector<uint8_t> bytes = SaveObject(spare);
    CGeneric* loaded = LoadObject(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SaveObject(loaded), bytes);
    EXPECT_EQ(static_cast<C34040211*>(loaded)->GetValue(), 42);
    loaded->Release();
    // Each class of the family round-trips unplaced; the fuzz target's seeds are these forms.
    const std::pair<const char*, const char*> kinds[] = {
        {"FuzzScenery", "scenery_animated"}, {"FuzzTouch", "scenery_touch"}, {"FuzzCoin", "scenery_coin"},
        {"FuzzChest", "scenery_chest"},      {"FuzzBird", "scenery_bird"},   {"FuzzZone", "scenery_flee_zone"}};
    for (const auto& [type, seed] : kinds)
    {
        CGeneric* object = CreateGameObject(FindRecordByName(type), nullptr, 0, 0);
        ASSERT_NE(object, nullptr) << type;
        m_made.push_back(object);
        const std::vector<uint8_t> form = SaveObject(object);
        testsupport::WriteObjectArchiveSeed(seed, form);
        CGeneric* back = LoadObject(form);
        ASSERT_NE(back, nullptr) << type;
        EXPECT_EQ(back->GetClassId(), object->GetClassId()) << type;
        EXPECT_EQ(SaveObject(back), form) << type;
        back->Release();
    }
    // A unit that cannot take the item leaves the artefact lying.
    auto* walker = Put<CMoveable>("Walker", 5, 5);
    EXPECT_EQ(chest->OnTouched(walker), 1);
    EXPECT_TRUE(chest->IsPlaced());
}

TEST_F(LivingScenery, FlyersNeedASpeedAndDivideSafelyByAnyOther)
{
    g_nDayPhase = 100;
    auto* still = new C8040211();
    ASSERT_EQ(still->InitFromType(FindRecordByName("Still")), 1);
    EXPECT_EQ(still->CreatePos(10, 10, 0, 0, 0, 1), 0);
    EXPECT_FALSE(still->IsPlaced());
    still->Release();
    auto* fast = Put<C8040211>("Fast", 20, 20);
    ASSERT_TRUE(fast->IsPlaced());
    for (int32_t tick = 0; tick < 300; ++tick)
        fast->Step(0);
    EXPECT_TRUE(fast->IsPlaced());
    EXPECT_LE(fast->GetPosition().GetUZ(), C8040211::MaxHeight);

    auto* bird = Put<C8040211>("Bird", 30, 30);
    ASSERT_TRUE(bird->IsPlaced());
    // A day-only bird placed by day shows at its first decision; at night off screen it hides.
    bird->Step(0);
    EXPECT_EQ(bird->GetPlayerMask(), C8040211::MaskShown);
    g_nDayPhase = 20;
    for (int32_t tick = 0; tick < 2000 && bird->GetPlayerMask() != 0; ++tick)
        bird->Step(0);
    EXPECT_EQ(bird->GetPlayerMask(), 0);
}

TEST_F(LivingScenery, AnIdlerNeverPlaysTheSameSequenceTwiceInARow)
{
    auto* goat = Put<C8040211>("Goat", 10, 10);
    ASSERT_TRUE(goat->IsPlaced());
    int32_t last = goat->GetTimer();
    int32_t changes = 0;
    for (int32_t tick = 0; tick < 400; ++tick)
    {
        goat->Step(0);
        if (goat->GetTimer() != last)
        {
            EXPECT_NE(goat->GetTimer(), last);
            last = goat->GetTimer();
            ++changes;
        }
        EXPECT_GE(goat->GetTimer(), 0);
        EXPECT_LT(goat->GetTimer(), 5);
    }
    EXPECT_GT(changes, 10);
}

TEST_F(LivingScenery, FleeZonesSendUnitsOutAtSpreadDistancesAndEndWithTheirLifetime)
{
    auto* brief = Put<C2040211>("Scare", 40, 40);
    brief->SetParams(0, 3);
    EXPECT_EQ(brief->Step(0), 0);
    EXPECT_FALSE(brief->IsPlaced());

    auto* zone = Put<C2040211>("Scare", 30, 30);
    std::vector<RecordingWalker*> units;
    // In the zone's row: east, west, west (one bucket), then east, east (the next bucket).
    for (int32_t x : {31, 29, 28, 32, 33})
        units.push_back(Put<RecordingWalker>("Walker", x, 30));
    auto* tunnel = Put<RecordingWalker>("Walker", 31, 30, 1);
    for (int32_t tick = 0; tick < 20; ++tick)
        zone->Step(0);
    EXPECT_TRUE(units[0]->given.empty());
    zone->Step(0);
    // Radius 3: the five go to 4, 5, 6, 7 and 4 cells from the centre, in the order the bucket holds them.
    const int32_t expected[5] = {4, 5, 6, 7, 4};
    for (int32_t i = 0; i < 5; ++i)
    {
        ASSERT_EQ(units[i]->given.size(), 1u) << i;
        const auto& order = units[i]->given[0];
        EXPECT_EQ(order.number, C2040211::CommandFlee);
        EXPECT_EQ(order.pos2.z, C2040211::FleeLevelByte);
        EXPECT_EQ(std::abs(order.pos1.x - 30), expected[i]) << i;
        EXPECT_EQ(order.pos1.y, 30) << i;
    }
    EXPECT_TRUE(tunnel->given.empty());
    EXPECT_EQ(zone->GetScareTimer(), C2040211::ScarePeriod);
}


TEST_F(LivingScenery, AFlyerLeavingTheWorldComesBackAtTheOppositeEdge)
{
    g_nDayPhase = 100;
    // Heading north from the second row: the first block crossing out of the world puts it on the last row.
    auto* bird = Put<C8040211>("Bird", 30, 1);
    ASSERT_TRUE(bird->IsPlaced());
    const CInt4 rect = m_world->m_rect;
    int32_t wraps = 0;
    int32_t lastY = bird->GetPosition().GetCellY();
    for (int32_t tick = 0; tick < 600 && wraps == 0; ++tick)
    {
        bird->Step(0);
        const int32_t cx = bird->GetPosition().GetCellX();
        const int32_t cy = bird->GetPosition().GetCellY();
        ASSERT_GE(cx, rect.left) << tick;
        ASSERT_LT(cx, rect.right) << tick;
        ASSERT_GE(cy, rect.top) << tick;
        ASSERT_LT(cy, rect.bottom) << tick;
        if (std::abs(cy - lastY) > 4)
        {
            ++wraps;
            EXPECT_EQ(cy, lastY < cy ? rect.bottom - 1 : rect.top + 1);
        }
        lastY = cy;
    }
    EXPECT_EQ(wraps, 1);
}

// A mission script whose event 13 (an artefact touched) logs 13 and its three arguments (word 2 of the data area
// counts the log's words, the log starts at word 3) and answers 1.
constexpr const char* kTriggerLogger = R"(datasize 256
code
    nop
e13: mov eax, [esp+4]
    mov ecx, [eax+8]
    mov dword [eax+ecx*4+12], 13
    inc ecx
    mov edx, [esp+8]
    mov [eax+ecx*4+12], edx
    inc ecx
    mov edx, [esp+12]
    mov [eax+ecx*4+12], edx
    inc ecx
    mov edx, [esp+16]
    mov [eax+ecx*4+12], edx
    inc ecx
    mov [eax+8], ecx
    mov eax, 1
    ret 16
event 13 e13
)";

// The world's mission host runs the logging script.
class TriggerScenery : public LivingScenery
{
protected:
    void SetUp() override
    {
        LivingScenery::SetUp();
        m_module = testsupport::ModuleFromText(kTriggerLogger);
        ASSERT_NE(m_module, nullptr);
        m_script = CScriptInstance::Create(m_module, nullptr);
        ASSERT_NE(m_script, nullptr);
        CAIW* previous = m_world->m_script;
        m_world->m_script = new CAIW(m_world, m_script);
        if (previous != nullptr)
            previous->Release();
    }
    void TearDown() override
    {
        LivingScenery::TearDown();
        CCompiledScript::Release(m_module);
    }
    std::vector<int32_t> Heard() const
    {
        const uint8_t* data = m_script->GetHostData();
        int32_t count = 0;
        std::memcpy(&count, data + 8, 4);
        std::vector<int32_t> words(static_cast<size_t>(count));
        if (count > 0)
            std::memcpy(words.data(), data + 12, 4 * static_cast<size_t>(count));
        return words;
    }
    static int32_t Handle(CScriptHandleTarget* object)
    {
        return static_cast<int32_t>(CScriptHandles::Global().HandleOf(object));
    }

    CCompiledScript* m_module = nullptr;
    CScriptInstance* m_script = nullptr;
};

// Units beside the trigger or under it do not raise the event. A unit stepping onto its cell is found by the cell
// watch within six steps: the running script hears the artefact's value, the unit and its side, and its answer
// uses the trigger up.
TEST_F(TriggerScenery, ATriggerRaisesItsEventToTheRunningMissionOnlyFromItsCellAndLevel)
{
    CPlayer* player = AddPlayer(0, 0, 0);
    ASSERT_NE(player, nullptr);
    auto* relic = Put<C14040211>("Relic", 12, 12);
    relic->SetValue(77);
    auto* beside = Put<CMoveable>("Walker", 13, 12);
    auto* below = Put<CMoveable>("Walker", 12, 12, 1);
    for (CMoveable* unit : {beside, below})
    {
        unit->SetPlayer(player);
        EXPECT_EQ(relic->OnTouched(unit), 1);
    }
    EXPECT_TRUE(Heard().empty());
    ASSERT_TRUE(relic->IsPlaced());

    auto* visitor = Put<CMoveable>("Walker", 12, 12);
    visitor->SetPlayer(player);
    for (int32_t step = 0; step < 6 && relic->IsPlaced(); ++step)
        relic->Step(0);
    EXPECT_EQ(Heard(), (std::vector<int32_t>{13, 77, Handle(visitor), Handle(player)}));
    EXPECT_FALSE(relic->IsPlaced());
}

// At night a day-only bird that the frame keeps drawing stays shown, and hides at its first decision once it is no
// longer drawn. A network game decides without the screen: there the bird hides though it is drawn.
TEST_F(LivingScenery, ADrawnDayBirdHidesAtNightOnlyOffScreenUnlessTheGameIsNetworked)
{
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network ? "network game" : "single game");
        g_nGameState = network ? GameStateNetwork : GameStateSingle;
        g_nDayPhase = 100;
        auto* bird = Put<C8040211>("Bird", network ? 40 : 30, 30);
        bird->Step(0);
        ASSERT_EQ(bird->GetPlayerMask(), C8040211::MaskShown);
        g_nDayPhase = 20;
        for (int32_t tick = 0; tick < 2000 && bird->GetPlayerMask() != 0; ++tick)
        {
            bird->OnDrawn(4);
            bird->Step(0);
        }
        EXPECT_EQ(bird->GetPlayerMask(), network ? 0 : C8040211::MaskShown);
        for (int32_t tick = 0; tick < 2000 && bird->GetPlayerMask() != 0; ++tick)
            bird->Step(0);
        EXPECT_EQ(bird->GetPlayerMask(), 0);
    }
}

} // namespace
} // namespace worldscenerytest

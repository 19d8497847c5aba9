// Tunnel entrances, teleports, regeneration areas and conversion places: placement with twins and digging, the
// passage way's links, entry refusals, the area scans and bonuses, the conversion rule, teleport targets and the
// saved form.
#include "objects/CellLookups.h"
#include "objects/passive/C1040211.h"
#include "tests/objects/UnitFixture.h"
#include "tests/support/FuzzSeeds.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr const char* kPassageObjectTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "PassMesh" @5 0x100 @23 100 @31 1 @99 1 1 1 1 1 1 @109 "PassAnim"
record "Knight" size 135 @0 0x300111 @1 "PassMesh" @5 0x100 @23 200 @31 1 @99 1 1 1 1 1 1 @109 "PassAnim"
record "Beast" size 135 @0 0x300111 @1 "PassMesh" @5 0x200 @23 100 @31 1 @99 1 1 1 1 1 1 @109 "PassAnim"
record "Glow" size 36 @0 0x20411 @1 "M1" @33 2 @34 0 @35 -1
record "Well" size 61 @0 0x1040211 @1 "Cell1" @23 10 @33 9 @51 "Glow" @54 3 @55 2
record "Shrine" size 61 @0 0x1040211 @1 "Cell1" @23 10 @33 10 @56 "Knight" @58 0x100 @59 3 @60 60
record "Gate" size 61 @0 0x1040211 @1 "WayMesh" @23 10 @33 11
record "DoorGate" size 61 @0 0x1040211 @1 "DoorMesh" @23 10 @33 11
record "WalkWest" size 61 @0 0x1040211 @1 "WalkWest" @23 10 @33 11
record "WalkEast" size 61 @0 0x1040211 @1 "WalkEast" @23 10 @33 11
record "WalkShort" size 61 @0 0x1040211 @1 "WalkShort" @23 10 @33 11
record "Port" size 61 @0 0x1040211 @1 "PortMesh" @23 10 @33 11
record "PassAnim" size 1
category type 5
record "TunnelTop" size 61 @0 0x1040211 @1 "Cell1" @23 10 @33 8 @50 20
record "TunnelLow" size 61 @0 0x1040211 @1 "Cell1" @23 10 @33 8 @50 20
category type 5
record "TubeTop" size 61 @0 0x1040211 @1 "PortMesh" @23 10 @33 8 @50 20
record "TubeLow" size 61 @0 0x1040211 @1 "PortMesh" @23 10 @33 8 @50 20
category type 5
record "Lonely" size 61 @0 0x1040211 @1 "Cell1" @23 10 @33 8 @50 -1
)";

class PassageObjects : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        m_meshes.Register(Holder("Cell1", -1, 0, 0));
        m_meshes.Register(Holder("WayMesh", 0, 0, 0));
        CMeshInfo door = Holder("DoorMesh", 0, 0, 0);
        door.m_frameCounts[1] = 3;
        m_meshes.Register(door);
        m_meshes.Register(Holder("WalkWest", 192, -6 * 256, 0));
        m_meshes.Register(Holder("WalkEast", 64, 6 * 256, 0));
        m_meshes.Register(Holder("WalkShort", 64, 2 * 256, 0));
        // The teleports of the wall scenario let their passenger out one cell east of themselves.
        m_meshes.Register(Holder("PortMesh", 0, 256, 0));
        SetUpUnits("PassMesh", 60, kPassageObjectTypes);
        OpenGround();
        g_nGameTick = 1000;
    }
    void TearDown() override
    {
        for (CMapObject* object : m_made)
        {
            object->UnregisterNet(0);
            object->ReleaseHeld(0);
            object->Release();
        }
        m_made.clear();
        UnitFixture::TearDown();
    }

    // A single-cell mesh; with an entry angle of 0 or more also the entry point (at the object's cell, turned by
    // the angle) and the exit point (an offset).
    static CMeshInfo Holder(const char* name, int32_t entryAngle, int16_t exitEast, int16_t exitSouth)
    {
        CMeshInfo mesh = Mesh(name, {1, 1, 1, 1});
        for (uint32_t& word : mesh.m_footprints)
            word = 0x8000;
        if (entryAngle >= 0)
        {
            mesh.m_slots[C1040211::SlotEntry].position = CShort3(0, 0, 0);
            mesh.m_slots[C1040211::SlotEntry].direction = static_cast<uint8_t>(entryAngle);
            // Mesh points are given facing north: x runs to the object's left, y ahead.
            mesh.m_slots[C1040211::SlotExit].position = CShort3(exitSouth, exitEast, 0);
        }
        return mesh;
    }
    static uint32_t& Word(int32_t x, int32_t y) { return CellLayers().cellWord[CellIndex(x, y)]; }

    // A passage object of the type placed at a cell; null when the placement fails.
    C1040211* PlaceHolder(const char* type, int32_t x, int32_t y, int32_t level, int32_t direction = 0)
    {
        auto* object = new C1040211();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        if (object->CreatePos(x, y, level, direction, 0, 1) == 0)
        {
            object->Release();
            return nullptr;
        }
        m_made.push_back(object);
        return object;
    }
    CMoveable* PlaceUnit(const char* type, int32_t x, int32_t y)
    {
        CMoveable* unit = MakeUnit(type);
        EXPECT_EQ(unit->PlaceAtCellEx(x, y, 0, 0, 0, 1, 0), 1);
        return unit;
    }
    static void StepTicks(C1040211* object, int32_t ticks)
    {
        for (int32_t i = 0; i < ticks; ++i)
        {
            object->Step(0);
            ++g_nGameTick;
        }
    }
    // The twin an entrance holds; it is owned by the test from here on.
    C1040211* TwinOf(C1040211* entrance)
    {
        auto* twin = dynamic_cast<C1040211*>(entrance->GetLinkedObject());
        if (twin != nullptr && std::find(m_made.begin(), m_made.end(), twin) == m_made.end())
        {
            twin->AddRef();
            m_made.push_back(twin);
        }
        return twin;
    }

    std::vector<CMapObject*> m_made;
};

} // namespace

TEST_F(PassageObjects, AnEntranceMakesOrAdoptsItsTwinOnTheOtherLevel)
{
    struct Case
    {
        const char* type;
        int32_t level;
        int32_t twinLevel;
        int32_t twinIndex;
    };
    const Case cases[] = {{"TunnelTop", 0, 1, 1}, {"TunnelLow", 1, 0, 0}};
    int32_t x = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        C1040211* entrance = PlaceHolder(c.type, x, 10, c.level);
        ASSERT_NE(entrance, nullptr);
        C1040211* twin = TwinOf(entrance);
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->GetLinkedObject(), entrance);
        EXPECT_EQ(twin->GetPosition().GetLevel(), c.twinLevel);
        EXPECT_EQ(twin->GetPosition().GetCellX(), x);
        EXPECT_EQ(static_cast<uint32_t>(twin->GetTypeId()) & 0xFFFF, static_cast<uint32_t>(c.twinIndex));
        EXPECT_NE(Word(x, 10) & (1u << 18), 0u);
        // A second entrance on either occupied cell fails.
        EXPECT_EQ(PlaceHolder("TunnelTop", x, 10, c.level), nullptr);
        EXPECT_EQ(PlaceHolder("TunnelLow", x, 10, c.twinLevel), nullptr);
        x += 10;
    }
    // Without a twin record the entrance stays alone and refuses units for good; one placed opposite adopts it.
    C1040211* lonely = PlaceHolder("Lonely", 40, 40, 0);
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(lonely->GetLinkedObject(), nullptr);
    CMoveable* unit = PlaceUnit("Walker", 40, 42);
    int32_t code = 0;
    EXPECT_EQ(lonely->RequestEntry(unit, code), 0);
    EXPECT_EQ(code, static_cast<int32_t>(0x80000000u));
    C1040211* opposite = PlaceHolder("Lonely", 40, 40, 1);
    ASSERT_NE(opposite, nullptr);
    EXPECT_EQ(opposite->GetLinkedObject(), lonely);
    EXPECT_EQ(lonely->GetLinkedObject(), opposite);
}

TEST_F(PassageObjects, DiggingWritesCornersPlainAndCyclesTheRestInRowOrder)
{
    // A single-cell entrance at (20, 20): the rectangle (19, 19) to (21, 21). (20, 19) is dug already and (19, 20)
    // holds the kept tile: neither changes nor advances the cycle.
    CCellLayers& layers = CellLayers();
    for (int32_t y = 18; y <= 22; ++y)
        for (int32_t x = 18; x <= 22; ++x)
            layers.tunnelHeight[CellIndex(x, y)] = CCellLayers::TunnelUndugHeight;
    Word(20, 19) |= CCellLayers::TunnelDug;
    layers.tunnelByte[CellIndex(20, 19)] = 7;
    layers.tunnelByte[CellIndex(19, 20)] = C1040211::KeptTunnelTile;
    const uint8_t outside = layers.tunnelByte[CellIndex(22, 22)];
    C1040211* entrance = PlaceHolder("TunnelLow", 20, 20, 1);
    ASSERT_NE(entrance, nullptr);
    TwinOf(entrance);
    struct Cell
    {
        int32_t x, y;
        uint8_t tile;
        bool dug;
    };
    const Cell cells[] = {
        {19, 19, 20, true},  {20, 19, 7, false},  {21, 19, 20, true}, {19, 20, 65, false}, {20, 20, 21, true},
        {21, 20, 22, true},  {19, 21, 20, true},  {20, 21, 23, true}, {21, 21, 20, true},
    };
    for (const Cell& c : cells)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const int32_t i = CellIndex(c.x, c.y);
        EXPECT_EQ(layers.tunnelByte[i], c.tile);
        EXPECT_EQ((Word(c.x, c.y) & CCellLayers::TunnelDug) != 0, c.tile != C1040211::KeptTunnelTile);
        // The entrance's own cell carries its standing height; the others are lowered once or kept.
        if (c.x != 20 || c.y != 20)
        {
            EXPECT_EQ(layers.tunnelHeight[i], c.dug ? CCellLayers::TunnelUndugHeight - CCellLayers::TunnelDepth
                                                    : CCellLayers::TunnelUndugHeight);
        }
    }
    // Nothing outside the rectangle.
    EXPECT_EQ(layers.tunnelByte[CellIndex(22, 22)], outside);
    EXPECT_EQ(Word(22, 21) & CCellLayers::TunnelDug, 0u);
    // An entrance of a type without tile value digs nothing.
    C1040211* lonely = PlaceHolder("Lonely", 40, 40, 1);
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(layers.tunnelByte[CellIndex(39, 39)], outside);
    EXPECT_EQ(Word(39, 39) & CCellLayers::TunnelDug, 0u);
}

TEST_F(PassageObjects, DirectionsRoundToEighthsFromFifteenUp)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},    {14, 0},   {15, 32},  {31, 32},
                                                 {46, 32},  {47, 64},  {254, 0},  {238, 224}};
    for (const auto& [direction, rounded] : cases)
        EXPECT_EQ(C1040211::RoundToEighth(direction), rounded) << direction;
}

TEST_F(PassageObjects, TheLinkWalkSetsAtMostFourBitsTowardsTheExit)
{
    struct Case
    {
        const char* type;
        int32_t firstOwner; // the first cell whose west edge bit is set, relative to the entry
        int32_t step;
        int32_t bits;
    };
    const Case cases[] = {
        {"WalkWest", 0, -1, 4}, // facing -x, exit six cells away: the entry cell's own edge, then three more
        {"WalkEast", 1, 1, 4},  // facing +x: the next cell's edge first
        {"WalkShort", 1, 1, 2}, // the walk stops at the exit cell
    };
    int32_t y = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        for (int32_t x = 0; x < 64; ++x)
            Word(x, y) = 0;
        C1040211* gate = PlaceHolder(c.type, 30, y, 0);
        ASSERT_NE(gate, nullptr);
        const uint32_t west = CellEdgeBit(0, 1);
        std::vector<int32_t> owners;
        for (int32_t x = 20; x < 40; ++x)
            if ((Word(x, y) & west) != 0)
                owners.push_back(x - 30);
        ASSERT_EQ(static_cast<int32_t>(owners.size()), c.bits) << testing::PrintToString(owners);
        for (int32_t i = 0; i < c.bits; ++i)
            EXPECT_EQ(owners[c.step < 0 ? c.bits - 1 - i : i], c.firstOwner + c.step * i);
        y += 5;
    }
}

TEST_F(PassageObjects, AUnitOrderedOntoTheFootprintIsRefused)
{
    C1040211* a = PlaceHolder("Gate", 20, 20, 0);
    C1040211* b = PlaceHolder("Gate", 40, 20, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->SetContent(b);
    CMoveable* unit = PlaceUnit("Walker", 19, 20);
    auto* command = new CCommand(8);
    command->m_pos1 = CByte3(20, 20, 0);
    m_commands.push_back(command);
    unit->SetCurrentCommand(command);
    EXPECT_EQ(a->GetGuideDirection(unit), static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(a->GetState(), C1040211::StateIdle);
    EXPECT_EQ(a->GetPassenger(), nullptr);
    // Without that order the unit is taken and led onto the entry cell.
    unit->SetCurrentCommand(nullptr);
    EXPECT_EQ(a->GetGuideDirection(unit), 1); // east
    EXPECT_EQ(a->GetPassenger(), unit);
    EXPECT_EQ(a->GetState(), C1040211::StateWalkingIn);
    EXPECT_EQ(b->GetState(), C1040211::StateReserved);
    a->CancelPassage(unit);
    EXPECT_EQ(a->GetState(), C1040211::StateIdle);
    EXPECT_EQ(b->GetState(), C1040211::StateIdle);
}

TEST_F(PassageObjects, AreasScanEverySevenTicksAndKeepBonusesOnlyInside)
{
    C1040211* well = PlaceHolder("Well", 20, 20, 0);
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->IsInArea(19, 21, 0), 1);
    EXPECT_EQ(well->IsInArea(22, 21, 0), 0);
    EXPECT_NE(CellLayers().flags[CellIndex(21, 19)] & 16, 0);
    CMoveable* full = PlaceUnit("Walker", 21, 21);
    const int32_t hp = full->GetHPRegenAmount();
    const int32_t magic = full->GetMagicRegenAmount();
    StepTicks(well, 1);
    EXPECT_EQ(well->GetUnitCount(), 0) << "no scan on the first tick";
    StepTicks(well, 1);
    ASSERT_EQ(well->GetUnitCount(), 1);
    EXPECT_EQ(full->GetHPRegenAmount(), hp + 3);
    EXPECT_EQ(full->GetMagicRegenAmount(), magic + 2);
    // Its effect exists but stays hidden: nothing is missing.
    ASSERT_EQ(well->GetEffectCount(), 1);
    ASSERT_NE(well->GetEffect(0), nullptr);
    EXPECT_EQ(well->GetEffect(0)->GetPlayerMask(), 0);
    // A unit arriving now is seen at the next scan, seven ticks after the first.
    CMoveable* late = PlaceUnit("Walker", 19, 19);
    StepTicks(well, 6);
    EXPECT_EQ(well->GetUnitCount(), 1);
    StepTicks(well, 1);
    EXPECT_EQ(well->GetUnitCount(), 2);
    // Leaving takes both bonuses back on that tick.
    full->UnregisterNet(1);
    ASSERT_EQ(full->PlaceAtCellEx(30, 30, 0, 0, 0, 1, 0), 1);
    StepTicks(well, 1);
    EXPECT_EQ(well->GetUnitCount(), 1);
    EXPECT_EQ(full->GetHPRegenAmount(), hp);
    EXPECT_EQ(full->GetMagicRegenAmount(), magic);
    EXPECT_EQ(well->GetEffectCount(), 1);
    EXPECT_EQ(well->GetUnit(0), late);
}

TEST_F(PassageObjects, ConversionFollowsTheHitPointRule)
{
    struct Case
    {
        uint16_t maximum;
        uint16_t hitPoints;
        bool converts;
    };
    const Case cases[] = {{100, 60, true}, {100, 59, false}, {0, 0, false}};
    int32_t x = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hitPoints << " of " << c.maximum);
        C1040211* shrine = PlaceHolder("Shrine", x, 10, 0);
        ASSERT_NE(shrine, nullptr);
        CMoveable* unit = PlaceUnit("Walker", x + 1, 11);
        unit->SetMaxHitPoints(c.maximum);
        unit->SetHitPoints(c.hitPoints);
        StepTicks(shrine, 2);
        ASSERT_EQ(shrine->GetConverting(), unit);
        EXPECT_EQ(shrine->GetState(), C1040211::StateConverting);
        StepTicks(shrine, 3);
        EXPECT_EQ(shrine->GetConverting(), unit) << "the delay runs";
        StepTicks(shrine, 1);
        EXPECT_EQ(shrine->GetConverting(), nullptr);
        EXPECT_EQ(shrine->GetState(), C1040211::StateIdle);
        CRefPtr<CMapObject> there;
        GetUnitInCell(x + 1, 11, 0, there);
        if (c.converts)
        {
            ASSERT_NE(there.Get(), nullptr);
            EXPECT_EQ(there->GetTypeId(), FindRecordByName("Knight"));
            EXPECT_EQ(there->GetHitPoints(), there->GetMaxHitPoints() * 60 / 100);
            EXPECT_FALSE(unit->IsPlaced());
            EXPECT_TRUE(unit->IsRemovedByConversion());
            there->UnregisterNet(0);
            m_units.erase(std::find(m_units.begin(), m_units.end(), unit));
            unit->Release();
        }
        else
        {
            EXPECT_EQ(unit->GetHitPoints(), 0);
            EXPECT_FALSE(unit->IsRemovedByConversion());
            EXPECT_TRUE(there.Get() == nullptr || there->GetTypeId() != FindRecordByName("Knight"));
        }
        x += 10;
    }
}

TEST_F(PassageObjects, ConversionSkipsUnitsOfTheTargetTypeOtherKindsOrSwitchedOff)
{
    // In the order of arrival (the scan's row order): the target type, another kind, a unit whose conversion by
    // place a script switched off, then one that only refuses capture and conversion by magic: that one is taken.
    C1040211* shrine = PlaceHolder("Shrine", 20, 20, 0);
    ASSERT_NE(shrine, nullptr);
    PlaceUnit("Knight", 19, 19);
    PlaceUnit("Beast", 20, 19);
    CMoveable* switchedOff = PlaceUnit("Walker", 21, 19);
    switchedOff->SetScriptFlag(0x40);
    CMoveable* walker = PlaceUnit("Walker", 19, 21);
    walker->SetScriptFlag(0x30);
    StepTicks(shrine, 2);
    EXPECT_EQ(shrine->GetUnitCount(), 4);
    EXPECT_EQ(shrine->GetConverting(), walker);
    // Switched on again, it waits for its turn: the place takes one unit at a time.
    switchedOff->SetScriptFlag(0);
    StepTicks(shrine, 1);
    EXPECT_EQ(shrine->GetConverting(), walker);
}

TEST_F(PassageObjects, TeleportTargetsSetAndClearThePassageBit)
{
    C1040211* a = PlaceHolder("Gate", 20, 20, 0);
    C1040211* b = PlaceHolder("Gate", 40, 20, 0);
    C1040211* well = PlaceHolder("Well", 30, 30, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    constexpr uint32_t kPassage = 1u << 18;
    Word(20, 20) |= kPassage; // set by someone else: a teleport without target leaves it alone
    a->SetContent(nullptr);
    EXPECT_NE(Word(20, 20) & kPassage, 0u);
    Word(20, 20) &= ~kPassage;
    EXPECT_EQ(a->IsUsable(), 0);
    a->SetContent(well);
    EXPECT_EQ(a->GetContent(), nullptr) << "only teleports are targets";
    a->SetContent(b);
    EXPECT_EQ(a->GetContent(), b);
    EXPECT_NE(Word(20, 20) & kPassage, 0u);
    EXPECT_EQ(a->IsUsable(), 1);
    CRefArray linking;
    b->GetLinkingObjects(linking);
    ASSERT_EQ(linking.GetSize(), 1);
    EXPECT_EQ(static_cast<CGeneric*>(linking[0]), a);
    // The target leaving the map drops the link.
    b->UnregisterNet(0);
    m_made.erase(std::find(m_made.begin(), m_made.end(), b));
    b->ReleaseHeld(0);
    b->Release();
    EXPECT_EQ(a->GetContent(), nullptr);
    EXPECT_EQ(Word(20, 20) & kPassage, 0u);
}

TEST_F(PassageObjects, ATeleportLinkAndTheAreaFieldsSurviveSaveAndLoad)
{
    C1040211* a = PlaceHolder("Gate", 20, 20, 0);
    C1040211* b = PlaceHolder("Gate", 40, 20, 0);
    ASSERT_NE(a, nullptr);
    a->SetContent(b);
    const std::vector<uint8_t> bytes = SaveObject(a);
    testsupport::WriteObjectArchiveSeed("passage_teleport_pair", bytes);
    CGeneric* loaded = LoadObject(bytes);
    ASSERT_NE(loaded, nullptr);
    auto* copy = dynamic_cast<C1040211*>(loaded);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetContent(), nullptr);
    EXPECT_EQ(copy->GetContent()->GetPosition().GetCellX(), 40);
    EXPECT_EQ(copy->GetDestCell().x, a->GetDestCell().x);
    EXPECT_EQ(copy->GetDestCell().y, a->GetDestCell().y);
    EXPECT_EQ(SaveObject(copy), bytes);
    // Loaded objects carry the reference counts they were saved with (the map's holders among them).
    CGeneric* target = copy->GetContent();
    target->LowerRefCount(2);
    copy->ReleaseHeld(0);
    copy->LowerRefCount(1);
    copy->Release();
    target->ReleaseHeld(0);
    target->Release();

    C1040211* well = PlaceHolder("Well", 30, 30, 0);
    ASSERT_NE(well, nullptr);
    const std::vector<uint8_t> areaBytes = SaveObject(well);
    testsupport::WriteObjectArchiveSeed("passage_well", areaBytes);
    auto* areaCopy = dynamic_cast<C1040211*>(LoadObject(areaBytes));
    ASSERT_NE(areaCopy, nullptr);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(areaCopy->GetArea()[i], well->GetArea()[i]);
    areaCopy->LowerRefCount(1);
    areaCopy->Release();
}

TEST_F(PassageObjects, ASavedStateOutsideTheStatesOrAnOversizedCellCountFailsTheLoad)
{
    C1040211* a = PlaceHolder("DoorGate", 20, 20, 0);
    C1040211* b = PlaceHolder("Gate", 40, 20, 0);
    ASSERT_NE(a, nullptr);
    a->SetContent(b);
    const std::vector<uint8_t> idle = SaveObject(a);
    CMoveable* unit = PlaceUnit("Walker", 19, 20);
    int32_t code = 0;
    ASSERT_EQ(a->RequestEntry(unit, code), -1) << "the door opens first";
    const std::vector<uint8_t> opening = SaveObject(a);
    // The state word is where the two forms first differ (1 against 0).
    size_t at = 0;
    while (at < idle.size() && at < opening.size() && idle[at] == opening[at])
        ++at;
    ASSERT_LT(at + 4, idle.size());
    ASSERT_EQ(opening[at], C1040211::StateOpening);
    // The unlinked form keeps the state at the same place and has a plain null reference after it.
    a->SetContent(nullptr);
    const std::vector<uint8_t> plain = SaveObject(a);
    ASSERT_EQ(plain[at], C1040211::StateOpening);
    CGeneric* control = LoadObject(plain);
    ASSERT_NE(control, nullptr);
    control->LowerRefCount(1);
    control->Release();
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // After the state: link, reservation, passenger, enter flag (4 each), destination (6), ticks (4), area (16).
    const Case cases[] = {{"state 9", at, 9},
                          {"negative state", at, 0xFFFFFFFFu},
                          {"extra cells beyond the bytes", at + 46, 100000u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = plain;
        for (int32_t i = 0; i < 4; ++i)
            bad[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        CGeneric* loaded = LoadObject(bad);
        EXPECT_EQ(loaded, nullptr);
        if (loaded != nullptr)
            loaded->Release();
    }
}

TEST_F(PassageObjects, ATeleportPairMovesAUnitAcrossAWall)
{
    // Rock along column 30 from edge to edge; the teleport at (20, 20) leads to the one at (40, 20), each letting
    // its passenger out one cell east of itself.
    for (int32_t y = 0; y < 64; ++y)
        Word(30, y) = 11;
    C1040211* a = PlaceHolder("Port", 20, 20, 0);
    C1040211* b = PlaceHolder("Port", 40, 20, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CShort3 exit;
    CByte3 facing;
    b->GetExitPoint(exit, facing);
    ASSERT_EQ(exit.GetCellX(), 41);
    ASSERT_EQ(exit.GetCellY(), 20);
    a->SetContent(b);
    RebuildRegions();
    CMoveable* unit = PlaceUnit("Walker", 10, 20);
    // Its side stops seeing it here: out at the far end it is seen again at once.
    CPlayer* owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    unit->SetPlayer(owner);
    unit->SetPlayerMask(0);
    auto* move = new CCommand(7);
    move->m_pos1 = CByte3(50, 20, 0);
    unit->SetCommand(move, 0, 0, 0);
    move->Release();
    bool passed = false;
    int32_t tick = 0;
    for (; tick < 2000; ++tick)
    {
        CRefPtr<CMoveable> held(unit);
        if (unit->IsPlaced() || a->GetPassenger() == unit || b->GetPassenger() == unit)
            unit->Step(0);
        a->Step(0);
        b->Step(0);
        ++g_nGameTick;
        passed = passed || unit->GetPosition().GetCellX() > 30;
        if (std::getenv("PASSAGE_TRACE") != nullptr)
            std::printf("%d: %d,%d placed=%d a=%d b=%d flags=%x dest=%d,%d\n", tick, unit->GetPosition().GetCellX(),
                        unit->GetPosition().GetCellY(), unit->IsPlaced() ? 1 : 0, a->GetState(), b->GetState(),
                        unit->m_dwMoveFlags, unit->m_destX, unit->m_destY);
        if (unit->GetPosition().GetCellX() == 50 && unit->GetPosition().GetCellY() == 20 &&
            (unit->m_dwMoveFlags & CMoveable::MoveOnItsWay) == 0)
            break;
    }
    EXPECT_TRUE(passed);
    EXPECT_EQ(unit->IsFullySeenBy(owner->GetIff()), 1);
    EXPECT_EQ(unit->GetPosition().GetCellX(), 50) << "after " << tick << " ticks";
    EXPECT_EQ(unit->GetPosition().GetCellY(), 20);
    EXPECT_EQ(a->GetState(), C1040211::StateIdle);
    EXPECT_EQ(b->GetState(), C1040211::StateIdle);
}

TEST_F(PassageObjects, AUnitOrderedIntoTheTunnelWalksThroughTheEntrance)
{
    // A tunnel corridor on level 1 along row 20 from x = 18 to 34, entered at (20, 20).
    for (int32_t x = 18; x <= 34; ++x)
    {
        for (int32_t y = 19; y <= 21; ++y)
        {
            uint32_t& word = Word(x, y);
            word |= CCellLayers::TunnelDug;
            if (y == 20)
                word |= CellEdgeBit(1, 0) | CellEdgeBit(1, 1) | CellEdgeBit(1, 2) | CellEdgeBit(1, 3);
        }
    }
    C1040211* top = PlaceHolder("TubeTop", 20, 20, 0);
    ASSERT_NE(top, nullptr);
    C1040211* low = TwinOf(top);
    ASSERT_NE(low, nullptr);
    ASSERT_EQ(low->GetPosition().GetLevel(), 1);
    m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
    m_world->RebuildRegions(CInt4(0, 0, 64, 64), 1);
    CMoveable* unit = PlaceUnit("Walker", 10, 20);
    auto* move = new CCommand(7);
    move->m_pos1 = CByte3(30, 20, 1);
    unit->SetCommand(move, 0, 0, 0);
    move->Release();
    int32_t tick = 0;
    for (; tick < 2000; ++tick)
    {
        CRefPtr<CMoveable> held(unit);
        if (unit->IsPlaced())
            unit->Step(0);
        top->Step(0);
        low->Step(0);
        ++g_nGameTick;
        if (std::getenv("PASSAGE_TRACE") != nullptr)
            std::printf("%d: %d,%d,%d placed=%d top=%d low=%d flags=%x dest=%d,%d\n", tick,
                        unit->GetPosition().GetCellX(), unit->GetPosition().GetCellY(),
                        unit->GetPosition().GetLevel(), unit->IsPlaced() ? 1 : 0, top->GetState(), low->GetState(),
                        unit->m_dwMoveFlags, unit->m_destX, unit->m_destY);
        if (unit->GetPosition().GetCellX() == 30 && unit->GetPosition().GetLevel() == 1 &&
            (unit->m_dwMoveFlags & CMoveable::MoveOnItsWay) == 0)
            break;
    }
    EXPECT_EQ(unit->GetPosition().GetCellX(), 30) << "after " << tick << " ticks";
    EXPECT_EQ(unit->GetPosition().GetCellY(), 20);
    EXPECT_EQ(unit->GetPosition().GetLevel(), 1);
    EXPECT_EQ(top->GetState(), C1040211::StateIdle);
    EXPECT_EQ(low->GetState(), C1040211::StateIdle);
}

TEST_F(PassageObjects, DestroyingAnEntranceTakesItsTwinAlong)
{
    C1040211* top = PlaceHolder("TunnelTop", 20, 20, 0);
    ASSERT_NE(top, nullptr);
    C1040211* low = TwinOf(top);
    ASSERT_NE(low, nullptr);
    top->AddRef();
    top->KillWithEffect(0);
    EXPECT_FALSE(top->IsPlaced());
    EXPECT_FALSE(low->IsPlaced());
    EXPECT_EQ(top->GetLinkedObject(), nullptr);
    EXPECT_EQ(low->GetLinkedObject(), nullptr);
    EXPECT_EQ(Word(20, 20) & (1u << 18), 0u);
    top->Release();
}

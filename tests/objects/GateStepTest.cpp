// Gates: the automatic decision by the units near the passage, the step through closing and opening with its modes,
// units ordered out of a closing passage, manned gates without their unit, and the bridge gate's bridge part.
#include "objects/CCommand.h"
#include "objects/CPassive.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "tests/objects/PlacementFixture.h"
#include "tests/support/FuzzSeeds.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gatesteptest
{
namespace
{

// "Gate3" is the 3 x 3 hall with one passage cell just outside its left side and a door of five frames. "AutoGate" is
// unmanned, "MannedGate" needs a tower unit. "Drawbridge" is an unmanned bridge gate whose bridge part "Deck" (a flat
// walkway piece of one cell) lies at its dock just outside its right side.
constexpr const char* kGateTypes = R"(
category type 5
record "AutoGate" size 125 @0 0x10111 @1 "Gate3" @23 100 @92 3 @94 0x24010
record "MannedGate" size 125 @0 0x10111 @1 "Gate3" @23 100 @92 3 @94 0x4010
record "Drawbridge" size 125 @0 0x10111 @1 "Gate3" @23 100 @92 4 @94 0x24010 @108 "Deck"
record "Deck" size 50 @0 0x211 @1 "DeckM" @23 100 @33 3
record "FuzzGate" size 125 @0 0x10111 @1 "Gate3" @23 100 @92 4 @94 0x24010 @108 "FuzzDeck"
record "FuzzDeck" size 50 @0 0x211 @1 "DeckM" @23 100 @33 3
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
)";

// A unit that keeps the last command it is given.
class OrderedWalker : public CMoveable
{
public:
    int32_t SetCommand(CCommand* command) override
    {
        number = command->m_nCom;
        target = command->m_pos1;
        return 1;
    }
    using CMoveable::SetCommand;
    uint16_t number = 0;
    CByte3 target;
};

constexpr int32_t kPassageSlot = 44;
constexpr int32_t kDockSlot = 32;
constexpr int32_t kX = 30;
constexpr int32_t kY = 30;
// The passage cell: the slot's offset lies two cells to the left of the middle at direction 0.
constexpr int32_t kPx = 28;
constexpr int32_t kPy = 30;

class GateStep : public PlacementFixture
{
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        CMeshInfo gate = HallMesh();
        gate.m_name = "Gate3";
        gate.m_frameCounts[0] = 5;
        gate.m_slots[kPassageSlot].position = CShort3(0, -512, 0);
        gate.m_slots[kDockSlot].position = CShort3(0, 512, 0);
        m_meshes.Register(gate);
        CMeshInfo deck = Mesh("DeckM", {1, 1, 1, 1});
        for (uint32_t& word : deck.m_footprints)
            word = 0x8000;
        m_meshes.Register(deck);
        SetUpSides(kGateTypes);
    }

    CBuilding* PlaceGate(const char* type, CPlayer* owner = nullptr, int32_t direction = 0)
    {
        auto* gate = new CBuilding();
        EXPECT_EQ(gate->InitFromType(FindRecordByName(type)), 1);
        gate->SetPlayer(owner != nullptr ? owner : m_owner);
        m_made.push_back(gate);
        EXPECT_EQ(gate->PlaceAtCell(kX, kY, 0, direction, 0, 0), 1);
        return gate;
    }
    // A unit seen by everyone at a cell, counted in the cell's occupancy.
    Walker* UnitAt(CPlayer* owner, int32_t x, int32_t y)
    {
        Walker* unit = NewWalker(owner);
        unit->CreatePos(x, y, 0, 0, 0, 0);
        unit->SetPlayerMask(0xFFFF);
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, 0, 1);
        return unit;
    }
    static uint32_t PassageOccupancy() { return CellOccupancy(CellLayers().cellWord[CellIndex(kPx, kPy)], 0); }
    static void Steps(CBuilding* gate, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            gate->GateStep();
    }
};

} // namespace

TEST_F(GateStep, TheNearestEnemyWithinFiveAndAHalfCellsClosesFriendsWithinFiveOpen)
{
    CBuilding* gate = PlaceGate("AutoGate");
    CShort3 cells[CBuilding::MaxPassageCells];
    ASSERT_EQ(gate->GetPassageCells(cells, 1), 1);
    EXPECT_EQ(cells[0], CShort3(kPx, kPy, 0));
    EXPECT_EQ(gate->DecideGate(), CBuilding::GateUndecided);
    // A friend five cells away opens it.
    UnitAt(m_owner, kPx + 5, kPy);
    EXPECT_EQ(gate->DecideGate(), CBuilding::GateOpen);
    // An enemy 5.5 cells off (five across, one down) closes it though the friend stands nearer; 6 cells does not.
    Walker* far = UnitAt(m_enemy, kPx - 5, kPy + 2);
    EXPECT_EQ(gate->DecideGate(), CBuilding::GateOpen);
    far->UnregisterNet(0);
    UnitAt(m_enemy, kPx - 5, kPy + 1);
    EXPECT_EQ(gate->DecideGate(), CBuilding::GateClosed);
}

TEST_F(GateStep, AnAutomaticGateDecidesEveryEleventhStepAndClosesFrameByFrame)
{
    CBuilding* gate = PlaceGate("AutoGate");
    UnitAt(m_enemy, kPx - 3, kPy);
    gate->m_nTimer = 10;
    // Ten steps count down; the eleventh decides and starts closing with the passage blocked.
    Steps(gate, 10);
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateOpen);
    EXPECT_EQ(PassageOccupancy(), 0u);
    gate->GateStep();
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateClosing);
    EXPECT_EQ(PassageOccupancy(), 3u);
    EXPECT_TRUE(gate->IsClosedPassageCell(kPx, kPy, 0));
    EXPECT_TRUE(gate->OccupiesCell(kPx, kPy, 0));
    Steps(gate, 4);
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateClosed);
    EXPECT_EQ(gate->GetAnimFrame(0), 4);
    // Units in front of a closed gate wait.
    EXPECT_EQ(gate->GetGuideDirection(nullptr), CMapObject::GuideWaitTick);
    // Mode 1 opens it at once whatever is near; the passage is freed at frame 0.
    gate->m_byGateMode = CBuilding::GateModeOpen;
    Steps(gate, 5);
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateOpen);
    EXPECT_EQ(PassageOccupancy(), 0u);
    EXPECT_FALSE(gate->OccupiesCell(kPx, kPy, 0));
    EXPECT_EQ(gate->GetGuideDirection(nullptr), CMapObject::GuideNone);
}

TEST_F(GateStep, ModeTwoReversesAnOpeningGateInTheSameStep)
{
    CBuilding* gate = PlaceGate("AutoGate");
    gate->m_byGateMode = CBuilding::GateModeClosed;
    Steps(gate, 5);
    ASSERT_EQ(gate->m_byGateState, CBuilding::GateClosed);
    gate->m_byGateMode = CBuilding::GateModeOpen;
    gate->GateStep();
    gate->GateStep();
    ASSERT_EQ(gate->m_byGateState, CBuilding::GateOpening);
    gate->m_byGateMode = CBuilding::GateModeClosed;
    const uint16_t frame = gate->GetAnimFrame(0);
    gate->GateStep();
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateClosing);
    EXPECT_EQ(gate->GetAnimFrame(0), frame);
}

TEST_F(GateStep, AUnitInThePassageKeepsTheGateOpenAndIsOrderedOut)
{
    CBuilding* gate = PlaceGate("AutoGate");
    auto* inside = new OrderedWalker();
    ASSERT_EQ(inside->InitFromType(FindRecordByName("Walker")), 1);
    inside->SetPlayer(m_owner);
    m_made.push_back(inside);
    inside->CreatePos(kPx, kPy, 0, 0, 0, 0);
    uint32_t& word = CellLayers().cellWord[CellIndex(kPx, kPy)];
    word = WithCellOccupancy(word, 0, 2);
    gate->m_byGateMode = CBuilding::GateModeClosed;
    gate->GateStep();
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateOpen);
    // Command 8 to the first free cell above.
    EXPECT_EQ(inside->number, 8);
    EXPECT_EQ(inside->target, CByte3(kPx, kPy - 1, 0));
}

TEST_F(GateStep, AMannedGateWithoutItsUnitStaysButObeysModesOneAndTwo)
{
    CBuilding* gate = PlaceGate("MannedGate");
    UnitAt(m_enemy, kPx - 2, kPy);
    gate->m_nTimer = 0;
    Steps(gate, 12);
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateOpen);
    gate->m_byGateMode = CBuilding::GateModeClosed;
    gate->GateStep();
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateClosing);
}

TEST_F(GateStep, ABridgeGateLaysItsPartWhileOpenAndDiesWithIt)
{
    CBuilding* gate = PlaceGate("Drawbridge");
    auto* part = dynamic_cast<CPassive*>(gate->GetBridgePart());
    ASSERT_NE(part, nullptr);
    // Without water at the dock the part does not fit outside the editor: the gate stays closed with no part laid.
    EXPECT_FALSE(part->IsPlaced());
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateClosed);
    // It belongs to the gate from the start: it follows no sight of its own.
    EXPECT_TRUE(part->IsAttached());
    EXPECT_EQ(part->GetDisplayFlag(), 0);
    // Opened, the part lies at the dock marked as a bridge part; closing takes it up again.
    gate->m_byGateMode = CBuilding::GateModeOpen;
    Steps(gate, 6);
    ASSERT_EQ(gate->m_byGateState, CBuilding::GateOpen);
    EXPECT_TRUE(part->IsPlaced());
    EXPECT_EQ(part->GetPosition().GetCellX(), kX + 2);
    EXPECT_EQ(part->GetDisplayFlag(), CPassive::BridgePartDisplay);
    gate->m_byGateMode = CBuilding::GateModeClosed;
    gate->GateStep();
    EXPECT_FALSE(part->IsPlaced());
    EXPECT_NE(gate->m_bBridgeBlocked, 0u);
    // Hit points follow the lower one; a part gone destroys the gate.
    part->SetHitPoints(40);
    gate->StepBridgeGate();
    EXPECT_EQ(gate->GetHitPoints(), 40);
    part->KillWithEffect(0);
    EXPECT_EQ(gate->StepBridgeGate(), 0);
    EXPECT_EQ(gate->GetHitPoints(), 0);
}

// When the objects of a mission have been made, an automatic gate decides at once: a closed one opens unless an enemy
// is near, an open one closes for an enemy unless its passage is taken. Gates held by their mode and manned gates
// without their unit stay as they are.
TEST_F(GateStep, AtMissionLoadAnAutomaticGateDecidesAtOnce)
{
    enum class Near
    {
        Nobody,
        Friend,
        Enemy,
    };
    struct Case
    {
        const char* what;
        const char* type;
        uint8_t mode;
        bool closed;
        Near near;
        bool passageTaken;
        bool closedAfter;
    };
    const Case cases[] = {
        {"open, an enemy near: closes", "AutoGate", CBuilding::GateModeAuto, false, Near::Enemy, false, true},
        {"open, an enemy near, the passage taken: stays open", "AutoGate", CBuilding::GateModeAuto, false, Near::Enemy,
         true, false},
        {"open, a friend near: stays open", "AutoGate", CBuilding::GateModeAuto, false, Near::Friend, false, false},
        {"closed, nobody near: opens", "AutoGate", CBuilding::GateModeAuto, true, Near::Nobody, false, false},
        {"closed, a friend near: opens", "AutoGate", CBuilding::GateModeAuto, true, Near::Friend, false, false},
        {"closed, an enemy near: stays closed", "AutoGate", CBuilding::GateModeAuto, true, Near::Enemy, false, true},
        {"closed and held closed: stays closed", "AutoGate", CBuilding::GateModeClosed, true, Near::Nobody, false,
         true},
        {"open and held open, an enemy near: stays open", "AutoGate", CBuilding::GateModeOpen, false, Near::Enemy,
         false, false},
        {"manned without its unit, closed: stays closed", "MannedGate", CBuilding::GateModeAuto, true, Near::Nobody,
         false, true},
    };
    for (const Case& c : cases)
    {
        CBuilding* gate = PlaceGate(c.type);
        gate->m_byGateMode = c.mode;
        if (c.closed)
        {
            gate->m_byGateState = CBuilding::GateClosed;
            gate->SetAnimFrame(0, gate->LastDoorFrame());
            gate->BlockPassage(1, 0);
        }
        if (c.near != Near::Nobody)
            UnitAt(c.near == Near::Enemy ? m_enemy : m_owner, kPx - 3, kPy);
        uint32_t& word = CellLayers().cellWord[CellIndex(kPx, kPy)];
        if (c.passageTaken)
            word = WithCellOccupancy(word, 0, 2);
        gate->AfterMissionLoad();
        EXPECT_EQ(gate->m_byGateState, c.closedAfter ? CBuilding::GateClosed : CBuilding::GateOpen) << c.what;
        EXPECT_EQ(gate->GetAnimFrame(0), c.closedAfter ? gate->LastDoorFrame() : 0) << c.what;
        EXPECT_EQ(PassageOccupancy(), c.closedAfter ? 3u : (c.passageTaken ? 2u : 0u)) << c.what;
        word = WithCellOccupancy(word, 0, 0);
        ReleaseMade();
    }
}

// A wall piece joins a building on the row beyond the footprint's top border and on the row just under its bottom,
// within its bordered columns (columns for a building turned a quarter less); never on a gate's passage cell or on
// another level.
TEST_F(GateStep, WallPiecesJoinOnTheRowsBeyondTheBuildingButNotOnItsPassage)
{
    CBuilding* turned = PlaceGate("AutoGate", nullptr, 192);
    CShort3 passage[CBuilding::MaxPassageCells];
    ASSERT_EQ(turned->GetPassageCells(passage, 1), 1);
    // The hall covers cells 29..31 both ways; its passage, turned three quarters, lies on the row under it.
    ASSERT_EQ(passage[0], CShort3(kX, kY + 2, 0));
    struct Case
    {
        int32_t x, y, level;
        bool joint;
        const char* what;
    };
    const Case turnedCases[] = {
        {kX, 27, 0, true, "the row beyond the top border"},
        {kX, 28, 0, false, "the row just over the top"},
        {kX + 1, 32, 0, true, "the row just under the bottom"},
        {28, 27, 0, true, "the first bordered column"},
        {32, 32, 0, true, "the last bordered column"},
        {27, 32, 0, false, "left of the bordered columns"},
        {33, 27, 0, false, "right of the bordered columns"},
        {32, kY, 0, false, "beside the hall"},
        {kX, 27, 1, false, "another level"},
        {passage[0].x, passage[0].y, 0, false, "the passage cell"},
    };
    for (const Case& c : turnedCases)
        EXPECT_EQ(turned->IsWallJoint(c.x, c.y, c.level), c.joint) << "turned: " << c.what;
    ReleaseMade();
    CBuilding* straight = PlaceGate("AutoGate");
    const Case straightCases[] = {
        {27, kY, 0, true, "the column beyond the left border"},
        {32, kY + 1, 0, true, "the column just right of the hall"},
        {27, 32, 0, true, "the last bordered row"},
        {kX, 27, 0, false, "above the hall"},
        {kPx, kPy, 0, false, "the passage cell beside the hall"},
    };
    for (const Case& c : straightCases)
        EXPECT_EQ(straight->IsWallJoint(c.x, c.y, c.level), c.joint) << "straight: " << c.what;
}

TEST_F(GateStep, AClosingBridgeGateKeepsItsGateFieldsAndPartThroughASave)
{
    // The object-archive fuzz target's gate seed is this form ("FuzzGate" and "FuzzDeck" are its type names).
    auto* gate = new CBuilding();
    ASSERT_EQ(gate->InitFromType(FindRecordByName("FuzzGate")), 1);
    m_made.push_back(gate);
    ASSERT_EQ(gate->PlaceAtCell(kX, kY, 0, 0, 0, 0), 1);
    gate->m_byGateMode = CBuilding::GateModeOpen;
    Steps(gate, 6);
    gate->m_byGateMode = CBuilding::GateModeClosed;
    gate->GateStep();
    ASSERT_EQ(gate->m_byGateState, CBuilding::GateClosing);
    ASSERT_EQ(gate->m_bBridgeBlocked, 1u);
    gate->m_wHpSeen = 77;
    gate->m_wPartHpSeen = 66;
    const std::vector<uint8_t> form = SaveObject(gate);
    testsupport::WriteObjectArchiveSeed("building_bridge_gate", form);
    CGeneric* back = LoadObject(form);
    ASSERT_NE(back, nullptr);
    auto* loaded = dynamic_cast<CBuilding*>(back);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_byGateState, CBuilding::GateClosing);
    EXPECT_EQ(loaded->m_byGateMode, CBuilding::GateModeClosed);
    EXPECT_EQ(loaded->m_bBridgeBlocked, 1u);
    EXPECT_EQ(loaded->m_wHpSeen, 77);
    EXPECT_EQ(loaded->m_wPartHpSeen, 66);
    ASSERT_NE(loaded->GetBridgePart(), nullptr);
    EXPECT_EQ(loaded->GetBridgePart()->GetTypeId(), FindRecordByName("FuzzDeck"));
    // The count read back is the saved gate's, which the map held too; the copy stands on no map.
    for (int32_t extra = back->GetRefCount() - 1; extra > 0; --extra)
        back->Release();
    back->Release();
}

} // namespace gatesteptest

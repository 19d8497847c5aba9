// What a click does: the target table of the selection, the action codes of cells and objects, the commands a click
// sends and the cursor that shows them.
#include "core/CMemoryStream.h"
#include "core/TService.h"
#include "editor/services/CEditorService.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CBuilding.h"
#include "objects/CCommand.h"
#include "objects/CGhostObject.h"
#include "objects/CMoveable.h"
#include "objects/CObjectPool.h"
#include "objects/CPassive.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/CTargetTable.h"
#include "script/mission/CAIW.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/FakeRenderHooks.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Two foot soldiers as the development data describes them: they walk on terrain classes 0 to 2, not on water, and
// carry a weapon. "Long" is a unit two cells long; "Boat" can cross water (class 4).
constexpr const char* kTargetTypes = R"(
category type 5
record "Swordsman" size 135 @0 0x300111 @1 "M1" @23 100 @99 8 8 10 @109 "Anim"
record "Bowman" size 135 @0 0x300111 @1 "M1" @23 80 @99 8 8 10 @109 "Anim"
record "Boat" size 135 @0 0x300111 @1 "M1" @23 80 @99 8 @103 8 @109 "Anim"
record "Long" size 135 @0 0x300111 @1 "Long" @23 100 @99 8 @109 "Anim"
record "Guard" size 135 @0 0x300111 @1 "M1" @23 100 @99 8 @109 "Anim" @129 4
record "Scout" size 135 @0 0x300111 @1 "M1" @23 100 @99 8 @109 "Anim" @130 2
record "Hidden" size 135 @0 0x300111 @1 "M1" @23 100 @99 8 @109 "Anim" @130 4
record "Hero" size 135 @0 0x4300111 @1 "M1" @23 100 @99 8 8 10 @109 "Anim"
record "Anim" size 1
record "Site" size 135 @0 0x10111 @1 "M1" @23 100 @92 7
record "Refinery" size 135 @0 0x10111 @1 "M1" @23 100 @92 2
record "Tower" size 135 @0 0x10111 @1 "M1" @23 100 @92 5
record "OpenTower" size 135 @0 0x10111 @1 "M1" @23 100 @92 5 @94 0x8000
record "Gate" size 135 @0 0x10111 @1 "M1" @23 100 @92 3
record "Factory" size 135 @0 0x10111 @1 "M1" @23 100 @92 1
record "Fort" size 135 @0 0x10111 @1 "M1" @23 100 @92 1 @94 0x40000
record "Depot" size 135 @0 0x10111 @1 "M1" @23 100 @92 1 @130 2
record "WallPiece" size 135 @0 0x10111 @1 "M1" @23 100 @92 6
category type 6
record "Rock" size 40 @0 0x211 @1 "M1" @23 100 @33 0
record "Wall" size 40 @0 0x211 @1 "M1" @23 100 @33 0x80000
record "Butt" size 40 @0 0x211 @1 "M1" @23 100 @33 0x100000
record "Both" size 40 @0 0x211 @1 "M1" @23 100 @33 0x180000
record "Crate" size 40 @0 0x211 @1 "M1" @23 100 @33 0x80002
record "Marker" size 40 @0 0x211 @1 "M1" @23 100 @33 0x400
record "Relic" size 40 @0 0x1040211 @1 "M1" @23 100 @33 8
record "Shrine" size 40 @0 0x1040211 @1 "M1" @23 100 @33 9
)";

// A unit whose selection state the test reads, and whose table can be set by hand.
class ClickUnit : public CMoveable
{
public:
    // Keeps the flag in the test class, so a test can read m_selected after a click has moved the
    // selection from one unit to another.
    void SetSelected(int32_t selected, int32_t) override { m_selected = selected; }
    int32_t IsSelected() override { return m_selected; }
    // With m_fixed empty the real CMoveable rules fill the table. With pairs in it those rules are
    // skipped and just the listed kinds are written, so the other kinds keep what the caller put
    // in. SelectedUnitsMergeTheirTables relies on that when it still finds the default 1 at kind
    // 0.
    void FillTargetTable(CTargetTable& table) override
    {
        if (m_fixed.empty())
            CMoveable::FillTargetTable(table);
        for (auto [kind, code] : m_fixed)
            table.Set(kind, code);
    }
    // These overrides feed GetTargetKind directly. A carrier without an attached object and one
    // with it are different kinds (13 and 12 for a neutral unit), so the two answers are set
    // separately.
    int32_t TypeCarriesAttachedObject() override { return m_carrier ? 1 : 0; }
    CGeneric* GetAttachedObject() override { return m_attached; }
    int32_t IsFlyingKind() override { return m_flying ? 1 : 0; }
    // Has an effect on the kind only together with m_flying: flying and landed counts as standing
    // on the ground, so a damaged own unit is kind 9 again instead of 7.
    int32_t IsLandedFlyer() override { return m_landed ? 1 : 0; }
    int32_t m_selected = 0;
    bool m_flying = false;
    bool m_landed = false;
    std::vector<std::pair<int32_t, int32_t>> m_fixed;
    bool m_carrier = false;
    CGeneric* m_attached = nullptr;
};

// The input and view state the controller reads.
class FakeInput : public CInterfaceService
{
public:
    bool IsShiftDown() override { return shift; }
    // Shift alone also answers yes here, so a test that sets shift changes two queries at once.
    bool IsCtrlOrShiftDown() override { return shift || ctrl; }
    bool IsAltDown() override { return alt; }
    bool AreMouseButtonsSwapped() override { return swapped; }
    int32_t GetShownLevel() override { return level; }
    void OpenTradeDialog(CGeneric* unit, CGeneric* other) override { trades.emplace_back(unit, other); }
    bool IsGameDialogShown() override { return dialogShown; }
    // Reports success whatever the values are, so a test that does not set the cursor has it at
    // cell (0, 0). Tests whose result depends on the clicked cell set both coordinates before they
    // ask.
    bool GetCursorCell(float& x, float& y) override
    {
        x = static_cast<float>(cursorX);
        y = static_cast<float>(cursorY);
        return true;
    }
    // Plain fields the tests write between clicks. They start as no key held, buttons not swapped,
    // ground level and no dialog open, and the input object is new for each test because it is a
    // member of the fixture.
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool swapped = false;
    int32_t level = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    bool dialogShown = false;
    std::vector<std::pair<CGeneric*, CGeneric*>> trades;
};

class FakeCamera : public testsupport::FakeRenderHooks
{
public:
    // Fills in the heading alone and leaves the other members of the camera as the caller passed
    // them. That is enough for the search beside a clicked cell, which
    // LongUnitBesideTheClickedCell steers by changing the heading.
    bool GetCameraView(int32_t, CCameraView& camera) override
    {
        camera.heading = heading;
        return true;
    }
    // Effects are appended in order and not cleared between clicks, so a test compares the whole
    // list with one number per accepted click.
    void StartCursorEffect(int32_t effect) override { effects.push_back(effect); }
    uint8_t heading = 0;
    std::vector<int32_t> effects;
};

// A copy of the parts of a command that the tests compare. The command pointer itself is not kept,
// so the checks do not depend on how long the command lives.
struct SentCommand
{
    int32_t number;
    CByte3 pos1;
    // A plain pointer without a reference of its own. It stays valid because the fixture holds the
    // clicked objects in m_objects until TearDown.
    CGeneric* target;
    uint32_t param;
};

// Keeps what the controller sends instead of queueing it.
class RecordingController : public CLocalPlayer
{
public:
    // Stands in for the step that would hand the command on. CLocalPlayer's own version is not
    // called, so units get no orders and stay where the test placed them from one click to the
    // next.
    void IssueCommand(CCommand* command, CGeneric*) override
    {
        sent.push_back({command->m_nCom, command->m_pos1, command->GetTarget(), command->m_dwParam});
    }
    std::vector<SentCommand> sent;
};

// Builds one world with two hostile players and a controller that acts for m_own. Tests place
// objects through the helpers, select some, refresh the target table and then ask for codes or
// click. What was sent ends up in m_controller.sent, and the effects shown in m_render.effects.
class LocalPlayerTargets : public ObjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the rest works on what it provides, such as
        // m_meshes and the helpers that add worlds and players.
        ObjectFixture::SetUp();
        // The record "Long" names this mesh in its field 1. Every footprint entry gets the same
        // value before the mesh is registered.
        CMeshInfo longMesh = Mesh("Long", {5, 0, 1, 1});
        for (uint32_t& footprint : longMesh.m_footprints)
            footprint = 0x8800;
        m_meshes.Register(longMesh);
        partest::LoadText(kTargetTypes);
        m_world = AddWorld(0);
        // With border 2 and no mission rectangle the playable cells run from 3 to 60. CellRules
        // and the test of the designers' switch count on these bounds.
        m_world->m_nBorder = 2;
        // The numbers 2 and 4 come back in the tests as plain values: a ghost last seen with owner
        // 4 belonged to m_foe, and the controller below is set to player 2. Tests that need more
        // sides add 6 and make it an ally, or add 13 as the neutral one.
        m_own = AddPlayer(2, CGamePlayer::ControlComputer, 0);
        m_foe = AddPlayer(4, CGamePlayer::ControlComputer, 0);
        m_controller.SetPlayer(m_own, 2);
        // Everything discovered.
        std::memset(CellLayers().hiddenMask, 0, sizeof(CellLayers().hiddenMask));
    }
    void TearDown() override
    {
        // The controller holds a reference on the object last under the cursor, so it is given
        // back here before the objects themselves are released. The pointer is then cleared so
        // that nothing uses it afterwards.
        if (m_controller.m_pHoverObject != nullptr)
            m_controller.m_pHoverObject->Release();
        m_controller.m_pHoverObject = nullptr;
        m_controller.SetPlayer(nullptr, -1);
        // The selection lists of all worlds are emptied while the selected objects still exist,
        // because the objects are released in the next loop.
        for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
            m_controller.ClearSelection(w);
        for (CMapObject* object : m_objects)
        {
            // An object leaves the map before its reference is dropped. For the shrine that
            // EnteringPassivesAndTheirGhosts takes away itself this is a second call.
            object->UnregisterNet(0);
            object->Release();
        }
        // Runs last, so the players and the world from the base fixture are still there while the
        // objects are taken down.
        ObjectFixture::TearDown();
    }
    // Creates a unit, puts it on the map and hands its reference to m_objects for TearDown. Being
    // armed is the default. A test passes false where a weapon does not matter or where it must
    // not open the attack entries, as for the Boat.
    ClickUnit* Place(const char* type, CPlayer* player, int32_t x, int32_t y, bool armed = true)
    {
        auto* unit = new ClickUnit();
        // A non-fatal check, because a fatal googletest assertion returns without a value and so
        // cannot stand in a function that returns one.
        EXPECT_EQ(unit->InitFromType(FindRecordByName(type)), 1);
        unit->SetPlayer(player);
        // The qualified name calls the CMapObject version directly, past any override in the
        // classes between it and ClickUnit.
        unit->CMapObject::CreatePos(x, y, 0, 0, 0, 0);
        // A unit standing in its cell.
        unit->SetOccupancy(3, -1, -1, -1, -1);
        // A bare CGeneric is enough as a weapon here: with it the enemy kinds read 12, without it
        // 1.
        if (armed)
            unit->weapon = new CGeneric();
        m_objects.push_back(unit);
        return unit;
    }
    // Adds to the selection and does not replace it, so a second call leaves both units selected.
    // The table is rebuilt afterwards because ClassifyCell and ClassifyObject read the stored
    // table, which has to include the new unit.
    ClickUnit* Select(const char* type, int32_t x, int32_t y)
    {
        ClickUnit* unit = Place(type, m_own, x, y);
        m_controller.AddToSelection(unit, 0, 0);
        m_controller.RefreshTargetTable();
        return unit;
    }
    // Replaces the type bits of the cell word and keeps the others, such as the occupancy and the
    // tunnel flag. The type is not masked, so it has to fit within CellTypeMask. Type 8 is the
    // cell type the tests use for water, a different number from class 4 in the unit records.
    static void SetCellType(int32_t x, int32_t y, uint32_t type)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = (word & ~CCellLayers::CellTypeMask) | type;
    }
    // Works like Place but for buildings, with two differences: CreatePos is called through the
    // object, so the building's own version runs, and the cells are occupied with 4 instead of 3.
    CBuilding* PlaceBuilding(const char* type, CPlayer* player, int32_t x, int32_t y)
    {
        auto* building = new CBuilding();
        EXPECT_EQ(building->InitFromType(FindRecordByName(type)), 1);
        building->SetPlayer(player);
        building->CreatePos(x, y, 0, 0, 0, 0);
        building->SetOccupancy(4, -1, -1, -1, -1);
        m_objects.push_back(building);
        return building;
    }
    // Clicks an object as the game view does: the reference goes with the call.
    void Click(CGeneric* object, int32_t button)
    {
        // The call takes over one reference, while m_objects keeps its own until TearDown. Without
        // this line a click would use up the one that TearDown releases.
        object->AddRef();
        m_controller.DefaultCommandOnObject(object, button);
    }

    CW* m_world = nullptr;
    CPlayer* m_own = nullptr;
    CPlayer* m_foe = nullptr;
    RecordingController m_controller;
    // Holds one reference to each placed object. Whatever a test creates by hand is pushed here
    // too, otherwise TearDown would neither take it off the map nor release it.
    std::vector<CMapObject*> m_objects;
    FakeCamera m_render;
    FakeInput m_input;
    // Declared after m_input on purpose: members are destroyed in reverse order, so the service is
    // uninstalled before the object it points to is gone.
    TServiceInstall<CInterfaceService> m_installInput{&m_input};
};

// The higher code wins from either side, as 12 with 6 and 12 with 17 show, with 1 as the exception
// that loses even to 0. So in a mixed selection one unit that cannot act does not hide what
// another can do. Code 51 is the highest number listed, yet 51 with 2 gives 2. With equal rank the
// table's own code stays: 1 with 51 gives 1, and 51 with 1 gives 51.
TEST(TargetTable, MergeKeepsTheStrongerCodeWithOneBelowZero)
{
    struct Case
    {
        int32_t own;
        int32_t other;
        int32_t merged;
    };
    // 51 ranks with 1: neither replaces the other, and every other code replaces 51.
    for (const Case c : {Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 2, 2}, Case{2, 0, 2}, Case{1, 2, 2}, Case{3, 2, 3},
                         Case{2, 3, 3}, Case{12, 6, 12}, Case{49, 50, 50}, Case{5, 5, 5}, Case{1, 1, 1},
                         Case{12, 17, 17}, Case{17, 12, 17}, Case{11, 12, 12}, Case{39, 40, 40}, Case{1, 51, 1},
                         Case{51, 1, 51}, Case{51, 0, 0}, Case{0, 51, 0}, Case{51, 2, 2}, Case{50, 51, 50}})
    {
        // Both tables are filled with a single code, so the one kind read below stands for any
        // other.
        CTargetTable own;
        own.Fill(c.own);
        CTargetTable other;
        other.Fill(c.other);
        own.Merge(other);
        EXPECT_EQ(own.Get(30), c.merged) << c.own << " merged with " << c.other;
    }
}

// The own default has 2 at kinds 7 to 10, 20 to 31, 43 and 44, which are the kinds that own units
// and buildings get in the tests below, so a click selects them. Kinds 47 to 49 hold 0, and the
// remaining ones hold 1.
TEST(TargetTable, DefaultsAndSavedForm)
{
    const CTargetTable& own = CTargetTable::OwnSelectionDefault();
    const CTargetTable& none = CTargetTable::NothingCommandable();
    const int32_t expectOwn[] = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                 1, 2, 2, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int32_t kind = 0; kind < CTargetTable::Kinds; ++kind)
    {
        EXPECT_EQ(own.Get(kind), expectOwn[kind]) << kind;
        // The table for an empty selection keeps the 2s, because selecting must still work, and
        // turns the rest to 0, including the entries that are 1 in the own default.
        EXPECT_EQ(none.Get(kind), expectOwn[kind] == 2 ? 2 : 0) << kind;
    }
    EXPECT_EQ(CTargetTable(), none);

    CTargetTable table = own;
    // Changes the last kind away from its default, so a table saved or loaded one entry short
    // would be noticed.
    table.Set(60, 51);
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The stream lives in its own scope, so it is finished before the test looks at the block
        // and the size that it delivers through the two pointers.
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        table.Save(stream);
    }
    // One four-byte number for each of the 61 kinds, 244 bytes, with no header before them.
    ASSERT_EQ(size, 61 * 4);
    EXPECT_EQ(block[0], 1);
    // Kind 7 starts at byte 28. Its code is found in the first byte of the four, so the lowest
    // byte is stored first.
    EXPECT_EQ(block[7 * 4], 2);
    EXPECT_EQ(block[60 * 4], 51);
    CTargetTable read;
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        read.Load(stream);
    }
    EXPECT_EQ(read, table);
    // The block that the writing stream allocated belongs to the caller, and it is freed after the
    // reading stream has finished with it.
    delete[] block;
}

// The unit's own entries are numbered from 1: terrain class 4 opens kind 3 (water), a weapon the enemy kinds.
TEST_F(LocalPlayerTargets, UnitTableEntriesAreOneBased)
{
    ClickUnit* swordsman = Place("Swordsman", m_own, 20, 20);
    // A unit writes its entries over an existing table, so the start value matters: kinds it does
    // not touch still show the default, as kind 13 does below with 1.
    CTargetTable table = CTargetTable::OwnSelectionDefault();
    swordsman->FillTargetTable(table);
    EXPECT_EQ(table.Get(0), 3); // ground
    EXPECT_EQ(table.Get(3), 1); // water: the swordsman cannot go there
    EXPECT_EQ(table.Get(4), 1);
    EXPECT_EQ(table.Get(17), 6); // a moving unit: go where it is heading
    for (int32_t kind : {14, 15, 16, 41, 42, 49})
        EXPECT_EQ(table.Get(kind), 12) << kind;
    EXPECT_EQ(table.Get(13), 1);
    EXPECT_EQ(table.Get(43), 2); // an own construction site is never attacked

    // The Boat has a value in field 103, which is four past field 99 where the terrain classes
    // begin, so it knows class 4. That opens kind 3, which the Swordsman's table leaves at 1.
    ClickUnit* boat = Place("Boat", m_own, 22, 20, false);
    CTargetTable boatTable = CTargetTable::OwnSelectionDefault();
    boat->FillTargetTable(boatTable);
    EXPECT_EQ(boatTable.Get(3), 3);
    EXPECT_EQ(boatTable.Get(14), 1); // unarmed

    // A sleeping unit offers nothing.
    swordsman->m_dwMoveFlags |= CMoveable::MoveAsleep;
    // Starts from a fresh default table, so equality with the default shows that the sleeping unit
    // wrote nothing at all.
    CTargetTable asleep = CTargetTable::OwnSelectionDefault();
    swordsman->FillTargetTable(asleep);
    EXPECT_EQ(asleep, CTargetTable::OwnSelectionDefault());
}

TEST_F(LocalPlayerTargets, SwordsmanClicks)
{
    ClickUnit* swordsman = Select("Swordsman", 20, 20);
    ClickUnit* enemy = Place("Swordsman", m_foe, 30, 20);
    ClickUnit* other = Place("Swordsman", m_own, 25, 25);
    SetCellType(40, 40, 8);

    // Ground: a move in the controller's formation, shown by cursor 10.
    EXPECT_EQ(m_controller.ClassifyCell(24, 22), 3);
    // The answer is packed: the low byte is the cursor, the second byte an overlay and the top
    // byte the click effect that is running. Tests mask out the part they mean, because an earlier
    // click leaves a value in the top byte.
    EXPECT_EQ(m_controller.GetCursorAtCell(24, 22) & 0xFF, 10u);
    m_controller.DefaultCommandAtCell(24, 22, 1);
    ASSERT_EQ(m_controller.sent.size(), 1u);
    EXPECT_EQ(m_controller.sent[0].number, 7);
    EXPECT_EQ(m_controller.sent[0].pos1, CByte3(24, 22, 0));
    EXPECT_EQ(m_controller.sent[0].target, nullptr);
    // The 2 is the controller's formation. A move that follows another unit carries 0 here
    // instead, as MovingUnitIsFollowedToTheCellAhead checks.
    EXPECT_EQ(m_controller.sent[0].param, 2u);
    EXPECT_EQ(m_render.effects, std::vector<int32_t>{33});
    EXPECT_EQ(m_controller.m_nClickEffect, 33);
    EXPECT_EQ(m_controller.GetCursorAtCell(24, 22) >> 24, 33u);

    // An enemy: attack it, cursor 14.
    EXPECT_EQ(m_controller.ClassifyObject(enemy), 12);
    EXPECT_EQ(m_controller.GetCursorAtObject(enemy, 1) & 0xFF, 14u);
    // Asking for the cursor over an object also remembers that object as the one under the cursor,
    // with a reference that TearDown gives back.
    EXPECT_EQ(m_controller.m_pHoverObject, enemy);
    Click(enemy, 0);
    ASSERT_EQ(m_controller.sent.size(), 2u);
    EXPECT_EQ(m_controller.sent[1].number, 12);
    EXPECT_EQ(m_controller.sent[1].target, enemy);
    EXPECT_EQ(m_controller.sent[1].pos1, CByte3(30, 20, 0));

    // The cursor over a unit the player sees shows that unit's action.
    EXPECT_EQ(m_controller.GetCursorAtCell(30, 20) & 0xFF, 10u);
    // Adds the own player's bit to the mask of those who see the unit. Until then the cursor at
    // the enemy's cell is 10, the one for plain ground, although a click on the object itself
    // already attacks. With the bit set it turns to 14.
    enemy->SetPlayerMask(static_cast<uint16_t>(enemy->GetPlayerMask() | m_own->GetIff()));
    EXPECT_EQ(m_controller.GetCursorAtCell(30, 20) & 0xFF, 14u);

    // Water: not possible, nothing sent.
    EXPECT_EQ(m_controller.ClassifyCell(40, 40), 1);
    EXPECT_EQ(m_controller.GetCursorAtCell(40, 40) & 0xFF, 25u);
    // Code 1 yields no command, so the count stays at the two sent before.
    m_controller.DefaultCommandAtCell(40, 40, 1);
    EXPECT_EQ(m_controller.sent.size(), 2u);

    // An own unit: it becomes the selection.
    Click(other, 1);
    EXPECT_EQ(m_controller.sent.size(), 2u);
    EXPECT_EQ(m_controller.GetSelection(0), std::vector<CGeneric*>{other});
    EXPECT_EQ(swordsman->m_selected, 0);
    EXPECT_EQ(other->m_selected, 1);

    // With a Bowman beside the Swordsman an enemy is still attacked.
    m_controller.AddToSelection(swordsman, 0, 0);
    // The click on the other unit left it alone in the selection. Adding the first Swordsman and a
    // Bowman makes three, and each addition is followed by a table that merges all of them only
    // once RefreshTargetTable runs.
    m_controller.AddToSelection(Place("Bowman", m_own, 21, 20), 0, 0);
    m_controller.RefreshTargetTable();
    EXPECT_EQ(m_controller.ClassifyObject(enemy), 12);
    // Several units moving show the formation overlay.
    EXPECT_EQ(m_controller.GetCursorAtCell(24, 22) & 0xFFFF, 10u | (27u << 8));
}

// Two ways to have nothing to command: an empty selection, and one whose first unit belongs to
// another side. Both give the NothingCommandable table, where ground reads 0 and not 1.
TEST_F(LocalPlayerTargets, WithoutOwnSelectionNothingIsCommanded)
{
    ClickUnit* own = Place("Swordsman", m_own, 20, 20);
    ClickUnit* enemy = Place("Swordsman", m_foe, 30, 20);
    m_controller.RefreshTargetTable();
    EXPECT_EQ(m_controller.m_targetTable, CTargetTable::NothingCommandable());
    EXPECT_EQ(m_controller.ClassifyCell(24, 22), 0);
    m_controller.DefaultCommandAtCell(24, 22, 1);
    EXPECT_TRUE(m_controller.sent.empty());
    // Own units are still selected by a click.
    EXPECT_EQ(m_controller.ClassifyObject(own), 2);
    Click(own, 1);
    EXPECT_EQ(m_controller.GetSelection(0), std::vector<CGeneric*>{own});
    // The selection change refreshed the table: the ground is now a move.
    EXPECT_EQ(m_controller.ClassifyCell(24, 22), 3);

    // A selection whose first unit went over to another side (a capture) commands nothing either.
    m_controller.ClearSelection(0);
    // Written straight into the list so that the enemy's unit stands first with an own one behind
    // it. The own unit does not rescue the selection: the owner of the first entry decides.
    AppendObjectToList(m_controller.m_apSelection[0], enemy);
    AppendObjectToList(m_controller.m_apSelection[0], own);
    m_controller.RefreshTargetTable();
    EXPECT_EQ(m_controller.m_targetTable, CTargetTable::NothingCommandable());
    // The table is set by hand to allow a move on ground, so the check on the selection's owner at
    // the time of the click has to stop the command by itself.
    m_controller.m_targetTable = CTargetTable::OwnSelectionDefault();
    m_controller.m_targetTable.Set(0, 3);
    m_controller.DefaultCommandAtCell(24, 22, 1);
    EXPECT_TRUE(m_controller.sent.empty());
}

TEST_F(LocalPlayerTargets, SelectedUnitsMergeTheirTables)
{
    ClickUnit* a = Place("Swordsman", m_own, 20, 20);
    ClickUnit* b = Place("Swordsman", m_own, 21, 20);
    // The pairs cover the merge in both directions. Kind 11 meets 0 and 1 and becomes 0, since 1
    // ranks lowest. Kind 12 meets 12 and 3 and becomes 12. Kind 13 meets 5 and 1 and becomes 5.
    a->m_fixed = {{11, 0}, {12, 12}, {13, 5}};
    b->m_fixed = {{11, 1}, {12, 3}, {13, 1}};
    m_controller.AddToSelection(a, 0, 0);
    m_controller.AddToSelection(b, 0, 0);
    m_controller.RefreshTargetTable();
    EXPECT_EQ(m_controller.m_targetTable.Get(11), 0);
    EXPECT_EQ(m_controller.m_targetTable.Get(12), 12);
    EXPECT_EQ(m_controller.m_targetTable.Get(13), 5);
    EXPECT_EQ(m_controller.m_targetTable.Get(0), 1);

    // Other mouse modes fill the table with one code.
    m_controller.m_nMouseMode = 5;
    // In mode 5 the code comes from the first parameter, but only while the second is set. With
    // the second still 0 the table is filled with 1, and with it at 1 every kind reads 44.
    m_controller.m_dwModeParam1 = 44;
    m_controller.RefreshTargetTable();
    EXPECT_EQ(m_controller.m_targetTable.Get(30), 1);
    m_controller.m_dwModeParam2 = 1;
    m_controller.RefreshTargetTable();
    EXPECT_EQ(m_controller.m_targetTable.Get(30), 44);
    m_controller.m_nMouseMode = 1;
    m_controller.RefreshTargetTable();
    EXPECT_EQ(m_controller.m_targetTable.Get(0), 2);
}

// The kind depends on owner, damage, load and movement together. For an own unit at rest it is 7,
// plus 1 for a carrier and plus 2 when damaged, so a damaged carrier is 10. Allies and neutrals
// start at 11 and enemies at 14, where damage plays no part. A moving unit is 17 whoever owns it.
TEST_F(LocalPlayerTargets, UnitKinds)
{
    CPlayer* ally = AddPlayer(6, CGamePlayer::ControlComputer, 0);
    CPlayer* neutral = AddPlayer(13, CGamePlayer::ControlComputer, 0);
    m_own->GetGamePlayer()->MakeAlly(ally->GetIff());
    // Just something to be carried. It has no owner or weapon, and several cases attach the same
    // one.
    ClickUnit* load = Place("Swordsman", nullptr, 10, 10, false);
    // Each value is one bit, so a case can combine them with the | operator.
    enum Extra
    {
        None = 0,
        Damaged = 1,
        Carrier = 2,
        Loaded = 4,
        Moving = 8,
        Flying = 16,
        Landed = 32,
    };
    struct Case
    {
        const char* type;
        CPlayer* owner;
        int32_t extra;
        int32_t kind;
    };
    // Two rows are easy to misread: a unit without an owner counts as an own one (7), and the
    // Scout, whose record has 2 in field 130, is treated as neutral even in the enemy's hands (11,
    // or 13 as a carrier).
    const Case cases[] = {
        {"Swordsman", m_own, None, 7},
        {"Swordsman", m_own, Carrier, 8},
        {"Swordsman", m_own, Damaged, 9},
        {"Swordsman", m_own, Damaged | Carrier, 10},
        {"Swordsman", nullptr, None, 7},
        {"Swordsman", ally, Carrier, 11},
        {"Swordsman", neutral, None, 11},
        {"Swordsman", neutral, Carrier | Loaded, 12},
        {"Swordsman", neutral, Carrier, 13},
        {"Scout", m_foe, None, 11},
        {"Scout", m_foe, Carrier, 13},
        {"Swordsman", m_foe, None, 14},
        {"Swordsman", m_foe, Carrier | Loaded, 15},
        {"Swordsman", m_foe, Carrier, 16},
        {"Swordsman", m_foe, Moving, 17},
        {"Swordsman", m_own, Moving | Damaged, 17},
        // A flyer in the air is busy: no damaged kinds for own ones; landed it counts as any unit.
        {"Swordsman", m_own, Flying | Damaged, 7},
        {"Swordsman", m_own, Flying | Carrier | Damaged, 8},
        {"Swordsman", m_own, Flying | Landed | Damaged, 9},
        {"Swordsman", m_foe, Flying, 14},
        {"Swordsman", m_foe, Flying | Moving, 17},
    };
    int32_t x = 12;
    for (const Case& c : cases)
    {
        // Every case gets a cell of its own along row 30, because the units of earlier cases stay
        // on the map until TearDown.
        ClickUnit* unit = Place(c.type, c.owner, x, 30, false);
        x += 1;
        // The records give 100 hit points in field 23, so 50 leaves the unit damaged.
        if ((c.extra & Damaged) != 0)
            unit->SetHitPoints(50);
        unit->m_carrier = (c.extra & Carrier) != 0;
        unit->m_attached = (c.extra & Loaded) != 0 ? load : nullptr;
        if ((c.extra & Moving) != 0)
            unit->m_dwUnitState |= CMoveable::StateMoving;
        unit->m_flying = (c.extra & Flying) != 0;
        unit->m_landed = (c.extra & Landed) != 0;
        EXPECT_EQ(m_controller.GetTargetKind(unit), c.kind) << c.type << " extra " << c.extra;
    }
    // Uses the Swordsman's record, so it is the class and not the record that makes a shop kind
    // 18. The enemy owner does not turn it into a target, and it needs no place on the map to be
    // classified.
    auto* shop = new CShopUnit();
    ASSERT_EQ(shop->InitFromType(FindRecordByName("Swordsman")), 1);
    shop->SetPlayer(m_foe);
    m_objects.push_back(shop);
    EXPECT_EQ(m_controller.GetTargetKind(shop), 18);
}

// Own buildings come in pairs, with the damaged kind one above the whole one: 20 and 21 for
// ordinary ones, 22 and 23 for the Refinery, 24 and 25 for a tower, 26 and 27 for a manned one.
// For other sides, towers use 33 to 35 and gates 36 to 38, unless they are manned, when an enemy's
// tower becomes 41.
TEST_F(LocalPlayerTargets, BuildingKinds)
{
    CPlayer* ally = AddPlayer(6, CGamePlayer::ControlComputer, 0);
    CPlayer* neutral = AddPlayer(13, CGamePlayer::ControlComputer, 0);
    m_own->GetGamePlayer()->MakeAlly(ally->GetIff());
    ClickUnit* guard = Place("Swordsman", m_own, 10, 10);
    enum Extra
    {
        None = 0,
        Damaged = 1,
        Manned = 2,
        Selling = 4,
        Claimed = 8,
        WallSite = 16,
        FactorySite = 32,
    };
    struct Case
    {
        const char* type;
        CPlayer* owner;
        int32_t extra;
        int32_t kind;
    };
    // The less obvious rows: an ally's damaged tower is 35 at once, while a neutral one stays 33
    // until it is claimed and then is 34. A building being sold is 20 even when it is a
    // construction site tied to a wall. An OpenTower without an owner counts as an ordinary own
    // building, 20.
    const Case cases[] = {
        {"Refinery", m_own, None, 22},
        {"Refinery", m_own, Damaged, 23},
        {"Tower", m_own, None, 24},
        {"Tower", m_own, Damaged, 25},
        {"Tower", m_own, Manned, 26},
        {"Tower", m_own, Manned | Damaged, 27},
        {"OpenTower", m_own, None, 24},
        {"OpenTower", nullptr, None, 20},
        {"Gate", m_own, None, 28},
        {"Gate", m_own, Manned, 30},
        {"Factory", m_own, None, 20},
        {"Factory", m_own, Damaged, 21},
        {"Site", m_own, None, 43},
        {"Site", m_own, Selling, 20},
        {"Site", m_own, WallSite, 44},
        {"Site", m_own, FactorySite, 43},
        {"Site", m_own, WallSite | Selling, 20},
        {"Tower", m_foe, None, 33},
        {"Tower", ally, None, 33},
        {"Tower", ally, Damaged, 35},
        {"Tower", neutral, Damaged, 33},
        {"Tower", neutral, Damaged | Claimed, 34},
        {"Gate", m_foe, None, 36},
        {"Gate", ally, Damaged, 38},
        {"Gate", neutral, Damaged | Claimed, 37},
        {"Tower", m_foe, Manned, 41},
        {"Factory", m_foe, None, 42},
        {"Fort", m_foe, None, 41},
        {"Depot", m_foe, None, 40},
        {"Factory", neutral, None, 40},
        {"Fort", neutral, None, 39},
        {"Factory", ally, None, 39},
        {"Factory", ally, Damaged, 32},
    };
    // Partners for the construction sites, set away from row 30 where the cases stand. A site
    // linked to the wall piece becomes 44, while one linked to the factory stays 43 like a site
    // with no link.
    CBuilding* wall = PlaceBuilding("WallPiece", m_own, 60, 60);
    CBuilding* factory = PlaceBuilding("Factory", m_own, 64, 60);
    int32_t x = 12;
    for (const Case& c : cases)
    {
        CBuilding* building = PlaceBuilding(c.type, c.owner, x, 30);
        if ((c.extra & (WallSite | FactorySite)) != 0)
            building->SetLinkedBuilding((c.extra & WallSite) != 0 ? wall : factory);
        x += 1;
        if ((c.extra & Damaged) != 0)
            building->SetHitPoints(50);
        if ((c.extra & Manned) != 0)
            building->SetTowerUnit(guard);
        if ((c.extra & Selling) != 0)
            building->m_bySpecial = CBuilding::SpecialSelling;
        // The same number under which SetUp adds m_own, so the tower counts as claimed by the
        // controller's player.
        if ((c.extra & Claimed) != 0)
            building->m_byIffTower = 2;
        EXPECT_EQ(m_controller.GetTargetKind(building), c.kind) << c.type << " extra " << c.extra;
        // One guard serves all cases, so it is taken out of each building before the next one gets
        // it and before the buildings are released.
        building->SetTowerUnit(nullptr);
    }

    // A selected own tower with its unit in it: the unit comes out.
    m_controller.m_targetTable = CTargetTable::OwnSelectionDefault();
    CBuilding* tower = PlaceBuilding("Tower", m_own, 40, 40);
    tower->SetTowerUnit(guard);
    EXPECT_EQ(m_controller.ClassifyObject(tower), 2);
    // The table is not refreshed after this, so the change from 2 to 19 comes from the tower now
    // being selected and not from a new table.
    m_controller.AddToSelection(tower, 0, 0);
    EXPECT_EQ(m_controller.ClassifyObject(tower), 19);
    tower->SetTowerUnit(nullptr);
}

// Field 33 of the record decides. Damage changes the kind just for records that have the 0x80000
// bit: Wall goes from 50 to 51, Both from 52 to 53 and Crate from 56 to 57, while a damaged Rock
// stays 50. The 0x100000 bit gives 52, and the low value 2 in the Crate's field gives 56.
TEST_F(LocalPlayerTargets, PassiveKinds)
{
    struct Case
    {
        const char* type;
        bool damaged;
        int32_t kind;
    };
    const Case cases[] = {{"Rock", false, 50}, {"Rock", true, 50},    {"Wall", false, 50},  {"Wall", true, 51},
                          {"Butt", false, 52}, {"Both", false, 52},   {"Both", true, 53},   {"Crate", false, 56},
                          {"Crate", true, 57}, {"Marker", false, 60}, {"Relic", false, 54}, {"Shrine", false, 55}};
    int32_t x = 12;
    for (const Case& c : cases)
    {
        // These two records have another value in field 0 than the other passive ones and need the
        // class C1040211. The rest are plain CPassive objects.
        const bool artefact = std::string(c.type) == "Relic" || std::string(c.type) == "Shrine";
        CPassive* object = artefact ? new C1040211() : new CPassive();
        ASSERT_EQ(object->InitFromType(FindRecordByName(c.type)), 1) << c.type;
        object->CreatePos(x, 30, 0, 0, 0, 0);
        m_objects.push_back(object);
        x += 1;
        if (c.damaged)
            object->SetHitPoints(50);
        EXPECT_EQ(m_controller.GetTargetKind(object), c.kind) << c.type << (c.damaged ? " damaged" : "");
    }

    // Not possible, but still undiscovered: a selection that walks goes there.
    Select("Swordsman", 20, 20);

    // A gateway artefact answers for a free cell under the cursor as that cell does (here water).
    auto* shrine = new C1040211();
    ASSERT_EQ(shrine->InitFromType(FindRecordByName("Shrine")), 1);
    // The shrine is placed at (44, 20), and the cell right beside it is made water, so the answer
    // can come from either the cell or the artefact.
    shrine->CreatePos(44, 20, 0, 0, 0, 0);
    m_objects.push_back(shrine);
    SetCellType(45, 20, 8);
    m_input.cursorX = 45;
    m_input.cursorY = 20;
    EXPECT_EQ(m_controller.GetCursorAtObject(shrine, 1) & 0xFF, 25u);
    // Marks the cell as occupied, so it is no longer a free one and the artefact answers for
    // itself: cursor 10 instead of the water's 25.
    CellLayers().cellWord[CellIndex(45, 20)] = WithCellOccupancy(CellLayers().cellWord[CellIndex(45, 20)], 0, 4);
    EXPECT_EQ(m_controller.GetCursorAtObject(shrine, 1) & 0xFF, 10u);
    CPassive* rock = new CPassive();
    ASSERT_EQ(rock->InitFromType(FindRecordByName("Rock")), 1);
    rock->CreatePos(41, 41, 0, 0, 0, 0);
    m_objects.push_back(rock);
    EXPECT_EQ(m_controller.ClassifyObject(rock), 1);
    // Sets the own player's bit again for one block, which hides it. A block is four cells wide,
    // so the rock at (41, 41) lies in block (10, 10): 41 / 4 = 10. The same rock then reads 3
    // instead of 1.
    CellLayers().hiddenMask[0][BlockIndex(10, 10)] = m_own->GetIff();
    EXPECT_EQ(m_controller.ClassifyObject(rock), 3);

    // A ghost answers with the kind last seen; an enemy's building whose owner is no longer an enemy is neutral.
    auto* ghost = new CGhostObject();
    m_objects.push_back(ghost);
    // A ghost that has not been told what it stands for reads as a plain obstacle.
    EXPECT_EQ(m_controller.GetTargetKind(ghost), 50);
    // The first value is the kind when last seen, the second the owner at that time. Kinds 41 and
    // 42 hold as long as that owner is an enemy. With owner 13 the 42 turns into 40, and with no
    // owner (-1) the 41 turns into 39. A unit's kind such as 14 is passed on as it is.
    ghost->SetSeenTarget(41, 4);
    EXPECT_EQ(m_controller.GetTargetKind(ghost), 41);
    ghost->SetSeenTarget(42, 4);
    EXPECT_EQ(m_controller.GetTargetKind(ghost), 42);
    ghost->SetSeenTarget(42, 13);
    EXPECT_EQ(m_controller.GetTargetKind(ghost), 40);
    ghost->SetSeenTarget(41, -1);
    EXPECT_EQ(m_controller.GetTargetKind(ghost), 39);
    ghost->SetSeenTarget(14, 4);
    EXPECT_EQ(m_controller.GetTargetKind(ghost), 14);
}

TEST_F(LocalPlayerTargets, ManningATowerAndThePendingParameter)
{
    Select("Guard", 20, 20);
    ClickUnit* inside = Place("Swordsman", m_own, 10, 10);
    CBuilding* tower = PlaceBuilding("Tower", m_own, 30, 30);
    // The tower already has a unit in it, which makes it kind 26, and the Guard's table holds code
    // 5 for that.
    tower->SetTowerUnit(inside);
    // Left over from the panel, as it were. The first click must not pick it up and sends 1, the
    // second must and sends 77.
    m_controller.m_nPendingParam = 77;
    // Code 5 on an own tower: command 14 with parameter 1, whatever parameter the panel left pending.
    EXPECT_EQ(m_controller.ClassifyObject(tower), 5);
    Click(tower, 0);
    // The pending command takes the pending parameter.
    m_controller.m_nMouseMode = 3;
    m_controller.m_dwModeParam1 = 46;
    // In mode 3 the click sends the pending command itself. It is the same number 14 as the
    // ordinary click sends, so the two commands differ in their parameter alone.
    m_controller.m_nPendingCommand = 14;
    m_controller.RefreshTargetTable();
    Click(tower, 0);
    // Done before the checks, because a failing ASSERT leaves the test at once and would skip it.
    tower->SetTowerUnit(nullptr);
    ASSERT_EQ(m_controller.sent.size(), 2u);
    EXPECT_EQ(m_controller.sent[0].number, 14);
    EXPECT_EQ(m_controller.sent[0].target, tower);
    EXPECT_EQ(m_controller.sent[0].param, 1u);
    EXPECT_EQ(m_controller.sent[1].number, 14);
    EXPECT_EQ(m_controller.sent[1].param, 77u);
    EXPECT_EQ(m_render.effects, (std::vector<int32_t>{33, 33}));
}

// The console's override of the mission's rectangle, here limiting x alone.
class RectOverride : public CEditorService
{
public:
    int32_t GetGameRectOverride(CInt4& rect) override
    {
        // Zeros set no limit, so the y range stays open: a target in row 50 is still possible as
        // long as x is inside.
        rect = CInt4(0, 0, 25, 0);
        return 1;
    }
};

TEST_F(LocalPlayerTargets, ObjectsOutsideTheActiveAreaAreNotPossible)
{
    Select("Swordsman", 20, 20);
    ClickUnit* enemy = Place("Swordsman", m_foe, 22, 50);
    RectOverride editor;
    TServiceInstall<CEditorService> install(&editor);
    // The cell under the cursor is what is tested, not the object's position. The enemy stays at
    // (22, 50) throughout, and moving the cursor to x 25 alone changes the answer from 12 to 1.
    m_input.cursorX = 22;
    m_input.cursorY = 50;
    EXPECT_EQ(m_controller.ClassifyObject(enemy), 12);
    m_input.cursorX = 25;
    EXPECT_EQ(m_controller.ClassifyObject(enemy), 1);
    // The playable rectangle ends one cell inside the override.
    EXPECT_EQ(m_controller.GetPlayableRect().right, 24);
}

// The mission's own rectangle limits the same readers; the designers' switch lifts it and leaves it as it was.
TEST_F(LocalPlayerTargets, TheDesignersSwitchLiftsTheMissionsRectangle)
{
    Select("Swordsman", 20, 20);
    ClickUnit* enemy = Place("Swordsman", m_foe, 22, 50);
    CAIW host(m_world);
    // The world's own script is remembered and put back at the end, because host is a local object
    // and the world would otherwise keep a pointer to it.
    CAIW* const own = m_world->m_script;
    m_world->m_script = &host;
    host.m_rcGame = CInt4(0, 0, 25, 0);
    m_input.cursorX = 25;
    m_input.cursorY = 50;
    struct Case
    {
        int32_t lifted;
        int32_t classified;
        int32_t playableRight;
    };
    // Off, on and off again, to show that the switch leaves no trace. While it is on, the bound is
    // 60, which comes from the world's border. Otherwise it is 24, one inside the mission's 25, so
    // the cursor at x 25 lies outside.
    for (const Case& c : {Case{0, 1, 24}, Case{1, 12, 60}, Case{0, 1, 24}})
    {
        CAIW::NoGameRectSwitch() = c.lifted;
        EXPECT_EQ(m_controller.ClassifyObject(enemy), c.classified) << c.lifted;
        EXPECT_EQ(m_controller.GetPlayableRect().right, c.playableRight) << c.lifted;
        EXPECT_EQ(host.m_rcGame.right, 25);
    }
    // The switch is shared by the whole program, so it is reset for the tests that run after this
    // one.
    CAIW::NoGameRectSwitch() = 0;
    m_world->m_script = own;
}

TEST_F(LocalPlayerTargets, CellRules)
{
    Select("Swordsman", 20, 20);
    // Undiscovered land: units that walk go there, water or not.
    SetCellType(40, 40, 8);
    // Cell (40, 40) lies in block (10, 10), with four cells to a block. Being hidden is looked at
    // before the water, so the cell reads 3 and the click sends a move.
    CellLayers().hiddenMask[0][BlockIndex(10, 10)] = m_own->GetIff();
    EXPECT_EQ(m_controller.ClassifyCell(40, 40), 3);
    m_controller.DefaultCommandAtCell(40, 40, 1);
    ASSERT_EQ(m_controller.sent.size(), 1u);
    EXPECT_EQ(m_controller.sent[0].number, 7);
    // Terrain type 13 is never possible.
    SetCellType(30, 30, 13);
    EXPECT_EQ(m_controller.ClassifyCell(30, 30), 1);
    // Outside the playable rectangle (border 2: cells 3 to 60) nothing is possible.
    EXPECT_EQ(m_controller.ClassifyCell(2, 30), 1);
    EXPECT_EQ(m_controller.ClassifyCell(61, 30), 1);
    // Column 60 and row 3 are still inside, so both bounds are inclusive.
    EXPECT_EQ(m_controller.ClassifyCell(60, 3), 3);
    // The tunnel level: dug cells are ground, others not possible.
    m_input.level = 1;
    EXPECT_EQ(m_controller.ClassifyCell(25, 25), 1);
    // Sets the flag and leaves the rest of the word alone. The same cell goes from 1 to 3 by this
    // bit while the shown level is 1.
    CellLayers().cellWord[CellIndex(25, 25)] |= CCellLayers::TunnelDug;
    EXPECT_EQ(m_controller.ClassifyCell(25, 25), 3);
}

// The pending command 13 is meant for a cell. Where an object stands on the clicked cell the click
// is sent as command 12 with that object as its target, and on an empty cell it stays 13 with the
// position and no target. Both show effect 34, where a plain move shows 33.
TEST_F(LocalPlayerTargets, PendingAttackAtACellTakesTheObjectThere)
{
    Select("Swordsman", 20, 20);
    ClickUnit* enemy = Place("Swordsman", m_foe, 30, 20);
    m_controller.m_nMouseMode = 3;
    m_controller.m_dwModeParam1 = 45;
    m_controller.m_nPendingCommand = 13;
    m_controller.RefreshTargetTable();
    m_controller.DefaultCommandAtCell(30, 20, 0);
    m_controller.DefaultCommandAtCell(31, 24, 0);
    ASSERT_EQ(m_controller.sent.size(), 2u);
    EXPECT_EQ(m_controller.sent[0].number, 12);
    EXPECT_EQ(m_controller.sent[0].target, enemy);
    EXPECT_EQ(m_controller.sent[1].number, 13);
    EXPECT_EQ(m_controller.sent[1].target, nullptr);
    EXPECT_EQ(m_controller.sent[1].pos1, CByte3(31, 24, 0));
    EXPECT_EQ(m_render.effects, (std::vector<int32_t>{34, 34}));
}

TEST_F(LocalPlayerTargets, MovingUnitIsFollowedToTheCellAhead)
{
    Select("Swordsman", 20, 20);
    ClickUnit* walker = Place("Swordsman", m_own, 30, 30);
    walker->m_dwUnitState |= CMoveable::StateMoving;
    // Keeps the position and changes the direction alone. A value of 64 faces towards higher x, so
    // from (30, 30) the cell ahead is (31, 30), and the command goes there without naming the unit
    // as its target.
    walker->SetPosition(walker->GetPosition(), CByte3(64, 0, 0), 0);
    EXPECT_EQ(m_controller.ClassifyObject(walker), 6);
    Click(walker, 0);
    ASSERT_EQ(m_controller.sent.size(), 1u);
    EXPECT_EQ(m_controller.sent[0].number, 7);
    EXPECT_EQ(m_controller.sent[0].pos1, CByte3(31, 30, 0));
    EXPECT_EQ(m_controller.sent[0].target, nullptr);
    EXPECT_EQ(m_controller.sent[0].param, 0u);
}

// Without swapping, either button both selects and commands. With swapped buttons the jobs are
// divided: button 1 selects and button 0 commands.
TEST_F(LocalPlayerTargets, SwappedButtons)
{
    struct Case
    {
        bool swapped;
        int32_t button;
        bool selects;
        bool commands;
    };
    for (const Case c : {Case{false, 1, true, true}, Case{false, 0, true, true}, Case{true, 1, true, false},
                         Case{true, 0, false, true}})
    {
        m_input.swapped = c.swapped;
        ClickUnit* own = Select("Swordsman", 20, 20);
        ClickUnit* other = Place("Swordsman", m_own, 25, 25);
        // Clears what earlier rounds sent, so the check after the ground click sees this round
        // alone.
        m_controller.sent.clear();
        m_controller.DefaultCommandAtCell(24, 22, c.button);
        EXPECT_EQ(!m_controller.sent.empty(), c.commands) << c.swapped << c.button;
        Click(other, c.button);
        EXPECT_EQ(m_controller.GetSelection(0) == std::vector<CGeneric*>{other}, c.selects) << c.swapped << c.button;
        (void)own;
        // Select adds to whatever is selected, so the list is emptied here to let the next round
        // start with its own unit alone.
        m_controller.ClearSelection(0);
    }
}

// Shift adds the clicked unit behind those already selected, and Alt takes it out again. A click
// on a unit that cannot be chosen changes nothing.
TEST_F(LocalPlayerTargets, ModifierKeysChangeTheSelection)
{
    ClickUnit* a = Select("Swordsman", 20, 20);
    ClickUnit* b = Place("Swordsman", m_own, 25, 25);
    ClickUnit* hidden = Place("Hidden", m_own, 27, 25);
    m_input.shift = true;
    Click(b, 1);
    EXPECT_EQ(m_controller.GetSelection(0), (std::vector<CGeneric*>{a, b}));
    m_input.shift = false;
    m_input.alt = true;
    Click(a, 1);
    EXPECT_EQ(m_controller.GetSelection(0), std::vector<CGeneric*>{b});
    EXPECT_EQ(a->m_selected, 0);
    // A type that is not selectable by clicking is not possible.
    m_input.alt = false;
    EXPECT_EQ(m_controller.ClassifyObject(hidden), 1);
    Click(hidden, 1);
    EXPECT_EQ(m_controller.GetSelection(0), std::vector<CGeneric*>{b});
    // One effect for each of the two clicks that changed the selection, and none for the click on
    // the hidden type.
    EXPECT_EQ(m_render.effects, (std::vector<int32_t>{32, 32}));
}

TEST_F(LocalPlayerTargets, NoCommandWhenThePoolIsExhausted)
{
    Select("Swordsman", 20, 20);
    std::vector<void*> taken;
    // Takes slots until the pool returns null, so the click below cannot get a command.
    while (void* slot = CObjectPool<CCommand>::Alloc(sizeof(CCommand)))
        taken.push_back(slot);
    // Both are noted before the click, because a click that fails to get a command must leave the
    // controller as it was: no effect, no counted button and nothing sent.
    const int32_t effect = m_controller.m_nClickEffect;
    const int32_t counter = m_controller.m_nButtonsCounter;
    m_controller.DefaultCommandAtCell(24, 22, 1);
    // The slots go back before the checks, so later tests find the pool usable whatever the result
    // here is.
    for (void* slot : taken)
        CObjectPool<CCommand>::Free(slot);
    EXPECT_TRUE(m_controller.sent.empty());
    EXPECT_EQ(m_controller.m_nClickEffect, effect);
    EXPECT_EQ(m_controller.m_nButtonsCounter, counter);
    EXPECT_TRUE(m_render.effects.empty());
}

TEST_F(LocalPlayerTargets, LongUnitBesideTheClickedCell)
{
    Select("Swordsman", 20, 20);
    // The camera looks along heading 0: the neighbour checked is the cell below the clicked one.
    m_render.heading = 2;
    // Stands in (30, 31), one below the clicked cell (30, 30), so it is found as a neighbour and
    // not as the object in the cell.
    ClickUnit* across = Place("Long", m_foe, 30, 31, false);
    across->SetPosition(across->GetPosition(), CByte3(192, 0, 0), 0);
    EXPECT_EQ(m_controller.FindTargetNearCell(30, 30, 0), across);
    // Turned by 33 from lying across the view, it is not found.
    across->SetPosition(across->GetPosition(), CByte3(31, 0, 0), 0);
    // Directions 64 and 192 lie on the same line, across the view. The unit faces 31, and 64 - 31
    // = 33 is too far off that line to count.
    EXPECT_EQ(m_controller.FindTargetNearCell(30, 30, 0), nullptr);
    // A diagonal camera also looks beside the clicked cell.
    across->SetPosition(across->GetPosition(), CByte3(0, 0, 0), 0);
    ClickUnit* beside = Place("Long", m_foe, 29, 20, false);
    // This unit stands one cell to the left of the clicked (30, 20). With the straight camera that
    // side is not looked at, so nothing is found, and with heading 34 the same unit is returned.
    beside->SetPosition(beside->GetPosition(), CByte3(240, 0, 0), 0);
    EXPECT_EQ(m_controller.FindTargetNearCell(30, 20, 0), nullptr);
    m_render.heading = 34;
    EXPECT_EQ(m_controller.FindTargetNearCell(30, 20, 0), beside);
    // Too near the world's edge nothing is looked for.
    EXPECT_EQ(m_controller.FindTargetNearCell(2, 30, 0), nullptr);
}

} // namespace

// The cursor passes over a flyer in the air to the ground below it; a landed one is a target like any unit.
TEST_F(LocalPlayerTargets, BusyFlyersAreNotUnderTheCursor)
{
    Select("Swordsman", 20, 20);
    ClickUnit* flyer = Place("Swordsman", m_foe, 30, 20);
    // The own player has to see the unit, otherwise the cursor would show the ground in all three
    // cases.
    flyer->SetPlayerMask(static_cast<uint16_t>(flyer->GetPlayerMask() | m_own->GetIff()));
    struct Case
    {
        bool flying;
        bool landed;
        uint32_t cursor;
    };
    for (const Case c : {Case{false, false, 14u}, Case{true, false, 10u}, Case{true, true, 14u}})
    {
        flyer->m_flying = c.flying;
        flyer->m_landed = c.landed;
        EXPECT_EQ(m_controller.GetCursorAtCell(30, 20) & 0xFF, c.cursor) << c.flying << c.landed;
        // The order of the cases matters: the first leaves the flyer remembered as the object
        // under the cursor, so the second shows that it is dropped again when the cursor passes
        // over it.
        EXPECT_EQ(m_controller.m_pHoverObject, c.cursor == 14u ? flyer : nullptr);
    }
}

// Adds ghosts to the fixture. A ghost is made from a live object with Remember and then asked for
// its kind, compared with its original or clicked in its place.
class GhostClicks : public LocalPlayerTargets
{
protected:
    // What the own player remembers of an object: a ghost with the object's type, place and facing.
    CGhostObject* Remember(CMapObject* object, uint8_t flags, int32_t seenOwner)
    {
        auto* ghost = new CGhostObject();
        EXPECT_TRUE(ghost->InitFromType(object->GetTypeId()));
        ghost->SetGhostFlags(flags);
        // The kind is worked out here and stored, so the object has to be in the state the player
        // saw when this is called. The owner is passed separately, which lets a test store one
        // that differs from the real owner.
        ghost->SetSeenTarget(GetGhostTargetClass(object), seenOwner);
        ghost->SetPosition(object->GetPosition(), object->GetDirection(), CMapObject::PositionEnter);
        // Gives the ghost to the own player alone. That is why FindGhostOf finds it with m_own's
        // bit and returns null with m_foe's bit or with 0.
        ghost->SetPlayerMask(m_own->GetIff());
        m_objects.push_back(ghost);
        return ghost;
    }
    CPassive* PlacePassive(const char* type, int32_t x, int32_t y)
    {
        const bool artefact = std::string(type) == "Relic" || std::string(type) == "Shrine";
        CPassive* object = artefact ? new C1040211() : new CPassive();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        object->CreatePos(x, y, 0, 0, 0, 0);
        m_objects.push_back(object);
        return object;
    }
};

// The kind a ghost keeps is the kind the player's clicks gave its object when last seen.
TEST_F(GhostClicks, GhostsKeepTheKindTheirObjectHad)
{
    ClickUnit* guard = Place("Swordsman", m_foe, 10, 10);
    struct Case
    {
        const char* type;
        bool manned;
        int32_t kind;
    };
    const Case buildings[] = {{"Tower", false, 33},   {"Tower", true, 41},   {"OpenTower", false, 41},
                              {"Gate", false, 36},    {"Gate", true, 41},    {"Factory", false, 42},
                              {"Fort", false, 41},    {"Depot", false, 40},  {"Site", false, 41},
                              {"WallPiece", false, 42}};
    int32_t x = 12;
    for (const Case& c : buildings)
    {
        // Row 30 again, one new cell for each building and later for each passive object, since x
        // runs on through both loops.
        CBuilding* building = PlaceBuilding(c.type, m_foe, x++, 30);
        if (c.manned)
            building->SetTowerUnit(guard);
        // No player is passed, so the kind describes the object as an enemy's. Whether that still
        // holds is decided later by the controller, which turns 42 into 40 when the remembered
        // owner is not an enemy.
        EXPECT_EQ(GetGhostTargetClass(building), c.kind) << c.type << (c.manned ? " manned" : "");
        building->SetTowerUnit(nullptr);
    }
    // The Marker is stored as 50, although the live object is kind 60 in PassiveKinds.
    const Case passives[] = {{"Rock", false, 50},  {"Butt", false, 52},  {"Crate", false, 56},
                             {"Relic", false, 54}, {"Shrine", false, 55}, {"Marker", false, 50}};
    for (const Case& c : passives)
        EXPECT_EQ(GetGhostTargetClass(PlacePassive(c.type, x++, 30)), c.kind) << c.type;
    // Units have no ghost kind of their own and fall back to 50.
    EXPECT_EQ(GetGhostTargetClass(guard), 50);
}

// An obstacle's ghost stands only for the same object of the same owner in the same place and facing; another
// object's ghost also for one whose owner changed.
TEST_F(GhostClicks, GhostsFindTheirObjects)
{
    CBuilding* factory = PlaceBuilding("Factory", m_foe, 30, 30);
    // The two ghosts differ just in the remembered owner. The first matches m_foe, player 4, and
    // finds the factory. The second remembers player 6 and finds nothing, so it cannot be returned
    // as the factory's ghost either.
    CGhostObject* seen = Remember(factory, CGhostObject::GhostObstacle, 4);
    CGhostObject* rebuilt = Remember(factory, CGhostObject::GhostObstacle, 6);
    EXPECT_EQ(seen->FindOriginal(), factory);
    EXPECT_EQ(rebuilt->FindOriginal(), nullptr);
    EXPECT_EQ(FindGhostOf(factory, m_own->GetIff()), seen);
    EXPECT_EQ(FindGhostOf(factory, m_foe->GetIff()), nullptr);
    EXPECT_EQ(FindGhostOf(factory, 0), nullptr);

    CPassive* shrine = PlacePassive("Shrine", 34, 30);
    // Made without the obstacle flag and with an owner the shrine does not have. It still finds
    // the shrine, until the shrine is turned by 64 and the facing no longer agrees.
    CGhostObject* area = Remember(shrine, 0, 6);
    EXPECT_EQ(area->FindOriginal(), shrine);
    shrine->SetPosition(shrine->GetPosition(), CByte3(64, 0, 0), 0);
    EXPECT_EQ(area->FindOriginal(), nullptr);
}

// Telling units to go into an area, onto a walkway or into a passage, on the object or on the ghost the player keeps.
TEST_F(GhostClicks, EnteringPassivesAndTheirGhosts)
{
    Select("Swordsman", 20, 20);
    CPassive* shrine = PlacePassive("Shrine", 44, 20);
    CPassive* relic = PlacePassive("Relic", 40, 24);
    CGhostObject* area = Remember(shrine, 0, -1);
    // Deliberately apart from the shrine at (44, 20), so the position in the command shows whether
    // the object's cell or the clicked one was used.
    m_input.cursorX = 46;
    m_input.cursorY = 22;
    struct Case
    {
        CGeneric* clicked;
        bool goneFirst;
        int32_t number;
        CByte3 cell;
        CGeneric* target;
        uint32_t param;
    };
    // The case that takes the shrine off the map has to stay last, because nothing puts it back.
    // Both the shrine and its ghost lead to the shrine's cell while it exists, and the command
    // names no target. The passage gets command 14 with itself as the target and parameter 0,
    // where a tower gets 1.
    const Case cases[] = {
        // A passage is entered.
        {relic, false, 14, CByte3(40, 24, 0), relic, 0},
        // An area: the units walk to it.
        {shrine, false, 7, CByte3(44, 20, 0), nullptr, 0},
        {area, false, 7, CByte3(44, 20, 0), nullptr, 0},
        // The area is gone: to the clicked cell.
        {area, true, 7, CByte3(46, 22, 0), nullptr, 0},
    };
    for (const Case& c : cases)
    {
        if (c.goneFirst)
            shrine->UnregisterNet(0);
        m_controller.sent.clear();
        Click(c.clicked, 0);
        ASSERT_EQ(m_controller.sent.size(), 1u);
        const SentCommand& sent = m_controller.sent[0];
        EXPECT_EQ(sent.number, c.number);
        EXPECT_EQ(sent.pos1, c.cell);
        EXPECT_EQ(sent.target, c.target);
        EXPECT_EQ(sent.param, c.param);
    }
}

// A character whose trade rules and holders the test sets.
class Character : public CRPGUnit
{
public:
    void SetSelected(int32_t selected, int32_t) override { m_selected = selected; }
    int32_t IsSelected() override { return m_selected; }
    int32_t CanBeTradedWith() override { return m_trades ? 1 : 0; }
    int32_t AcceptsTradePartner(CGeneric*) override { return m_accepts ? 1 : 0; }
    int32_t CanPlaceHolderKind1() override { return m_kind1 ? 1 : 0; }
    int32_t CanPlaceHolderKind3() override { return m_kind3 ? 1 : 0; }
    int32_t GetInventoryWeight() override { return m_weight; }
    // A fixed limit that goes with the item weight of 30 in TestHolder: a load of 70 just fits,
    // since 70 + 30 = 100, and 80 gives 110, which is too much.
    int32_t GetMaxInventoryWeight() override { return 100; }
    int32_t m_selected = 0;
    bool m_trades = false;
    bool m_accepts = false;
    bool m_kind1 = false;
    bool m_kind3 = false;
    int32_t m_weight = 0;
};

class CharacterClicks : public LocalPlayerTargets
{
protected:
    // Uses the Hero record, which goes with the CRPGUnit class. Unlike Place it gives no weapon.
    Character* PlaceCharacter(CPlayer* player, int32_t x, int32_t y)
    {
        auto* unit = new Character();
        EXPECT_EQ(unit->InitFromType(FindRecordByName("Hero")), 1);
        unit->SetPlayer(player);
        unit->CMapObject::CreatePos(x, y, 0, 0, 0, 0);
        unit->SetOccupancy(3, -1, -1, -1, -1);
        m_objects.push_back(unit);
        return unit;
    }
};

// A character talks to shops, uses marked objects and lays holders; a player's own character trades.
TEST_F(CharacterClicks, CharactersFillTheirTable)
{
    enum Extra
    {
        None = 0,
        Own = 1,
        Limited = 2,
        Frenzy = 4,
        Holders = 8,
    };
    struct Case
    {
        int32_t extra;
        int32_t shop;
        int32_t marker;
        int32_t trader;
        int32_t holder;
    };
    // A limited lifetime or a frenzy closes shops, markers and trade, which then read 1. They
    // differ for holders: with a limited lifetime the character still lays them (24), while in a
    // frenzy it only walks there (3).
    const Case cases[] = {
        // Without holders the cells and walkway pieces are walked to (3) as by any walking unit.
        {None, 7, 50, 1, 3},           {Own, 7, 50, 8, 3},     {Own | Limited, 1, 1, 1, 3},
        {Own | Frenzy, 1, 1, 1, 3},    {Holders, 7, 50, 1, 24}, {Holders | Limited, 1, 1, 1, 24},
        {Holders | Frenzy, 1, 1, 1, 3},
    };
    int32_t x = 12;
    for (const Case& c : cases)
    {
        Character* unit = PlaceCharacter(m_own, x++, 30);
        unit->SetPlayerCharacter((c.extra & Own) != 0 ? 1 : 0);
        // -1 stands for no limit and no frenzy, and a tick count from 0 up would mean that one is
        // running.
        unit->lifeTicks = (c.extra & Limited) != 0 ? 100 : -1;
        unit->frenzyTicks = (c.extra & Frenzy) != 0 ? 50 : -1;
        // Just one of the two holder kinds is switched on, which shows that handling a single kind
        // is enough for code 24.
        unit->m_kind3 = (c.extra & Holders) != 0;
        CTargetTable table = CTargetTable::OwnSelectionDefault();
        unit->FillTargetTable(table);
        EXPECT_EQ(table.Get(18), c.shop) << c.extra;
        EXPECT_EQ(table.Get(60), c.marker) << c.extra;
        EXPECT_EQ(table.Get(19), c.trader) << c.extra;
        for (int32_t kind : {6, 58, 59})
            EXPECT_EQ(table.Get(kind), c.holder) << c.extra << " kind " << kind;
    }
}

// Clicking a trading character with the own character alone opens the trade screen instead of sending command 49.
TEST_F(CharacterClicks, TradingWithACharacter)
{
    CPlayer* neutral = AddPlayer(13, CGamePlayer::ControlComputer, 0);
    Character* hero = PlaceCharacter(m_own, 20, 20);
    hero->SetPlayerCharacter(1);
    Character* trader = PlaceCharacter(neutral, 24, 20);
    ClickUnit* second = Place("Swordsman", m_own, 21, 20);
    enum Extra
    {
        None = 0,
        Trades = 1,
        Accepts = 2,
        Second = 4,
        Limited = 8,
        DialogShown = 16,
    };
    struct Case
    {
        int32_t extra;
        int32_t kind;
        size_t trades;
        int32_t command; // 0: none
    };
    // The dialog needs a trader that trades, a hero that accepts it and the hero alone in the
    // selection. If the hero does not accept, or a second unit is selected, command 49 goes out
    // instead. With a game dialog already shown neither happens. A trader that does not trade is
    // an ordinary neutral unit, 11, and a hero with limited lifetime has no trade entry in its
    // table.
    const Case cases[] = {
        {Trades | Accepts, 19, 1, 0},
        {Trades, 19, 0, 49},
        {Trades | Accepts | Second, 19, 0, 49},
        {Trades | Accepts | DialogShown, 19, 0, 0},
        {Accepts, 11, 0, 0},
        {Trades | Accepts | Limited, 19, 0, 0},
    };
    for (const Case& c : cases)
    {
        trader->m_trades = (c.extra & Trades) != 0;
        // The trader's own acceptance stays off throughout, so it is the selected hero's answer
        // that decides.
        trader->m_accepts = false;
        hero->m_accepts = (c.extra & Accepts) != 0;
        hero->lifeTicks = (c.extra & Limited) != 0 ? 100 : -1;
        m_input.dialogShown = (c.extra & DialogShown) != 0;
        m_input.trades.clear();
        m_controller.sent.clear();
        m_controller.ClearSelection(0);
        m_controller.AddToSelection(hero, 0, 0);
        if ((c.extra & Second) != 0)
            m_controller.AddToSelection(second, 0, 0);
        // The table is built from the hero's state, so it has to be refreshed after lifeTicks and
        // the selection have been changed for this case.
        m_controller.RefreshTargetTable();
        EXPECT_EQ(m_controller.GetTargetKind(trader), c.kind) << c.extra;
        Click(trader, 0);
        // Fatal on purpose: the first entry is read right after it and has to exist.
        ASSERT_EQ(m_input.trades.size(), c.trades) << c.extra;
        if (c.trades != 0)
        {
            EXPECT_EQ(m_input.trades[0], std::make_pair(static_cast<CGeneric*>(hero), static_cast<CGeneric*>(trader)));
        }
        ASSERT_EQ(m_controller.sent.size(), c.command != 0 ? 1u : 0u) << c.extra;
        if (c.command != 0)
        {
            EXPECT_EQ(m_controller.sent[0].number, c.command);
            EXPECT_EQ(m_controller.sent[0].target, trader);
        }
    }
}

// A holder whose state the test sets.
class TestHolder : public CArtefactHolder
{
public:
    int32_t IsFilled() override { return m_filled ? 1 : 0; }
    int32_t IsOpenForDeposit() override { return m_open ? 1 : 0; }
    int32_t IsEmptyOfKind() override { return m_empty ? 1 : 0; }
    int32_t GetHolderKind() override { return m_kind; }
    // Added to what the character already carries when the controller decides whether it can take
    // the holder up.
    int32_t GetItemWeight() override { return 30; }
    bool m_filled = false;
    bool m_open = false;
    bool m_empty = false;
    int32_t m_kind = 1;
};

// A character takes up a holder it can carry (command 31); with Shift it lays its own into an open, unfilled holder
// of a kind it handles (command 32, cursor 42).
TEST_F(CharacterClicks, TakingAndFillingHolders)
{
    Character* hero = PlaceCharacter(m_own, 20, 20);
    hero->m_kind1 = true;
    m_controller.AddToSelection(hero, 0, 0);
    m_controller.RefreshTargetTable();
    // Takes the Rock's record, which is enough to stand in a cell. What makes it a holder is its
    // class and the answers set in each case.
    auto* holder = new TestHolder();
    ASSERT_EQ(holder->InitFromType(FindRecordByName("Rock")), 1);
    holder->CreatePos(24, 22, 0, 0, 0, 0);
    m_objects.push_back(holder);
    enum Extra
    {
        None = 0,
        Empty = 1,
        Open = 2,
        Filled = 4,
        Shift = 8,
        Heavy = 16,
        Kind3 = 32,
    };
    struct Case
    {
        int32_t extra;
        int32_t code;
        uint32_t cursor;
        int32_t command;
    };
    // Taking up needs an empty holder that the hero can still carry. Laying needs Shift, an open
    // holder that is not filled and a kind the hero handles, here kind 1 alone. When both would be
    // possible, Shift decides for laying, command 32. In all other cases the cell is treated as
    // ground: code 3 and a plain move, command 7.
    const Case cases[] = {
        {Empty, 24, 41, 31},
        {Empty | Heavy, 3, 10, 7},
        {Open | Shift, 24, 42, 32},
        {Empty | Open | Shift, 24, 42, 32},
        {Open, 3, 10, 7},
        {Open | Filled | Shift, 3, 10, 7},
        {Open | Shift | Kind3, 3, 10, 7},
        {None, 3, 10, 7},
    };
    for (const Case& c : cases)
    {
        holder->m_empty = (c.extra & Empty) != 0;
        holder->m_open = (c.extra & Open) != 0;
        holder->m_filled = (c.extra & Filled) != 0;
        holder->m_kind = (c.extra & Kind3) != 0 ? 3 : 1;
        m_input.shift = (c.extra & Shift) != 0;
        // 70 + 30 reaches the limit of 100 and is allowed, and 80 + 30 = 110 is not.
        hero->m_weight = (c.extra & Heavy) != 0 ? 80 : 70;
        // The table is not refreshed between the cases. It holds 24 for the hero throughout, and
        // the holder, the weight and the Shift key are looked at when the cell is classified.
        EXPECT_EQ(m_controller.ClassifyCell(24, 22), c.code) << c.extra;
        EXPECT_EQ(m_controller.GetCursorAtCell(24, 22) & 0xFF, c.cursor) << c.extra;
        m_controller.sent.clear();
        m_controller.DefaultCommandAtCell(24, 22, 0);
        ASSERT_EQ(m_controller.sent.size(), 1u) << c.extra;
        EXPECT_EQ(m_controller.sent[0].number, c.command) << c.extra;
        EXPECT_EQ(m_controller.sent[0].pos1, CByte3(24, 22, 0));
    }
    // Without a holder the cell is ground.
    EXPECT_EQ(m_controller.ClassifyCell(25, 22), 3);
}

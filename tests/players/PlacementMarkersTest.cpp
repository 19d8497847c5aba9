// The command markers of the selection: one shared preview per spot, markers that follow each unit's command list,
// its fight target and its harvest point, the marker switch, and the look of attack markers by the target's size.
#include "app/state/GameModule.h"
#include "app/state/StateHash.h"
#include "core/TService.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "objects/harvest/CHarvester.h"
#include "players/CLocalPlayer.h"
#include "players/CPlacementController.h"
#include "players/CPlayer.h"
#include "tests/objects/PlacementFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace placementmarkerstest
{

// Hut, Hall and Strip differ only in their mesh names, so the size of an attack target comes from
// the footprints that SetUp registers under those names. Factory shares the mesh of Hall and
// differs from it only in its last value.
constexpr const char* kTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @99 1 1 1 1 1 1 @109 "Anim"
record "Reaper" size 141 @0 0x2300111 @1 "M1" @23 50 @99 1 1 1 1 1 1 @109 "Anim" @135 100 2 10 64
record "Anim" size 1
record "Hut" size 125 @0 0x10111 @1 "One1" @23 100 @92 6
record "Hall" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 6
record "Strip" size 125 @0 0x10111 @1 "Row4" @23 100 @92 6
record "Factory" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 1
)";

// A unit that takes every command its list runs, and whose fight target a test sets.
class MarkedUnit : public CMoveable
{
public:
    // Accepting without a look keeps the unit's own checks out of these tests. The using line is
    // needed because an override hides the base's other overloads of the same name, the
    // four-argument one among them.
    int32_t SetCommand(CCommand*) override { return 1; }
    using CActive::SetCommand;
    // The fight target is a counted reference.
    void SetTarget(CGeneric* target)
    {
        // The new target is counted before the old one is let go, so setting the same target twice
        // can't drop its last reference in between. Null is allowed on both sides.
        if (target != nullptr)
            target->AddRef();
        if (m_pOrderTarget != nullptr)
            m_pOrderTarget->Release();
        m_pOrderTarget = target;
    }
    // The unit's step takes the list's current command as the one it carries out.
    void TakeNext()
    {
        // The list hands out a reference that this method must give back once the command is set.
        // An exhausted list gives null, which is passed on and leaves the unit without a current
        // command.
        CCommand* next = TakeListCommand();
        // The qualified name calls this class's version directly and passes by any override.
        CScriptedActive::SetCurrentCommand(next);
        if (next != nullptr)
            next->Release();
    }
    // The command carried out has ended; the list's next one follows.
    void FinishCurrent()
    {
        // The list is advanced while the finished command is still the current one, because that
        // command is the argument. Clearing it first would pass null here.
        AdvanceCommandQueue(GetScriptCommand(), 1);
        CScriptedActive::SetCurrentCommand(nullptr);
        TakeNext();
    }
};

// A harvester is marked by its harvest point and needs no list step, so it has no TakeNext.
// GiveList would send it the run command but make nothing current.
class MarkedHarvester : public CHarvester
{
public:
    int32_t SetCommand(CCommand*) override { return 1; }
    using CActive::SetCommand;
};

// The caller owns the returned reference; GiveList takes it over. The coordinates are narrowed to
// a byte, so they must lie in 0..255.
CCommand* Move(int32_t x, int32_t y)
{
    auto* command = new CCommand(7);
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
    return command;
}

// The caller owns the returned reference here too, and must release it after use.
CCommand* Attack(CGeneric* target)
{
    auto* command = new CCommand(12);
    command->SetTarget(target);
    return command;
}

// Records the commands as the unit's list; runs it (its first entry becomes current) unless told not to.
void GiveList(CActive* unit, std::initializer_list<CCommand*> commands, bool loop, bool run)
{
    // Command 326 opens the recording, and what follows goes into the list until 327 or 331 closes
    // it. The order of these calls is therefore fixed.
    CCommand begin(326);
    unit->SetCommand(&begin, 0, 0, 0);
    // The caller's reference is released as soon as the unit has been given the command, so the
    // pointers passed in must not be used afterwards.
    for (CCommand* command : commands)
    {
        unit->SetCommand(command, 0, 0, 0);
        command->Release();
    }
    // The closing command decides the kind of list: 331 makes it loop, 327 lets it run once.
    CCommand end(loop ? 331 : 327);
    unit->SetCommand(&end, 0, 0, 0);
    if (run)
    {
        CCommand execute(328);
        unit->SetCommand(&execute, 0, 0, 0);
        // No unit step runs in these tests, so the first entry is made current by hand. Only
        // MarkedUnit can do that, hence the cast; for another type it gives null and the step is
        // left out.
        if (auto* marked = dynamic_cast<MarkedUnit*>(unit))
            marked->TakeNext();
    }
}

} // namespace placementmarkerstest

using namespace placementmarkerstest;

// Puts a local controller with its own preview table in place, so that the tests can select units
// and then read the entries, the shared previews and the table side by side.
class PlacementMarkers : public PlacementFixture
{
protected:
    // The meshes are registered before objects are made from the types that name them, and before
    // MeshGet asks for the marker meshes by name.
    void SetUp() override
    {
        PlacementFixture::SetUp();
        m_meshes.Register(HallMesh());
        CMeshInfo one = HallMesh();
        one.m_name = "One1";
        CMeshInfo row = HallMesh();
        row.m_name = "Row4";
        for (int32_t q = 0; q < 4; ++q)
        {
            // The sixteen low bits are the cells of a grid four wide, beginning at the top bit:
            // 0x8000 is a single cell, 0xF000 a full row of four. All four turns get the same
            // word, so rotation has no effect on the size.
            one.m_footprints[q] = 0x8000u;
            row.m_footprints[q] = 0xF000u;
        }
        m_meshes.Register(one);
        m_meshes.Register(row);
        for (int32_t slot = 0; slot < CPlacementController::MarkerMeshCount; ++slot)
            m_meshes.Register(Mesh(("Marker" + std::to_string(slot)).c_str(), {1, 0, 0, 0}));
        SetUpSides(placementmarkerstest::kTypes);
        // The state hash leaves this machine's controller out.
        Module().localController = &m_controller;
        m_controller.SetPlayer(m_owner, 1);
        // The race's marker meshes, one a slot.
        for (int32_t slot = 0; slot < CPlacementController::MarkerMeshCount; ++slot)
            Placement().m_markerMeshes[slot] = MeshGet(("Marker" + std::to_string(slot)).c_str(), 0);
    }
    // The selections and markers go first, while the player and the objects still exist. The
    // module's pointer must be put back because the controller is a member of this fixture and
    // dies with it.
    void TearDown() override
    {
        for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
            m_controller.ClearSelection(w);
        Placement().Reset();
        m_controller.SetPlayer(nullptr, -1);
        Module().localController = m_previousController;
        PlacementFixture::TearDown();
    }

    CPlacementController& Placement() { return m_controller.m_placement; }
    template <class T>
    T* Place(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        // A failed type lookup is only an EXPECT, since ASSERT can't be used in a function that
        // returns a value. The type name is printed to tell which record was meant.
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        object->SetPlayer(owner);
        object->CreatePos(x, y, 0, 0, 0, 0);
        m_made.push_back(object);
        return object;
    }
    // Adds to the present selection, so repeated calls build up a group. SelectObject, used for
    // the factory below, leaves only its own object selected.
    MarkedUnit* Select(int32_t x, int32_t y)
    {
        auto* unit = Place<MarkedUnit>("Walker", m_owner, x, y);
        m_controller.AddToSelection(unit, 0, 0);
        return unit;
    }
    // A marker refresh as the game tick makes it.
    void RefreshTick()
    {
        // Tick by itself doesn't have to look at the markers again; forcing the refresh first
        // makes this very tick do it.
        Placement().ForceMarkerRefresh();
        Placement().Tick();
    }
    // Counts the whole table and not only what the entries refer to, so a preview left behind by a
    // removed marker is noticed.
    size_t PreviewCount() const { return m_previews.GetPreviews().size(); }
    // The result points into the entry array or is null. Ask again after a refresh, which may have
    // changed the array.
    const CPlacementEntry* EntryOf(const CGeneric* object)
    {
        for (int32_t i = 0; i < Placement().m_entries.GetSize(); ++i)
        {
            if (Placement().m_entries[i].object.Get() == object)
                return &Placement().m_entries[i];
        }
        return nullptr;
    }
    // The commands of an entry's markers, in order, with their roles.
    std::vector<std::pair<int32_t, int32_t>> CellsAndRoles(const CGeneric* object)
    {
        // Only the x of the cell is kept, so the commands of one list need different columns to be
        // told apart. An object without an entry gives the same empty result as an entry without
        // markers; tests that care check EntryOf as well.
        std::vector<std::pair<int32_t, int32_t>> out;
        const CPlacementEntry* entry = EntryOf(object);
        for (int32_t m = 0; entry != nullptr && m < entry->markers.GetSize(); ++m)
            out.emplace_back(entry->markers[m].cell.x, entry->markers[m].role);
        return out;
    }

    // The order of these members matters: the table is built before its installer and the
    // controller last, so on destruction the controller goes while the table is still installed.
    // The previous controller is read at construction, before SetUp replaces it.
    CPreviewTable m_previews;
    TServiceInstall<CPreviewTable> m_installPreviews{&m_previews};
    CLocalPlayer* m_previousController = Module().localController;
    CLocalPlayer m_controller;
};

TEST_F(PlacementMarkers, TenUnitsSentToOneCellShareOneMarkerUntilTheLastIsDeselected)
{
    std::vector<MarkedUnit*> units;
    for (int32_t i = 0; i < 10; ++i)
    {
        // The units stand on columns 10 to 19 and share only their destination.
        units.push_back(Select(10 + i, 10));
        GiveList(units.back(), {Move(30, 30)}, false, true);
    }
    Placement().RefreshMarkers();
    // Ten entries, one per unit, but one shared preview with a count of ten.
    ASSERT_EQ(Placement().m_entries.GetSize(), 10);
    ASSERT_EQ(Placement().m_sharedPreviews.GetSize(), 1);
    EXPECT_EQ(Placement().m_sharedPreviews[0].count, 10);
    EXPECT_EQ(Placement().m_sharedPreviews[0].meshSlot, CPlacementController::SlotMove);
    EXPECT_EQ(Placement().m_sharedPreviews[0].cell, CShort3(30, 30, 0));
    ASSERT_EQ(PreviewCount(), 1u);
    const CPreview& preview = m_previews.GetPreviews()[0];
    EXPECT_EQ(preview.state, CPreview::StateMarker);
    EXPECT_EQ(preview.position.GetCellX(), 30);
    EXPECT_EQ(preview.meshes[0], Placement().GetMarkerMesh(8));
    EXPECT_EQ(preview.secondMeshes[0], Placement().GetMarkerMesh(9));

    // Nine of ten users go, so the count falls to 1 and the preview must stay. Only the last
    // deselection below brings it to zero and removes it.
    for (int32_t i = 0; i < 9; ++i)
        m_controller.Deselect(units[static_cast<size_t>(i)]);
    Placement().RefreshMarkers();
    EXPECT_EQ(Placement().m_entries.GetSize(), 1);
    ASSERT_EQ(Placement().m_sharedPreviews.GetSize(), 1);
    EXPECT_EQ(Placement().m_sharedPreviews[0].count, 1);
    EXPECT_EQ(PreviewCount(), 1u);

    m_controller.Deselect(units[9]);
    Placement().RefreshMarkers();
    EXPECT_EQ(Placement().m_entries.GetSize(), 0);
    EXPECT_EQ(Placement().m_sharedPreviews.GetSize(), 0);
    EXPECT_EQ(PreviewCount(), 0u);
}

TEST_F(PlacementMarkers, ALoopingListKeepsAMarkerForEveryCommandWhileItsIndexIsNegative)
{
    MarkedUnit* unit = Select(10, 10);
    GiveList(unit, {Move(20, 5), Move(21, 5), Move(22, 5)}, true, false);
    // A negative index means that the list isn't running, so no command is current and all three
    // markers get role 2.
    ASSERT_LT(unit->GetCommandIndex(), 0);
    Placement().RefreshMarkers();
    const std::vector<std::pair<int32_t, int32_t>> whole{{20, 2}, {21, 2}, {22, 2}};
    EXPECT_EQ(CellsAndRoles(unit), whole);
    RefreshTick();
    EXPECT_EQ(CellsAndRoles(unit), whole);
    EXPECT_EQ(PreviewCount(), 3u);

    // The same list not looping marks nothing until it runs.
    MarkedUnit* once = Select(11, 10);
    // Recorded but not run: the unit gets its entry, with no markers in it.
    GiveList(once, {Move(20, 6)}, false, false);
    Placement().RefreshMarkers();
    ASSERT_NE(EntryOf(once), nullptr);
    EXPECT_TRUE(CellsAndRoles(once).empty());
}

TEST_F(PlacementMarkers, AFinishedCommandsMarkerGoesAndTheNextStandsFirstAsCurrent)
{
    MarkedUnit* unit = Select(10, 10);
    GiveList(unit, {Move(20, 5), Move(21, 5), Move(22, 5)}, false, true);
    Placement().RefreshMarkers();
    RefreshTick();
    // Role 1 is the current command, role 2 one still to come.
    EXPECT_EQ(CellsAndRoles(unit), (std::vector<std::pair<int32_t, int32_t>>{{20, 1}, {21, 2}, {22, 2}}));

    unit->FinishCurrent();
    // Nothing changes between refreshes.
    Placement().Tick();
    EXPECT_EQ(CellsAndRoles(unit).size(), 3u);
    RefreshTick();
    EXPECT_EQ(CellsAndRoles(unit), (std::vector<std::pair<int32_t, int32_t>>{{21, 1}, {22, 2}}));
    EXPECT_EQ(PreviewCount(), 2u);
    EXPECT_EQ(Placement().m_sharedPreviews.GetSize(), 2);

    // Ends commands 21 and 22, which leaves the list empty.
    unit->FinishCurrent();
    unit->FinishCurrent();
    RefreshTick();
    EXPECT_TRUE(CellsAndRoles(unit).empty());
    EXPECT_EQ(PreviewCount(), 0u);
}

TEST_F(PlacementMarkers, AHarvestCellThatRunsOutLosesItsMarker)
{
    auto* reaper = Place<MarkedHarvester>("Reaper", m_owner, 10, 10);
    m_controller.AddToSelection(reaper, 0, 0);
    // 0x85 is an amount of 5 together with the bit 0x80, which is no part of the amount. Setting
    // the cell to 0x80 later therefore empties it.
    CellLayers().resource[CellIndex(25, 26)] = 0x85;
    ASSERT_EQ(reaper->SetHarvestPoint(25, 26, 0), 1);
    Placement().RefreshMarkers();
    const CPlacementEntry* entry = EntryOf(reaper);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->markers.GetSize(), 1);
    EXPECT_EQ(entry->markers[0].kind, CPlacementController::MarkerCell);
    // The marker comes from the harvest point and not from a listed command, hence the extra role.
    // The entry's flags record which extras it shows.
    EXPECT_EQ(entry->markers[0].role, CPlacementController::RoleExtra);
    EXPECT_EQ(entry->markers[0].meshSlot, CPlacementController::SlotOther);
    EXPECT_EQ(entry->shownFlags, CPlacementController::ShownHarvestPoint);
    EXPECT_EQ(PreviewCount(), 1u);

    // Only the amount bits count.
    CellLayers().resource[CellIndex(25, 26)] = 0x80;
    reaper->ClearHarvestPoint();
    RefreshTick();
    entry = EntryOf(reaper);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->markers.GetSize(), 0);
    EXPECT_EQ(entry->shownFlags, 0);
    EXPECT_EQ(PreviewCount(), 0u);

    // A point on a cell without resources gets none.
    ASSERT_EQ(reaper->SetHarvestPoint(25, 26, 0), 1);
    RefreshTick();
    EXPECT_EQ(EntryOf(reaper)->markers.GetSize(), 0);
}

TEST_F(PlacementMarkers, SwitchingOffRemovesEveryMarkerAndOnRebuildsThemWithoutTouchingTheState)
{
    MarkedUnit* unit = Select(10, 10);
    GiveList(unit, {Move(20, 5), Move(21, 5)}, false, true);
    // Made before the hash is taken, so the object counts in both hashes, and left unselected
    // until the end of the test.
    auto* factory = Place<CBuilding>("Factory", m_owner, 40, 40);
    Placement().RefreshMarkers();
    ASSERT_EQ(PreviewCount(), 2u);
    // The markers' references count in the objects' records: the hash is compared with the markers shown again.
    const uint64_t hash = ComputeStateHash();

    EXPECT_EQ(m_controller.ExecuteInterfaceCommand(217), 1);
    EXPECT_EQ(Placement().m_markersShown, 0);
    EXPECT_EQ(Placement().m_unitMarkersShown, 0);
    EXPECT_EQ(Placement().m_entries.GetSize(), 0);
    EXPECT_EQ(Placement().m_sharedPreviews.GetSize(), 0);
    EXPECT_EQ(PreviewCount(), 0u);
    // While off, a changed selection adds nothing.
    Placement().RefreshMarkers();
    EXPECT_EQ(Placement().m_entries.GetSize(), 0);

    // The same command switches back on and rebuilds the markers at once, with no refresh call in
    // between.
    EXPECT_EQ(m_controller.ExecuteInterfaceCommand(217), 1);
    EXPECT_EQ(CellsAndRoles(unit), (std::vector<std::pair<int32_t, int32_t>>{{20, 1}, {21, 2}}));
    EXPECT_EQ(PreviewCount(), 2u);
    EXPECT_EQ(ComputeStateHash(), hash);

    // A building alone in the selection gets its rally entry.
    m_controller.SelectObject(factory);
    Placement().RefreshMarkers();
    EXPECT_EQ(EntryOf(unit), nullptr);
    const CPlacementEntry* rally = EntryOf(factory);
    ASSERT_NE(rally, nullptr);
    EXPECT_EQ(rally->kind, CPlacementController::EntryRally);
    ASSERT_EQ(rally->markers.GetSize(), 1);
    EXPECT_EQ(rally->markers[0].kind, CPlacementController::MarkerRally);
}

TEST_F(PlacementMarkers, AttackMarkersTakeTheirFirstSetByTheTargetsSize)
{
    struct Case
    {
        const char* type;
        int32_t firstSlot;
    };
    const Case cases[] = {{"Hut", 16}, {"Hall", 17}, {"Strip", 18}};
    MarkedUnit* unit = Select(10, 10);
    int32_t x = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        auto* target = Place<CBuilding>(c.type, m_enemy, x, 30);
        // Steps of eight columns, 20, 28 and 36, keep the targets' footprints apart.
        x += 8;
        CPlacementMarker marker;
        auto* command = Attack(target);
        // Builds the marker alone, without an entry or a preview; ShowMarker makes the preview and
        // HideMarker removes it.
        ASSERT_EQ(Placement().BuildMarker(unit, command, 0, marker), 1);
        command->Release();
        EXPECT_EQ(marker.kind, CPlacementController::MarkerTarget);
        EXPECT_EQ(marker.meshSlot, CPlacementController::SlotAttack);
        Placement().ShowMarker(marker);
        const CPreview* preview = m_previews.Find(marker.previewId);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->meshes[0], Placement().GetMarkerMesh(c.firstSlot));
        EXPECT_EQ(preview->secondMeshes[0], Placement().GetMarkerMesh(15));
        // The preview follows its target; the target is no particle object.
        EXPECT_EQ(preview->followed, target);
        EXPECT_EQ(preview->particles, nullptr);
        Placement().HideMarker(marker);
        EXPECT_EQ(m_previews.Find(marker.previewId), nullptr);
    }
    EXPECT_EQ(PreviewCount(), 0u);

    // The unit's own fight target: an extra marker that goes when the target dies.
    auto* foe = Place<CBuilding>("Hut", m_enemy, 50, 50);
    unit->SetTarget(foe);
    Placement().RefreshMarkers();
    const CPlacementEntry* entry = EntryOf(unit);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->markers.GetSize(), 1);
    EXPECT_EQ(entry->markers[0].target.Get(), foe);
    EXPECT_EQ(entry->shownFlags, CPlacementController::ShownTarget);
    // Taking the target away by hand is enough: the building still stands, yet the next refresh
    // drops the marker.
    unit->SetTarget(nullptr);
    RefreshTick();
    EXPECT_EQ(EntryOf(unit)->markers.GetSize(), 0);
    EXPECT_EQ(PreviewCount(), 0u);
}

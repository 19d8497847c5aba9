// The player's numbered groups: joining and leaving, the one-world rule, automatic groups of new units and groups
// emptied with their world.
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "graphics/services/CRenderHooks.h"
#include "core/CWStr.h"
#include "core/TService.h"
#include "core/Network2/services/NetSession.h"
#include "objects/CMoveable.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/LocalPlayerPackets.h"
#include "players/PlayerQueueTables.h"
#include "tests/state/GameFixture.h"
#include "ui/services/CInterfaceService.h"
#include "world/CMiniMapView.h"
#include "world/CW.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace localplayergroupstest
{
namespace
{

class GroupUnit : public CMoveable
{
public:
    GroupUnit(CPlayer* owner, int32_t typeId)
    {
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        SetPlayer(owner);
        m_nTypeId = typeId;
    }
    void Put(int32_t x, int32_t y) { m_ptLoc.SetU(static_cast<uint16_t>(x * 256), static_cast<uint16_t>(y * 256), 0); }
    // Off the map: still a member, but not selectable.
    void Lift() { m_flags &= ~FlagPlaced; }
    // Gone from the game: lists pass it over.
    void Vanish() { m_flags &= ~FlagLinked; }
    void SetSelected(int32_t selected, int32_t) override { m_selected = selected; }
    int32_t IsSelected() override { return m_selected; }
    int32_t m_selected = 0;
};

struct TabScreen : CInterfaceService
{
    int32_t GetTabScreenSelectedItem() override { return selectedType; }
    void SetTabScreenItemGroup(int32_t type, int32_t group) override
    {
        calls.push_back("type " + std::to_string(type) + " group " + std::to_string(group));
    }
    void RefreshGroupButtons() override { calls.push_back("group buttons"); }
    void ShowScreenMessage(const CWStr&) override { ++messages; }
    int32_t GetShownLevel() override { return shownLevel; }
    void SetWorldViewMode(int32_t tunnel, int32_t view) override
    {
        calls.push_back("view mode " + std::to_string(tunnel) + " " + std::to_string(view));
        shownLevel = tunnel;
    }
    bool GetCursorCell(float& x, float& y) override
    {
        x = cursorX;
        y = cursorY;
        return hasCursor;
    }
    void RedrawCommandPanelButton(int32_t index) override { calls.push_back("redraw " + std::to_string(index)); }
    void AskYesNo(const CWStr& text, void (*yes)()) override
    {
        questions.push_back(text);
        onYes = yes;
    }
    int32_t shownLevel = 0;
    int32_t messages = 0;
    int32_t selectedType = -1;
    bool hasCursor = false;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    std::vector<CWStr> questions;
    void (*onYes)() = nullptr;
    std::vector<std::string> calls;
};

// A building that may carry a unit on its tower.
class GroupTower : public CBuilding
{
public:
    explicit GroupTower(CPlayer* owner)
    {
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        SetPlayer(owner);
    }
    uint32_t GetClassId() const override { return 0x7F010111; }
};

// A network session of this machine's own: host or client, keeping the command packets it is given.
struct GroupSession : CNetSession
{
    uint32_t GetSessionFlags() override { return flags; }
    int32_t SendGameStreamData(const void* data, int32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        packets.emplace_back(bytes, bytes + size);
        return 1;
    }
    uint32_t flags = 0;
    std::vector<std::vector<uint8_t>> packets;
};

class Groups : public GameFixture
{
protected:
    Groups() : m_interface(&screen)
    {
        AddWorlds(2);
        CGame::WriteState(CGame::StateStartUp);
        side = CreateGamePlayer(3, 3, 0, 16, 0, 0, nullptr);
        other = CreateGamePlayer(5, 5, 0, 16, 0, 0, nullptr);
        controller.SetPlayer(side->GetPlayer(0), 3);
    }
    ~Groups() override
    {
        for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
            controller.ClearSelection(w);
        for (int32_t g = 0; g < controller.m_aGroups.GetSize(); ++g)
            controller.m_aGroups[g].objects.SetSize(0, -1, 1);
        controller.SetPlayer(nullptr, -1);
        for (GroupUnit* unit : units)
            unit->Release();
    }
    GroupUnit* Unit(int32_t world = 0, int32_t type = 7, CGamePlayer* owner = nullptr)
    {
        auto* unit = new GroupUnit((owner != nullptr ? owner : side)->GetPlayer(world), type);
        units.push_back(unit);
        return unit;
    }
    std::vector<CGeneric*> Members(int32_t index)
    {
        std::vector<CGeneric*> members;
        if (index < controller.m_aGroups.GetSize())
        {
            const CSelectionList& list = controller.m_aGroups[index].objects;
            for (int32_t i = 0; i < list.GetSize(); ++i)
                members.push_back(list[i]);
        }
        return members;
    }

    TabScreen screen;
    TServiceInstall<CInterfaceService> m_interface;
    CGamePlayer* side = nullptr;
    CGamePlayer* other = nullptr;
    CLocalPlayer controller;
    std::vector<GroupUnit*> units;
};

TEST_F(Groups, AssigningKeepsEachObjectInOneGroupOfOneWorld)
{
    GroupUnit* a = Unit();
    GroupUnit* b = Unit();
    EXPECT_EQ(controller.AssignToGroup(a, 3, 0), 1);
    EXPECT_EQ(controller.AssignToGroup(b, 3, 0), 1);
    ASSERT_EQ(controller.m_aGroups.GetSize(), 3);
    // Groups reached on the way stay unused; the group assigned takes the object's world.
    EXPECT_EQ(controller.m_aGroups[0].world, -1);
    EXPECT_EQ(controller.m_aGroups[2].world, 0);
    EXPECT_EQ(a->GetGroupNumber(), 3);
    // Moving to another group leaves the first.
    EXPECT_EQ(controller.AssignToGroup(a, 1, 0), 1);
    EXPECT_EQ(Members(2), (std::vector<CGeneric*>{b}));
    EXPECT_EQ(Members(0), (std::vector<CGeneric*>{a}));
    EXPECT_EQ(a->GetGroupNumber(), 1);

    // Refused: no object, numbers outside 1..10, another player's object, a tunnel unit into a surface group.
    GroupUnit* foreign = Unit(0, 7, other);
    GroupUnit* tunnel = Unit(1);
    struct Case
    {
        const char* what;
        CGeneric* object;
        int32_t n;
    };
    for (const Case& c : {Case{"null", nullptr, 1}, Case{"zero", a, 0}, Case{"eleven", a, 11},
                          Case{"foreign", foreign, 2}, Case{"other world", tunnel, 3}})
        EXPECT_EQ(controller.AssignToGroup(c.object, c.n, 0), 0) << c.what;
    EXPECT_EQ(Members(2), (std::vector<CGeneric*>{b}));
    EXPECT_EQ(tunnel->GetGroupNumber(), -1);

    // Forced, the group drops its members and moves to the new unit's world.
    EXPECT_EQ(controller.AddToGroup(tunnel, 3), 1);
    EXPECT_EQ(Members(2), (std::vector<CGeneric*>{tunnel}));
    EXPECT_EQ(controller.m_aGroups[2].world, 1);
    EXPECT_EQ(b->GetGroupNumber(), -1);
}

TEST_F(Groups, RemovalTrustsTheObjectsGroupNumberUnlessSwitchedOff)
{
    GroupUnit* a = Unit();
    GroupUnit* b = Unit();
    controller.AssignToGroup(a, 2, 0);
    controller.AssignToGroup(b, 2, 0);
    controller.RemoveFromGroup(a, 0);
    EXPECT_EQ(Members(1).size(), 2u) << "another group's index leaves it";
    controller.RemoveFromGroup(a, 1);
    EXPECT_EQ(Members(1), (std::vector<CGeneric*>{b}));
    EXPECT_EQ(a->GetGroupNumber(), -1);

    // An object whose number went astray stays in the list while the marks are trusted ...
    b->SetGroupNumber(-1);
    controller.RemoveFromGroup(b, -1);
    EXPECT_EQ(Members(1), (std::vector<CGeneric*>{b}));
    // ... and is found in the lists without them.
    GameSwitches().groupMarks = 0;
    controller.RemoveFromGroup(b, 0);
    EXPECT_EQ(Members(1), (std::vector<CGeneric*>{b}));
    controller.RemoveFromGroup(b, -1);
    EXPECT_TRUE(Members(1).empty());
}

TEST_F(Groups, TheSameKeyTwiceOnTheTabScreenTogglesATypesAutomaticGroup)
{
    EXPECT_EQ(controller.ToggleAutoGroup(4), 0) << "no type selected";
    screen.selectedType = 7;
    EXPECT_EQ(controller.ToggleAutoGroup(4), 1);
    ASSERT_EQ(controller.GetAutoGroupTable().GetSize(), 1);
    const int32_t entry = controller.FindAutoGroupEntry(side->GetPlayer(0));
    ASSERT_EQ(entry, 0);
    const int32_t pair = controller.FindAutoGroupPair(7, entry);
    ASSERT_EQ(pair, 0);
    EXPECT_EQ(controller.GetAutoGroupTable()[entry].pairs[pair].value, 4);
    // Another key moves the type; the same key again removes it, and the world's entry with its last pair.
    EXPECT_EQ(controller.ToggleAutoGroup(5), 1);
    EXPECT_EQ(controller.GetAutoGroupTable()[entry].pairs[pair].value, 5);
    EXPECT_EQ(controller.ToggleAutoGroup(5), 1);
    EXPECT_EQ(controller.GetAutoGroupTable().GetSize(), 0);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"type 7 group 4", "type 7 group 5", "type 7 group -1"}));
}

TEST_F(Groups, ANewUnitOfAnAutomaticTypeJoinsItsGroupAndTheWholeGroupsSelection)
{
    screen.selectedType = 7;
    controller.ToggleAutoGroup(1);
    GroupUnit* first = Unit();
    GroupUnit* second = Unit();
    GroupUnit* stranger = Unit(0, 8);
    // Only the notification of a unit made by a building assigns.
    controller.OnObjectAdded(first, 1, nullptr);
    EXPECT_TRUE(Members(1).empty());
    controller.OnObjectAdded(first, 2, nullptr);
    controller.OnObjectAdded(stranger, 2, nullptr);
    EXPECT_EQ(Members(1), (std::vector<CGeneric*>{first}));
    EXPECT_EQ(first->GetGroupNumber(), 2);
    EXPECT_EQ(stranger->GetGroupNumber(), -1);

    // The group was recalled and all of it is selected: the newcomer is selected too.
    controller.SelectOnly(first, 0);
    controller.m_nLastGroup = static_cast<int32_t>(0xFFFF0001u);
    controller.OnUnitCreated(second);
    EXPECT_EQ(Members(1), (std::vector<CGeneric*>{first, second}));
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{first, second}));

    // With a member not selected the newcomer only joins the group.
    GroupUnit* third = Unit();
    controller.Deselect(first);
    controller.OnUnitCreated(third);
    EXPECT_EQ(Members(1).size(), 3u);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{second}));
}

TEST_F(Groups, SwitchingAWorldOffEmptiesItsGroups)
{
    GroupUnit* surface = Unit(0);
    GroupUnit* tunnel = Unit(1);
    controller.AssignToGroup(surface, 1, 0);
    controller.AssignToGroup(tunnel, 2, 0);
    controller.m_nLastGroup = static_cast<int32_t>(0xFFFF0001u);
    // Outside the campaign state nothing changes.
    controller.ClearGroupsOfWorlds(0x1);
    EXPECT_EQ(Members(1).size(), 1u);
    CGame::WriteState(CGame::StateCampaign);
    screen.calls.clear();
    controller.ClearGroupsOfWorlds(0x1);
    EXPECT_EQ(Members(0), (std::vector<CGeneric*>{surface}));
    EXPECT_TRUE(Members(1).empty());
    EXPECT_EQ(controller.m_aGroups[1].world, -1);
    EXPECT_EQ(tunnel->GetGroupNumber(), -1);
    EXPECT_EQ(controller.m_nLastGroup, -1);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"group buttons"}));
}

TEST_F(Groups, SwitchingAWorldOffDropsItsSelection)
{
    GroupUnit* surface = Unit(0);
    GroupUnit* tunnel = Unit(1);
    controller.AddToSelection(surface, 0, 0);
    controller.m_nWorld = 1; // a selection is made in the world shown
    controller.AddToSelection(tunnel, 0, 1);
    controller.m_nWorld = 0;
    ASSERT_EQ(controller.GetSelection(1), (std::vector<CGeneric*>{tunnel}));
    controller.DropInactiveWorldSelections(0x1);
    EXPECT_EQ(controller.GetSelection(1), (std::vector<CGeneric*>{tunnel})) << "outside the campaign state";
    CGame::WriteState(CGame::StateCampaign);
    controller.DropInactiveWorldSelections(0x1);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{surface}));
    EXPECT_TRUE(controller.GetSelection(1).empty());
    EXPECT_TRUE(controller.IsSelectionChanged(1));
}

TEST_F(Groups, GroupKeysAssignRecallAndMoveTheCameraOnTheSecondPress)
{
    ViewWorld(0);
    GroupUnit* a = Unit();
    GroupUnit* b = Unit();
    GroupUnit* loose = Unit();
    a->Put(20, 30);
    controller.SelectOnly(a, 0);
    controller.AddSelectedQuiet(b, 0);
    EXPECT_EQ(controller.ExecuteInterfaceCommand(237 + 4), 1);
    EXPECT_EQ(Members(4), (std::vector<CGeneric*>{a, b}));
    EXPECT_EQ(b->GetGroupNumber(), 5);
    EXPECT_EQ(controller.GetLastGroup(), 4);

    // Recalling another group replaces the selection; the same key again moves the camera, selecting nothing new.
    controller.SelectOnly(loose, 0);
    controller.m_nLastGroup = -1;
    controller.ExecuteInterfaceCommand(247 + 4);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{a, b}));
    CCameraView camera;
    ASSERT_TRUE(RenderHooks().GetCameraView(-1, camera));
    const float before = camera.x;
    controller.ExecuteInterfaceCommand(247 + 4);
    ASSERT_TRUE(RenderHooks().GetCameraView(-1, camera));
    EXPECT_NE(camera.x, before);
    EXPECT_EQ(camera.x, 20.0f);
    EXPECT_EQ(camera.y, 30.0f);

    // A recall without modifier clears the selection even when no member can be selected.
    controller.m_nLastGroup = -1;
    controller.SelectOnly(loose, 0);
    a->Lift();
    b->Lift();
    controller.ExecuteInterfaceCommand(247 + 4);
    EXPECT_TRUE(controller.GetSelection(0).empty());

    // Appending and removing by key.
    controller.SelectOnly(loose, 0);
    controller.ExecuteInterfaceCommand(267 + 4);
    EXPECT_EQ(loose->GetGroupNumber(), -1);
    controller.ExecuteInterfaceCommand(257 + 1);
    EXPECT_EQ(Members(1), (std::vector<CGeneric*>{loose}));
    controller.ExecuteInterfaceCommand(267 + 1);
    EXPECT_TRUE(Members(1).empty());
}

// The group panel's other buttons: a group leaves the selection, the camera goes to it, the group is deleted.
TEST_F(Groups, GroupButtonsDeselectJumpToAndDeleteAGroup)
{
    ViewWorld(0);
    GroupUnit* a = Unit();
    GroupUnit* b = Unit();
    GroupUnit* loose = Unit();
    a->Put(20, 30);
    b->Put(25, 35);
    controller.SelectOnly(a, 0);
    controller.AddSelectedQuiet(b, 0);
    controller.AssignGroup(2, 0);
    controller.AddSelectedQuiet(loose, 0);
    controller.DeselectGroup(2);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{loose}));
    EXPECT_EQ(controller.GetLastGroup(), -1);

    controller.JumpToGroup(2);
    CCameraView camera;
    ASSERT_TRUE(RenderHooks().GetCameraView(-1, camera));
    EXPECT_EQ(camera.x, 20.0f);
    EXPECT_EQ(camera.y, 30.0f);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{loose}));

    screen.calls.clear();
    controller.DeleteGroup(2);
    EXPECT_TRUE(Members(2).empty());
    EXPECT_EQ(controller.m_aGroups[2].world, -1);
    EXPECT_EQ(a->GetGroupNumber(), -1);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"group buttons"}));
    // A deleted group takes the camera nowhere.
    camera.x = 1.0f;
    render.SetCamera(0, camera);
    controller.JumpToGroup(2);
    ASSERT_TRUE(RenderHooks().GetCameraView(-1, camera));
    EXPECT_EQ(camera.x, 1.0f);
}

// Following the selection, the next-unit key over the side's unit list and the saved camera positions.
TEST_F(Groups, TheCameraFollowsCyclesThroughTheUnitsAndReturnsToSavedPositions)
{
    ViewWorld(0);
    GroupUnit* a = Unit();
    GroupUnit* gone = Unit();
    GroupUnit* b = Unit();
    a->Put(10, 12);
    gone->Put(5, 5);
    b->Put(40, 42);
    gone->Vanish();
    CPlayerUnitList*& list = *side->GetPlayer(0)->GetUnits();
    if (list == nullptr)
        list = new CPlayerUnitList();
    for (GroupUnit* unit : {a, gone, b})
    {
        unit->AddRef();
        list->Add(unit);
    }

    controller.SelectOnly(a, 0);
    EXPECT_EQ(controller.ExecuteInterfaceCommand(220), 1);
    EXPECT_EQ(RenderHooks().GetFollowedObject(-1), a);
    controller.ExecuteInterfaceCommand(220);
    EXPECT_EQ(RenderHooks().GetFollowedObject(-1), nullptr);

    // The dead entry is passed over and stays in the side's list; after the last unit the first comes again.
    std::vector<std::pair<float, float>> visited;
    CCameraView camera;
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(controller.ExecuteInterfaceCommand(298), 1);
        ASSERT_TRUE(RenderHooks().GetCameraView(-1, camera));
        visited.emplace_back(camera.x, camera.y);
    }
    EXPECT_EQ(visited, (std::vector<std::pair<float, float>>{{10.0f, 12.0f}, {40.0f, 42.0f}, {10.0f, 12.0f}}));
    EXPECT_EQ(list->GetSize(), 3);

    // Position 3 keeps the camera's place, distance and angles; the earlier positions stay unused.
    camera.x = 33.7f;
    camera.y = 44.2f;
    camera.distance = 900.0f;
    camera.angleX = 0.5f;
    camera.angleY = 1.25f;
    render.SetCamera(0, camera);
    EXPECT_EQ(controller.ExecuteInterfaceCommand(299 + 3), 1);
    ASSERT_EQ(controller.m_aCameraMarkers.GetSize(), 4);
    EXPECT_EQ(controller.m_aCameraMarkers[1].tag, 0);
    controller.ExecuteInterfaceCommand(298);
    EXPECT_EQ(controller.ExecuteInterfaceCommand(309 + 3), 1);
    ASSERT_TRUE(RenderHooks().GetCameraView(-1, camera));
    EXPECT_EQ(camera.x, 33.0f);
    EXPECT_EQ(camera.y, 44.0f);
    EXPECT_EQ(camera.distance, 900.0f);
    EXPECT_EQ(camera.angleX, 0.5f);
    EXPECT_EQ(camera.angleY, 1.25f);
    // An unused or missing position leaves the camera.
    for (const int32_t unused : {309 + 1, 309 + 7})
    {
        controller.ExecuteInterfaceCommand(unused);
        ASSERT_TRUE(RenderHooks().GetCameraView(-1, camera));
        EXPECT_EQ(camera.x, 33.0f) << unused;
    }
}

// The tunnels key changes the view's level only on a world with tunnels, and back from the tunnels always.
// The first member leading its group (unit state bit 0x01) goes to the front of an assigned or extended group; a
// single tower building stands for its unit, and recalling a group brings a tower unit back as its building.
TEST_F(Groups, ALeaderGoesFirstAndATowerUnitComesBackAsItsBuilding)
{
    ViewWorld(0);
    GroupUnit* a = Unit();
    GroupUnit* b = Unit();
    GroupUnit* c = Unit();
    GroupUnit* d = Unit();
    b->m_dwUnitState |= CMoveable::StateLeadsGroup;
    c->m_dwUnitState |= CMoveable::StateLeadsGroup;
    struct Case
    {
        const char* what;
        std::vector<GroupUnit*> selected;
        std::vector<CGeneric*> members;
    };
    for (const Case& k : {Case{"the first leader from the second on", {a, b, c}, {b, a, c}},
                          Case{"from the second on, even past a leader in front", {c, a, b}, {b, c, a}},
                          Case{"no leader keeps the order", {a, d}, {a, d}},
                          Case{"one member", {b}, {b}}})
    {
        controller.ClearSelection(0);
        for (GroupUnit* unit : k.selected)
            controller.AddSelectedQuiet(unit, 0);
        controller.AssignGroup(3, 0);
        EXPECT_EQ(Members(3), k.members) << k.what;
        for (CGeneric* member : k.members)
            EXPECT_EQ(static_cast<GroupUnit*>(member)->GetGroupNumber(), 4) << k.what;
    }
    // Appending puts a leader in front as well.
    controller.ClearSelection(0);
    controller.AddSelectedQuiet(a, 0);
    controller.AddSelectedQuiet(d, 0);
    controller.AssignGroup(5, 0);
    controller.ClearSelection(0);
    controller.AddSelectedQuiet(b, 0);
    controller.AppendSelectionToGroup(5);
    EXPECT_EQ(Members(5), (std::vector<CGeneric*>{b, a, d}));

    // A single tower building is assigned as its unit.
    auto* tower = new GroupTower(side->GetPlayer(0));
    GroupUnit* guard = Unit();
    guard->m_dwUnitState |= CMoveable::StateInsideBuilding;
    guard->EnterBuilding(tower, 0);
    tower->SetTowerUnit(guard);
    controller.SelectOnly(tower, 0);
    controller.AssignGroup(7, 0);
    EXPECT_EQ(Members(7), (std::vector<CGeneric*>{guard}));
    // Recalled onto an empty selection, the unit comes back as its building; with something selected it is passed
    // over.
    controller.ClearSelection(0);
    controller.m_nLastGroup = -1;
    controller.RecallGroup(7, 0, 0);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{tower}));
    controller.SelectOnly(a, 0);
    controller.m_nLastGroup = -1;
    controller.RecallGroup(7, 1, 0);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{a}));

    controller.ClearSelection(0);
    tower->RemoveTowerUnit();
    guard->LeaveBuilding();
    tower->Release();
}

// The formation button of the panel follows the formation; the ping key signs the map at the cursor, or sends
// command 319 in a network game; the zoom keys zoom the shown world's minimap; the restart prompt asks outside
// network games only.
TEST_F(Groups, FormationButtonPingZoomAndRestartPrompt)
{
    ViewWorld(0);
    GroupUnit* a = Unit();
    GroupUnit* b = Unit();
    controller.SelectOnly(a, 0);
    controller.AddSelectedQuiet(b, 0);
    controller.m_nFormation = 1;
    controller.OnSelectionChanged(1, 0, 0);
    const int32_t at = controller.GetCommandButtons().Find(196);
    ASSERT_GE(at, 0);
    screen.calls.clear();
    controller.ExecuteInterfaceCommand(196);
    const CCommandButton& button = controller.GetCommandButtons()[at];
    EXPECT_EQ(button.Icon(), 163);
    EXPECT_EQ(button.Parameter(), 2);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"redraw " + std::to_string(at)}));
    controller.ExecuteInterfaceCommand(196);
    EXPECT_EQ(controller.GetCommandButtons()[at].Icon(), 162);

    // Ping: nothing without a cursor cell or off the side's world; else a sign of kind 0 for 1200 ticks.
    CW* world = CGame::GetWorld(0);
    controller.ExecuteInterfaceCommand(319);
    screen.hasCursor = true;
    screen.cursorX = 70.5f;
    controller.ExecuteInterfaceCommand(319);
    EXPECT_EQ(world->m_aMapSigns.GetSize(), 0);
    screen.cursorX = 12.7f;
    screen.cursorY = 40.2f;
    screen.shownLevel = 1;
    EXPECT_EQ(controller.ExecuteInterfaceCommand(319), 1);
    ASSERT_EQ(world->m_aMapSigns.GetSize(), 1);
    const SMapSign& sign = world->m_aMapSigns[0];
    EXPECT_EQ((std::vector<int32_t>{sign.x, sign.y, sign.z, sign.kind, sign.lifetime, sign.origin}),
              (std::vector<int32_t>{12, 40, 1, 0, 1200, 4}));
    GroupSession session;
    TServiceInstall<CNetSession> installed(&session);
    session.flags = CNetSession::SESSION_CONNECTED;
    controller.ExecuteInterfaceCommand(319);
    EXPECT_EQ(world->m_aMapSigns.GetSize(), 1);
    ASSERT_EQ(session.packets.size(), 1u);
    ASSERT_GE(session.packets[0].size(), static_cast<size_t>(netpacket::CommandSize));
    const netpacket::CommandFields fields = netpacket::ReadCommandFields(session.packets[0].data());
    EXPECT_EQ(fields.command, 319);
    EXPECT_EQ((std::vector<int32_t>{fields.pos1[0], fields.pos1[1], fields.pos1[2]}),
              (std::vector<int32_t>{12, 40, 1}));
    EXPECT_EQ(fields.param, static_cast<uint32_t>(side->GetPlayer(0)->GetNumber()));

    // The restart prompt is not offered in a network game.
    controller.OnWindowCommand(8196);
    EXPECT_TRUE(screen.questions.empty());
    session.flags = 0;
    CGame::WriteState(GameStateCampaign);
    controller.OnWindowCommand(8196);
    CGame::WriteState(GameStateSingle);
    controller.ShowRestartPrompt();
    ASSERT_EQ(screen.questions.size(), 2u);
    // Without a language table the keys stand as they are.
    EXPECT_TRUE(screen.questions[0] == u"translateRestartMissionMessage");
    EXPECT_TRUE(screen.questions[1] == u"translateRestartGameSingleMessage");
    EXPECT_NE(screen.onYes, nullptr);

    // The zoom keys act on the minimap of the shown world only.
    CMiniMapView view;
    // A small minimap: the 64 cells fit at a scale below the largest, 4.
    ASSERT_EQ(view.Create(CInt4(0, 0, 68, 68)), 1);
    MiniMapSetWorld(world);
    const float fit = view.GetFitScale(*world);
    ASSERT_LT(fit, 4.0f);
    world->m_fMiniMapScale = fit;
    controller.ExecuteInterfaceCommand(283);
    EXPECT_GT(world->m_fMiniMapScale, fit);
    controller.ExecuteInterfaceCommand(284);
    EXPECT_FLOAT_EQ(world->m_fMiniMapScale, fit);
    MiniMapRelease();
}

TEST_F(Groups, TheTunnelsKeySwitchesTheViewOnlyWhereTunnelsExist)
{
    screen.calls.clear();
    EXPECT_EQ(controller.ExecuteInterfaceCommand(282), 1);
    EXPECT_TRUE(screen.calls.empty());
    CGame::GetWorld(0)->m_bHasTunnels = 1;
    // Without a current view there is nothing to switch.
    controller.ExecuteInterfaceCommand(282);
    EXPECT_TRUE(screen.calls.empty());
    render.SetCurrentView(0);
    render.SetCamera(0, CCameraView{});
    controller.ExecuteInterfaceCommand(282);
    controller.ExecuteInterfaceCommand(282);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"view mode 1 -1", "view mode 0 -1"}));
}

TEST_F(Groups, SpeedKeysStayWithinTheirRangeAndTheFormationNeverCyclesToNone)
{
    struct Case
    {
        int32_t key;
        uint32_t from;
        uint32_t to;
    };
    for (const Case& c : {Case{226, 50, 50}, Case{226, 45, 50}, Case{226, 30, 35}, Case{227, 15, 15},
                          Case{227, 17, 15}, Case{227, 20, 15}, Case{227, 30, 25}, Case{228, 45, 30}})
    {
        g_nGameRate = c.from;
        EXPECT_EQ(controller.ExecuteInterfaceCommand(c.key), 1);
        EXPECT_EQ(g_nGameRate.load(), c.to) << c.key << " from " << c.from;
    }
    // Every change printed its message; with the switch off the speed still changes, silently.
    EXPECT_EQ(screen.messages, 6);
    GameSwitches().speedMessages = 0;
    controller.ExecuteInterfaceCommand(226);
    EXPECT_EQ(g_nGameRate.load(), 35u);
    EXPECT_EQ(screen.messages, 6);
    std::vector<int32_t> kinds;
    controller.m_nFormation = 0;
    for (int32_t i = 0; i < 5; ++i)
    {
        controller.ExecuteInterfaceCommand(196);
        kinds.push_back(controller.m_nFormation);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2, 3, 1, 2}));
    EXPECT_EQ(controller.ExecuteInterfaceCommand(190), 0);
}

} // namespace
} // namespace localplayergroupstest

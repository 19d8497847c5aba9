// The human player's box selections over the object grid and the 16-tick re-validation of its selections.
#include "core/MathTables.h"
#include "core/TService.h"
#include "objects/CBuilding.h"
#include "objects/CMoveable.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/FakeRenderHooks.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr const char* kBoxTypes = R"(
category type 5
record "Unit" size 135 @0 0x300111 @1 "M1" @23 100 @109 "Anim"
record "Anim" size 1
record "Ghost" size 135 @0 0x300111 @1 "M1" @23 100 @109 "Anim" @130 4
record "Hall" size 92 @0 0x10111 @1 "M1" @23 100
record "Tower" size 125 @0 0x10111 @1 "M1" @23 100 @92 5
record "Works" size 125 @0 0x10111 @1 "M1" @23 100 @92 1
record "Site" size 125 @0 0x10111 @1 "M1" @23 100 @92 7
)";

class BoxUnit : public CMoveable
{
public:
    void SetSelected(int32_t selected, int32_t) override { m_selected = selected; }
    int32_t IsSelected() override { return m_selected; }
    // The unit boards another: no longer alive as itself, marked as boarded.
    void Board() { m_flags = (m_flags & ~FlagActive) | 0x4000; }
    int32_t m_selected = 0;
};

class BoxSelection : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kBoxTypes);
        m_world = AddWorld(0);
        m_world->m_rect = CInt4(0, 0, 256, 256);
        m_own = AddPlayer(2, CGamePlayer::ControlComputer, 0);
        m_foe = AddPlayer(4, CGamePlayer::ControlComputer, 0);
        m_controller.SetPlayer(m_own, 2);
    }
    void TearDown() override
    {
        m_controller.SetPlayer(nullptr, -1);
        for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
            m_controller.ClearSelection(w);
        for (CMapObject* object : m_objects)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        ObjectFixture::TearDown();
    }
    BoxUnit* Place(CPlayer* player, int32_t x, int32_t y, int32_t level = 0, const char* type = "Unit")
    {
        auto* object = new BoxUnit();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1);
        object->SetPlayer(player);
        // On the map without cell marks: a unit leaves it for a tower by its position alone.
        object->CMapObject::CreatePos(x, y, level, 0, 0, 0);
        object->SetPlayerMask(static_cast<uint16_t>(object->GetPlayerMask() | 0x4));
        m_objects.push_back(object);
        return object;
    }
    // A building standing in its cell, seen by the controller's side.
    CBuilding* PlaceBuilding(const char* type, CPlayer* player, int32_t x, int32_t y)
    {
        auto* building = new CBuilding();
        EXPECT_EQ(building->InitFromType(FindRecordByName(type)), 1);
        building->SetPlayer(player);
        building->CreatePos(x, y, 0, 0, 0, 0);
        building->SetOccupancy(4, -1, -1, -1, -1);
        building->SetPlayerMask(static_cast<uint16_t>(building->GetPlayerMask() | 0x4));
        m_objects.push_back(building);
        return building;
    }
    static void Leave(CMapObject* object)
    {
        object->SetPosition(object->GetPosition(), object->GetDirection(), CMapObject::PositionLeave);
    }
    std::vector<CGeneric*> Selected() { return m_controller.GetSelection(0); }

    CW* m_world = nullptr;
    CPlayer* m_own = nullptr;
    CPlayer* m_foe = nullptr;
    CLocalPlayer m_controller;
    std::vector<CMapObject*> m_objects;
    testsupport::FakeRenderHooks m_render;
};

TEST_F(BoxSelection, MapRectangleReplacesAddsAndRemoves)
{
    BoxUnit* a = Place(m_own, 10, 10);
    BoxUnit* b = Place(m_own, 13, 12);
    BoxUnit* far = Place(m_own, 30, 30);
    Place(m_foe, 11, 11);
    Place(m_own, 12, 12, 1);

    EXPECT_EQ(m_controller.SelectInMapRect(14, 13, 9, 9, 0, 0), 2);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{a, b}));
    EXPECT_EQ(a->m_selected, 1);

    // Nothing matches: the selection stays, in replace mode too.
    EXPECT_EQ(m_controller.SelectInMapRect(50, 50, 60, 60, 0, 0), 0);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{a, b}));

    EXPECT_EQ(m_controller.SelectInMapRect(29, 29, 31, 31, 0, 1), 1);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{a, b, far}));

    // Remove mode takes matching objects out and never adds.
    EXPECT_EQ(m_controller.SelectInMapRect(12, 11, 31, 31, 0, 2), 2);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{a}));
    EXPECT_EQ(b->m_selected, 0);
    EXPECT_EQ(m_controller.SelectInMapRect(12, 11, 31, 31, 0, 2), 2);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{a}));
    EXPECT_EQ(m_controller.m_aPendingSelection.GetSize(), 0);
    EXPECT_EQ(m_controller.m_bDeferSelection, 0);
}

TEST_F(BoxSelection, ScreenRectangleFollowsTheCameraAngle)
{
    const CInt4 cells(0, 0, 256, 256);
    // Along the diagonal's own direction the rectangle is a line: B and D fall on C and A.
    const int32_t v = DirectionAngle(6 * 256, 4 * 256);
    const auto line = CLocalPlayer::ScreenRectCorners(10, 10, 16, 14, v, cells);
    EXPECT_EQ(line[1].x, line[2].x);
    EXPECT_EQ(line[1].y, line[2].y);
    EXPECT_EQ(line[3].x, 10);
    EXPECT_EQ(line[3].y, 10);
    EXPECT_EQ(line[2].x, 16);
    // Another angle spreads them apart; corners outside the world are clamped into it.
    const auto turned = CLocalPlayer::ScreenRectCorners(10, 10, 16, 14, 0, cells);
    EXPECT_FALSE(turned[1].x == turned[2].x && turned[1].y == turned[2].y);
    const auto clamped = CLocalPlayer::ScreenRectCorners(250, 250, 255, 255, 0, CInt4(0, 0, 252, 252));
    for (const CShort3& corner : clamped)
        EXPECT_LE(corner.x, 251);

    BoxUnit* inside = Place(m_own, 12, 12);
    BoxUnit* outside = Place(m_own, 40, 12);
    EXPECT_EQ(m_controller.SelectInScreenRect(10, 10, 16, 14, 0, 0, 0), 1);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{inside}));
    (void)outside;
}

TEST_F(BoxSelection, VisibleUnitsBelowSeventyPercent)
{
    m_render.SetVisibleCells(CVisibleCells{0, 40, 0, 40});
    BoxUnit* hurt = Place(m_own, 5, 5);
    BoxUnit* fine = Place(m_own, 6, 5);
    BoxUnit* offScreen = Place(m_own, 60, 60);
    hurt->SetHitPoints(69);
    fine->SetHitPoints(70);
    offScreen->SetHitPoints(1);
    EXPECT_EQ(m_controller.SelectVisible(6, 0, nullptr), 1);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{hurt}));
    EXPECT_EQ(m_controller.SelectVisible(0, 0, nullptr), 2);
}

TEST_F(BoxSelection, TheSelectVisibleKeyAddsWithCtrlRemovesWithAltAndAddsWithBoth)
{
    struct Modifiers : CInterfaceService
    {
        bool IsCtrlOrShiftDown() override { return ctrl; }
        bool IsAltDown() override { return alt; }
        bool ctrl = false;
        bool alt = false;
    } keys;
    TServiceInstall<CInterfaceService> install(&keys);
    m_render.SetVisibleCells(CVisibleCells{0, 40, 0, 40});
    BoxUnit* a = Place(m_own, 5, 5);
    BoxUnit* b = Place(m_own, 6, 5);
    BoxUnit* offScreen = Place(m_own, 60, 60);
    const struct
    {
        const char* what;
        bool ctrl;
        bool alt;
        std::vector<CGeneric*> before;
        std::vector<CGeneric*> after;
    } cases[] = {
        {"no modifier replaces", false, false, {offScreen}, {a, b}},
        {"Ctrl adds", true, false, {offScreen}, {offScreen, a, b}},
        {"Alt removes", false, true, {offScreen, a}, {offScreen}},
        {"Ctrl and Alt add", true, true, {offScreen}, {offScreen, a, b}},
    };
    const auto sorted = [](std::vector<CGeneric*> list)
    {
        std::sort(list.begin(), list.end());
        return list;
    };
    for (const auto& c : cases)
    {
        m_controller.ClearSelection(0);
        for (CGeneric* object : c.before)
            m_controller.AddToSelection(object);
        keys.ctrl = c.ctrl;
        keys.alt = c.alt;
        EXPECT_EQ(m_controller.DoInterfaceCommand(277, 1), 1) << c.what;
        EXPECT_EQ(sorted(Selected()), sorted(c.after)) << c.what;
    }
}

TEST_F(BoxSelection, ValidationDropsWhatThePlayerLost)
{
    BoxUnit* a = Place(m_own, 10, 10);
    BoxUnit* b = Place(m_own, 11, 10);
    m_controller.SelectInMapRect(9, 9, 12, 12, 0, 0);
    ASSERT_EQ(Selected().size(), 2u);
    b->SetPlayer(m_foe);
    m_controller.ValidateSelections();
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{a}));
    EXPECT_EQ(b->m_selected, 0);
    EXPECT_EQ(m_controller.IsOwnUnitSelected(), 1);
}

TEST_F(BoxSelection, UnitThatEntersAnOwnTowerIsReplacedByTheTower)
{
    for (CPlayer* owner : {m_own, m_foe})
    {
        BoxUnit* unit = Place(m_own, 30, 30);
        m_controller.SelectOnly(unit, 0);
        ASSERT_EQ(Selected(), (std::vector<CGeneric*>{unit}));
        // The unit climbs the tower: it leaves the map and the building holds it.
        unit->SetPosition(unit->GetPosition(), unit->GetDirection(), CMapObject::PositionLeave);
        auto* tower = new CBuilding();
        ASSERT_EQ(tower->InitFromType(FindRecordByName("Tower")), 1);
        tower->SetPlayer(owner);
        tower->CreatePos(30, 30, 0, 0, 0, 0);
        tower->SetOccupancy(4, -1, -1, -1, -1);
        m_objects.push_back(tower);
        tower->SetTowerUnit(unit);
        m_controller.ValidateSelections();
        if (owner == m_own)
            EXPECT_EQ(Selected(), (std::vector<CGeneric*>{tower}));
        else
            EXPECT_TRUE(Selected().empty());
        EXPECT_EQ(unit->m_selected, 0);
        tower->RemoveTowerUnit();
        m_controller.ClearSelection(0);
        tower->SetPosition(tower->GetPosition(), tower->GetDirection(), CMapObject::PositionLeave);
    }
}

// A selected unit that boarded an own unit moving in its cell is followed by that unit, which joins the selection
// beside the others; a unit that boarded another side's unit just leaves it.
TEST_F(BoxSelection, AUnitThatBoardedAnOwnMovingUnitIsFollowedByIt)
{
    for (CPlayer* owner : {m_own, m_foe})
    {
        BoxUnit* other = Place(m_own, 5, 5);
        BoxUnit* passenger = Place(m_own, 12, 12);
        m_controller.SelectInMapRect(4, 4, 13, 13, 0, 0);
        ASSERT_EQ(Selected(), (std::vector<CGeneric*>{other, passenger}));
        Leave(passenger);
        BoxUnit* carrier = Place(owner, 12, 12);
        SetCellOccupancyAndHeight(2, 12, 12, 0, 0);
        passenger->Board();
        m_controller.ValidateSelections();
        EXPECT_EQ(Selected(), owner == m_own ? (std::vector<CGeneric*>{other, carrier}) : std::vector<CGeneric*>{other});
        EXPECT_EQ(passenger->m_selected, 0);
        EXPECT_EQ(carrier->m_selected, owner == m_own ? 1 : 0);
        m_controller.ClearSelection(0);
        SetCellOccupancyAndHeight(0, 12, 12, 0, 0);
        Leave(carrier);
        Leave(other);
    }
}

// A type with the not-selectable target flag never joins a selection, by a box or one by one.
TEST_F(BoxSelection, ANotSelectableTypeNeverJoins)
{
    BoxUnit* unit = Place(m_own, 10, 10);
    BoxUnit* ghost = Place(m_own, 11, 10, 0, "Ghost");
    EXPECT_EQ(m_controller.SelectInMapRect(9, 9, 12, 12, 0, 0), 1);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{unit}));
    m_controller.AddSelected(ghost);
    m_controller.SelectOnly(ghost, 0);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(ghost->m_selected, 0);
    m_render.SetVisibleCells(CVisibleCells{0, 40, 0, 40});
    EXPECT_EQ(m_controller.SelectVisible(0, 0, nullptr), 1);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{unit}));
}

// Selecting one object alone: a unit in an own tower gives the tower, a unit in a foe's tower or an object of
// another side changes nothing, and an object off the map is not taken.
TEST_F(BoxSelection, SelectOnlyFollowTakesTheOwnTowerOfAUnit)
{
    BoxUnit* other = Place(m_own, 5, 5);
    BoxUnit* foe = Place(m_foe, 6, 5);
    m_controller.SelectOnly(other, 0);
    m_controller.SelectOnlyFollow(foe);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{other}));

    BoxUnit* plain = Place(m_own, 7, 5);
    m_controller.SelectOnlyFollow(plain);
    EXPECT_EQ(Selected(), (std::vector<CGeneric*>{plain}));
    EXPECT_EQ(other->m_selected, 0);

    for (CPlayer* owner : {m_own, m_foe})
    {
        m_controller.SelectOnly(other, 0);
        BoxUnit* unit = Place(m_own, 30, 30);
        Leave(unit);
        CBuilding* tower = PlaceBuilding("Tower", owner, 30, 30);
        tower->SetTowerUnit(unit);
        m_controller.SelectOnlyFollow(unit);
        // A unit in a foe's tower is off the map: the selection stays.
        EXPECT_EQ(Selected(), owner == m_own ? std::vector<CGeneric*>{tower} : std::vector<CGeneric*>{other});
        EXPECT_EQ(unit->m_selected, 0);
        tower->RemoveTowerUnit();
        Leave(tower);
    }
}

// A finished construction site gives way to its building, a sold building to the site that takes it down; a site that
// stands for another building, or one of another side, replaces nothing.
TEST_F(BoxSelection, SelectionFollowsABuildingIntoTheSiteThatTakesItsPlace)
{
    struct Case
    {
        const char* selected;
        const char* next;
        bool linked;
        bool own;
        bool follows;
    };
    const Case cases[] = {
        {"Site", "Works", false, true, true},  {"Works", "Site", true, true, true},
        {"Works", "Site", false, true, false}, {"Works", "Site", true, false, false},
        {"Works", "Works", false, true, false},
    };
    int32_t x = 40;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.selected) + " -> " + c.next);
        CBuilding* first = PlaceBuilding(c.selected, m_own, x, 40);
        m_controller.SelectOnly(first, 0);
        ASSERT_EQ(Selected(), (std::vector<CGeneric*>{first}));
        Leave(first);
        CBuilding* next = PlaceBuilding(c.next, c.own ? m_own : m_foe, x, 40);
        if (c.linked)
            next->SetLinkedBuilding(first);
        m_controller.ValidateSelections();
        EXPECT_EQ(Selected(), c.follows ? std::vector<CGeneric*>{next} : std::vector<CGeneric*>{});
        m_controller.ClearSelection(0);
        next->SetLinkedBuilding(nullptr);
        x += 10;
    }
}

} // namespace

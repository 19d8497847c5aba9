// Passages in the movement regions and route queries: the links a passage object adds, the unit standing on the
// passage cell of its next leg, traced routes through passages, and unit stamps forgotten at the stamp wrap.
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"
#include "world/route/RouteFinder.h"
#include "world/route/RouteWord.h"
#include "world/route/StepField.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr const char* kPassageTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Gate" size 94 @0 0x1040211 @1 "M1" @23 10 @33 8
record "Anim" size 1
)";

constexpr uint16_t kTerrain[16] = {10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint16_t kOccupancy[8] = {0, 5, 5, 5, 30, 0xFFFF, 0xFFFF, 0xFFFF};

// A passage that leads to another and knows the passages leading to it.
class Gate : public C1040211
{
public:
    CMapObject* GetLinkedObject() override { return m_target; }
    void GetLinkingObjects(CRefArray& list) override
    {
        list.RemoveAll();
        for (CMapObject* from : m_from)
        {
            from->AddRef();
            list.Add(from);
        }
    }
    CMapObject* m_target = nullptr;
    std::vector<CMapObject*> m_from;
};

bool HasPassageLink(const CPathRegion* a, const CPathRegion* b, bool blocked)
{
    for (int32_t i = 0; i < a->GetLinkCount(); ++i)
    {
        const uint16_t word = a->GetLinkWord(i);
        if (a->GetLink(i) == b && (word & CPathRegion::LinkPassage) != 0 &&
            ((word & CPathRegion::LinkBlocked) != 0) == blocked)
            return true;
    }
    return false;
}

} // namespace

// Ground with every side open, cut in two by a rock column at x = 32; a gate at (20, 20) leads to one at (40, 40).
class PassageRoutes : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kPassageTypes);
        m_world = AddWorld(0);
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
                Word(x, y) = x == 32 ? 11 : 0xF0;
        }
        m_entry = PlaceGate(20, 20);
        m_exit = PlaceGate(40, 40);
        m_entry->m_target = m_exit;
        m_exit->m_from.push_back(m_entry);
        Rebuild();
    }
    void TearDown() override
    {
        for (CMapObject* object : m_made)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        ObjectFixture::TearDown();
    }

    static uint32_t& Word(int32_t x, int32_t y) { return CellLayers().cellWord[CellIndex(x, y)]; }
    void Rebuild() { m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0); }
    template <class T>
    T* Place(const char* name, int32_t x, int32_t y)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(name)), 1);
        object->CreatePos(x, y, 0, 0, 0, 0);
        m_made.push_back(object);
        return object;
    }
    // A gate on its cell: the cell blocked (occupancy 4) and marked as holding a passage.
    Gate* PlaceGate(int32_t x, int32_t y)
    {
        Gate* gate = Place<Gate>("Gate", x, y);
        Word(x, y) = WithCellOccupancy(Word(x, y), 0, 4) | 0x40000;
        return gate;
    }

    CW* m_world = nullptr;
    Gate* m_entry = nullptr;
    Gate* m_exit = nullptr;
    std::vector<CMapObject*> m_made;
};

TEST_F(PassageRoutes, APassageLinksItsRegionToTheExitsOneWay)
{
    using namespace route;
    CPathRegion* entry = RegionAt(20, 20, 0, 0);
    CPathRegion* exit = RegionAt(40, 40, 0, 0);
    ASSERT_NE(entry, exit);
    EXPECT_TRUE(HasPassageLink(entry, exit, false));
    EXPECT_TRUE(HasPassageLink(exit, entry, true));
    EXPECT_FALSE(HasPassageLink(entry, exit, true));
    EXPECT_EQ(IsReachable(0, 1, 10, 20, 0, 50, 20, 0), 1);
    EXPECT_EQ(IsReachable(0, 1, 50, 20, 0, 10, 20, 0), 0);
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_EQ(FindPassageCell(x, y, entry, exit), 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(FindPassageCell(x, y, exit, entry), 0);
    // A passage whose exit lies in its own region adds no link.
    Gate* near = PlaceGate(10, 10);
    near->m_target = PlaceGate(12, 12);
    Rebuild();
    CPathRegion* home = RegionAt(10, 10, 0, 0);
    ASSERT_EQ(home, RegionAt(12, 12, 0, 0));
    EXPECT_FALSE(HasPassageLink(home, home, false));
    EXPECT_FALSE(HasPassageLink(home, home, true));
}

TEST_F(PassageRoutes, AUnitOnThePassageCellIsToldToUseIt)
{
    using namespace route;
    CRegionPath path;
    const uint64_t first = FindRoute(10, 20, 0, 50, 20, 0, 0, kTerrain, kOccupancy, 0, path);
    EXPECT_EQ(first, WithRouteCount(RouteGoal | 01111111111ULL, 10)); // ten steps east onto the gate
    EXPECT_EQ(FindRoute(20, 20, 0, 50, 20, 0, 0, kTerrain, kOccupancy, 0, path), UsePassageNow);
    // A gate that leads nowhere any more: no goal, no route, and the path goes.
    m_entry->m_target = nullptr;
    EXPECT_EQ(FindRoute(20, 20, 0, 50, 20, 0, 0, kTerrain, kOccupancy, 0, path), 0u);
    EXPECT_TRUE(path.empty());
}

TEST_F(PassageRoutes, TracedRoutesGoThroughPassages)
{
    using namespace route;
    CRegionPath path;
    CShort3Array cells;
    ASSERT_EQ(TraceRoute(10, 20, 0, 50, 20, 0, 0, kTerrain, kOccupancy, path, cells), 1);
    ASSERT_GT(cells.GetSize(), 10);
    EXPECT_EQ(cells[9].x, 20);
    EXPECT_EQ(cells[9].y, 20);
    // The next cell is a step from the exit.
    EXPECT_LE(std::abs(cells[10].x - 40), 1);
    EXPECT_LE(std::abs(cells[10].y - 40), 1);
    EXPECT_EQ(cells[cells.GetSize() - 1].x, 50);
    EXPECT_EQ(cells[cells.GetSize() - 1].y, 20);
    // Back the other way there is none.
    EXPECT_EQ(TraceRoute(50, 20, 0, 10, 20, 0, 0, kTerrain, kOccupancy, path, cells), 0);
}

TEST_F(PassageRoutes, UnitsForgetTheirStampsWhenTheStampsWrap)
{
    using namespace route;
    auto* unit = Place<CMoveable>("Walker", 5, 5);
    unit->m_wRouteStamp = 0xFFFE;
    SetRouteStampCounter(0xFFFC);
    EXPECT_EQ(NextRouteStamp(), 0xFFFE);
    EXPECT_EQ(unit->m_wRouteStamp, 0xFFFE);
    EXPECT_EQ(NextRouteStamp(), 1);
    EXPECT_EQ(unit->m_wRouteStamp, 0);
    SetRouteStampCounter(0);
}

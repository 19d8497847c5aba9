#include "objects/CellLookups.h"

#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

namespace
{

constexpr uint32_t kLookupBlock = (1u << 30) | (1u << 28) | 0xEEE0;

constexpr const char* kLookupTypes = R"(
category type 5
record "Stone" size 94 @0 0x11 @1 "M1" @23 10
record "Tower" size 94 @0 0x11 @1 "LookupBlock" @23 10
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Bird" size 135 @0 0x300111 @1 "M1" @23 10 @31 3 @99 1 1 1 1 1 1 @109 "Anim"
record "Bridge" size 94 @0 0x211 @1 "M1" @23 10 @33 2
record "Gate" size 94 @0 0x1040211 @1 "M1" @23 10 @33 8
record "Anim" size 1
)";

// A map object whose look-up answers a test sets.
class Probe : public CMapObject
{
public:
    bool IsObstacle(int32_t) override { return m_obstacle; }
    bool IsExcludedFromLookups() override { return m_excluded; }
    bool m_obstacle = true;
    bool m_excluded = false;
};

class ProbeUnit : public CMoveable
{
public:
    int32_t IsFlyingKind() override { return m_airborne ? 1 : 0; }
    int32_t IsLandedFlyer() override { return 0; }
    bool IsExcludedFromLookups() override { return m_excluded; }
    bool m_airborne = false;
    bool m_excluded = false;
};

void SetOccupancyAt(int32_t x, int32_t y, int32_t level, uint32_t value)
{
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    word = WithCellOccupancy(word, level, value);
}

int32_t BucketSize(int32_t x, int32_t y)
{
    const CGridBucket* bucket = GridBucket(x >> 2, y >> 2);
    return bucket != nullptr ? bucket->GetSize() : 0;
}

} // namespace

class CellLookups : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo block = Mesh("LookupBlock", {1, 1, 1, 1});
        for (uint32_t& word : block.m_footprints)
            word = kLookupBlock;
        m_meshes.Register(block);
        partest::LoadText(kLookupTypes);
        AddWorld(0);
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

    template <class T = Probe>
    T* Place(const char* name, int32_t x, int32_t y, int32_t level = 0)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(name)), 1);
        if (name == std::string("Tower"))
            object->SetSingleCell(0);
        object->CreatePos(x, y, level, 0, 0, 0);
        m_made.push_back(object);
        return object;
    }

    std::vector<CMapObject*> m_made;
};

TEST_F(CellLookups, ObstaclesAreFoundThroughTheirProxiesAndDeadEntriesGo)
{
    // The tower at (11, 9) covers 10..12 x 8..10 and reaches into bucket (3, 2).
    Probe* tower = Place("Tower", 11, 9);
    tower->SetOccupancy(4, -1, -1, -1, -1);
    CRefPtr<CMapObject> found;
    EXPECT_EQ(GetObjectInCell(12, 9, 0, found, nullptr), 1);
    EXPECT_EQ(found.Get(), tower);
    EXPECT_EQ(BucketSize(12, 9), 1);
    EXPECT_EQ(GetObjectInCell(13, 9, 0, found, nullptr), 0);
    EXPECT_EQ(found.Get(), nullptr);
    EXPECT_EQ(GetObjectInCell(12, 9, 0, found, tower), 0);

    // A dead first entry leaves the bucket on the next look-up, which still finds the second.
    Probe* first = Place("Stone", 21, 21);
    Probe* second = Place("Stone", 21, 21);
    SetOccupancyAt(21, 21, 0, 2);
    first->ClearLinked();
    EXPECT_EQ(BucketSize(21, 21), 2);
    EXPECT_EQ(GetObjectInCellFiltered(21, 21, 0, found, nullptr), 1);
    EXPECT_EQ(found.Get(), second);
    EXPECT_EQ(BucketSize(21, 21), 1);

    // Occupancy 0: no walk (the dead entry stays), except on level 0 in a cell of type 5.
    Probe* dead = Place("Stone", 30, 30);
    Place("Stone", 30, 30);
    dead->ClearLinked();
    EXPECT_EQ(GetObjectInCell(30, 30, 0, found, nullptr), 0);
    EXPECT_EQ(BucketSize(30, 30), 2);
    CellLayers().cellWord[CellIndex(30, 30)] = 5;
    EXPECT_EQ(GetObjectInCell(30, 30, 1, found, nullptr), 0);
    EXPECT_EQ(BucketSize(30, 30), 2);
    EXPECT_EQ(GetObjectInCell(30, 30, 0, found, nullptr), 1);
    EXPECT_EQ(BucketSize(30, 30), 1);
    // Not an obstacle: not found.
    second->m_obstacle = false;
    EXPECT_EQ(GetObjectInCell(21, 21, 0, found, nullptr), 0);
    // Cells outside the layers answer nothing.
    EXPECT_EQ(GetObjectInCell(256, 0, 0, found, nullptr), 0);
    EXPECT_EQ(GetObjectInCell(0, -1, 0, found, nullptr), 0);
}

TEST_F(CellLookups, FlyersAndExcludedUnits)
{
    auto* bird = Place<ProbeUnit>("Bird", 40, 40);
    bird->m_airborne = true;
    SetOccupancyAt(40, 40, 0, 1);
    CRefPtr<CMapObject> found;
    EXPECT_EQ(GetObjectInCellFiltered(40, 40, 0, found, nullptr), 0);
    // In a cell without occupancy, through the flyer mask (cleared of the band the placing took).
    SetOccupancyAt(40, 40, 0, 0);
    CellLayers().presenceMask[CellIndex(40, 40)] = 0;
    EXPECT_EQ(GetObjectOrFlyerInCell(40, 40, 0, found), 0);
    CellLayers().presenceMask[CellIndex(40, 40)] = 1u << 2;
    EXPECT_EQ(GetObjectOrFlyerInCell(40, 40, 0, found), 1);
    EXPECT_EQ(found.Get(), bird);

    // The band look-up: flying kind, its bands (band 2 with its margin), level 0.
    bird->m_airRoute = 0x33;
    EXPECT_EQ(GetFlyerInCell(40, 40, 2, found), 1);
    EXPECT_EQ(GetFlyerInCell(40, 40, 1, found), 0); // not in the cell's mask
    CellLayers().presenceMask[CellIndex(40, 40)] = 1u << 5;
    EXPECT_EQ(GetFlyerInCell(40, 40, 5, found), 0);

    // A flyer not on the ground is no moving unit until its unit flags land it (landing, landed or second mode).
    SetOccupancyAt(40, 40, 0, 1);
    EXPECT_EQ(GetUnitInCell(40, 40, 0, found), 1);
    EXPECT_EQ(GetMovingUnitInCell(40, 40, 0, found), 0);
    for (const uint32_t flag : {0x800u, 0x400u, 0x200000u})
    {
        bird->m_dwMoveFlags |= flag;
        EXPECT_EQ(GetMovingUnitInCell(40, 40, 0, found), 1) << flag;
        bird->m_dwMoveFlags &= ~flag;
    }

    // An excluded unit is found by none of the look-ups.
    auto* walker = Place<ProbeUnit>("Walker", 50, 50);
    walker->m_excluded = true;
    SetOccupancyAt(50, 50, 0, 1);
    CellLayers().presenceMask[CellIndex(50, 50)] = 0xFFFF;
    EXPECT_EQ(GetObjectInCellFiltered(50, 50, 0, found, nullptr), 0);
    EXPECT_EQ(GetObjectOrFlyerInCell(50, 50, 0, found), 0);
    EXPECT_EQ(GetUnitInCell(50, 50, 0, found), 0);
    EXPECT_EQ(GetMovingUnitInCell(50, 50, 0, found), 0);
    walker->m_excluded = false;
    EXPECT_EQ(GetMovingUnitInCell(50, 50, 0, found), 1);
    EXPECT_EQ(GetUnitInCell(50, 50, 1, found), 0);
}

TEST_F(CellLookups, UnitsSteppingIntoACell)
{
    auto* walker = Place<ProbeUnit>("Walker", 61, 60);
    SetOccupancyAt(61, 60, 0, 1);
    walker->m_dwUnitState = CMoveable::StateMoving;
    walker->m_stepDx = -1;
    CRefPtr<CMapObject> found;
    SetOccupancyAt(60, 60, 0, 1);
    EXPECT_EQ(FindUnitAroundCell(60, 60, 0, found), 1);
    EXPECT_EQ(found.Get(), walker);
    // A holder that is not empty gets no search and ends empty.
    EXPECT_EQ(FindUnitAroundCell(60, 60, 0, found), 0);
    EXPECT_EQ(found.Get(), nullptr);
    SetOccupancyAt(60, 60, 0, 2);
    EXPECT_EQ(FindUnitAroundCell(60, 60, 0, found), 0);
    SetOccupancyAt(60, 60, 0, 1);
    walker->m_dwUnitState = 0;
    EXPECT_EQ(FindUnitAroundCell(60, 60, 0, found), 0);
    // At the corner of the layers the cells outside are skipped.
    SetOccupancyAt(0, 0, 0, 1);
    EXPECT_EQ(FindUnitAroundCell(0, 0, 0, found), 0);
}

TEST_F(CellLookups, BridgesAndPassages)
{
    CMapObject* bridge = Place<CPassive>("Bridge", 70, 70);
    CMapObject* gate = Place<C1040211>("Gate", 80, 80);
    CRefPtr<CMapObject> found;
    // Placing the piece made its cell one of type 5.
    EXPECT_EQ(CellLayers().cellWord[CellIndex(70, 70)] & 0xF, 5u);
    CellLayers().cellWord[CellIndex(70, 70)] = 0;
    EXPECT_EQ(GetObjectInCellOfType5(70, 70, 0, found), 0);
    CellLayers().cellWord[CellIndex(70, 70)] = 5;
    EXPECT_EQ(GetObjectInCellOfType5(70, 70, 0, found), 1);
    EXPECT_EQ(found.Get(), bridge);
    EXPECT_EQ(GetObjectInCellOfType5(70, 70, 1, found), 0);
    EXPECT_EQ(found.Get(), nullptr);

    SetOccupancyAt(80, 80, 0, 0);
    EXPECT_EQ(GetPassageObjectInCell(80, 80, 0), nullptr);
    SetOccupancyAt(80, 80, 0, 4);
    EXPECT_EQ(GetPassageObjectInCell(80, 80, 0), gate);
    EXPECT_EQ(gate->GetRefCount(), 2); // its creation and the grid's: the answer holds none
    EXPECT_EQ(GetPassageObjectInCell(80, 80, 1), nullptr);
}

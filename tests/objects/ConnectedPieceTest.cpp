// Connected pieces: the cell test of one piece, the side's connected-piece command (alone or on a foundation a worker
// completes) and the shaped placement of a connected building.
#include "objects/CCommand.h"
#include "objects/CPassive.h"
#include "objects/buildings/CBuilding.h"
#include "objects/buildings/RoadBlocks.h"
#include "objects/placement/C10211.h"
#include "tests/objects/PlacementFixture.h"
#include "world/CellLayers.h"

#include <vector>

namespace connectedpiecetest
{
namespace
{

// "Segment" is a shape family of six costing 40; "Footed" one whose pieces are built on "SegmentFooting". The race
// "Humans" places segments, "Dwarves" footed ones. "Rail" is a connected building (kind 6) of six records. "Door"
// is a factory whose exit cell lies two cells below it.
constexpr const char* kPieceTypes = R"(
category type 5
record "Segment" size 50 @0 0x211 @1 "One" @13 40 @23 100 @33 0x100
record "Segment1" size 50 @0 0x211 @1 "One" @13 40 @23 100 @33 0x100
record "Segment2" size 50 @0 0x211 @1 "One" @13 40 @23 100 @33 0x100
record "Segment3" size 50 @0 0x211 @1 "One" @13 40 @23 100 @33 0x100
record "Segment4" size 50 @0 0x211 @1 "One" @13 40 @23 100 @33 0x100
record "Segment5" size 50 @0 0x211 @1 "One" @13 40 @23 100 @33 0x100
category type 5
record "Footed" size 50 @0 0x211 @1 "One" @13 40 @14 30 @23 100 @33 0x100 @48 "SegmentFooting"
record "Footed1" size 50 @0 0x211 @1 "One" @13 40 @14 30 @23 100 @33 0x100 @48 "SegmentFooting"
record "Footed2" size 50 @0 0x211 @1 "One" @13 40 @14 30 @23 100 @33 0x100 @48 "SegmentFooting"
record "Footed3" size 50 @0 0x211 @1 "One" @13 40 @14 30 @23 100 @33 0x100 @48 "SegmentFooting"
record "Footed4" size 50 @0 0x211 @1 "One" @13 40 @14 30 @23 100 @33 0x100 @48 "SegmentFooting"
record "Footed5" size 50 @0 0x211 @1 "One" @13 40 @14 30 @23 100 @33 0x100 @48 "SegmentFooting"
category type 5
record "SegmentFooting" size 50 @0 0x10211 @1 "One" @23 100 @33 0
category type 5
record "Rail0" size 125 @0 0x10111 @1 "One" @13 10 @23 100 @92 6 @94 0x4010
record "Rail1" size 125 @0 0x10111 @1 "One" @13 10 @23 100 @92 6 @94 0x4010
record "Rail2" size 125 @0 0x10111 @1 "One" @13 10 @23 100 @92 6 @94 0x4010
record "Rail3" size 125 @0 0x10111 @1 "One" @13 10 @23 100 @92 6 @94 0x4010
record "Rail4" size 125 @0 0x10111 @1 "One" @13 10 @23 100 @92 6 @94 0x4010
record "Rail5" size 125 @0 0x10111 @1 "One" @13 10 @23 100 @92 6 @94 0x4010
category type 5
record "Door" size 125 @0 0x10111 @1 "Door3" @23 100 @92 1 @94 0x4010
category type 1
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
category race 0 type 10
record "Humans" size 46 @3 "Segment" @11 null @13 25
category race 1 type 10
record "Dwarves" size 46 @3 "Footed" @11 null @13 25
)";

constexpr int32_t kExitSlot = 73;

class ConnectedPieces : public PlacementFixture
{
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        CMeshInfo one = Mesh("One", {1, 1, 1, 1});
        for (uint32_t& word : one.m_footprints)
            word = 0x8000;
        m_meshes.Register(one);
        CMeshInfo door = HallMesh();
        door.m_name = "Door3";
        door.m_slots[kExitSlot].position = CShort3(-512, 0, 0);
        m_meshes.Register(door);
        SetUpSides(kPieceTypes);
    }
    void TearDown() override
    {
        for (CGeneric* object : m_objects)
        {
            if (object->IsPlaced())
                object->UnregisterNet(0);
            object->Release();
        }
        PlacementFixture::TearDown();
    }

    static int32_t Run(CPlayer* player, uint16_t number, int32_t x, int32_t y, const char* type = nullptr)
    {
        auto* command = new CCommand(number);
        command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
        if (type != nullptr)
            command->m_dwObjID = FindRecordByName(type);
        const int32_t answer = player->SetPlayerCommand1(command);
        command->Release();
        return answer;
    }
    // The object of a class standing in a cell's bucket at the cell, kept for the tear-down.
    template <class T>
    T* At(int32_t x, int32_t y)
    {
        CGridBucket* bucket = GridBucket(x >> 2, y >> 2);
        for (int32_t i = 0; bucket != nullptr && i < bucket->GetSize(); ++i)
        {
            auto* object = dynamic_cast<T*>(static_cast<CGeneric*>((*bucket)[i]));
            if (object != nullptr && object->IsPlaced() && object->GetPosition().GetCellX() == x &&
                object->GetPosition().GetCellY() == y)
            {
                if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end())
                {
                    object->AddRef();
                    m_objects.push_back(object);
                }
                return object;
            }
        }
        return nullptr;
    }

    std::vector<CGeneric*> m_objects;
};

} // namespace

TEST_F(ConnectedPieces, TheCellTestOfOnePieceByMode)
{
    const CInt4& bounds = m_world->m_rect;
    // Open ground takes both modes.
    EXPECT_EQ(roadblocks::CanPlaceConnectedPiece(2, 20, 20, 0, bounds), 1);
    EXPECT_EQ(roadblocks::CanPlaceConnectedPiece(4, 20, 20, 0, bounds), 1);
    EXPECT_EQ(roadblocks::CanPlaceConnectedPiece(2, 20, 20, 1, bounds), 0);
    // A unit on the cell refuses a piece but not a walkway.
    Walker* unit = NewWalker(m_owner);
    ASSERT_EQ(unit->PlaceAtCellEx(22, 20, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(roadblocks::CanPlaceConnectedPiece(2, 22, 20, 0, bounds), 0);
    EXPECT_EQ(roadblocks::CanPlaceConnectedPiece(4, 22, 20, 0, bounds), 1);
    // Cell types: 5 refuses both, 7 only the walkway, 4, 6 and 8 and above every mode.
    struct Case
    {
        uint32_t type;
        int32_t piece, walkway;
    };
    for (const Case& c : {Case{5, 0, 0}, Case{7, 1, 0}, Case{4, 0, 0}, Case{6, 0, 0}, Case{8, 0, 0}, Case{3, 1, 1}})
    {
        CellLayers().cellWord[CellIndex(24, 20)] = c.type;
        EXPECT_EQ(roadblocks::CanPlaceConnectedPiece(2, 24, 20, 0, bounds), c.piece) << c.type;
        EXPECT_EQ(roadblocks::CanPlaceConnectedPiece(4, 24, 20, 0, bounds), c.walkway) << c.type;
    }
    // The exit cell of a factory refuses a piece (mode 2) only.
    auto* door = new CBuilding();
    ASSERT_EQ(door->InitFromType(FindRecordByName("Door")), 1);
    door->SetPlayer(m_owner);
    m_objects.push_back(door);
    ASSERT_EQ(door->PlaceAtCell(30, 30, 0, 0, 0, 0), 1);
    int32_t exitX = -1, exitY = -1, dockX = -1, dockY = -1;
    door->GetUnitExitCells(30, 30, 0, exitX, exitY, dockX, dockY);
    ASSERT_NE(exitX, -1);
    EXPECT_EQ(roadblocks::CanPlaceConnectedPiece(2, exitX, exitY, 0, bounds), 0);
    EXPECT_EQ(roadblocks::CanPlaceConnectedPiece(3, exitX, exitY, 0, bounds), 1);
}

TEST_F(ConnectedPieces, TheSidePaysForAShapedPieceAndPlacesIt)
{
    m_owner->m_money = 39.9f;
    EXPECT_EQ(Run(m_owner, 342, 20, 20), 0);
    EXPECT_EQ(At<CPassive>(20, 20), nullptr);
    m_owner->m_money = 100.0f;
    ASSERT_EQ(Run(m_owner, 342, 20, 20), 1);
    ASSERT_EQ(Run(m_owner, 342, 21, 20), 1);
    CPassive* west = At<CPassive>(20, 20);
    CPassive* east = At<CPassive>(21, 20);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    // The second took an end open to the west; the first joined it.
    EXPECT_EQ(east->GetTypeId(), FindRecordByName("Segment1"));
    EXPECT_EQ(east->GetDirection().x, 64);
    EXPECT_EQ(west->GetTypeId(), FindRecordByName("Segment1"));
    EXPECT_EQ(west->GetDirection().x, 192);
    EXPECT_EQ(east->GetPlacedBy(), m_owner->GetNumber());
    EXPECT_EQ(m_owner->m_money, 20.0f);
    EXPECT_EQ(m_owner->m_statistics.m_moneySpentOnKind6, 80.0f);
    EXPECT_EQ(m_owner->m_statistics.m_moneySpent, 80.0f);
    // Not on a cell a piece already holds.
    m_owner->m_money = 100.0f;
    EXPECT_EQ(Run(m_owner, 342, 20, 20), 0);
}

TEST_F(ConnectedPieces, APieceWithAFoundationIsBuiltOnItAndAWorkerCompletesIt)
{
    m_owner->GetGamePlayer()->m_race = 1;
    m_owner->m_money = 100.0f;
    ASSERT_EQ(Run(m_owner, 342, 20, 20), 1);
    auto* footing = At<C10211>(20, 20);
    ASSERT_NE(footing, nullptr);
    EXPECT_EQ(footing->GetOwnerPlayer(), m_owner);
    ASSERT_NE(footing->GetHeldObject(), nullptr);
    EXPECT_EQ(footing->GetHeldObject()->GetTypeId(), FindRecordByName("Footed"));
    EXPECT_EQ(footing->GetWorkTotal(), 30);
    EXPECT_EQ(m_owner->m_money, 60.0f);
    // A worker's work finishes it: the piece stands in its place.
    EXPECT_EQ(footing->AddWork(29.0f), 0);
    EXPECT_EQ(footing->AddWork(1.0f), 1);
    EXPECT_FALSE(footing->IsPlaced());
    auto* piece = At<CPassive>(20, 20);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetTypeId(), FindRecordByName("Footed"));
}

TEST_F(ConnectedPieces, AConnectedBuildingTakesTheShapeOfItsNeighbours)
{
    m_owner->m_money = 100.0f;
    ASSERT_EQ(Run(m_owner, 341, 20, 20, "Rail0"), 1);
    ASSERT_EQ(Run(m_owner, 341, 20, 21, "Rail0"), 1);
    CBuilding* south = At<CBuilding>(20, 21);
    ASSERT_NE(south, nullptr);
    // An end open to the north.
    EXPECT_EQ(south->GetTypeId(), FindRecordByName("Rail1"));
    EXPECT_EQ(south->GetDirection().x, 128);
    At<CBuilding>(20, 20);
}

} // namespace connectedpiecetest

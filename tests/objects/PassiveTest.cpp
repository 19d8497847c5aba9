// Passive objects: placement on the ground from the position hash, edge and corner pieces, wall pieces joining
// their neighbours, shape families, walkway links and slopes, removal with the units on top, and the saved side.
#include "objects/CGhostObject.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "players/CGamePlayer.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/StubCallLog.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"
#include "world/ObjectGrid.h"
#include "world/route/RegionGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The fixed noise bytes placement draws from (the maths tables are not included here: a test of this program has a
// direction helper of its own).
extern uint8_t NoiseByteTable[256];

namespace
{

// "Wall" and "OtherWall" are wall families of seven shapes (kind 1); "Rampart" and "Palisade" kind-2 walls of two
// categories. "Tower" is a shape family (flag 0x100) of six. "Deck" is a flat walkway (kind 3); "Ramp" one whose top
// rises along x by 100. "Tree" is plain scenery, "Offset" moves by up to 64 (placement 0x300), "Sunk" sinks by up
// to half its 1000-high mesh, "Fence" is an edge piece and "Post" a corner piece.
constexpr const char* kPassiveTypes = R"(
category type 5
record "Wall" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "Wall1" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "Wall2" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "Wall3" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "Wall4" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "Wall5" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "Wall6" size 50 @0 0x211 @1 "Block" @23 100 @33 1
category type 5
record "OtherWall" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "OtherWall1" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "OtherWall2" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "OtherWall3" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "OtherWall4" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "OtherWall5" size 50 @0 0x211 @1 "Block" @23 100 @33 1
record "OtherWall6" size 50 @0 0x211 @1 "Block" @23 100 @33 1
category type 5
record "Rampart" size 50 @0 0x211 @1 "Block" @23 100 @33 2
record "Rampart1" size 50 @0 0x211 @1 "Block" @23 100 @33 2
record "Rampart2" size 50 @0 0x211 @1 "Block" @23 100 @33 2
record "Rampart3" size 50 @0 0x211 @1 "Block" @23 100 @33 2
record "Rampart4" size 50 @0 0x211 @1 "Block" @23 100 @33 2
record "Rampart5" size 50 @0 0x211 @1 "Block" @23 100 @33 2
record "Rampart6" size 50 @0 0x211 @1 "Block" @23 100 @33 2
category type 5
record "Palisade" size 50 @0 0x211 @1 "Block" @23 100 @33 2
category type 5
record "Tower" size 50 @0 0x211 @1 "Block" @23 100 @33 0x100
record "Tower1" size 50 @0 0x211 @1 "Block" @23 100 @33 0x100
record "Tower2" size 50 @0 0x211 @1 "Block" @23 100 @33 0x100
record "Tower3" size 50 @0 0x211 @1 "Block" @23 100 @33 0x100
record "Tower4" size 50 @0 0x211 @1 "Block" @23 100 @33 0x100
record "Tower5" size 50 @0 0x211 @1 "Block" @23 100 @33 0x100
category type 5
record "Deck" size 50 @0 0x211 @1 "Flat" @23 100 @33 3
record "Ramp" size 50 @0 0x211 @1 "Sloped" @23 100 @33 3
record "Tree" size 50 @0 0x211 @1 "Block" @23 20
record "Offset" size 50 @0 0x211 @1 "Block" @5 0x300 @23 20
record "Sunk" size 50 @0 0x211 @1 "Tall" @5 0x30 @23 20
record "Fence" size 50 @0 0x211 @1 "Block" @23 20 @33 0x9000
record "Post" size 50 @0 0x211 @1 "Block" @23 20 @33 0x8800
record "Walker" size 135 @0 0x300111 @1 "Block" @23 10 @99 1 1 1 1 1 1 @109 "Anim"
record "Swimmer" size 135 @0 0x300111 @1 "Block" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
record "Gem" size 68 @0 0x14040211 @1 "Block" @33 0x8000
record "Gate" size 50 @0 0x211 @1 "Flat" @23 100 @33 4
record "Slab" size 50 @0 0x211 @1 "Block" @23 20 @33 0x8000
record "Marker" size 50 @0 0x211 @1 "Block" @23 20 @33 0x8000 @34 0x200
record "Ghostly" size 50 @0 0x211 @1 "Block" @23 20 @42 1
record "Hooked" size 50 @0 0x211 @1 "Hooks" @23 20
record "Amulet" size 68 @0 0x14040211 @1 "Block" @5 0x40 @33 0x8000
record "Shrub" size 50 @0 0x211 @1 "Block" @23 20 @33 0x20
record "Moss" size 50 @0 0x211 @1 "Block" @23 20 @33 0x8030
record "Unmapped" size 50 @0 0x211 @1 "Block" @23 20 @33 0x10
record "FuzzStone" size 50 @0 0x211 @1 "Dev\Stone"
record "FuzzWall" size 50 @0 0x211 @1 "Dev\Stone" @23 100 @33 1
record "FuzzFence" size 50 @0 0x211 @1 "Dev\Stone" @23 100 @33 0x9000
)";

constexpr uint32_t OwnCell = 0x8000;

class Passive : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        for (const char* name : {"Block", "Flat", "Sloped", "Tall", "Hooks", "Dev\\Stone"})
        {
            CMeshInfo mesh = Mesh(name, {1, 1, 1, 1});
            for (uint32_t& word : mesh.m_footprints)
                word = OwnCell;
            mesh.m_height = std::string(name) == "Tall" ? 1000 : 0;
            if (std::string(name) == "Sloped")
            {
                // In the mesh's frame (facing 64): the ends lie west and east of the centre at facing 0.
                mesh.m_slots[CPassive::SlopeSlotA].position = CShort3(0, -128, 0);
                mesh.m_slots[CPassive::SlopeSlotB].position = CShort3(0, 127, 100);
            }
            if (std::string(name) == "Hooks")
            {
                // Hook points A in slots 36, 38 and 39 (37 missing), B in slot 41 alone (in the frame of facing 64).
                mesh.m_slots[36].position = CShort3(100, 0, 0);
                mesh.m_slots[38].position = CShort3(-100, 0, 0);
                mesh.m_slots[39].position = CShort3(0, 100, 0);
                mesh.m_slots[41].position = CShort3(0, -50, 0);
            }
            m_meshes.Register(mesh);
        }
        partest::LoadText(kPassiveTypes);
        m_world = AddWorld(0);
        Flatten(0);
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

    static void Flatten(uint16_t height)
    {
        for (int32_t i = 0; i < CCellLayers::Cells; ++i)
            CellLayers().height[i] = CellLayers().referenceHeight[i] = height;
    }

    template <class T = CPassive>
    T* Make(const char* type)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        m_made.push_back(object);
        return object;
    }
    CPassive* Put(const char* type, int32_t x, int32_t y, int32_t direction = 0)
    {
        CPassive* piece = Make(type);
        EXPECT_EQ(piece->CreatePos(x, y, 0, direction, 0, 1), 1);
        return piece;
    }
    CPassive* Piece(const char* type, int32_t x, int32_t y, int32_t z, int32_t side = -1)
    {
        CPassive* piece = Make(type);
        piece->PlacePiece(x, y, 0, z, side);
        return piece;
    }
    static uint32_t Word(int32_t x, int32_t y)
    {
        return CellLayers().cellWord[CellIndex(x, y)];
    }

    CW* m_world = nullptr;
    std::vector<CGeneric*> m_made;
};

} // namespace

TEST_F(Passive, ALevelTreeStandsOnTheGroundOfItsCell)
{
    // The corners rise from 200 to 400 across the cell: its centre lies at 300.
    for (int32_t y = 9; y <= 12; ++y)
    {
        CellLayers().height[CellIndex(10, y)] = 200;
        CellLayers().height[CellIndex(11, y)] = 400;
    }
    CPassive* tree = Put("Tree", 10, 10);
    EXPECT_EQ(tree->GetPosition().GetUZ(), 300);
    // Standing, it takes its cell: an obstacle a unit cannot walk into.
    EXPECT_EQ(CellOccupancy(Word(10, 10), 0), 4u);
    tree->UnregisterNet(0);
    EXPECT_EQ(CellOccupancy(Word(10, 10), 0), 0u);
}

TEST_F(Passive, WallPiecesJoinOnlyThoseTheyBelongWith)
{
    // A single piece has the south bit; one beside it on the east adds the east bit when they belong together.
    struct Case
    {
        const char* first;
        const char* second;
        int32_t secondZ;
        bool joins;
    };
    const Case cases[] = {
        {"Wall", "Wall1", 0, true},        {"Wall", "OtherWall", 0, false}, {"Wall", "Wall", 40, false},
        {"Rampart", "Palisade", 0, true},  {"Rampart", "Wall", 0, false},
    };
    int32_t y = 10;
    for (const Case& c : cases)
    {
        CPassive* first = Piece(c.first, 10, y, 0);
        EXPECT_EQ(first->GetWallBits(), 4) << c.first;
        Piece(c.second, 11, y, c.secondZ);
        EXPECT_EQ(first->GetWallBits(), c.joins ? 6 : 4) << c.first << " and " << c.second;
        // The tops link where they join.
        EXPECT_EQ((Word(11, y) & CellEdgeBit(0, 1)) != 0, c.joins) << c.first << " and " << c.second;
        y += 4;
    }
}

TEST_F(Passive, APieceBetweenTwoAddsItsBitToBothAndKeepsTheirOthers)
{
    CPassive* west = Piece("Wall", 10, 10, 0);
    CPassive* east = Piece("Wall", 12, 10, 0);
    CPassive* north = Piece("Wall", 12, 9, 0);
    EXPECT_EQ(east->GetWallBits() & 1, 1); // joined the northern piece
    const int32_t eastBefore = east->GetWallBits();
    Piece("Wall", 11, 10, 0);
    EXPECT_EQ(west->GetWallBits(), 4 | 2);
    EXPECT_EQ(east->GetWallBits(), eastBefore | 8);
    EXPECT_NE(north->GetWallBits() & 4, 0);
    // The straight run links along its top.
    EXPECT_NE(Word(11, 10) & CellEdgeBit(0, 1), 0u);
    EXPECT_NE(Word(12, 10) & CellEdgeBit(0, 1), 0u);
    EXPECT_NE(Word(12, 10) & CellEdgeBit(0, 0), 0u);
}

TEST_F(Passive, AShapeFamilyPieceTakesItsShapeFromItsNeighbours)
{
    Put("Tower", 10, 9);
    Put("Tower", 11, 10);
    int32_t shape = -1;
    int32_t direction = -1;
    EXPECT_EQ(GetConnectedPieceShape(FindRecordByName("Tower"), 10, 10, 0, -1, -1, shape, direction), 1);
    EXPECT_EQ(shape, 3);
    EXPECT_EQ(direction, 128);
    // A further neighbour named by the caller counts too; a type of no family answers nothing.
    EXPECT_EQ(GetConnectedPieceShape(FindRecordByName("Tower"), 10, 10, 0, 9, 10, shape, direction), 1);
    EXPECT_EQ(shape, 4);
    EXPECT_EQ(GetConnectedPieceShape(FindRecordByName("Tree"), 10, 10, 0, -1, -1, shape, direction), 0);
    EXPECT_EQ(shape, 0);
    // Placed, the piece makes its neighbours join it.
    CPassive* piece = Put("Tower", 10, 10);
    (void)piece;
    CPassive* south = Put("Tower", 20, 21);
    Put("Tower", 20, 20);
    EXPECT_EQ(south->GetTypeId() & 0xFFFF, 1); // an end, open to the north
    EXPECT_EQ(south->GetDirection().x, 128);
}

TEST_F(Passive, EdgeAndCornerPiecesStandOnTheirSide)
{
    CPassive* fence = Put("Fence", 10, 10, 200);
    EXPECT_EQ(fence->GetSide(), 3);
    EXPECT_EQ(fence->GetPosition().GetUX() & 0xFF, 0x00);
    EXPECT_EQ(fence->GetPosition().GetUY() & 0xFF, 0x80);
    EXPECT_EQ(fence->GetDirection().x, 200);
    // The fence closes the link across its western edge.
    EXPECT_EQ(Word(10, 10) & CellEdgeBit(0, 1), 0u);
    CPassive* post = Put("Post", 20, 20, 200);
    EXPECT_EQ(post->GetSide(), 3);
    EXPECT_EQ(post->GetPosition().GetUX() & 0xFF, 0x00);
    EXPECT_EQ(post->GetPosition().GetUY() & 0xFF, 0xFF);
    EXPECT_EQ(post->GetDirection().x, 0);
}

TEST_F(Passive, TheRandomOffsetSpansTheWholeRange)
{
    // The cell's first draw of 0 moves x by -64, of 255 by +64 (the draw's byte is set for the case and put back).
    const uint32_t category = static_cast<uint32_t>(FindRecordByName("Offset")) >> 16;
    struct Case
    {
        int32_t x, y;
        uint8_t draw;
        int32_t dx;
    };
    for (const Case& c : {Case{10, 10, 0, -64}, Case{20, 12, 255, 64}, Case{30, 14, 128, 0}})
    {
        const uint32_t g = static_cast<uint32_t>(c.x * c.y + c.x + c.y);
        uint8_t& draw = NoiseByteTable[(g + category * (g + 1)) % 255];
        const uint8_t kept = draw;
        draw = c.draw;
        CPassive* moved = Put("Offset", c.x, c.y);
        draw = kept;
        EXPECT_EQ(moved->GetPosition().GetUX(), c.x * 256 + 128 + c.dx) << int(c.draw);
        EXPECT_EQ(moved->GetPosition().GetCellY(), c.y);
    }
}

TEST_F(Passive, SinkingNeverTakesTheHeightBelowZero)
{
    // On low ground half the 1000-high mesh would sink below 0: such cells stay on the ground.
    int32_t kept = 0;
    for (int32_t x = 4; x < 30; ++x)
    {
        CellLayers().height[CellIndex(x, 10)] = CellLayers().height[CellIndex(x + 1, 10)] = 20;
        CellLayers().height[CellIndex(x, 11)] = CellLayers().height[CellIndex(x + 1, 11)] = 20;
    }
    for (int32_t x = 4; x < 30; x += 2)
    {
        CPassive* sunk = Put("Sunk", x, 10);
        const int32_t z = sunk->GetPosition().GetUZ();
        EXPECT_GE(z, 0);
        EXPECT_LE(z, 20);
        kept += z == 20 ? 1 : 0;
    }
    EXPECT_GT(kept, 0);
}

TEST_F(Passive, WalkwaysLinkAcrossAStepOfNineteenButNotTwenty)
{
    for (const int32_t step : {19, 20})
    {
        const int32_t y = step == 19 ? 10 : 20;
        Piece("Deck", 10, y, 500);
        Piece("Deck", 11, y, 500 + step);
        EXPECT_EQ((Word(11, y) & CellEdgeBit(0, 1)) != 0, step == 19) << step;
    }
}

TEST_F(Passive, ASlopeAlongXNeverLinksNorthOrSouthToTheGround)
{
    CPassive* ramp = Piece("Ramp", 10, 10, 0);
    EXPECT_EQ(ramp->GetSlopeKind(), 1);
    EXPECT_EQ(ramp->GetHeightStart(), 0);
    EXPECT_EQ(ramp->GetHeightEnd(), 100);
    // Half way up the slope, and the heights at its ends.
    CShort3 middle(static_cast<int16_t>(10 * 256 + 128), static_cast<int16_t>(10 * 256 + 128), 0);
    EXPECT_EQ(ramp->GetHeightAtPos(middle), 100 * 128 / 255);
    EXPECT_EQ(ramp->GetHeightAtPos(CShort3(static_cast<int16_t>(10 * 256 - 5), 0, 0)), 0);
    // The low western end meets the ground; the sides along the slope do not, the high end is too high.
    EXPECT_NE(Word(10, 10) & CellEdgeBit(0, 1), 0u);
    EXPECT_EQ(Word(10, 10) & CellEdgeBit(0, 0), 0u);
    EXPECT_EQ(Word(10, 11) & CellEdgeBit(0, 0), 0u);
    EXPECT_EQ(Word(11, 10) & CellEdgeBit(0, 1), 0u);
}

TEST_F(Passive, RemovingAWallDropsTheUnitsOnItsTop)
{
    // A ground unit on the top dies with the wall; a swimmer over water stays.
    CPassive* dry = Piece("Wall", 10, 10, 0);
    CPassive* wet = Piece("Wall", 20, 20, 0);
    for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx)
            CellLayers().water[CellIndex(20 + dx, 20 + dy)] = 100;
    auto* walker = Make<CMoveable>("Walker");
    auto* swimmer = Make<CMoveable>("Swimmer");
    ASSERT_EQ(walker->CreatePos(10, 10, 0, 0, 0, 1), 1);
    ASSERT_EQ(swimmer->CreatePos(20, 20, 0, 0, 0, 1), 1);
    // A gem lying on the top falls to the ground.
    CPassive* gem = Make<C14040211>("Gem");
    ASSERT_EQ(gem->CreatePos(10, 10, 0, 0, 0, 1), 1);
    CShort3 onTop = gem->GetPosition();
    onTop.z = 300;
    gem->SetPositionRaw(onTop);
    dry->UnregisterNet(0);
    wet->UnregisterNet(0);
    EXPECT_EQ(gem->GetPosition().GetUZ(), 0);
    EXPECT_TRUE(gem->IsPlaced());
    EXPECT_FALSE(walker->IsPlaced());
    EXPECT_TRUE(swimmer->IsPlaced());
    EXPECT_EQ(Word(10, 10) & 0xF, 0u);
    EXPECT_EQ(Word(20, 20) & 0xF, 8u);
}

TEST_F(Passive, RoutesCrossARiverAlongAWallTopWhileItStands)
{
    // Water across the map in columns 20 to 22; a wall opening west and east onto the banks bridges it.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 20; x <= 23; ++x)
            CellLayers().water[CellIndex(x, y)] = 300;
    m_world->RecomputeCellData(0, 0, 0);
    EXPECT_EQ(route::IsReachable(0, 1, 18, 30, 0, 25, 30, 0), 0);
    std::vector<CPassive*> wall = {Piece("Wall", 20, 30, 0, 2), Piece("Wall", 21, 30, 0), Piece("Wall", 22, 30, 0, 3)};
    EXPECT_EQ(route::IsReachable(0, 1, 18, 30, 0, 25, 30, 0), 1);
    for (CPassive* piece : wall)
        piece->UnregisterNet(0);
    EXPECT_EQ(route::IsReachable(0, 1, 18, 30, 0, 25, 30, 0), 0);
}

TEST_F(Passive, AWallPieceWithASideOutOfRangeFailsToLoad)
{
    // Edge, corner and wall pieces index their tables by the side: out of -1..3 the load fails. Other pieces keep
    // what their creator gave. The types are named as the object-archive fuzz target names its own, so these bytes
    // seed it.
    CPassive* wall = Piece("FuzzWall", 10, 10, 0, 1);
    CPassive* fence = Put("FuzzFence", 14, 14, 64);
    CPassive* stone = Make("FuzzStone");
    stone->SetSide(9);
    // Off the map, so that the one reference read is the only one.
    CPassive* spare = Make("FuzzWall");
    spare->SetSide(1);
    CGeneric* back = LoadObject(SaveObject(spare));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<CPassive*>(back)->GetSide(), 1);
    EXPECT_EQ(SaveObject(back), SaveObject(spare));
    back->Release();
    struct Case
    {
        CPassive* object;
        const char* seed;
        bool loads;
    };
    for (const Case& c : {Case{wall, "passive_wall_side_9", false}, Case{fence, "passive_edge_side_9", false},
                          Case{stone, "passive_stone_side_9", true}})
    {
        c.object->SetSide(9);
        const std::vector<uint8_t> bytes = SaveObject(c.object);
        testsupport::WriteObjectArchiveSeed(c.seed, bytes);
        CGeneric* loaded = LoadObject(bytes);
        EXPECT_EQ(loaded != nullptr, c.loads) << c.seed;
        if (loaded != nullptr)
        {
            EXPECT_EQ(static_cast<CPassive*>(loaded)->GetSide(), 9);
            loaded->Release();
        }
    }
}

namespace
{

// The ghosts standing in the bucket of a cell.
std::vector<CGhostObject*> GhostsAt(int32_t x, int32_t y)
{
    std::vector<CGhostObject*> ghosts;
    CGridBucket* bucket = GridBucket(x >> 2, y >> 2);
    for (int32_t i = 0; bucket != nullptr && i < bucket->GetSize(); ++i)
    {
        if (auto* ghost = dynamic_cast<CGhostObject*>((*bucket)[i]))
            ghosts.push_back(ghost);
    }
    return ghosts;
}

uint8_t NeutralCount(int32_t x, int32_t y)
{
    return CellLayers().blockRecord[BlockIndex(x >> 2, y >> 2)][15];
}

} // namespace

TEST_F(Passive, AHitLeavesTheObjectSeenOnlyByThoseWhoSeeTheAttacker)
{
    CPlayer* first = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    CPlayer* second = AddPlayer(2, CGamePlayer::ControlHuman, 0);
    const uint16_t a = first->GetGamePlayer()->m_iff;
    const uint16_t b = second->GetGamePlayer()->m_iff;
    CPassive* tree = Put("Tree", 10, 10);
    CPassive* archer = Put("Tree", 30, 30);
    archer->SetPlayerMask(a);
    const int32_t some[CMapObject::DamageKinds] = {5, 0, 0, 0, 0};
    tree->HitAt(archer, tree->GetPosition(), -1, some, 0);
    EXPECT_EQ(tree->GetVisibilityMask(), a);
    // The side that lost sight of it keeps a ghost of what it saw.
    std::vector<CGhostObject*> ghosts = GhostsAt(10, 10);
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts[0]->GetPlayerMask() & (a | b), b);
    ghosts[0]->UnregisterNet(0);
    // Only the first hit narrows the masks; from then on they follow sight, period by period.
    tree->AddSeenMask(b);
    tree->HitAt(archer, tree->GetPosition(), -1, some, 0);
    EXPECT_EQ(tree->IsSeenNowBy(a | b), 1);
    tree->UpdateSeenMasks(0);
    EXPECT_EQ(tree->GetVisibilityMask(), a | b);
    EXPECT_EQ(tree->IsSeenNowBy(a), 0);
    tree->AddSeenMask(a);
    tree->UpdateSeenMasks(0);
    EXPECT_EQ(tree->GetVisibilityMask(), a);
    ghosts = GhostsAt(10, 10);
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts[0]->GetPlayerMask() & (a | b), b);
    ghosts[0]->UnregisterNet(0);
    // A hit by nobody leaves nobody seeing it; a hit without effect changes nothing.
    CPassive* stone = Put("Tree", 20, 20);
    const int32_t none[CMapObject::DamageKinds] = {0, 0, 0, 0, 0};
    stone->Hit(stone->GetPosition(), -1, none, 0);
    EXPECT_EQ(stone->GetVisibilityMask(), 0xFFFF);
    stone->Hit(stone->GetPosition(), -1, some, 0);
    EXPECT_EQ(stone->GetVisibilityMask(), 0);
    for (CGhostObject* ghost : GhostsAt(20, 20))
        ghost->UnregisterNet(0);
}

TEST_F(Passive, TheNeutralCountsOfABucketFollowWhoSeesItsObjects)
{
    // Network objects count, flat ones only when searches for objects without a player take them, any object that
    // some player does not see counts; removal takes each out again.
    struct Case
    {
        const char* type;
        bool hit;
        uint8_t counted;
    };
    const Case cases[] = {{"Tree", false, 1}, {"Slab", false, 0}, {"Marker", false, 1}, {"Slab", true, 1}};
    int32_t x = 10;
    for (const Case& c : cases)
    {
        CPassive* object = Put(c.type, x, 10);
        if (c.hit)
        {
            const int32_t some[CMapObject::DamageKinds] = {5, 0, 0, 0, 0};
            object->Hit(object->GetPosition(), -1, some, 0);
        }
        EXPECT_EQ(NeutralCount(x, 10), c.counted) << c.type << (c.hit ? " hit" : "");
        object->UnregisterNet(0);
        EXPECT_EQ(NeutralCount(x, 10), 0) << c.type << (c.hit ? " hit" : "");
        x += 4;
    }
}

TEST_F(Passive, HookPointsAndWhatCanBeAttacked)
{
    CPassive* hooked = Put("Hooked", 10, 10, 64);
    const CShort3 at = hooked->GetPosition();
    CShort3 point;
    const CShort3 west(static_cast<int16_t>(at.x - 90), static_cast<int16_t>(at.y + 10), at.z);
    EXPECT_EQ(hooked->GetNearestHookPointA(west, point), 2);
    EXPECT_NEAR(point.x, at.x - 100, 1);
    EXPECT_NEAR(point.y, at.y, 1);
    const CShort3 south(at.x, static_cast<int16_t>(at.y + 90), at.z);
    EXPECT_EQ(hooked->GetNearestHookPointA(south, point), 3);
    int32_t distance = -1;
    EXPECT_EQ(hooked->GetNearestHookPointB(at, point, distance), 1);
    EXPECT_NEAR(distance, 50, 1);
    // Without hook points: the object's own position.
    CPassive* tree = Put("Tree", 20, 20);
    EXPECT_EQ(tree->GetNearestHookPointA(west, point), 0);
    EXPECT_EQ(point, tree->GetPosition());
    EXPECT_EQ(tree->IsAttackable(), 1);
    EXPECT_EQ(Put("Ghostly", 30, 30)->IsAttackable(), 0);
}

TEST_F(Passive, TheGroundIsLoweredUnderAPieceAndItsBordersChecked)
{
    const auto height = [](int32_t x, int32_t y)
    {
        return CellLayers().height[CellIndex(x, y)];
    };
    // The corners of cell (10, 10) by side: -1 all four, 0 the southern, 1 the northern, 2 the eastern, 3 the western
    // (north-west, north-east, south-west, south-east).
    struct Case
    {
        int32_t side;
        bool lowered[4];
    };
    const Case cases[] = {{-1, {true, true, true, true}},
                          {0, {false, false, true, true}},
                          {1, {true, true, false, false}},
                          {2, {false, true, false, true}},
                          {3, {true, false, true, false}}};
    for (const Case& c : cases)
    {
        Flatten(495);
        CellLayers().height[CellIndex(11, 11)] = 480; // at or below z - 10: never lowered
        CPassive::LowerTerrainUnder(10, 10, 500, c.side);
        const int32_t corners[4][2] = {{10, 10}, {11, 10}, {10, 11}, {11, 11}};
        for (int32_t i = 0; i < 4; ++i)
        {
            const int32_t kept = i == 3 ? 480 : 495;
            EXPECT_EQ(height(corners[i][0], corners[i][1]), c.lowered[i] && i != 3 ? 480 : kept)
                << c.side << " corner " << i;
        }
    }
    // Over a one-cell piece at (20, 20) with its border: corners 19 to 22. The first row is a border whose corners
    // near z are seated at z - 3, one far above it goes down with the rest.
    Flatten(550);
    CellLayers().height[CellIndex(21, 19)] = 700;
    CPassive* tree = Put("Tree", 30, 30);
    CPassive::LowerTerrainInRect(tree, 20, 20, 0, 500, 1);
    EXPECT_EQ(height(19, 19), 497);
    EXPECT_EQ(height(22, 19), 497);
    EXPECT_EQ(height(21, 19), 480);
    EXPECT_EQ(height(19, 22), 480);
    EXPECT_EQ(height(20, 20), 480);
    EXPECT_EQ(height(23, 20), 550);
    // A border with a corner more than 128 from z drops out; the answer says whether any is left.
    const CInt4 rect(19, 19, 22, 22);
    int32_t borders = 1 | 8;
    EXPECT_EQ(CPassive::CheckBorderHeights(rect, 500, borders), 1);
    EXPECT_EQ(borders, 9);
    CellLayers().height[CellIndex(22, 21)] = 628;
    EXPECT_EQ(CPassive::CheckBorderHeights(rect, 500, borders), 1);
    EXPECT_EQ(borders, 9);
    CellLayers().height[CellIndex(22, 21)] = 629;
    EXPECT_EQ(CPassive::CheckBorderHeights(rect, 500, borders), 1);
    EXPECT_EQ(borders, 1);
    CellLayers().height[CellIndex(20, 19)] = 300;
    EXPECT_EQ(CPassive::CheckBorderHeights(rect, 500, borders), 0);
    EXPECT_EQ(borders, 0);
    EXPECT_EQ(CPassive::CheckBorderHeights(rect, 500, borders), 1);
}

TEST_F(Passive, ComputerPlayersHearOfARemovedWalkwayAndArtefactsFallAsTheyWerePlaced)
{
    AddPlayer(1, CGamePlayer::ControlComputer, 0);
    AddPlayer(2, CGamePlayer::ControlComputer, 0);
    CPassive* gate = Piece("Gate", 10, 10, 0);
    gate->SetPlacedBy(2, 1);
    CPassive* deck = Piece("Deck", 14, 10, 0);
    testsupport::StubCallLog calls;
    deck->UnregisterNet(0);
    EXPECT_TRUE(calls.Matching("CAIPlayer::OnPassive").empty());
    gate->UnregisterNet(0);
    const std::string heard = "CAIPlayer::OnPassive " + std::to_string(FindRecordByName("Gate")) + " 2 1";
    EXPECT_EQ(calls.Matching("CAIPlayer::OnPassive"), (std::vector<std::string>{heard, heard}));

    // An amulet placed with a random facing lies on a wall's top; it is placed again when the wall goes.
    CPassive* wall = Piece("Wall", 20, 20, 0);
    auto* amulet = Make<C14040211>("Amulet");
    ASSERT_EQ(amulet->CreatePos(20, 20, 0, 0, 0, 1), 1);
    const uint8_t facing = amulet->GetDirection().x;
    CShort3 onTop = amulet->GetPosition();
    onTop.z = 300;
    amulet->SetPositionRaw(onTop);
    amulet->SetDirectionRaw(CByte3(static_cast<uint8_t>(facing + 1), 0, 0));
    wall->UnregisterNet(0);
    EXPECT_TRUE(amulet->IsPlaced());
    EXPECT_EQ(amulet->GetPosition().GetUZ(), 0);
    EXPECT_EQ(amulet->GetDirection().x, facing);
}

TEST_F(Passive, TheMinimapDrawsAnObjectInItsColourClass)
{
    CPlayer* viewer = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    MiniMapSetWorld(m_world);
    MiniMapSetPlayer(viewer->GetGamePlayer());
    for (int32_t b = 0; b < CCellLayers::BlockCount; ++b)
        CellLayers().hiddenMask[0][b] = 0;
    // Colour 64 for class 0x20, 96 for 0x30; a flat object only while it stands above the ground less 128; nothing
    // for class 0x10.
    CPassive* shrub = Put("Shrub", 10, 10);
    CPassive* moss = Put("Moss", 14, 10);
    CPassive* unmapped = Put("Unmapped", 18, 10);
    testsupport::StubCallLog calls;
    shrub->RefreshMinimap(1);
    moss->RefreshMinimap(0);
    unmapped->RefreshMinimap(1);
    CShort3 sunk = moss->GetPosition();
    sunk.z = 0;
    CellLayers().height[CellIndex(14, 10)] = 200;
    moss->SetPositionRaw(sunk);
    moss->RefreshMinimap(1);
    std::vector<std::string> drawn;
    for (const std::string& call : calls.Matching("MiniMapDrawObject"))
        drawn.push_back(call.substr(0, call.find(' ', std::string("MiniMapDrawObject 64").size())));
    EXPECT_EQ(drawn, (std::vector<std::string>{"MiniMapDrawObject 64", "MiniMapDrawObject 96"}));
    MiniMapResetPlayer();
    MiniMapClearWorld();
}

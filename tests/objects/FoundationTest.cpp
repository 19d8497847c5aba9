// Foundations: work and hit points advancing together, finishing into the held object, the cells and passive
// objects under a line piece, the owner's list and the saved form.
#include "objects/CGhostObject.h"
#include "objects/CPassive.h"
#include "objects/placement/C10211.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/FuzzSeeds.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <string>
#include <vector>

namespace foundationtest
{

// "Footing" is a line-piece foundation (kind 1), "Pad" one for other objects; "Piece" needs 90 work, "Quick" none,
// "Long" 100000 on a 30000-hit-point "BigFooting". "Tree" lies under line pieces (type flag 0x10000000). The wall
// pieces are a shape family of six records of their own category.
constexpr const char* kTypes = R"(
category type 5
record "Footing" size 50 @0 0x10211 @1 "Stage" @23 100 @33 1
record "Pad" size 50 @0 0x10211 @1 "Stage" @23 100 @33 0
record "BigFooting" size 50 @0 0x10211 @1 "Stage" @23 30000 @33 1
record "Piece" size 50 @0 0x211 @1 "Stage" @14 90 @23 100 @33 1
record "Quick" size 50 @0 0x211 @1 "Stage" @14 0 @23 100 @33 0
record "Long" size 50 @0 0x211 @1 "Stage" @14 100000 @23 100 @33 1
record "Tree" size 50 @0 0x211 @1 "Stage" @23 10 @33 0x10008000
record "Rock" size 50 @0 0x211 @1 "Stage" @23 10 @33 0x8000
record "WideTree" size 50 @0 0x211 @1 "Stage" @23 10 @33 0x10008800
record "LowTree" size 50 @0 0x211 @1 "Stage" @23 10 @33 0x10009000
record "WallFooting" size 50 @0 0x10211 @1 "Stage" @23 100 @33 0x101
record "FuzzFoundation" size 50 @0 0x10211 @1 "Stage" @23 100 @33 1
record "FuzzStone" size 50 @0 0x211 @1 "Stage" @14 90 @23 100
category type 5
record "WallPiece" size 50 @0 0x211 @1 "Stage" @23 100 @33 0x101
record "WallPiece1" size 50 @0 0x211 @1 "Stage" @23 100 @33 0x101
record "WallPiece2" size 50 @0 0x211 @1 "Stage" @23 100 @33 0x101
record "WallPiece3" size 50 @0 0x211 @1 "Stage" @23 100 @33 0x101
record "WallPiece4" size 50 @0 0x211 @1 "Stage" @23 100 @33 0x101
record "WallPiece5" size 50 @0 0x211 @1 "Stage" @23 100 @33 0x101
)";

// A passive object whose own overlap test reaches past its cell.
class ReachingPassive : public CPassive
{
public:
    int32_t CollidesWithBuilding(const CMapObject*, int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
        ++asked;
        return 1;
    }
    int32_t asked = 0;
};

// A wall piece that counts its shape updates.
class CountingWallPiece : public CPassive
{
public:
    void UpdateWallShape() override { ++updates; }
    int32_t updates = 0;
};

} // namespace foundationtest

class Foundation : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo stage = Mesh("Stage", {5, 1, 1, 1});
        for (uint32_t& word : stage.m_footprints)
            word = 0x8000;
        m_meshes.Register(stage);
        partest::LoadText(foundationtest::kTypes);
        AddWorld(0);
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

    template <class T>
    T* Make(const char* type)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        m_made.push_back(object);
        return object;
    }
    C10211* Start(const char* footing, const char* held, CPlayer* owner = nullptr, int32_t x = 10, int32_t y = 10)
    {
        auto* foundation = Make<C10211>(footing);
        foundation->SetOwnerPlayer(owner);
        foundation->SetLinkHeight(300, 0);
        foundation->SetLinkedObject(Make<CPassive>(held), nullptr, 0);
        foundation->PlaceAtCell(x, y, 0, 0, 0, 1);
        return foundation;
    }

    std::vector<CGeneric*> m_made;
};

TEST_F(Foundation, NoWorkNeededFinishesOnTheFirstStep)
{
    C10211* foundation = Start("Pad", "Quick");
    CGeneric* held = foundation->GetHeldObject();
    EXPECT_EQ(foundation->GetHitPoints(), 10);
    EXPECT_EQ(foundation->AddWork(0.001f), 1);
    EXPECT_FALSE(foundation->IsPlaced());
    EXPECT_TRUE(held->IsPlaced());
    EXPECT_EQ(held->GetCellX(), 10);
    EXPECT_EQ(foundation->AddWork(1.0f), 1);
}

TEST_F(Foundation, SmallWorkAccumulatesAndDamageNeverGivesWorkBack)
{
    C10211* foundation = Start("Footing", "Piece");
    EXPECT_EQ(foundation->GetWorkLeft(), 90);
    // One hit point per unit of work: three quarters add nothing yet, the fourth adds one.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(foundation->AddWork(0.25f), 0);
    EXPECT_EQ(foundation->GetHitPoints(), 10);
    EXPECT_EQ(foundation->GetWorkLeft(), 90);
    foundation->AddWork(0.25f);
    EXPECT_EQ(foundation->GetHitPoints(), 11);
    EXPECT_EQ(foundation->GetWorkLeft(), 89);
    foundation->AddWork(39.0f);
    EXPECT_EQ(foundation->GetHitPoints(), 50);
    EXPECT_EQ(foundation->GetWorkLeft(), 50);
    // The building stage: 40 of 90 work on a five-frame mesh.
    EXPECT_EQ(foundation->GetAnimFrame(0), 1);
    foundation->SetHitPoints(20);
    foundation->AddWork(1.0f);
    EXPECT_EQ(foundation->GetHitPoints(), 21);
    EXPECT_EQ(foundation->GetWorkLeft(), 50);
}

TEST_F(Foundation, WorkLeftIsComputedInSixtyFourBits)
{
    C10211* foundation = Start("BigFooting", "Long");
    // 90000 work gives 24300 of the 27000 missing hit points; 24300 x 100000 passes 32 bits.
    EXPECT_EQ(foundation->AddWork(90000.0f), 0);
    EXPECT_EQ(foundation->GetHitPoints(), 27300);
    EXPECT_EQ(foundation->GetWorkLeft(), 10000);
}

TEST_F(Foundation, ALinePieceTakesItsCellsAndRemovesTreesUnderIt)
{
    auto* tree = Make<CPassive>("Tree");
    tree->CreatePos(10, 10, 0, 0, 0, 1);
    auto* rock = Make<CPassive>("Rock");
    rock->CreatePos(10, 10, 0, 0, 0, 1);
    auto* farTree = Make<CPassive>("Tree");
    farTree->CreatePos(14, 10, 0, 0, 0, 1);
    C10211* foundation = Start("Footing", "Piece");
    EXPECT_FALSE(tree->IsPlaced());
    EXPECT_TRUE(rock->IsPlaced());
    EXPECT_TRUE(farTree->IsPlaced());
    const int32_t index = CellIndex(10, 10);
    EXPECT_EQ(CellLayers().cellWord[index] & CCellLayers::CellTypeMask, 5u);
    EXPECT_NE(CellLayers().flags[index] & 0x08, 0);
    EXPECT_EQ(CellLayers().referenceHeight[index], 300);
    EXPECT_EQ(foundation->GetPosition().z, 300);
    foundation->UnregisterNet(0);
    EXPECT_EQ(CellLayers().cellWord[index] & CCellLayers::CellTypeMask, 0u);
    EXPECT_EQ(CellLayers().flags[index] & 0x08, 0);
    EXPECT_EQ(CellLayers().referenceHeight[index], CellLayers().height[index]);
}

TEST_F(Foundation, PassivesWithAnOverlapTestAreRemovedByTheirOwnAnswer)
{
    // Flag 0x800: the object's own test decides, even beside the footprint; flag 0x1000: the second test, which
    // takes the object's cell and never another level.
    auto* wide = Make<foundationtest::ReachingPassive>("WideTree");
    wide->CreatePos(11, 11, 0, 0, 0, 1);
    auto* low = Make<CPassive>("LowTree");
    low->CreatePos(10, 10, 0, 0, 0, 1);
    auto* below = Make<CPassive>("LowTree");
    below->CreatePos(10, 10, 1, 0, 0, 1);
    auto* aside = Make<CPassive>("LowTree");
    aside->CreatePos(11, 10, 0, 0, 0, 1);
    Start("Footing", "Piece");
    EXPECT_EQ(wide->asked, 1);
    EXPECT_FALSE(wide->IsPlaced());
    EXPECT_FALSE(low->IsPlaced());
    EXPECT_TRUE(below->IsPlaced());
    EXPECT_TRUE(aside->IsPlaced());
}

TEST_F(Foundation, TypeIndexAndDirectionGoToTheHeldObjectToo)
{
    C10211* foundation = Start("Pad", "Piece");
    CGeneric* held = foundation->GetHeldObject();
    const int32_t quick = FindRecordByName("Quick") & 0xFFFF;
    // The held object's answer counts: it changed, then it did not, though the foundation did.
    EXPECT_EQ(foundation->SetTypeIndex(quick), 1);
    EXPECT_EQ(held->GetTypeId(), FindRecordByName("Quick"));
    EXPECT_EQ(foundation->GetTypeId(), FindRecordByName("Quick"));
    const int32_t pad = FindRecordByName("Pad") & 0xFFFF;
    foundation->CPassive::SetTypeIndex(pad);
    EXPECT_EQ(foundation->SetTypeIndex(quick), 0);
    EXPECT_EQ(foundation->GetTypeId(), FindRecordByName("Quick"));
    // An index past the category changes nothing.
    EXPECT_EQ(foundation->SetTypeIndex(0x7FFF), 0);
    EXPECT_EQ(foundation->GetTypeId(), FindRecordByName("Quick"));
    foundation->SetDirectionByte(64);
    EXPECT_EQ(foundation->GetDirection().x, 64);
    EXPECT_EQ(held->GetDirection().x, 64);
    auto* alone = Make<C10211>("Pad");
    EXPECT_EQ(alone->SetTypeIndex(quick), 1);
}

TEST_F(Foundation, HumanSidesThatNoLongerSeeItKeepAGhost)
{
    CPlayer* owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    CPlayer* rival = AddPlayer(2, CGamePlayer::ControlHuman, 0);
    AddPlayer(3, CGamePlayer::ControlComputer, 0);
    C10211* foundation = Start("Footing", "Piece", owner);
    foundation->AddWork(20.0f);
    // A computer side keeps no ghost.
    EXPECT_EQ(MakeGhost(foundation, 1u << 3), nullptr);
    foundation->SetPlayerMask(static_cast<uint16_t>(owner->GetAllianceMask() | rival->GetAllianceMask() | 1u << 3));
    foundation->UpdateSeenMasks(0);
    EXPECT_EQ(foundation->GetPlayerMask(), owner->GetAllianceMask());
    std::vector<CGhostObject*> ghosts;
    CGridBucket* bucket = GridBucket(10 >> 2, 10 >> 2);
    for (int32_t i = 0; bucket != nullptr && i < bucket->GetSize(); ++i)
    {
        if (auto* ghost = dynamic_cast<CGhostObject*>((*bucket)[i]))
            ghosts.push_back(ghost);
    }
    ASSERT_EQ(ghosts.size(), 1u);
    CGhostObject* ghost = ghosts[0];
    EXPECT_EQ(ghost->GetPlayerMask(), rival->GetAllianceMask());
    EXPECT_EQ(ghost->GetPosition(), foundation->GetPosition());
    EXPECT_EQ(ghost->GetHitPoints(), foundation->GetHitPoints());
    EXPECT_NE(ghost->GetGhostFlags() & CGhostObject::GhostBridgePiece, 0);
    ghost->UnregisterNet(0);
}

TEST_F(Foundation, AWallFootingMakesTheWallPiecesBesideItUpdateTheirShapes)
{
    // Beside it on its level: updated once; two cells away, on another level or no wall piece: not.
    struct Case
    {
        const char* type;
        int32_t x, y, level;
        int32_t updates;
    };
    const Case cases[] = {{"WallPiece", 11, 10, 0, 1}, {"WallPiece", 9, 9, 0, 1}, {"WallPiece", 12, 10, 0, 0},
                          {"WallPiece", 11, 10, 1, 0}, {"Piece", 10, 11, 0, 0}};
    std::vector<foundationtest::CountingWallPiece*> pieces;
    for (const Case& c : cases)
    {
        auto* piece = Make<foundationtest::CountingWallPiece>(c.type);
        piece->CreatePos(c.x, c.y, c.level, 0, 0, 1);
        pieces.push_back(piece);
    }
    Start("WallFooting", "WallPiece");
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(pieces[i]->updates, cases[i].updates) << i;
    // A footing without the flag leaves them alone.
    Start("Footing", "Piece", nullptr, 10, 11);
    EXPECT_EQ(pieces[0]->updates, 1);
}

TEST_F(Foundation, TheOwnerHearsWhetherWorkWasLeft)
{
    CPlayer* owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    C10211* early = Start("Pad", "Piece", owner);
    C10211* done = Start("Pad", "Quick", owner, 20, 20);
    ASSERT_NE(*owner->GetFoundations(), nullptr);
    EXPECT_EQ((*owner->GetFoundations())->GetSize(), 2);
    EXPECT_EQ(done->AddWork(1.0f), 1);
    EXPECT_EQ(owner->m_unfinishedFoundations, 0);
    early->UnregisterNet(0);
    EXPECT_EQ(owner->m_unfinishedFoundations, 1);
    EXPECT_EQ(*owner->GetFoundations(), nullptr);
}

TEST_F(Foundation, SaveLoadSaveIsByteIdentical)
{
    // Off the map, the piece held only by the foundation: the saved counts are the references held. The types are
    // named as the object-archive fuzz target names its own, so these bytes seed it.
    auto* foundation = Make<C10211>("FuzzFoundation");
    foundation->SetLinkHeight(300, 2);
    auto* piece = new CPassive();
    ASSERT_EQ(piece->InitFromType(FindRecordByName("FuzzStone")), 1);
    foundation->SetLinkedObject(piece, nullptr, 0);
    piece->Release();
    foundation->AddWork(12.5f);
    const std::vector<uint8_t> bytes = SaveObject(foundation);
    testsupport::WriteObjectArchiveSeed("foundation_with_piece", bytes);
    auto* loaded = dynamic_cast<C10211*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SaveObject(loaded), bytes);
    EXPECT_EQ(loaded->GetWorkLeft(), foundation->GetWorkLeft());
    EXPECT_EQ(loaded->GetWorkTotal(), 90);
    EXPECT_FLOAT_EQ(loaded->GetHPFraction(), foundation->GetHPFraction());
    ASSERT_NE(loaded->GetHeldObject(), nullptr);
    EXPECT_EQ(loaded->GetHeldObject()->GetTypeId(), FindRecordByName("FuzzStone"));
    loaded->Release();
    // Cut inside the foundation's own fields: refused, nothing kept.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 6);
    EXPECT_EQ(LoadObject(cut), nullptr);
    // A work rate or fraction that is no number is refused too (the floats stand 13 and 9 bytes from the end).
    for (const size_t fromEnd : {size_t{13}, size_t{9}})
    {
        std::vector<uint8_t> damaged = bytes;
        const size_t at = damaged.size() - fromEnd;
        damaged[at] = 0x00;
        damaged[at + 1] = 0x00;
        damaged[at + 2] = 0xC0;
        damaged[at + 3] = 0x7F;
        EXPECT_EQ(LoadObject(damaged), nullptr) << fromEnd;
    }
}

TEST_F(Foundation, AHugeWorkRateGainsTheMaximumAtMost)
{
    C10211* foundation = Start("Footing", "Piece");
    foundation->AddWork(3.0e38f);
    EXPECT_EQ(foundation->GetHitPoints(), foundation->GetMaxHitPoints());
}

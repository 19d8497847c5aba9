// The bridge sites of a computer player: rectangles that touch by an edge, pieces filed into sites of touching pieces
// in bridge order (and joining sites), the pieces moved between the missing and the standing list by the map, the
// layout of one piece, and what a damaged save leaves of a site.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Bridges.h"
#include "core/CRefPtr.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/CellLookups.h"
#include "tests/ai/AITestSupport.h"
#include "tests/ai/BridgeFixture.h"
#include "tests/support/CorpusSeeds.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bridgesitestest
{
namespace
{

CInt4 Cell(int32_t x, int32_t y)
{
    return CInt4(x, y, x + 1, y + 1);
}

TEST(BridgeRects, TouchByASharedEdgeOnly)
{
    const CInt4 a(10, 10, 12, 12);
    const struct
    {
        const char* what;
        CInt4 b;
        int32_t touch;
        int32_t side;
    } cases[] = {
        {"b to the right", CInt4(12, 11, 14, 13), 1, 0},
        {"b to the left", CInt4(8, 9, 10, 11), 1, 1},
        {"b below", CInt4(11, 12, 13, 14), 1, 0},
        {"b above", CInt4(9, 8, 11, 10), 1, 1},
        {"corner to corner", CInt4(12, 12, 14, 14), 0, -1},
        {"right edge met, no row shared", CInt4(12, 12, 14, 13), 0, -1},
        {"overlapping", CInt4(11, 11, 13, 13), 0, -1},
        {"apart", CInt4(20, 20, 21, 21), 0, -1},
    };
    for (const auto& c : cases)
    {
        int32_t side = -1;
        EXPECT_EQ(aibridge::RectsTouch(a, c.b, side), c.touch) << c.what;
        if (c.touch != 0)
        {
            EXPECT_EQ(side, c.side) << c.what;
        }
    }
}

class BridgeSites : public BridgeFixture
{
protected:
    void Add(int32_t x, int32_t y, CAIBridgeSiteList& sites, int32_t level = 0)
    {
        m_ai->AddToSites(At(x, y, level), Cell(x, y), sites);
    }
    static std::vector<std::vector<CShort3>> Sites(const CAIBridgeSiteList& sites)
    {
        std::vector<std::vector<CShort3>> cells;
        for (const CAIBridgeSite& site : sites)
        {
            cells.push_back(Cells(site.positions));
            EXPECT_EQ(site.positions.GetSize(), site.rectangles.GetSize());
        }
        return cells;
    }
    static void PieceCell(int32_t x, int32_t y)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = (word & ~CCellLayers::CellTypeMask) | aibridge::PieceCellType;
    }
};

TEST_F(BridgeSites, PiecesJoinTheSiteTheyTouchInBridgeOrder)
{
    CAIBridgeSiteList sites;
    Add(10, 20, sites);
    Add(11, 20, sites);
    Add(9, 20, sites);
    // The same cell again changes nothing.
    Add(11, 20, sites);
    Add(30, 30, sites);
    EXPECT_EQ(Sites(sites), (std::vector<std::vector<CShort3>>{{At(9, 20), At(10, 20), At(11, 20)}, {At(30, 30)}}));
    // Touching only at a corner starts a site of its own.
    Add(12, 21, sites);
    EXPECT_EQ(sites.GetSize(), 3);
}

TEST_F(BridgeSites, APieceBetweenTwoSitesJoinsThemIntoTheFirst)
{
    for (const bool secondAfter : {true, false})
    {
        SCOPED_TRACE(secondAfter);
        CAIBridgeSiteList sites;
        // The first site lies left of the gap at (13, 5) and the second right of it, or the other way round.
        const int32_t firstX = secondAfter ? 11 : 14;
        const int32_t secondX = secondAfter ? 14 : 11;
        Add(firstX, 5, sites);
        Add(firstX + 1, 5, sites);
        Add(40, 40, sites);
        Add(secondX, 5, sites);
        Add(secondX + 1, 5, sites);
        Add(13, 5, sites);
        // Either way the joined site keeps bridge order: the second site's pieces go in beside the new one.
        EXPECT_EQ(Sites(sites), (std::vector<std::vector<CShort3>>{Row(11, 15, 5), {At(40, 40)}}));
    }
}

TEST_F(BridgeSites, TheMapSortsPiecesBetweenMissingAndStanding)
{
    CAIBridgeSiteList missing;
    CAIBridgeSiteList standing;
    // A site of three pieces of which the middle one stands again, one whose only piece (on level 1) never counts
    // as standing, and a piece whose place lies outside the cells of the map (a damaged save): it stays missing and
    // its cell is never read.
    Add(10, 10, missing);
    Add(11, 10, missing);
    Add(12, 10, missing);
    Add(20, 20, missing, 1);
    CAIBridgeSite outside;
    outside.positions.Add(At(300, 300));
    outside.rectangles.Add(Cell(300, 300));
    missing.Add(outside);
    // A standing site whose piece has gone, and one whose piece still stands.
    Add(30, 30, standing);
    Add(40, 40, standing);
    PieceCell(11, 10);
    PieceCell(20, 20);
    PieceCell(40, 40);

    m_ai->SortSites(missing, standing);
    EXPECT_EQ(Sites(missing), (std::vector<std::vector<CShort3>>{
                                  {At(10, 10), At(12, 10)}, {At(20, 20, 1)}, {At(300, 300)}, {At(30, 30)}}));
    EXPECT_EQ(Sites(standing), (std::vector<std::vector<CShort3>>{{At(40, 40)}, {At(11, 10)}}));

    // Emptied sites go: every piece stands now, and the standing pieces join up again.
    for (const int32_t x : {10, 12, 30})
        PieceCell(x, x == 30 ? 30 : 10);
    m_ai->SortSites(missing, standing);
    EXPECT_EQ(Sites(missing), (std::vector<std::vector<CShort3>>{{At(20, 20, 1)}, {At(300, 300)}}));
    EXPECT_EQ(Sites(standing), (std::vector<std::vector<CShort3>>{{At(40, 40)}, Row(10, 12, 10), {At(30, 30)}}));
}

TEST_F(BridgeSites, TheLayoutIsTheRaceBridgePieceAtCell128)
{
    EXPECT_EQ(m_ai->GetBridgeType(), Type("Plank"));
    EXPECT_EQ(m_ai->m_rcBridgePiece, CInt4(128, 128, 129, 129));
    EXPECT_EQ(m_ai->m_nBridgeFootprint, 0x8000);
    EXPECT_EQ(m_ai->m_nBridgeTypeValue, 4);
    EXPECT_EQ(m_meshes.References("One"), 0);

    // A race without a bridge type: one cell at (128, 128), nothing to place, placement cell = rectangle corner.
    m_side->GetGamePlayer()->m_race = 0;
    m_ai->m_rcBridgePiece = CInt4(120, 121, 130, 131);
    m_ai->SetBridgeLayout();
    EXPECT_EQ(m_ai->GetBridgeType(), -1);
    EXPECT_EQ(m_ai->m_rcBridgePiece, CInt4(128, 128, 129, 129));
    EXPECT_EQ(m_ai->m_nBridgeFootprint, 0);
    EXPECT_EQ(m_ai->m_nBridgeMeshValue, 0);
    EXPECT_EQ(m_ai->m_nBridgeTypeValue, 0);
    int32_t x = 0;
    int32_t y = 0;
    m_ai->GetPlacementCell(17, 23, x, y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 23);
}

// A lost piece of the map's bridges reaches the missing sites of kind 1 at its placement cell.
TEST_F(BridgeSites, ALostPieceIsFiledAtItsPlacementCell)
{
    Water(20, 0, 24, 63);
    Settle();
    auto* command = new CCommand(347);
    command->m_pos1 = CByte3(19, 30, 0);
    ASSERT_EQ(m_side->SetPlayerCommand1(command), 1);
    command->Release();
    ASSERT_EQ(TypeAt(19, 30), aibridge::PieceCellType);
    m_ai->m_dwState &= ~(CAIPlayer::StateSkipStep | CAIPlayer::StateSetUpPending);
    m_ai->m_dwFeatures |= CAIPlayer::FeatureRebuildBridges;
    CRefPtr<CMapObject> piece;
    GetObjectInCell(19, 30, 0, piece, nullptr);
    ASSERT_NE(piece.Get(), nullptr);
    m_ai->AddPieceToSites(piece.Get(), m_ai->m_aMissingSites1);
    ASSERT_EQ(m_ai->m_aMissingSites1.GetSize(), 1);
    EXPECT_EQ(Cells(m_ai->m_aMissingSites1[0].positions), (std::vector<CShort3>{At(19, 30)}));
    EXPECT_EQ(m_ai->m_aMissingSites1[0].rectangles[0], Cell(19, 30));
    piece->UnregisterNet(0);
}

class BridgeSitesSaved : public aitest::AIFixture
{
};

TEST_F(BridgeSitesSaved, ASiteKeepsThePiecesOfItsShorterListAndAnEmptyOneGoes)
{
    CAIPlayer ai;
    CAIBridgeSite uneven;
    for (int16_t x = 1; x <= 3; ++x)
        uneven.positions.Add(CShort3(x, 5, 0));
    uneven.rectangles.Add(CInt4(1, 5, 2, 6));
    uneven.rectangles.Add(CInt4(2, 5, 3, 6));
    CAIBridgeSite noRectangles;
    noRectangles.positions.Add(CShort3(9, 9, 0));
    ai.m_aMissingSites2.Add(uneven);
    ai.m_aStandingSites1.Add(noRectangles);
    ai.m_aStandingSites1.Add(uneven);
    // A bridge order whose pending cells a save could hold anywhere: the executor drops them (tested there).
    CAIOrder order;
    order.kind = CAIOrder::KindBridge;
    order.priority = 2;
    order.pieceKind = 2;
    order.pending.Add(CShort3(0, 0, 0));
    order.pending.Add(CShort3(300, 300, 0));
    order.done.Add(CShort3(20, 21, 0));
    order.repeatCount = 1;
    ai.m_aOrders.InsertSorted(order);
    const std::vector<uint8_t> bytes = aitest::SaveThrough(m_registry, &ai);
    testsupport::ExpectCorpusSeeds("fuzz_aiplayer_load", {{"bridges", bytes}});

    int32_t state = 0;
    CAIPlayer* loaded = aitest::LoadThrough<CAIPlayer>(m_registry, bytes, state);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    for (const CAIBridgeSiteList* sites : {&loaded->m_aMissingSites2, &loaded->m_aStandingSites1})
    {
        ASSERT_EQ(sites->GetSize(), 1);
        EXPECT_EQ((*sites)[0].positions.GetSize(), 2);
        EXPECT_EQ((*sites)[0].rectangles.GetSize(), 2);
        EXPECT_EQ((*sites)[0].positions[1], CShort3(2, 5, 0));
    }
    ASSERT_EQ(loaded->m_aOrders.GetSize(), 1);
    EXPECT_EQ(loaded->m_aOrders[0].pending.GetSize(), 2);
    loaded->Release();
}

} // namespace
} // namespace bridgesitestest

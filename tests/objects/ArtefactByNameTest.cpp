// Artefacts the mission scripts make by type name: the cell along the four axes, the owner and the player mask.
#include "objects/CPassive.h"
#include "objects/passive/ArtefactCreation.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace artefactbynametest
{
namespace
{

constexpr const char* kArtefactTypes = R"(
category type 5
record "Coin" size 68 @0 0x14040211 @1 "M1" @33 0x8000 @50 100 @56 -1 @57 0x80
)";

class ArtefactByName : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kArtefactTypes);
        AddWorld(0);
    }
    static void Block(int32_t x, int32_t y)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, 0, 4);
    }
    static C14040211* Make(int32_t x, int32_t y, int32_t search, int32_t value, int32_t owner)
    {
        return static_cast<C14040211*>(CreateArtefactByName("Coin", x, y, 0, search, value, owner));
    }
};

TEST_F(ArtefactByName, TheSearchTakesTheFirstFreeCellNorthEastSouthWestAtEachDistance)
{
    // Blocked cells and the cell taken, as offsets from the asked cell.
    struct Case
    {
        std::vector<std::pair<int32_t, int32_t>> blocked;
        int32_t dx;
        int32_t dy;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{{0, 0}}, 0, -1},
        {{{0, 0}, {0, -1}}, 1, 0},
        {{{0, 0}, {0, -1}, {1, 0}}, 0, 1},
        {{{0, 0}, {0, -1}, {1, 0}, {0, 1}}, -1, 0},
        // Never diagonally: the next distance, north first.
        {{{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}}, 0, -2},
    };
    int32_t x = 6;
    const int32_t y = 30;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.blocked.size()) + " blocked");
        x += 8;
        for (const auto& [dx, dy] : c.blocked)
            Block(x + dx, y + dy);
        C14040211* coin = Make(x, y, 1, 7, -1);
        ASSERT_NE(coin, nullptr);
        EXPECT_EQ(coin->GetPosition().GetCellX(), x + c.dx);
        EXPECT_EQ(coin->GetPosition().GetCellY(), y + c.dy);
        EXPECT_EQ(coin->GetValue(), 7);
    }
}

TEST_F(ArtefactByName, OnlyAPlayerOfTheGameOwnsItAndItSharesTheMaskOfArtefactsOnItsCell)
{
    AddPlayer(1, CGamePlayer::ControlHuman, 0);
    C14040211* first = Make(20, 20, 0, 1, -1);
    ASSERT_NE(first, nullptr);
    first->SetPlayerMask(0x8);
    struct Case
    {
        int32_t owner;
        uint8_t kept;
        uint16_t mask;
    };
    // Player 1's side sees its own artefacts (its mask and its allies' are 0x2).
    const Case cases[] = {{1, 1, 0xA}, {3, 255, 0x8}, {16, 255, 0x8}, {-7, 255, 0x8}, {255, 255, 0x8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.owner);
        C14040211* coin = Make(20, 20, 0, 2, c.owner);
        ASSERT_NE(coin, nullptr);
        EXPECT_EQ(coin->GetOwner(), c.kept);
        EXPECT_EQ(coin->GetPlayerMask(), c.mask);
    }
    // An artefact alone on its cell starts unseen.
    EXPECT_EQ(Make(25, 20, 0, 2, -1)->GetPlayerMask(), 0);
    EXPECT_EQ(CreateArtefactByName("Nothing", 20, 20, 0, 1, 2, -1), nullptr);
    EXPECT_EQ(CreateArtefactByName(nullptr, 20, 20, 0, 1, 2, -1), nullptr);
}

} // namespace
} // namespace artefactbynametest

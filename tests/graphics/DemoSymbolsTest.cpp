// The development data's symbol pictures for the cell marks of a placement: each mark the controller writes shows a
// picture of its own, and the entrance arrow turns with the building.
#include "graphics/frame/FrameResources.h"
#include "graphics/resources/DemoTerrainTextures.h"
#include "graphics/services/CTexture.h"
#include "graphics/terrain/TerrainTextures.h"
#include "players/SymbolFrames.h"
#include "tests/graphics/DemoTerrainSlots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

namespace
{

constexpr int32_t Side = 64;

std::vector<uint32_t> Picture(int32_t frame)
{
    std::vector<uint32_t> texels;
    for (int32_t y = 0; y < Side; ++y)
    {
        for (int32_t x = 0; x < Side; ++x)
            texels.push_back(DemoSymbolTexel(frame, x, y));
    }
    return texels;
}

bool Opaque(uint32_t texel)
{
    return (texel >> 24) == 0xFF;
}

TEST(DemoSymbols, EveryPlacementMarkShowsAPictureOfItsOwn)
{
    // Footprint (1), the two area kinds (2, 3), the entrance turned 0 to 3 quarter turns (7 to 10), a tunnel line's
    // cell (17).
    const uint32_t marks[] = {1, 2, 3, 7, 8, 9, 10, 17};
    std::set<std::vector<uint32_t>> pictures;
    for (uint32_t mark : marks)
    {
        const int32_t frame = SymbolFrame(mark);
        ASSERT_GE(frame, 0) << mark;
        const std::vector<uint32_t> picture = Picture(frame);
        int32_t shown = 0;
        for (uint32_t texel : picture)
            shown += (texel >> 24) != 0 ? 1 : 0;
        EXPECT_GT(shown, Side) << "mark " << mark << " shows almost nothing";
        pictures.insert(picture);
    }
    EXPECT_EQ(pictures.size(), std::size(marks));
    // The pictures leave the cell's outermost texels clear, so neighbouring marks stay apart.
    for (uint32_t mark : marks)
    {
        const int32_t frame = SymbolFrame(mark);
        for (int32_t i = 0; i < Side; ++i)
        {
            EXPECT_EQ(DemoSymbolTexel(frame, i, 0) >> 24, 0u) << "mark " << mark;
            EXPECT_EQ(DemoSymbolTexel(frame, 0, i) >> 24, 0u) << "mark " << mark;
        }
    }
    const TexWriterFile file = DemoSymbols();
    EXPECT_EQ(file.frames, static_cast<uint32_t>(SymbolTextureFrames));
}

TEST(DemoSymbols, TheEntranceArrowTurnsAQuarterWithEachQuarterTurn)
{
    // Mark 7 + r is the entrance of a building turned r quarter turns: the same arrow turned r times clockwise.
    for (uint32_t r = 0; r < 4; ++r)
    {
        const int32_t frame = SymbolFrame(7 + r);
        const int32_t next = SymbolFrame(7 + (r + 1) % 4);
        for (int32_t y = 0; y < Side; ++y)
        {
            for (int32_t x = 0; x < Side; ++x)
            {
                // Turning clockwise (y down) takes the texel at (x, y) to (Side - 1 - y, x) about the centre texel
                // (32, 32), which the arrows are drawn around: (x, y) -> (64 - y, x).
                const int32_t tx = Side - y;
                const int32_t ty = x;
                if (tx < 0 || tx >= Side)
                    continue;
                ASSERT_EQ(Opaque(DemoSymbolTexel(frame, x, y)), Opaque(DemoSymbolTexel(next, tx, ty)))
                    << "turn " << r << " at " << x << ", " << y;
            }
        }
    }
    // The first points to the top of the cell.
    EXPECT_TRUE(Opaque(DemoSymbolTexel(SymbolFrame(7), 32, 8)));
    EXPECT_FALSE(Opaque(DemoSymbolTexel(SymbolFrame(7), 32, 56)));
}

} // namespace

TEST(DemoSymbols, TheOverlayPicturesLoadWithTheirFrameCountsAndBlendByTheirAlpha)
{
    ASSERT_TRUE(testsupport::LoadDemoTerrainSlots());
    TerrainTextureSlots& slots = TerrainTextures();
    const struct
    {
        const char* what;
        const FrameTexture& slot;
        uint32_t frames;
        bool alpha;
    } cases[] = {
        {"tiles", slots.tiles, 16, false},
        {"symbols", slots.symbols, static_cast<uint32_t>(SymbolTextureFrames), true},
        {"arrows", slots.arrows, 16, true},
        {"resources", slots.resources, 128, true},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.slot.Get(), nullptr) << c.what;
        EXPECT_EQ(c.slot.Get()->m_frameCount, c.frames) << c.what;
        EXPECT_EQ((c.slot.Get()->m_flags & CTexture::FlagAlpha) != 0, c.alpha) << c.what;
    }
    ReleaseTerrainTextures();
}

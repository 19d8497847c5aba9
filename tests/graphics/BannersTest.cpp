// The players' banners: a 32 x 32 picture copied into the banner image of a player number, from a full path the local
// player resolved or from a bare name of the player table; pictures and players that do not fit change nothing.
#include "app/state/PlayerBanners.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "players/CGamePlayer.h"
#include "tests/support/FakeTextures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr int32_t Pixels = BannerSide * BannerSide;

// Gives each test an empty banner image with one frame per player and three pictures of a single
// colour. The image and the table of names are global, so TearDown clears both to keep one test's
// banners out of the next.
class Banners : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetFrameResources().banner.Adopt(TextureCreate(BannerSide, BannerSide, BannerPlayers, 0, "Banner", -1));
        ASSERT_NE(GetFrameResources().banner.Get(), nullptr);
        // Every frame starts at 0, so a pixel that is not 0 proves that a picture was copied.
        for (int32_t i = 0; i < BannerPlayers; ++i)
            GraphClearBanner(i);
        m_textures.AddPicture("Profiles\\Me\\BannerUser.tex", BannerSide, BannerSide,
                              std::vector<uint32_t>(Pixels, 0xFF0000FFu));
        m_textures.AddPicture("Textures\\Banner2.tex", BannerSide, BannerSide, std::vector<uint32_t>(Pixels, 0xFF00FF00u));
        // The picture is solid white, so even a partial copy of it would show at the sampled
        // pixel.
        m_textures.AddPicture("Textures\\Wide.tex", 64, 32, std::vector<uint32_t>(64 * 32, 0xFFFFFFFFu));
    }
    void TearDown() override
    {
        GetFrameResources().banner.Clear();
        ClearPlayerTableBanners();
    }

    // Index 517 is row 16, column 5 (16 * 32 + 5). One sample is enough because each picture has
    // one colour.
    static uint32_t Pixel(int32_t player) { return GetFrameResources().banner.Get()->GetFrame(player)->GetPixels()[517]; }

    testsupport::FakeTextures m_textures;
};

TEST_F(Banners, APictureOf32By32GoesIntoThePlayersImage)
{
    struct Case
    {
        const char* what;
        const char* file;
        int32_t player;
        int32_t loaded;
        int32_t image;
        uint32_t pixel;
    };
    // The image column names the frame to look at. For refused numbers it is the one a wrapped
    // number would hit: 16 would wrap to 0 and -1 to 15, and both must stay empty. 0x7000005 loses
    // its top byte and becomes player 5.
    const Case cases[] = {
        {"the profile's banner", "Profiles\\Me\\BannerUser.tex", 3, 1, 3, 0xFF0000FFu},
        {"a number masked to 24 bits", "Textures\\Banner2.tex", 0x7000005, 1, 5, 0xFF00FF00u},
        {"a picture of another size", "Textures\\Wide.tex", 6, 0, 6, 0u},
        {"a file that does not load", "Textures\\Missing.tex", 7, 0, 7, 0u},
        {"a player beyond the 16 images", "Textures\\Banner2.tex", 16, 0, 0, 0u},
        {"a negative player", "Textures\\Banner2.tex", -1, 0, 15, 0u},
    };
    // Taken before the first load, so that the comparison after the loop covers the refused
    // pictures as well as the copied ones.
    const int32_t live = m_textures.Live();
    for (const Case& c : cases)
    {
        EXPECT_EQ(GraphLoadBanner(c.file, c.player), c.loaded) << c.what;
        EXPECT_EQ(Pixel(c.image), c.pixel) << c.what;
    }
    // The loaded pictures go back; clearing empties the image again.
    EXPECT_EQ(m_textures.Live(), live);
    GraphClearBanner(3);
    EXPECT_EQ(Pixel(3), 0u);
}

TEST_F(Banners, ThePlayerTableNamesBareFilesOfTheBannerFolder)
{
    CGamePlayer player;
    struct Case
    {
        const char* name;
        int32_t loaded;
    };
    // Separators, a drive prefix, dots alone and an empty name are all refused, even where the
    // name ends in a picture that exists. Missing.tex is a proper bare name that simply has no
    // picture.
    const Case cases[] = {{"Banner2.tex", 1}, {"../x", 0},           {"..", 0},    {"a\\b", 0},
                          {"a/b", 0},         {"C:Banner2.tex", 0}, {"", 0},      {"Missing.tex", 0}};
    for (const Case& c : cases)
    {
        player.m_number = 4;
        // Cleared in every round, or the green of the first case would still be there when a
        // refused name expects 0.
        GraphClearBanner(4);
        PlayerTableBanner(4) = c.name;
        EXPECT_EQ(GraphLoadPlayerBanner(&player), c.loaded) << c.name;
        EXPECT_EQ(Pixel(4), c.loaded != 0 ? 0xFF00FF00u : 0u) << c.name;
    }
    EXPECT_EQ(GraphLoadPlayerBanner(nullptr), 0);
    // The table holds 16 names; a number outside it names nothing.
    PlayerTableBanner(16) = "Banner2.tex";
    // A second look-up comes back empty, so the name assigned to number 16 was not kept.
    EXPECT_TRUE(PlayerTableBanner(16).IsEmpty());
}

} // namespace

#include "players/OwnScriptFiles.h"

#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

namespace
{

class OwnScriptFiles : public ObjectFixture
{
};

TEST_F(OwnScriptFiles, UnitScriptsWithIdsThenTheBannersThatExist)
{
    uint8_t scriptBytes[16] = {0x61, 1};
    uint8_t bannerBytes[16] = {0x61, 2};
    uint8_t otherBytes[16] = {0x61, 3};
    const CGuid script = CGuid::FromBytes(scriptBytes);
    const CGuid banner = CGuid::FromBytes(bannerBytes);
    AddScriptFile("Scripts\\Units\\Walker.kco", script, 2);
    // A unit script without an id would end the list a peer reads: it is left out.
    AddScriptFile("Scripts\\Units\\Nameless.kco", CGuid(), 2);
    // Neither a unit script nor a banner.
    AddScriptFile("Scripts\\AIPlayers\\Idle.kco", CGuid::FromBytes(otherBytes), 2);
    AddScriptFile("BannerUser.tex", banner, 0);

    CRecord16Array list;
    list.Add(CGuid::FromBytes(otherBytes));
    ListOwnScriptFiles(list);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0], script);
    EXPECT_EQ(list[1], banner);
}

TEST_F(OwnScriptFiles, NothingToShowGivesAnEmptyList)
{
    CRecord16Array list;
    ListOwnScriptFiles(list);
    EXPECT_EQ(list.GetSize(), 0);
}

} // namespace

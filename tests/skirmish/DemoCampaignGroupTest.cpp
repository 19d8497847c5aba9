// The development data's campaign group 1 as the front end lists it: the demo campaign with its three difficulties
// (the second chosen by default) and a second campaign that is switched off until a profile switches it on.
#include "app/state/CGame.h"
#include "core/ArrayTypes.h"
#include "core/CStrArray.h"
#include "core/CWStrArray.h"
#include "tests/skirmish/DemoSkirmishFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace demoskirmish
{
namespace
{

class DemoCampaignGroup : public DemoSkirmish
{
protected:
    // No game: the lists come from the data alone.
    int32_t StartTheGame() override { return 1; }
};

TEST_F(DemoCampaignGroup, GroupOneHoldsTheDemoCampaignWithThreeDifficultiesAndAClosedSecondOne)
{
    CStrArray names;
    CWStrArray displayNames;
    CWStrArray descriptions;
    CWStrArray disabledDescriptions;
    CIntArray disabled;
    CGame::ListCampaigns("Campaigns1\\", names, displayNames, descriptions, disabledDescriptions, disabled);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_STREQ(names[0], "Campaigns1\\Demo");
    EXPECT_STREQ(names[1], "Campaigns1\\RiverDisabled");
    EXPECT_EQ(disabled[0], 0);
    EXPECT_EQ(disabled[1], 1);
    // Without language files the display names show their keys.
    EXPECT_TRUE(displayNames[0] == CWStr(u"translateDemoCampaign"));
    EXPECT_TRUE(displayNames[1] == CWStr(u"translateDemoRiverCampaign"));

    CWStrArray difficulties;
    int32_t defaultIndex = -1;
    CGame::ListCampaignDifficulties("Campaigns1\\Demo", difficulties, defaultIndex);
    ASSERT_EQ(difficulties.GetSize(), 3);
    EXPECT_TRUE(difficulties[0] == CWStr(u"translateDemoDifficultyEasy"));
    EXPECT_TRUE(difficulties[2] == CWStr(u"translateDemoDifficultyHard"));
    EXPECT_EQ(defaultIndex, 1);
}

} // namespace
} // namespace demoskirmish

// The development data's role-playing level "Quest1", started headless as the developer command starts it.
#include "app/state/QuestStart.h"
#include "objects/CParamDatabase.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "players/CGamePlayer.h"
#include "tests/skirmish/DemoSkirmishFixture.h"

#include <gtest/gtest.h>

namespace demoskirmish
{
namespace
{

class DemoQuest : public DemoSkirmish
{
protected:
    // Each test gets its own start of the quest in place of the base fixture's game, so no test
    // body has to start the level itself.
    int32_t StartTheGame() override { return StartQuest("Quest1"); }
};

TEST_F(DemoQuest, TheHeroIsTheLocalPlayersCharacterAndWritesItsProgressBack)
{
    EXPECT_EQ(g_bRPGGame.load(), 1);
    auto* hero = dynamic_cast<CRPGUnit*>(FindOnMap(Side(0), "DevHero"));
    // Null here means either no such unit on side 0's map or one of another class; the assertion
    // stops the test before the pointer is used.
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->IsPlayerCharacter(), 1);
    EXPECT_EQ(hero->GetMaxHitPoints(), 240);
    const auto* merchant = dynamic_cast<CShopUnit*>(FindOnMap(Side(0), "DevShopUnit"));
    ASSERT_NE(merchant, nullptr);
    // The level gives the merchant its wares.
    EXPECT_EQ(merchant->CountInventory(FindRecordByName("DevHealingPotion")), 3);
    EXPECT_EQ(merchant->CountInventory(FindRecordByName("DevRestoringPotion")), 1);
    EXPECT_EQ(merchant->CountInventory(FindRecordByName("DevSatchel")), 1);
    // Counts kinds, not pieces: the stock of 3 + 1 + 1 items makes three, so nothing else is on
    // sale.
    EXPECT_EQ(merchant->CountInventoryTypes(), 3);
    EXPECT_EQ(CountOnMap(Side(1), "DevRaider"), 3);

    // 260 points are enough for level 2 but not for level 3.
    hero->AddExperience(260);
    const CRPGCharacterData& record = CGame::GetPlayer(0)->m_rpgData;
    EXPECT_EQ(record.m_nLevel, 2);
    EXPECT_EQ(record.m_nStatusPoints, 2 + 2 + 2);
    EXPECT_EQ(hero->RaiseLowerStatus(1, 0), 1);
    // The maximum was 240 before the experience and the raise; unit and player record must both
    // give 280 now.
    EXPECT_EQ(hero->GetMaxHitPoints(), 280);
    EXPECT_EQ(CGame::GetPlayer(0)->m_rpgData.MaxHP(), 280);
    // The first skill's levels come from its category.
    EXPECT_EQ(hero->RaiseLowerSkill(1, 0), 1);
    EXPECT_EQ(CGame::GetPlayer(0)->m_rpgData.m_anSkillLevel[0], 1);
}

TEST_F(DemoQuest, AMissingQuestStartsNothing)
{
    EXPECT_EQ(StartQuest("NoSuchQuest"), 0);
}

} // namespace
} // namespace demoskirmish

// The development data's role-playing level "Quest1" played through the commands the role-playing screens send: the
// hero walks over gold and a longsword lesson, trades with the merchant, drinks a potion, hires the mercenary and
// leaves a gem in the depot; the character record the game keeps holds every change.
#include "app/state/QuestStart.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/CRPGCharacterData.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "tests/skirmish/DemoUnitsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace demoskirmish
{
namespace
{

constexpr int32_t MoveCommand = 7;
constexpr int32_t QuestNeutralSide = 13;

class QuestDeals : public DemoUnits
{
protected:
    int32_t StartTheGame() override { return StartQuest("Quest1"); }

    // The first live object of the type on the map, whoever owns it.
    static CGeneric* FindAnywhere(const char* type)
    {
        CGeneric* found = nullptr;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, true,
                         [&](CGeneric* object)
                         {
                             if (found == nullptr && object->IsLinked() && object->IsActive() && IsNamed(object, type))
                                 found = object;
                         });
        return found;
    }
    static int32_t Count(const CIntArray& list, int32_t type)
    {
        return static_cast<int32_t>(std::count(list.GetData(), list.GetData() + list.GetSize(), type));
    }
    static int32_t DepotCount(const CRPGCharacterData& record, int32_t type)
    {
        for (const CRPGCharacterData::DepotEntry& entry : record.m_depot)
        {
            if (entry.typeId == type)
                return entry.count;
        }
        return 0;
    }
    // The record the game keeps for side 0's character, its fields read from its packed form.
    static CRPGCharacterData WrittenBack()
    {
        CRPGCharacterData record = CGame::GetPlayer(0)->m_rpgData;
        record.Unpack();
        return record;
    }
    static bool Wears(CRPGUnit* unit, int32_t type)
    {
        for (int32_t i = 0; i < unit->GetEquipmentCount(); ++i)
        {
            if (unit->GetEquipment(i)->GetTypeId() == type)
                return true;
        }
        return false;
    }
    bool HeroHasEquipment(int32_t type) const { return Wears(m_hero, type); }
    // The hero alone is selected, and the local side's controller sends the order as a click would.
    void WalkTo(int32_t x, int32_t y)
    {
        CLocalPlayer* controller = CGame::GetLocalController();
        ASSERT_NE(controller, nullptr);
        auto* command = new CCommand(static_cast<uint16_t>(MoveCommand));
        command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
        controller->SendCommand(command);
        command->Release();
    }
    void SetUp() override
    {
        DemoUnits::SetUp();
        if (HasFatalFailure())
            return;
        m_hero = dynamic_cast<CRPGUnit*>(FindOnMap(Side(0), "DevHero"));
        ASSERT_NE(m_hero, nullptr);
        CLocalPlayer* controller = CGame::GetLocalController();
        ASSERT_NE(controller, nullptr);
        controller->ClearSelection(0);
        controller->AddToSelection(m_hero);
    }

    CRPGUnit* m_hero = nullptr;
};

TEST_F(QuestDeals, TheHeroPicksUpTradesHiresAndStoresThroughTheScreensCommandsAndTheRecordKeepsIt)
{
    CLocalPlayer* controller = CGame::GetLocalController();
    const int32_t gold = FindRecordByName("DevGold");
    const int32_t lesson = FindRecordByName("DevLongswordLesson");
    const int32_t longsword = FindRecordByName("DevLongsword");
    const int32_t potion = FindRecordByName("DevHealingPotion");
    const int32_t gem = FindRecordByName("DevGem");
    ASSERT_GE(std::min({gold, lesson, longsword, potion, gem}), 0);
    auto* merchant = dynamic_cast<CShopUnit*>(FindOnMap(Side(0), "DevShopUnit"));
    CGeneric* depot = FindAnywhere("DevDepot");
    auto* mercenary = dynamic_cast<CRPGUnit*>(FindOnMap(Side(QuestNeutralSide), "DevMercenary"));
    ASSERT_NE(merchant, nullptr);
    ASSERT_NE(depot, nullptr);
    ASSERT_NE(mercenary, nullptr);
    EXPECT_EQ(mercenary->CanBeHired(), 1);
    // The mercenary wears the three pieces of the guard's set, so the set's bonus piece too.
    for (const char* piece : {"DevGuardHelm", "DevGuardMail", "DevGuardBoots", "DevGuardCrest"})
        EXPECT_TRUE(Wears(mercenary, FindRecordByName(piece))) << piece;

    // Gold, the lesson (the Longsword takes the Blade's place) and the gem lie west of the hero.
    WalkTo(18, 24);
    ASSERT_GE(StepUntil([&] { return m_hero->GetCharacterData().m_nMoney > 0; }, 400), 0);
    const int32_t purse = m_hero->GetCharacterData().m_nMoney;
    EXPECT_EQ(purse, 150);
    WalkTo(18, 26);
    ASSERT_GE(StepUntil([&] { return HeroHasEquipment(longsword); }, 400), 0);
    EXPECT_FALSE(HeroHasEquipment(FindRecordByName("Blade")));
    WalkTo(18, 28);
    ASSERT_GE(StepUntil([&] { return Count(m_hero->GetCharacterData().m_artefacts, gem) == 1; }, 400), 0);

    // A healing potion from the merchant, drunk at half health.
    const int32_t price = merchant->GetSoldPrice(potion, m_hero);
    ASSERT_GT(price, 0);
    controller->SendCommand41(merchant, 1, potion);
    StepUntil([] { return false; }, 2);
    EXPECT_EQ(Count(m_hero->GetCharacterData().m_artefacts, potion), 1);
    EXPECT_EQ(m_hero->GetCharacterData().m_nMoney, purse - price);
    EXPECT_EQ(merchant->CountInventory(potion), 2);
    const int32_t half = m_hero->GetMaxHitPoints() / 2;
    m_hero->SetHitPoints(static_cast<uint16_t>(half));
    controller->SendCommand36(potion);
    StepUntil([] { return false; }, 2);
    EXPECT_EQ(Count(m_hero->GetCharacterData().m_artefacts, potion), 0);
    EXPECT_GT(m_hero->GetHitPoints(), half);

    // The mercenary of the neutral side, hired for its price.
    const int32_t hire = mercenary->GetHirePrice();
    ASSERT_GT(hire, 0);
    controller->SendCommand42(mercenary);
    StepUntil([] { return false; }, 2);
    EXPECT_EQ(mercenary->GetPlayer(), Side(0));
    EXPECT_EQ(mercenary->IsHired(), 1);
    EXPECT_EQ(m_hero->GetCharacterData().m_nMoney, purse - price - hire);

    // The gem goes into the depot.
    controller->SendCommand188(depot, 1, gem);
    StepUntil([] { return false; }, 2);
    EXPECT_EQ(Count(m_hero->GetCharacterData().m_artefacts, gem), 0);

    const CRPGCharacterData record = WrittenBack();
    EXPECT_EQ(record.m_nMoney, purse - price - hire);
    EXPECT_EQ(Count(record.m_equipment, longsword), 1);
    EXPECT_EQ(Count(record.m_artefacts, lesson), 0);
    EXPECT_EQ(Count(record.m_artefacts, potion), 0);
    EXPECT_EQ(Count(record.m_artefacts, gem), 0);
    EXPECT_EQ(DepotCount(record, gem), 1);
    EXPECT_EQ(record.m_nHP, m_hero->GetHitPoints());
}

} // namespace
} // namespace demoskirmish

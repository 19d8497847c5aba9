// Role-playing units' inventory: picking up, the automatic potions, set pieces, dropping money, trade with a
// merchant and the depot.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/objects/RPGItemsFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Each case fills the hero's list, sets 50 hit points and lets the unit choose a potion. The lists
// run from the strongest to the weakest, so taking the first entry would fail: from Full, Medium
// and Small it must pick Small, which heals 10, before Medium with 30.
TEST_F(RPGItems, TheAutomaticPotionTakesTheSmallestUsablePartialBeforeAFullRestore)
{
    struct Case
    {
        std::vector<const char*> carried;
        const char* used;
    };
    const std::vector<Case> cases = {
        {{"Full", "Medium", "Small"}, "Small"},
        {{"Full", "Medium"}, "Medium"},
        {{"Strong", "Full"}, "Full"}, // the partial one needs a higher level
        {{"Full"}, "Full"},
        {{"Gem"}, nullptr},
    };
    for (const Case& c : cases)
    {
        // What the case before left over would change the choice, so the list starts empty. The
        // hit points are set again below for the same reason.
        m_hero->GetCharacterData().m_artefacts.RemoveAll();
        for (const char* name : c.carried)
            Carry({name});
        m_hero->SetHitPoints(50);
        const int32_t used = m_hero->UseHealingArtefact();
        // The first name serves as the label of a failure, so a case must carry at least one
        // artefact.
        EXPECT_EQ(used, c.used != nullptr ? 1 : 0) << c.carried.front();
        if (c.used == nullptr)
            continue;
        EXPECT_EQ(CountCarried(c.used), 0) << c.used;
        // Together with the check above, this shows that one piece went and that it was the
        // expected one.
        EXPECT_EQ(static_cast<int32_t>(Carried().size()), static_cast<int32_t>(c.carried.size()) - 1) << c.used;
        EXPECT_GT(m_hero->GetHitPoints(), 50) << c.used;
    }
    // At full hit points nothing is used.
    m_hero->GetCharacterData().m_artefacts.RemoveAll();
    Carry({"Small"});
    // The potion is usable in every other respect, so full hit points are the only reason left to
    // refuse it.
    m_hero->SetHitPoints(m_hero->GetMaxHitPoints());
    EXPECT_EQ(m_hero->UseHealingArtefact(), 0);
    EXPECT_EQ(CountCarried("Small"), 1);
}

// The Boulder weighs 30 against a capacity of 25, so even an empty list cannot take it. Trying
// twice from the same cell must give one notice of kind 12, not two.
TEST_F(RPGItems, AnOverweightPickUpIsRefusedWithOneNoticeWhileTheUnitStaysOnItsCell)
{
    CGeneric* boulder = Loose("Boulder");
    CGeneric* gem = Loose("Gem");
    EXPECT_EQ(m_hero->PickUpArtefact(boulder, 0), 0);
    EXPECT_EQ(m_hero->PickUpArtefact(boulder, 0), 0);
    EXPECT_EQ(m_red->GetNoticeCount(12), 1);
    EXPECT_EQ(CountCarried("Boulder"), 0);

    // A light artefact goes into the list and is logged; the inventory mark is set.
    EXPECT_EQ(m_hero->PickUpArtefact(gem, 0), 1);
    EXPECT_EQ(CountCarried("Gem"), 1);
    // The weight is 2, the Gem's alone: the refused Boulder has left nothing behind in the sum.
    EXPECT_EQ(m_hero->GetInventoryWeight(), 2);
    ASSERT_FALSE(m_hero->GetRecentItems().empty());
    EXPECT_EQ(m_hero->GetRecentItems().back().typeId, Id("Gem"));
    EXPECT_NE(m_hero->GetFlags() & CRPGUnit::FlagInventoryB, 0u);

    // Money counts the amount.
    EXPECT_EQ(m_hero->PickUpArtefact(Loose("Gold"), 35), 1);
    // The second argument is the amount. It goes to the money counter, and the Gold itself takes
    // no place in the list.
    EXPECT_EQ(m_hero->GetCharacterData().m_nMoney, 35);
    EXPECT_EQ(CountCarried("Gold"), 0);
}

// The return value says whether anything was dropped, not how much. With 20 in hand, asking for 30
// drops the 20 and leaves 0, while -1000 drops nothing and must not add money.
TEST_F(RPGItems, DroppingMoneyTakesAtMostWhatTheUnitHasAndNeverANegativeAmount)
{
    struct Case
    {
        int32_t money;
        int32_t amount;
        int32_t dropped;
        int32_t left;
    };
    const Case cases[] = {
        {20, -1000, 0, 20},
        {20, 0, 0, 20},
        {20, 30, 1, 0},
        {20, 5, 1, 15},
        {0, 5, 0, 0},
    };
    for (const Case& c : cases)
    {
        m_hero->GetCharacterData().m_nMoney = c.money;
        EXPECT_EQ(m_hero->DropArtefact(Id("Gold"), c.amount), c.dropped) << c.amount;
        EXPECT_EQ(m_hero->GetCharacterData().m_nMoney, c.left) << c.amount;
    }
}

// Puts on the three pieces of set 7 one by one and watches for Crest, which no call here adds
// directly. It must appear with the third piece and go when one is taken off.
TEST_F(RPGItems, ThreeWornSetPiecesAddTheBonusAndTakingOneOffRemovesIt)
{
    // The search gives an index, and a negative one when the type is not worn; index 0 is a valid
    // find.
    auto wears = [&](const char* name) { return m_hero->FindEquipmentByType(Id(name)) >= 0; };
    ASSERT_GE(m_hero->AddEquipmentFromType(Id("Helm"), 1, 1, 0, 1, nullptr), 0);
    ASSERT_GE(m_hero->AddEquipmentFromType(Id("Mail"), 1, 1, 0, 1, nullptr), 0);
    EXPECT_FALSE(wears("Crest")) << "two pieces give no bonus";
    ASSERT_GE(m_hero->AddEquipmentFromType(Id("Boots"), 1, 1, 0, 1, nullptr), 0);
    EXPECT_TRUE(wears("Crest"));

    // The helm has an artefact form: taken off it is carried and the bonus goes.
    EXPECT_EQ(m_hero->TakeOffEquipment(m_hero->FindEquipmentByType(Id("Mail"))), 0) << "no artefact form";
    // The Mail stayed on after its refusal, so the set was still whole and it is this removal that
    // takes Crest away.
    EXPECT_EQ(m_hero->TakeOffEquipment(m_hero->FindEquipmentByType(Id("Helm"))), 1);
    EXPECT_FALSE(wears("Helm"));
    EXPECT_FALSE(wears("Crest"));
    EXPECT_EQ(CountCarried("HelmForm"), 1);
    // The carried form weighs 1, so taking a piece off also brings the inventory weight up to
    // date.
    EXPECT_EQ(m_hero->GetInventoryWeight(), 1);
}

// Runs into each limit of a trade in turn: weight, money, a type that may not be sold and the
// length of the list. Asking for too many is no error: the trade moves what fits and returns 1.
TEST_F(RPGItems, TradeStopsAtCapacityMoneyAndTheRecordsLimit)
{
    auto* shop = Place<CShopUnit>("Merchant", 12, 10);
    ASSERT_EQ(shop->AddInventory(Id("Brick"), 5, 1), 1);
    m_hero->GetCharacterData().m_nMoney = 1000;

    // Capacity 25: the third brick of weight 10 would exceed it.
    int32_t poor = -1;
    int32_t heavy = -1;
    EXPECT_EQ(m_hero->GetBuyOffer(shop, Id("Brick"), poor, heavy), 1);
    EXPECT_EQ(m_hero->BuyArtefacts(shop, Id("Brick"), 5), 1);
    EXPECT_EQ(CountCarried("Brick"), 2);
    // Two bricks at a price of 1 each; the three that did not fit are neither paid for nor taken
    // from the shop.
    EXPECT_EQ(m_hero->GetCharacterData().m_nMoney, 998);
    EXPECT_EQ(shop->CountInventory(Id("Brick")), 3);
    EXPECT_EQ(m_hero->GetBuyOffer(shop, Id("Brick"), poor, heavy), 0);
    EXPECT_EQ(heavy, 1);

    // Without money nothing is bought and nothing paid.
    m_hero->GetCharacterData().m_artefacts.RemoveAll();
    // Emptying the list directly does not go through the unit, so the weight is worked out anew.
    // Otherwise the 20 of the old bricks could still count and hide the lack of money.
    m_hero->UpdateWeight();
    m_hero->GetCharacterData().m_nMoney = 0;
    EXPECT_EQ(m_hero->GetBuyOffer(shop, Id("Brick"), poor, heavy), 0);
    EXPECT_EQ(poor, 1);
    EXPECT_EQ(m_hero->BuyArtefacts(shop, Id("Brick"), 1), 0);
    EXPECT_EQ(m_hero->GetCharacterData().m_nMoney, 0);

    // Selling pays the shop's price; a type that may not be traded stays.
    Carry({"Gem", "Gem", "Bound"});
    EXPECT_EQ(m_hero->SellArtefacts(shop, Id("Bound"), 1), 0);
    EXPECT_EQ(m_hero->SellArtefacts(shop, Id("Gem"), INT32_MAX), 1);
    EXPECT_EQ(CountCarried("Gem"), 0);
    EXPECT_EQ(CountCarried("Bound"), 1);
    // The money was 0 before the sale, so the whole sum comes from the two Gems.
    EXPECT_EQ(m_hero->GetCharacterData().m_nMoney, 2 * shop->GetBuyPrice(Id("Gem"), m_hero));

    // A free weightless piece bought "2^31 - 1 times" stops at the record's limit.
    m_hero->GetCharacterData().m_artefacts.RemoveAll();
    for (int32_t i = 0; i < 5; ++i)
        shop->AddInventory(Id("Feather"), 1000, 1);
    // The shop was given up to 5000 Feathers, so neither stock, price nor weight ends the purchase
    // before the list is full.
    EXPECT_EQ(m_hero->BuyArtefacts(shop, Id("Feather"), INT32_MAX), 1);
    EXPECT_EQ(CountCarried("Feather"), CRPGCharacterData::MaxEntries);
    // The last argument chooses the direction, 1 to add and 0 to remove, and the result is the
    // number of pieces moved: none into a full list, then all of them out.
    EXPECT_EQ(m_hero->AddToInventory(Id("Feather"), INT32_MAX, 1), 0);
    EXPECT_EQ(m_hero->AddToInventory(Id("Feather"), INT32_MAX, 0), CRPGCharacterData::MaxEntries);
    EXPECT_TRUE(Carried().empty());
}

// The chest holds a weight of 5. Five Gems are asked for but two are carried, which makes 4, and
// the Small potion brings it to exactly 5.
TEST_F(RPGItems, TheDepotKeepsItsEntriesInOrderAndDropsAnEmptyOne)
{
    CGeneric* chest = Loose("Chest");
    Carry({"Small", "Gem", "Gem", "Bound"});
    int32_t tooHeavy = -1;
    EXPECT_EQ(m_hero->PutIntoDepot(chest, Id("Bound"), 1), 0) << "may not be stored";
    EXPECT_EQ(m_hero->PutIntoDepot(chest, Id("Gem"), 5), 1);
    EXPECT_EQ(m_hero->PutIntoDepot(chest, Id("Small"), 1), 1);
    // A reference to the live list, so the later checks see what the calls below have changed.
    const auto& depot = m_hero->GetCharacterData().m_depot;
    ASSERT_EQ(depot.size(), 2u);
    // The entries are ordered by type id, compared as unsigned numbers, and not by the order in
    // which they were stored.
    EXPECT_LT(static_cast<uint32_t>(depot[0].typeId), static_cast<uint32_t>(depot[1].typeId));
    EXPECT_EQ(m_hero->GetDepotLoad(), 5);
    EXPECT_EQ(CountCarried("Gem"), 0);

    // Capacity 5 is reached: one more piece does not fit.
    Carry({"Small"});
    EXPECT_EQ(m_hero->CanPutIntoDepot(chest, Id("Small"), tooHeavy), 0);
    EXPECT_EQ(tooHeavy, 1);
    EXPECT_EQ(m_hero->PutIntoDepot(chest, Id("Small"), 1), 0);

    EXPECT_EQ(m_hero->CanTakeFromDepot(chest, Id("Gem"), tooHeavy), 1);
    EXPECT_EQ(m_hero->TakeFromDepot(chest, Id("Gem"), INT32_MAX), 1);
    // The Gems are back with the hero, so the last call below has something to store and fails
    // only because its target is no depot.
    EXPECT_EQ(CountCarried("Gem"), 2);
    ASSERT_EQ(depot.size(), 1u) << "the emptied entry is removed";
    EXPECT_EQ(depot[0].typeId, Id("Small"));

    // Something that is no depot takes nothing.
    EXPECT_EQ(m_hero->PutIntoDepot(Loose("Gem"), Id("Gem"), 1), 0);
}

// Medium is put into a slot without being carried and must be removed by the check. Using the
// remaining slot heals 10, from 50 to 60, and spends the only Small potion, so its slot goes too.
TEST_F(RPGItems, QuickSlotsKeepOnlyCarriedTypes)
{
    Carry({"Small"});
    m_hero->GetQuickSlots().Add(Id("Medium"));
    m_hero->GetQuickSlots().Add(Id("Small"));
    m_hero->CheckQuickSlots();
    ASSERT_EQ(m_hero->GetQuickSlots().GetSize(), 1);
    m_hero->SetHitPoints(50);
    EXPECT_EQ(m_hero->UseQuickSlot(), 1);
    EXPECT_EQ(m_hero->GetHitPoints(), 60);
    EXPECT_EQ(m_hero->GetQuickSlots().GetSize(), 0);
}

} // namespace

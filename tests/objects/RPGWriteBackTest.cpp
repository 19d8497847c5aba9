// A player's own character writes every change of its inventory back: the packed form of its record follows what
// the unit did, and the game player's copy holds it.
#include "objects/CRPGCharacterData.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "players/CGamePlayer.h"
#include "tests/objects/RPGItemsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{

// The record as its packed form holds it.
CRPGCharacterData Unpacked(const CRPGCharacterData& record)
{
    CRPGCharacterData copy = record;
    copy.Unpack();
    return copy;
}

int32_t CountIn(const CIntArray& list, int32_t type)
{
    return static_cast<int32_t>(std::count(list.GetData(), list.GetData() + list.GetSize(), type));
}

TEST_F(RPGItems, APlayersCharacterKeepsEachInventoryChangeInItsPackedRecordAndThePlayersCopy)
{
    auto* shop = Place<CShopUnit>("Merchant", 12, 10);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->AddInventory(Id("Gem"), 5, 1), 1);
    CGeneric* chest = Loose("Chest");
    m_hero->SetPlayerCharacter(1);
    // Packed as a character arriving from a store or a save is.
    m_hero->GetCharacterData().m_nMoney = 200;
    m_hero->GetCharacterData().Pack();
    const int32_t gem = Id("Gem");
    const int32_t price = shop->GetSoldPrice(gem, m_hero);
    const int32_t afterBuying = 235 - 2 * price;
    const int32_t afterSelling = afterBuying + shop->GetBuyPrice(gem, m_hero);
    struct Case
    {
        const char* what;
        std::function<int32_t()> act;
        int32_t money;
        int32_t carried; // gems
        int32_t stored;  // gems in the depot
    };
    const std::vector<Case> cases = {
        {"money picked up", [&] { return m_hero->PickUpArtefact(Loose("Gold"), 35); }, 235, 0, 0},
        {"two gems bought", [&] { return m_hero->BuyArtefacts(shop, gem, 2); }, afterBuying, 2, 0},
        {"a gem stored", [&] { return m_hero->PutIntoDepot(chest, gem, 1); }, afterBuying, 1, 1},
        {"a gem sold", [&] { return m_hero->SellArtefacts(shop, gem, 1); }, afterSelling, 0, 1},
        {"the gem taken back", [&] { return m_hero->TakeFromDepot(chest, gem, 1); }, afterSelling, 1, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(c.act(), 1) << c.what;
        for (const CRPGCharacterData& record :
             {Unpacked(m_hero->GetCharacterData()), Unpacked(m_red->GetGamePlayer()->m_rpgData)})
        {
            EXPECT_EQ(record.m_nMoney, c.money) << c.what;
            EXPECT_EQ(CountIn(record.m_artefacts, gem), c.carried) << c.what;
            const int32_t stored = record.m_depot.empty() ? 0 : record.m_depot.front().count;
            EXPECT_EQ(stored, c.stored) << c.what;
        }
    }
}

} // namespace

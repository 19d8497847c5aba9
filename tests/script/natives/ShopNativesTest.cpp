// The natives of equipment, role-playing characters, inventories and merchants, called through the native table as
// compiled scripts call them, with every report compared whole; and the bounds that keep what scripts pass from
// growing a shop or an inventory without end or turning a price over.
#include "objects/CParamDatabase.h"
#include "objects/CRPGCharacterData.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/natives/GameObjectNativesFixture.h"
#include "tests/support/GuestNativeCalls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace shopnativestest
{
namespace
{

// The sink takes a bare function without context, so the reports collect in a global. Tests
// compare it whole, which catches extra reports as well as missing ones.
std::vector<std::string> g_shopReports;

void CollectShopReport(const char* text)
{
    g_shopReports.emplace_back(text);
}

// A merchant of shop type 4; a character type 7 (the same word); a guard that takes helmets; traded items of price
// 100 (group 2), 40 (group 0) and the largest price; a key that stays in its level.
constexpr const char* kShopTypes = R"(
record "Merchant" size 136 @0 0x8300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Poses" @135 4
record "Sage" size 181 @0 0x4300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Poses" @135 7
record "Guard" size 135 @0 0x300111 @1 "Long" @23 100 @59 4 @99 1 1 1 1 1 1 @109 "Poses"
record "Helm" size 37 @0 0x21 @1 "M1" @24 -1 @25 4 @26 1
record "Potion" size 68 @0 0x14040211 @1 "M1" @61 100 @62 2 @63 1
record "Herb" size 68 @0 0x14040211 @1 "M1" @61 40 @62 0 @63 1
record "Crown" size 68 @0 0x14040211 @1 "M1" @61 2147483647 @62 0 @63 1
record "Key" size 68 @0 0x14040211 @1 "M1" @57 0x20000 @61 10 @62 0 @63 1
)";

// Game world for the shop tests. Its helpers place units, put texts into guest memory and call
// natives by name with raw 32-bit words, the way compiled code passes them. The object's handle is
// the first word of a call, and answers come back as unsigned words that callers cast when they
// expect a sign.
class ShopNatives : public gonbtest::UnitNativesGame
{
protected:
    void SetUp() override
    {
        UnitNativesGame::SetUp();
        // The shop records are appended to the base game types and loaded as one text, because
        // tests here also use types from the base set, such as Soldier.
        partest::LoadText(std::string(gonbtest::kGameTypes) + kShopTypes);
        g_shopReports.clear();
        SetScriptReportSink(&CollectShopReport);
    }
    void TearDown() override
    {
        SetScriptReportSink(nullptr);
        UnitNativesGame::TearDown();
    }

    CShopUnit* PlaceShop(int32_t x)
    {
        // The cast gives null when the record makes some other unit class. The helper returns a
        // value, so it can use only a non-fatal expectation, and a test would go on with the null.
        auto* shop = dynamic_cast<CShopUnit*>(PlaceUnit("Merchant", m_blue, x, 20, false));
        EXPECT_NE(shop, nullptr);
        return shop;
    }
    CRPGUnit* PlaceCharacter(int32_t x)
    {
        auto* character = dynamic_cast<CRPGUnit*>(PlaceUnit("Sage", m_red, x, 24, false));
        EXPECT_NE(character, nullptr);
        return character;
    }
    uint32_t Native(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        // The index is looked up by name and parameter list together, since several natives share
        // a name: CountInventoryInShop exists both with a string and without arguments.
        return testsupport::CallNativeAt(m_memory, testsupport::NativeIndex("ScriptUnit", name, parameters),
                                         std::move(arguments));
    }
    int32_t Count(CGeneric* shop, const char* item)
    {
        return static_cast<int32_t>(Native("CountInventoryInShop", "string", {Handle(shop), Text(item)}));
    }
    int32_t Carried(CGeneric* character, const char* item)
    {
        return static_cast<int32_t>(Native("CountInventory", "string", {Handle(character), Text(item)}));
    }
    void Stock(CGeneric* shop, const char* item, int32_t count, int32_t add)
    {
        // The last word chooses the direction: 1 adds the pieces, 0 takes them out.
        Native("AddInventoryToShop", "string,int,int", {Handle(shop), Text(item), Word(count), Word(add)});
    }
    uint32_t Text(const char* text) { return testsupport::GuestText(m_memory, text); }
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
    static std::string Report(CGeneric* object, const std::string& call)
    {
        // The head is 32 characters long, with the handle padded to eight hex digits, so it fits
        // the buffer with room to spare.
        char head[64];
        std::snprintf(head, sizeof(head), "\nError in script -> (%08X)->", Handle(object));
        return head + call;
    }

    CGuestMemory m_memory{0x02000000};
};

TEST_F(ShopNatives, StockIsAddedRemovedFromTheEndAndCounted)
{
    CShopUnit* shop = PlaceShop(10);
    const uint32_t self = Handle(shop);
    Stock(shop, "Potion", 2, 1);
    Stock(shop, "Herb", 3, 1);
    // Only traded items: equipment is left out without a word.
    Stock(shop, "Helm", 1, 1);
    EXPECT_EQ(Native("CountInventoryInShop", "", {self}), 5u);
    EXPECT_EQ(Native("CountInventoryInShop", "string", {self, 0}), 5u) << "a null name counts every piece";
    EXPECT_EQ(Count(shop, "Herb"), 3);
    // Pieces and objects are counted differently: two potions and three herbs are five pieces but
    // two objects, one for each type held.
    EXPECT_EQ(Native("CountInventoryObjectsInShop", "", {self}), 2u);

    // Removing five of a type held twice removes both and stops there.
    Stock(shop, "Potion", 5, 0);
    EXPECT_EQ(Count(shop, "Potion"), 0);
    EXPECT_EQ(Count(shop, "Herb"), 3);

    // Pieces the script put in stay; pieces sold to the shop go.
    int32_t price = 0;
    // Both purchases pass no selling unit. The herb joins a type already in stock while the potion
    // comes back as a type of its own, so the object count is 2 again.
    ASSERT_EQ(shop->BuyFromUnit(FindRecordByName("Herb"), nullptr, price), 1);
    ASSERT_EQ(shop->BuyFromUnit(FindRecordByName("Potion"), nullptr, price), 1);
    EXPECT_EQ(Native("CountInventoryObjectsInShop", "", {self}), 2u);
    Native("RemovePlayerInventoryFromShop", "", {self});
    // Four herbs were held, three stocked by the script and one sold to the shop. Dropping back to
    // 3 shows that the two origins are told apart even within one type.
    EXPECT_EQ(Count(shop, "Herb"), 3);
    EXPECT_EQ(Count(shop, "Potion"), 0);
    Native("RemoveAllInventoryFromShop", "", {self});
    EXPECT_EQ(Native("CountInventoryInShop", "", {self}), 0u);
    EXPECT_EQ(Native("CountInventoryObjectsInShop", "", {self}), 0u);
    EXPECT_TRUE(g_shopReports.empty()) << testing::PrintToString(g_shopReports);
}

TEST_F(ShopNatives, AModifierIsSetOnceAndThePricesFollowTheParameters)
{
    CShopUnit* shop = PlaceShop(10);
    const uint32_t self = Handle(shop);
    const int32_t potion = FindRecordByName("Potion");
    // A fresh shop: both prices are the item's own; with half again on sales it sells for 150.
    EXPECT_EQ(shop->GetSoldPrice(potion, nullptr), 100);
    Native("SetSoldParams", "int,int", {self, 50, 0});
    // The percentage is added to the full price: 100 * (100 + 50) / 100 = 150. The buying price
    // has its own parameters and stays at 100.
    EXPECT_EQ(shop->GetSoldPrice(potion, nullptr), 150);
    EXPECT_EQ(shop->GetBuyPrice(potion, nullptr), 100);
    // A buying percent above the selling one lifts the selling price to the buying price.
    Native("SetBuyParams", "int,int", {self, 80, 0});
    EXPECT_EQ(shop->GetBuyPrice(potion, nullptr), 180);
    // On its own the selling price would still be 150, below the 180 the shop now pays, and the
    // shop would lose on a resale. The higher of the two is used.
    EXPECT_EQ(shop->GetSoldPrice(potion, nullptr), 180);

    for (const char* family : {"Sold", "Buy"})
    {
        const std::string set = std::string("SetArtefact") + family + "PriceModifier";
        const std::string get = std::string("GetArtefact") + family + "PriceModifier";
        Native(set.c_str(), "int,int", {self, 2, 30});
        // The second set has no effect: the group keeps the 30 it got first, and the 99 is dropped
        // without a report. The neighbouring groups must still read 0.
        Native(set.c_str(), "int,int", {self, 2, 99});
        std::vector<int32_t> read;
        for (int32_t group : {0, 1, 2, 7})
            read.push_back(static_cast<int32_t>(Native(get.c_str(), "int", {self, Word(group)})));
        EXPECT_EQ(read, (std::vector<int32_t>{0, 0, 30, 0})) << family;
    }
    // Group 2 costs 30 % more both ways: 130 + 80 % bought, 130 + 50 % sold, the higher one.
    EXPECT_EQ(shop->GetBuyPrice(potion, nullptr), 234);
    EXPECT_EQ(shop->GetSoldPrice(potion, nullptr), 234);
    EXPECT_EQ(Native("GetShopType", "", {self}), 4u);
    EXPECT_TRUE(g_shopReports.empty()) << testing::PrintToString(g_shopReports);
}

// Price groups, piece counts and percentages at their extremes: a group outside 0..255 changes nothing and reads 0,
// a count below 1 adds nothing, a shop holds at most 65,535 pieces and a character what its record holds, and no
// price turns over or below 0.
TEST_F(ShopNatives, ScriptValuesAtTheirExtremesStayWithinBounds)
{
    CShopUnit* shop = PlaceShop(10);
    const uint32_t self = Handle(shop);
    struct GroupCase
    {
        int32_t group;
        int32_t read; // what the group reads after a set of 5
    };
    // The values sit just outside both ends of the range and at the integer limits, with 255 as
    // the last valid group. A set outside the range must pass quietly, so the read of 0 is the one
    // sign that it was ignored.
    for (const GroupCase& c :
         {GroupCase{-1, 0}, GroupCase{256, 0}, GroupCase{INT32_MAX, 0}, GroupCase{INT32_MIN, 0}, GroupCase{255, 5}})
    {
        for (const char* family : {"Sold", "Buy"})
        {
            const std::string set = std::string("SetArtefact") + family + "PriceModifier";
            const std::string get = std::string("GetArtefact") + family + "PriceModifier";
            Native(set.c_str(), "int,int", {self, Word(c.group), 5});
            EXPECT_EQ(static_cast<int32_t>(Native(get.c_str(), "int", {self, Word(c.group)})), c.read)
                << family << " " << c.group;
        }
    }

    struct CountCase
    {
        int32_t count;
        int32_t stock; // pieces held after the call
    };
    // The order of these rows matters, because the stock carries over from one to the next. Zero
    // and negative counts leave the shop empty, INT32_MAX fills it to 65535, and the last single
    // piece finds no room.
    for (const CountCase& c :
         {CountCase{0, 0}, CountCase{-1, 0}, CountCase{INT32_MIN, 0}, CountCase{INT32_MAX, 65535}, CountCase{1, 65535}})
    {
        Stock(shop, "Herb", c.count, 1);
        EXPECT_EQ(Count(shop, "Herb"), c.stock) << c.count;
    }
    int32_t price = 0;
    EXPECT_EQ(shop->BuyFromUnit(FindRecordByName("Herb"), nullptr, price), 0) << "a full shop buys nothing";
    // Asking for far more than is held empties the shop, so removal is bounded by the stock and
    // not by the count passed in.
    Stock(shop, "Herb", INT32_MAX, 0);
    EXPECT_EQ(Count(shop, "Herb"), 0);

    CRPGUnit* character = PlaceCharacter(14);
    // The same pattern on one character: the counts that add nothing come first and the filling
    // one last, since an earlier fill would carry into the later rows.
    for (const CountCase& c : {CountCase{0, 0}, CountCase{INT32_MIN, 0}, CountCase{-5, 0},
                               CountCase{INT32_MAX, CRPGCharacterData::MaxEntries}})
    {
        Native("AddToInventory", "string,int,int", {Handle(character), Text("Herb"), Word(c.count), 1});
        EXPECT_EQ(Carried(character, "Herb"), c.stock) << c.count;
    }

    // Percentages multiply in 64 bits and the price is kept within 0..INT32_MAX.
    struct PriceCase
    {
        const char* item;
        int32_t soldPercent, buyPercent;
        int32_t sold, bought;
    };
    // Each row gives an item, the two percentages and both expected prices. Herb with INT32_MIN on
    // sales would drop to 0 but is lifted to its buying price, 40. Crown at -50 % is 2147483647 /
    // 2 = 1073741823.5, expected as 1073741824, so the half is rounded up. Crown at +100 % would
    // double past the limit and stays at INT32_MAX.
    const PriceCase prices[] = {
        {"Potion", INT32_MAX, 0, INT32_MAX, 100}, {"Herb", INT32_MIN, 0, 40, 40},
        {"Herb", INT32_MIN, INT32_MIN, 0, 0},     {"Potion", 0, INT32_MAX, INT32_MAX, INT32_MAX},
        {"Crown", 0, 0, INT32_MAX, INT32_MAX},    {"Crown", 100, -50, INT32_MAX, 1073741824},
        {"Crown", INT32_MIN, INT32_MIN, 0, 0},
    };
    // One shop serves every row because a later SetSoldParams or SetBuyParams replaces the earlier
    // values. It is a new shop so that its price groups are still unset for the modifier test
    // below.
    CShopUnit* other = PlaceShop(12);
    for (const PriceCase& c : prices)
    {
        Native("SetSoldParams", "int,int", {Handle(other), Word(c.soldPercent), 0});
        Native("SetBuyParams", "int,int", {Handle(other), Word(c.buyPercent), 0});
        const int32_t type = FindRecordByName(c.item);
        EXPECT_EQ(other->GetSoldPrice(type, nullptr), c.sold) << c.item << " " << c.soldPercent << " " << c.buyPercent;
        EXPECT_EQ(other->GetBuyPrice(type, nullptr), c.bought) << c.item << " " << c.soldPercent << " " << c.buyPercent;
    }
    // A modifier of the smallest percent takes the whole base away.
    Native("SetSoldParams", "int,int", {Handle(other), 0, 100});
    Native("SetBuyParams", "int,int", {Handle(other), 0, 100});
    // Crown belongs to group 0, and only that group's buying modifier is set. The buying base
    // falls to 0, while the selling price keeps its own base and stays at INT32_MAX.
    Native("SetArtefactBuyPriceModifier", "int,int", {Handle(other), 0, Word(INT32_MIN)});
    EXPECT_EQ(other->GetBuyPrice(FindRecordByName("Crown"), nullptr), 0);
    EXPECT_EQ(other->GetSoldPrice(FindRecordByName("Crown"), nullptr), INT32_MAX);
    EXPECT_TRUE(g_shopReports.empty()) << testing::PrintToString(g_shopReports);
}

TEST_F(ShopNatives, AnInventoryGrowsFromTheEndAndShrinksFromTheFront)
{
    CRPGUnit* character = PlaceCharacter(14);
    const uint32_t self = Handle(character);
    // The notices already present are counted first, so the check below measures what the two
    // calls added and does not rely on an empty list.
    const size_t notices = character->GetRecentItems().size();
    Native("AddToInventory", "string,int,int", {self, Text("Herb"), 1, 1});
    Native("AddToInventory", "string,int,int", {self, Text("Potion"), 3, 1});
    EXPECT_EQ(Carried(character, "Potion"), 3);
    // The second call added three potions but left one notice, so notices follow calls and not
    // pieces.
    ASSERT_EQ(character->GetRecentItems().size(), notices + 2) << "one notice a call";
    EXPECT_EQ(character->GetRecentItems().back().typeId, FindRecordByName("Potion"));
    Native("AddToInventory", "string,int,int", {self, Text("Herb"), 1, 1});
    // Two potions go from the front: herb, herb and the last potion are left, in that order.
    Native("AddToInventory", "string,int,int", {self, Text("Potion"), 2, 0});
    const CIntArray& carried = character->GetCharacterData().m_artefacts;
    std::vector<int32_t> left;
    for (int32_t i = 0; i < carried.GetSize(); ++i)
        left.push_back(carried[i]);
    const int32_t herb = FindRecordByName("Herb");
    // Before the removal the list was herb, potion, potion, potion, herb. Taking the first two
    // potions leaves herb, potion, herb, with the remaining pieces still in their old order.
    EXPECT_EQ(left, (std::vector<int32_t>{herb, FindRecordByName("Potion"), herb}));
    EXPECT_EQ(Native("GetRPGCharacterType", "", {self}), 7u);
    // A wrong object would also answer 0 here, but with a report. The empty report list at the end
    // is what shows these zeros to be real skill values.
    EXPECT_EQ(Native("GetRPGSkillDiplomacy", "", {self}), 0u);
    EXPECT_EQ(Native("GetRPGSkillArtefacts", "", {self}), 0u);
    EXPECT_TRUE(g_shopReports.empty()) << testing::PrintToString(g_shopReports);
}

// The save without arguments is (to the profile, to the player, with the death rule, upload, keep the items); the
// one with arguments drops the level's own items with its option.
TEST_F(ShopNatives, SaveRPGCharacterWritesTheCharacterBackWithItsOptions)
{
    // One way of calling the save: the parameter list that picks the native, its arguments,
    // whether the player's record must be overwritten, and how many keys the character keeps.
    struct Case
    {
        const char* form;
        std::vector<int32_t> arguments;
        bool toPlayer;
        int32_t keysLeft;
    };
    // The form without arguments must behave like 1, 1, 0: the player's record is written and the
    // key is kept. With 0, 0, 1 the record stays untouched and the key is gone.
    const Case cases[] = {
        {"", {}, true, 1},
        {"int,int,int", {1, 1, 0}, true, 1},
        {"int,int,int", {0, 0, 1}, false, 0},
    };
    int32_t x = 14;
    for (const Case& c : cases)
    {
        CRPGUnit* character = PlaceCharacter(x);
        // The units of earlier cases stay on the map, so each new character stands two cells
        // further along.
        x += 2;
        character->SetPlayerCharacter(1);
        Native("AddToInventory", "string,int,int", {Handle(character), Text("Key"), 1, 1});
        // Experience above zero together with no hit points makes the death rule visible: any loss
        // takes the value below 100.
        character->GetCharacterData().m_dExperience = 100.0;
        character->SetHitPoints(0);
        CRPGCharacterData& record = m_red->GetGamePlayer()->m_rpgData;
        // The marker shows whether the save reached the player's record. It is set again for each
        // case, because an earlier save has already overwritten it.
        record.m_nMoney = -77;
        std::vector<uint32_t> words{Handle(character)};
        for (int32_t argument : c.arguments)
            words.push_back(Word(argument));
        Native("SaveRPGCharacter", c.form, words);
        const CRPGCharacterData& data = character->GetCharacterData();
        // Always with the death rule: a dead character loses part of its experience.
        EXPECT_LT(data.m_dExperience, 100.0) << c.form;
        EXPECT_EQ(Carried(character, "Key"), c.keysLeft) << c.form;
        EXPECT_EQ(record.m_nMoney != -77, c.toPlayer) << c.form;
        if (c.toPlayer)
        {
            // The whole record is compared, so a save that copied the money but missed another
            // compared field would fail here.
            EXPECT_TRUE(record.SameFields(data)) << c.form;
        }
    }
    EXPECT_TRUE(g_shopReports.empty()) << testing::PrintToString(g_shopReports);
}

TEST_F(ShopNatives, EquipmentIsTakenByNameWhenTheRulesAllowIt)
{
    CMoveable* guard = PlaceUnit("Guard", m_red, 10, 10, false);
    CMoveable* soldier = PlaceUnit("Soldier", m_red, 12, 10, false);
    const uint32_t helm = Text("Helm");
    EXPECT_EQ(Native("AttachEquipment", "string", {Handle(guard), helm}), 1u);
    EXPECT_NE(guard->FindEquipmentByType(FindRecordByName("Helm")), -1);
    EXPECT_EQ(Native("AttachEquipment", "string", {Handle(guard), helm}), 0u) << "held already";
    EXPECT_EQ(Native("AttachEquipment", "string", {Handle(soldier), helm}), 0u) << "its type takes no helmet";
    // A null handle and a rock are both refused without a report, unlike most natives in this
    // suite, which name the wrong object.
    EXPECT_EQ(Native("AttachEquipment", "string", {0, helm}), 0u);
    EXPECT_EQ(Native("AttachEquipment", "string", {Handle(PlaceObject("Rock", nullptr, 20, 20)), helm}), 0u);
    EXPECT_TRUE(g_shopReports.empty()) << "a null or wrong object answers 0 silently";
    EXPECT_EQ(Native("AttachEquipment", "string", {Handle(guard), Text("Nothing")}), 0u);
    // The object is valid this time and the name is not, so the call does report, quoting the name
    // as the script gave it.
    EXPECT_EQ(g_shopReports, (std::vector<std::string>{Report(guard, "AttachEquipment - bad ID('Nothing')")}));
}

// Every wrong call in its row's form: a wrong object, a null name, a name the database does not hold.
TEST_F(ShopNatives, WrongCallsAreReportedInTheirRowsForms)
{
    CShopUnit* shop = PlaceShop(10);
    CRPGUnit* character = PlaceCharacter(14);
    const uint32_t merchant = Handle(shop);
    const uint32_t sage = Handle(character);
    // One wrong call: the native and its parameter list, the words passed, the object whose handle
    // the report must show, and the text after that handle. A 0 among the words stands for a null
    // object or a null name, depending on its place.
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        CGeneric* object;
        std::string report;
    };
    const uint32_t potion = Text("Potion");
    const uint32_t nothing = Text("Nothing");
    const std::vector<Case> cases = {
        {"SaveRPGCharacter", "int,int,int", {merchant, 1, 1, 1}, shop, "SaveRPGCharacter()"},
        {"SaveRPGCharacter", "", {merchant}, shop, "SaveRPGCharacter()"},
        {"GetRPGCharacterType", "", {merchant}, shop, "GetRPGCharacterType()"},
        {"GetRPGSkillDiplomacy", "", {merchant}, shop, "GetRPGSkillDiplomacy()"},
        {"GetRPGSkillArtefacts", "", {merchant}, shop, "GetRPGSkillArtefacts()"},
        {"AddToInventory", "string,int,int", {merchant, potion, 1, 1}, shop, "AddToInventory('Potion')"},
        {"AddToInventory", "string,int,int", {sage, 0, 1, 1}, character, "AddToInventory('(null)')"},
        {"AddToInventory", "string,int,int", {sage, nothing, 1, 1}, character, "AddToInventory-badID()"},
        {"CountInventory", "string", {merchant, potion}, shop, "CountInventory('Potion')"},
        {"CountInventory", "string", {sage, nothing}, character, "CountInventory-badID()"},
        {"AddInventoryToShop", "string,int,int", {sage, potion, 1, 1}, character, "AddInventoryToShop()"},
        {"AddInventoryToShop", "string,int,int", {merchant, 0, 1, 1}, shop, "AddInventoryToShop()"},
        {"AddInventoryToShop", "string,int,int", {merchant, nothing, 1, 1}, shop, "AddInventoryToShop-badID()"},
        {"RemovePlayerInventoryFromShop", "", {sage}, character, "RemovePlayerInventoryFromShop()"},
        {"RemoveAllInventoryFromShop", "", {sage}, character, "RemoveAllInventoryFromShop()"},
        {"SetArtefactSoldPriceModifier", "int,int", {sage, 2, 30}, character, "SetArtefactSoldPriceModifier(2,30)"},
        {"GetArtefactSoldPriceModifier", "int", {sage, 2}, character, "GetArtefactSoldPriceModifier(2)"},
        {"SetArtefactBuyPriceModifier", "int,int", {sage, 3, Word(-4)}, character, "SetArtefactBuyPriceModifier(3,-4)"},
        {"GetArtefactBuyPriceModifier", "int", {sage, 3}, character, "GetArtefactBuyPriceModifier(3)"},
        {"SetSoldParams", "int,int", {sage, 50, 100}, character, "SetSoldParams(50,100)"},
        {"SetBuyParams", "int,int", {sage, 5, 6}, character, "SetBuyParams(5,6)"},
        {"GetShopType", "", {sage}, character, "GetShopType()"},
        {"CountInventoryInShop", "string", {sage, potion}, character, "CountInventoryInShop()"},
        {"CountInventoryInShop", "string", {merchant, nothing}, shop, "CountInventoryInShop-badID()"},
        {"CountInventoryInShop", "", {0}, nullptr, "CountInventoryInShop()"},
        {"CountInventoryObjectsInShop", "", {sage}, character, "CountInventoryObjectsInShop()"},
    };
    // The stock gives wrong calls something to disturb: a refused call that still added or removed
    // potions would move the count away from 2.
    Stock(shop, "Potion", 2, 1);
    for (const Case& c : cases)
    {
        // Clearing before each row limits the comparison to that call, which must leave exactly
        // one report.
        g_shopReports.clear();
        EXPECT_EQ(Native(c.name, c.parameters, c.arguments), 0u) << c.report;
        EXPECT_EQ(g_shopReports, (std::vector<std::string>{Report(c.object, c.report)})) << c.report;
    }
    EXPECT_EQ(Count(shop, "Potion"), 2) << "nothing changed";
    EXPECT_EQ(character->GetCharacterData().m_artefacts.GetSize(), 0);
}

TEST_F(ShopNatives, NoNativeOfTheUnitClassIsLeftToTheStub)
{
    const CNativeTable& table = CNativeTable::Instance();
    std::vector<std::string> stubs;
    int32_t rows = 0;
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        // Indexes without an entry are skipped, as are rows of other classes, so the count below
        // covers this class alone.
        if (entry == nullptr || entry->className != "ScriptUnit")
            continue;
        ++rows;
        if (entry->thunk == nullptr)
            stubs.push_back(std::to_string(index) + " " + entry->name + "(" + entry->parameters + ")");
    }
    // The exact count keeps the test from passing on nothing: if the class name stopped matching,
    // no stub would be found either. It has to be updated when rows of this class are added or
    // removed.
    EXPECT_EQ(rows, 240);
    EXPECT_TRUE(stubs.empty()) << testing::PrintToString(stubs);
}

} // namespace
} // namespace shopnativestest

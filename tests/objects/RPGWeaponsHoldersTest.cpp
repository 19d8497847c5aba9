// Role-playing units: the carried weapon chosen against a target, holders laid and taken on the map, the worn
// pieces whose requirement is no longer met, dropping everything, and the screens' commands.
#include "objects/CPassive.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "players/CLocalPlayer.h"
#include "script/natives/RPGScreenCommands.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/objects/RPGItemsFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace
{

// The tests share one hero from the fixture, standing at 10,10 on level 0; cells, distances and
// carried lists below are all read relative to that unit.
class RPGWeaponsHolders : public RPGItems
{
protected:
    // Answers -1 for an unarmed hero, so a test that needs a weapon first asserts that the type is
    // not -1.
    int32_t WeaponType() const { return m_hero->weapon != nullptr ? m_hero->weapon->GetTypeId() : -1; }
    // Screen commands take plain integers, so an object argument travels as its script handle; a
    // null object goes through the same call to stand for "no such object".
    int32_t Handle(CGeneric* object) { return static_cast<int32_t>(CScriptHandles::Global().HandleOf(object)); }
};

// A kill estimate is a time in ticks, so the smaller one wins. A lesson is the carried form of a
// weapon: choosing it arms the hero and uses up that artefact, while a rejected lesson stays
// carried.
TEST_F(RPGWeaponsHolders, TheCarriedWeaponThatKillsSoonerIsTakenUp)
{
    CRPGUnit* target = Place<CRPGUnit>("Hero", 14, 10);
    ASSERT_NE(target, nullptr);
    const int32_t sword = WeaponType();
    ASSERT_NE(sword, -1);
    const int32_t withSword = m_hero->EstimateKillTicks(sword, target);
    const int32_t withAxe = m_hero->EstimateKillTicks(Id("Axe"), target);
    EXPECT_LT(withAxe, withSword);
    // INT32_MAX makes a type that is no weapon compare as slower than any real estimate.
    EXPECT_EQ(m_hero->EstimateKillTicks(Id("Gem"), target), INT32_MAX) << "no weapon";

    // The weaker lesson is left alone; the stronger is used and leaves the artefacts.
    Carry({"StickLesson"});
    EXPECT_EQ(m_hero->SelectBestWeapon(target), 0);
    EXPECT_EQ(WeaponType(), sword);
    Carry({"AxeLesson"});
    // This only asks: the lesson is still carried afterwards, which is why SelectBestWeapon can
    // take it up on the next line.
    EXPECT_EQ(m_hero->CanFightBetterWith(target), 1);
    EXPECT_EQ(m_hero->SelectBestWeapon(target), 1);
    EXPECT_EQ(WeaponType(), Id("Axe"));
    EXPECT_EQ(CountCarried("AxeLesson"), 0);
    EXPECT_EQ(CountCarried("StickLesson"), 1);

    // Once the axe is worn, the stick is no improvement.
    EXPECT_EQ(m_hero->SelectBestWeapon(target), 0);
}

// FindCarriedHolder answers a position in the carried list, NextCarriedHolderType a type id; both
// give -1 when nothing fits.
TEST_F(RPGWeaponsHolders, CarriedHoldersAreFoundAndCycledByKind)
{
    EXPECT_EQ(m_hero->FindCarriedHolder(1), -1);
    EXPECT_EQ(m_hero->NextCarriedHolderType(-1, 1), -1);
    Carry({"Gem", "Net", "Snare", "Snare", "Cage"});
    // In Gem, Net, Snare, Snare, Cage the first holder of kind 1 is the Snare at index 2. Asking
    // for 0 stops earlier, at the Net at index 1, but still passes over the Gem.
    EXPECT_EQ(m_hero->FindCarriedHolder(1), 2);
    EXPECT_EQ(m_hero->FindCarriedHolder(0), 1);
    struct Case
    {
        const char* current;
        const char* next;
    };
    // Cycling goes by type, not by position: from Snare the second Snare is skipped and Cage
    // follows.
    const Case cases[] = {
        {nullptr, "Snare"}, // the first carried
        {"Snare", "Cage"},  // after it, another type
        {"Cage", "Snare"},  // wrapping round
        {"Gem", "Snare"},   // not a holder of the kind: the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_hero->NextCarriedHolderType(c.current != nullptr ? Id(c.current) : -1, 1), Id(c.next))
            << (c.current != nullptr ? c.current : "none");
}

TEST_F(RPGWeaponsHolders, TheCellsNextToTheUnitAreItsEightNeighboursOnItsLevel)
{
    struct Case
    {
        int32_t x, y, level, next;
    };
    // From 10,10 both offsets may be at most 1, so the diagonal 9,9 counts and 12,10, two cells
    // away, does not. The unit's own cell is not next to it, nor is 11,10 on level 1.
    const Case cases[] = {
        {11, 10, 0, 1}, {9, 9, 0, 1}, {11, 11, 0, 1}, {10, 10, 0, 0}, {12, 10, 0, 0}, {11, 10, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_hero->IsNextToCell(c.x, c.y, c.level), c.next) << c.x << "," << c.y << "," << c.level;
}

// The last argument of CanPlaceHolderAt decides whether the holder must also be carried: with 0
// only the cell and the kind are judged, so the same Snare is refused with 1 and accepted with 0
// while the list is empty.
TEST_F(RPGWeaponsHolders, AHolderIsLaidOnlyOfAKindTheUnitHandlesAndOnlyWhenCarried)
{
    EXPECT_EQ(m_hero->CanPlaceHolderAt(11, 10, 0, Id("Snare"), 1), 0) << "none carried";
    EXPECT_EQ(m_hero->CanPlaceHolderAt(11, 10, 0, Id("Snare"), 0), 1);
    EXPECT_EQ(m_hero->CanPlaceHolderAt(11, 10, 0, Id("Net"), 0), 0) << "kind 3 needs the type's option";
    EXPECT_EQ(m_hero->CanPlaceHolderAt(-1, 10, 0, Id("Snare"), 0), 0) << "outside the map";

    Carry({"Snare"});
    EXPECT_EQ(m_hero->CanPlaceHolderAt(11, 10, 0, Id("Snare"), 1), 1);
    // Laying moves the holder from the carried list to the cell, and the laid one remembers both
    // the unit and the player it came from.
    EXPECT_EQ(m_hero->ActAtPoint(11, 10, 0, Id("Snare")), 1);
    EXPECT_EQ(CountCarried("Snare"), 0);
    CArtefactHolder* laid = FindArtefactHolderAt(11, 10, 0);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->GetOwnerUnit(), m_hero);
    EXPECT_EQ(laid->GetOwnerPlayer(), m_red->GetNumber());
    // An armed holder is neither picked up nor taken over.
    EXPECT_EQ(m_hero->CanPickUpHolderAt(11, 10, 0, 1), 0);
    EXPECT_EQ(m_hero->ActAtPoint2(11, 10, 0), 0);
    EXPECT_EQ(m_hero->CanTakeOverHolderAt(11, 10, 0), 0);
    EXPECT_EQ(m_hero->CanTakeOverHolderAt(12, 10, 0), 0) << "nothing lies there";
}

// The hero's strength falls from 12 to 10 while the Gauntlet is worn. The piece is not lost: it
// leaves the equipment and returns to the carried list in its artefact form, GauntForm.
TEST_F(RPGWeaponsHolders, AWornPieceWhoseRequirementIsNoLongerMetIsCarriedAgain)
{
    CRPGCharacterData& data = m_hero->GetCharacterData();
    // Unpack fills the working fields from the packed form and Pack writes them back. An edit
    // without the closing Pack would be overwritten by the next Unpack.
    data.Unpack();
    data.Strength() = 12;
    data.Pack();
    ASSERT_GE(m_hero->AddEquipmentFromType(Id("Gauntlet"), 1, 1, 0, 1, nullptr), 0);
    EXPECT_GE(m_hero->FindEquipmentByType(Id("Gauntlet")), 0) << "strength 12 is enough";

    data.Unpack();
    data.Strength() = 10;
    data.Pack();
    // The next change of the worn bonuses checks the requirements again.
    ASSERT_GE(m_hero->AddEquipmentFromType(Id("Mail"), 1, 1, 0, 1, nullptr), 0);
    // FindEquipmentByType answers a negative index for a piece not worn. The Mail that set off the
    // check stays on.
    EXPECT_LT(m_hero->FindEquipmentByType(Id("Gauntlet")), 0);
    EXPECT_EQ(CountCarried("GauntForm"), 1);
    EXPECT_GE(m_hero->FindEquipmentByType(Id("Mail")), 0);
    EXPECT_NE(m_hero->GetFlags() & CRPGUnit::FlagInventoryB, 0u);
}

TEST_F(RPGWeaponsHolders, DroppingEverythingLeavesWhatStaysInTheLevel)
{
    // Two Relics are carried so that dropping just the first would fail the count; the Gem is of a
    // type that the drop leaves with the hero.
    Carry({"Relic", "Gem", "Relic"});
    m_hero->DropAllEquipment(0, 1);
    EXPECT_EQ(CountCarried("Relic"), 0);
    EXPECT_EQ(CountCarried("Gem"), 1);
}

// The rows run in order on one hero, shop and chest, so each expected count and sum includes what
// earlier rows did. Moving or adding a row changes the expectations after it.
TEST_F(RPGWeaponsHolders, TheScreensCommandsActOnTheUnitWithBoundedCounts)
{
    auto* shop = Place<CShopUnit>("Merchant", 12, 10);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->AddInventory(Id("Gem"), 5, 1), 1);
    CGeneric* chest = Loose("Chest");
    m_hero->GetCharacterData().m_nMoney = 100;
    const int32_t gem = Id("Gem");
    struct Case
    {
        int32_t command;
        std::vector<int32_t> arguments;
        int32_t gems;  // carried afterwards
        int32_t money; // afterwards
    };
    // Expected sums are built from the shop's own price, read before anything is bought, so the
    // test does not depend on how prices are worked out.
    const int32_t price = shop->GetSoldPrice(gem, m_hero);
    // Gems go 0 to 2 by buying, to 1 by storing and back to 2: INT32_MAX is cut down to the single
    // gem in the chest. Money changes in the first row alone.
    const std::vector<Case> cases = {
        {41, {Handle(shop), gem, 2}, 2, 100 - 2 * price},
        {41, {Handle(shop), gem, INT32_MIN}, 2, 100 - 2 * price}, // a wild count buys nothing
        {188, {Handle(chest), gem, -1}, 1, 100 - 2 * price},      // -1 stores one
        {190, {Handle(chest), gem, INT32_MAX}, 2, 100 - 2 * price},
        {37, {Id("Gold"), -1000}, 2, 100 - 2 * price}, // no negative money drop
        {39, {Handle(nullptr), gem, 1}, 2, 100 - 2 * price}, // no merchant
        {36, {gem}, 2, 100 - 2 * price},                    // a gem cannot be used
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(IsRPGScreenCommand(c.command));
        RunRPGScreenCommand(m_hero, c.command, c.arguments.data(), static_cast<int32_t>(c.arguments.size()));
        EXPECT_EQ(CountCarried("Gem"), c.gems) << c.command;
        EXPECT_EQ(m_hero->GetCharacterData().m_nMoney, c.money) << c.command;
    }
    // Numbers close to handled ones, 41 and 188, must not be claimed as screen commands.
    EXPECT_FALSE(IsRPGScreenCommand(43));
    EXPECT_FALSE(IsRPGScreenCommand(187));
    // Not a role-playing unit: nothing happens.
    const int32_t sell[] = {Handle(m_hero), gem, 1};
    EXPECT_EQ(RunRPGScreenCommand(shop, 39, sell, 3), 0);
}

// Sending only hands a command to the player; ExecuteCommands carries it out, so each count is
// read after that call. The send calls name no acting unit, which is why the hero has to be
// selected first.
TEST_F(RPGWeaponsHolders, TheScreensSendTheirCommandsThroughThePlayersExchange)
{
    auto* shop = Place<CShopUnit>("Merchant", 12, 10);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->AddInventory(Id("Gem"), 5, 1), 1);
    m_hero->GetCharacterData().m_nMoney = 1000;
    CLocalPlayer controller;
    controller.SetPlayer(m_red, 0);
    controller.AddToSelection(m_hero, 0, 0);

    // The count comes before the type here, unlike the argument list in the test above, where the
    // type comes first.
    controller.SendCommand41(shop, 3, Id("Gem"));
    m_red->ExecuteCommands(0);
    EXPECT_EQ(CountCarried("Gem"), 3);
    // A count of -1 means one piece, for selling here and for dropping below: 3 gems become 2,
    // then 1.
    controller.SendCommand39(shop, -1, Id("Gem"));
    m_red->ExecuteCommands(0);
    EXPECT_EQ(CountCarried("Gem"), 2);
    controller.SendCommand37(Id("Gem"), -1);
    m_red->ExecuteCommands(0);
    EXPECT_EQ(CountCarried("Gem"), 1);

    // The controller is a local object, so it lets go of its selections and its player before it
    // goes out of scope.
    for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
        controller.ClearSelection(w);
    controller.SetPlayer(nullptr, -1);
}

} // namespace

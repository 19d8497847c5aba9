// Aura items hand their effects to the units of their side within their radius every 22 steps; the signs of those
// effects run down and are shown while they matter; bonus items add their values while worn and timed bonus items
// remove themselves.
#include "objects/CActive.h"
#include "objects/ObjectCreation.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/equipment/CEffectItem.h"
#include "objects/equipment/CEquipment.h"
#include "objects/units/CMoveable.h"
#include "tests/objects/UnitFixture.h"
#include "tests/support/FuzzSeeds.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>
#include <string>
#include <algorithm>

namespace
{

// "Bannerman" regenerates hit points every 5 ticks and has 30 magic points. "Banner" is an armour aura (10 against
// kind 0) of radius 2 blocks, "Halo" the same for its owner alone, "Beacon" of radius 40. "Sign" is the aura effect
// they show. "Vest": 20 maximum hit points, 50 % magic and a damage bonus of 3 against kind 1. "Tonic" a timed effect
// of 10 ticks with icon byte -3.
constexpr const char* kAuraTypes = R"(
category type 5
record "Bannerman" size 135 @0 0x300111 @1 "AuraMesh" @23 100 @36 5 @37 4 @38 30 @99 1 1 1 1 1 1 @109 "AuraAnim"
record "AuraAnim" size 260 @19 1 @20 1
record "Sign" size 37 @0 0x1021 @1 "M2" @24 -1
record "Banner" size 53 @0 0x221 @1 "M2" @24 -1 @37 8 @38 2 @45 10 @50 "Sign"
record "Halo" size 53 @0 0x221 @1 "M2" @24 -1 @37 8 @38 -1 @45 10 @50 "Sign"
record "Beacon" size 53 @0 0x221 @1 "M2" @24 -1 @37 8 @38 40 @45 10 @50 "Sign"
record "Vest" size 53 @0 0x421 @1 "M2" @24 -1 @45 50 @47 20 @49 3
record "Tonic" size 53 @0 0x10421 @1 "M2" @14 10 @24 -1 @33 -3
record "FuzzAura" size 53 @0 0x221 @1 "M2" @24 -1 @37 0x19 @38 2 @39 3 @40 4 @45 10 @50 "Sign"
record "FuzzTimed" size 53 @0 0x10421 @1 "M2" @14 10 @24 -1 @33 -3
record "FuzzVest" size 53 @0 0x421 @1 "M2" @24 -1 @45 50 @47 20 @49 3
record "FuzzSign" size 37 @0 0x1021 @1 "M2" @24 -1
record "Cloak" size 53 @0 0x221 @1 "M2" @24 -1 @37 4 @38 2
record "OwnCloak" size 53 @0 0x221 @1 "M2" @24 -1 @37 4 @38 -1
)";

// A block is 4 cells wide, so this makes 40 blocks, enough to place a receiver 32 blocks from the
// owner, just past the largest radius.
constexpr int32_t WorldCells = 160;

} // namespace

// Builds a wide world with one player, whose units carry the items under test. Carry puts an item
// on a unit, the tests step that item or the unit by hand, and Sign finds the effect that an aura
// has left on a receiver. Units stand in the open strip along the top edge, where the side has
// seen the blocks.
class AuraItems : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        m_meshes.Register(Mesh("AuraMesh", {4, 1, 1, 1}));
        partest::LoadText(kAuraTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        auto* world = new CW();
        // The world is made here at its own size and registered through the global AddWorld; the
        // leading colons keep a fixture member of the same name from being picked.
        ASSERT_EQ(testsupport::CreateEmptyWorld(*world, WorldCells, WorldCells, 0, 0), 1);
        ASSERT_EQ(::AddWorld(world, 0), 1);
        CGame::SetCurrentWorld(world);
        m_world = world;
        m_player = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        // Only rows 0 to 7 are opened, so units belong on those rows; the tests use row 2.
        for (int32_t y = 0; y < 8; ++y)
        {
            for (int32_t x = 0; x < WorldCells; ++x)
                CellLayers().cellWord[CellIndex(x, y)] = kOpenCell;
        }
        // The side has seen every block.
        for (uint16_t& hidden : CellLayers().hiddenMask[0])
            hidden = 0;
    }
    // The unit belongs to whatever player m_player points to at the time, which the hiding test
    // uses to make an enemy. The result is null when the type gives no unit.
    CMoveable* Unit(int32_t x, int32_t y)
    {
        CMoveable* unit = MakeUnit("Bannerman");
        if (unit != nullptr)
        {
            EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1);
        }
        return unit;
    }
    // Adds one item of the type and returns it as the class asked for. The result is null, with a
    // failed check, if the unit does not take the item, and null without one if the class does not
    // match. The unit owns the item, so the pointer is good only while the item is carried.
    template <class Item>
    static Item* Carry(CActive* unit, const char* type, int32_t keepFull = 0)
    {
        const int32_t index = unit->AddEquipmentFromType(FindRecordByName(type), 1, keepFull, 0, 0, nullptr);
        EXPECT_GE(index, 0) << type;
        return index >= 0 ? dynamic_cast<Item*>(unit->GetEquipment(index)) : nullptr;
    }
    // Returns the first effect sign among the unit's equipment, or null. Aura items are of another
    // class and are passed over, so a unit that carries only its aura gives null.
    static CEffectItem* Sign(CActive* unit)
    {
        for (int32_t i = 0; i < unit->GetEquipmentCount(); ++i)
        {
            if (auto* sign = dynamic_cast<CEffectItem*>(unit->GetEquipment(i)))
                return sign;
        }
        return nullptr;
    }
};

TEST_F(AuraItems, TheRadiusDecidesWhoReceives)
{
    struct Case
    {
        const char* aura;
        int32_t receiverX;
        bool receives;
    };
    // Distance counts in blocks of 4 cells, measured here from block 0, where the owner stands at
    // x 2. So 10 / 4 = 2 is inside the Banner's radius of 2 and 14 / 4 = 3 is not, while 126 / 4 =
    // 31 is the last block that the limited radius reaches.
    const Case cases[] = {
        {"Halo", 5, false},     // the owner alone
        {"Banner", 10, true},   // two blocks away
        {"Banner", 14, false},  // three blocks away
        {"Beacon", 126, true},  // 31 blocks away: a radius of 40 is taken as 31
        {"Beacon", 130, false}, // 32 blocks away
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.receiverX);
        CMoveable* owner = Unit(2, 2);
        CMoveable* receiver = Unit(c.receiverX, 2);
        ASSERT_NE(receiver, nullptr);
        auto* aura = Carry<CLookRoundEquipment>(owner, c.aura);
        ASSERT_NE(aura, nullptr);
        // A step with 4 makes the aura look round at once, without waiting for its period.
        aura->Step(4);
        EXPECT_EQ(owner->GetEffectValue(0), 10);
        EXPECT_EQ(receiver->GetEffectValue(0), c.receives ? 10 : 0);
        EXPECT_EQ(receiver->GetResistance(0), c.receives ? 10 : 0);
        // Both leave the map, or the next case would find them within its aura.
        owner->UnregisterNet(0);
        receiver->UnregisterNet(0);
    }
}

TEST_F(AuraItems, BlocksTheSideNeverSawGiveNothing)
{
    CMoveable* owner = Unit(2, 2);
    CMoveable* receiver = Unit(6, 2);
    auto* aura = Carry<CLookRoundEquipment>(owner, "Banner");
    ASSERT_NE(aura, nullptr);
    // The receiver at x 6 stands in block 6 / 4 = 1, well within the Banner's radius. Setting bit
    // 0 hides that block from side 0, so the distance cannot be the reason why nothing arrives.
    CellLayers().hiddenMask[0][BlockIndex(1, 0)] = 1;
    aura->Step(8);
    EXPECT_EQ(owner->GetEffectValue(0), 10);
    EXPECT_EQ(receiver->GetEffectValue(0), 0);
    CellLayers().hiddenMask[0][BlockIndex(1, 0)] = 0;
}

TEST_F(AuraItems, AForcedStepLooksRoundAtOnceAndRestartsThePeriod)
{
    CMoveable* owner = Unit(2, 2);
    auto* aura = Carry<CLookRoundEquipment>(owner, "Halo");
    ASSERT_NE(aura, nullptr);
    // Ordinary steps only count down, and five of them are too few to bring a look round.
    for (int32_t i = 0; i < 5; ++i)
        aura->Step(1);
    EXPECT_EQ(Sign(owner), nullptr);
    aura->Step(4);
    ASSERT_NE(Sign(owner), nullptr);
    EXPECT_EQ(aura->GetCountdown(), CLookRoundEquipment::Period - 1);
    // The next look round comes 22 steps later: the sign's countdown shows when it was refreshed.
    for (int32_t i = 0; i < CLookRoundEquipment::Period - 1; ++i)
        aura->Step(1);
    // A mark unlike the refresh value. Nothing steps the sign in this test, so only a new look
    // round can set it back to RefreshSteps.
    Sign(owner)->m_chTicksLeft = 3;
    aura->Step(1);
    EXPECT_EQ(Sign(owner)->m_chTicksLeft, CEffectItem::RefreshSteps);
}

TEST_F(AuraItems, AnArmourEffectEndsOnThe23rdStepAfterItsLastRefresh)
{
    CMoveable* owner = Unit(2, 2);
    auto* aura = Carry<CLookRoundEquipment>(owner, "Halo");
    aura->Step(4);
    CEffectItem* sign = Sign(owner);
    ASSERT_NE(sign, nullptr);
    // The countdown starts at 22 and stands at 0 after these steps with the effect still in force.
    // The next step takes it to -1, and that ends it.
    for (int32_t i = 0; i < CEffectItem::RefreshSteps; ++i)
        sign->Step(1);
    EXPECT_EQ(sign->m_bFinished, 0);
    EXPECT_EQ(owner->GetEffectValue(0), 10);
    sign->Step(1);
    EXPECT_EQ(sign->m_bFinished, 1);
    EXPECT_EQ(sign->IsShown(), 0);
    EXPECT_EQ(owner->GetEffectValue(0), 0);
    // The ended sign stays with its owner, still, and the next look round takes it up again.
    sign->Step(1);
    EXPECT_EQ(Sign(owner), sign);
    EXPECT_EQ(sign->m_chTicksLeft, -1);
    aura->Step(4);
    EXPECT_EQ(Sign(owner), sign);
    // The aura item and one sign: the ended sign was refreshed in place and no second one was
    // added.
    EXPECT_EQ(owner->GetEquipmentCount(), 2);
    EXPECT_EQ(sign->m_bFinished, 0);
    EXPECT_EQ(sign->m_chTicksLeft, CEffectItem::RefreshSteps);
    EXPECT_EQ(owner->GetEffectValue(0), 10);
}

TEST_F(AuraItems, ARegenerationSignShowsOnlyWhileTheUnitRegenerates)
{
    CMoveable* unit = Unit(2, 2);
    // The first argument selects the kind of effect; 2 gives the sign for hit point regeneration.
    unit->ApplyEffect2(2, FindRecordByName("Sign"), 0);
    CEffectItem* sign = Sign(unit);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->m_wKind, CEffectItem::KindHPRegen);
    unit->InitRegenFlag();
    EXPECT_EQ(sign->IsShown(), 0); // full health
    // Half of the 100 hit points leaves something to regenerate, and that alone makes the sign
    // visible.
    unit->SetHitPoints(50);
    EXPECT_EQ(sign->IsShown(), 1);
}

TEST_F(AuraItems, AHidingAuraHidesItsSideFromEveryOtherSideUntilThePeriodAfterNext)
{
    struct Case
    {
        const char* aura;
        bool allyHidden;
    };
    CPlayer* const ours = m_player;
    // This is side 1, so its bit in the detection masks is 0x2.
    CPlayer* const theirs = AddPlayer(1, CGamePlayer::ControlComputer, 0);
    for (const Case c : {Case{"Cloak", true}, Case{"OwnCloak", false}})
    {
        SCOPED_TRACE(c.aura);
        CMoveable* owner = Unit(2, 2);
        CMoveable* ally = Unit(6, 2);
        // Unit reads m_player, so it is switched for one call. The enemy stands in the same block
        // as the ally, so only its side can keep it out of the effect.
        m_player = theirs;
        CMoveable* enemy = Unit(7, 2);
        m_player = ours;
        ASSERT_NE(enemy, nullptr);
        auto* cloak = Carry<CLookRoundEquipment>(owner, c.aura);
        ASSERT_NE(cloak, nullptr);
        cloak->Step(4);
        // Every side but the owner's has the hidden units detected, so their sight passes skip them.
        EXPECT_EQ(owner->GetDetectedMask(), 0xFFFE);
        EXPECT_EQ(ally->GetDetectedMask(), c.allyHidden ? 0xFFFE : 0);
        EXPECT_EQ(enemy->GetDetectedMask(), 0);
        // No look round happens between the two updates. The first still reports side 1's bit and
        // the second clears it, so the hiding outlasts one update and then ends by itself.
        owner->UpdateSeenMasks(0);
        EXPECT_EQ(owner->IsDetectedBy(0x2), 0x2);
        owner->UpdateSeenMasks(0);
        EXPECT_EQ(owner->IsDetectedBy(0x2), 0);
        for (CMoveable* unit : {owner, ally, enemy})
            unit->UnregisterNet(0);
    }
}

TEST_F(AuraItems, BonusItemsAddWhileWornAndTakeBackWhenRemoved)
{
    struct Case
    {
        int32_t keepFull;
        int32_t magicAfter;
    };
    // The Vest adds 50 percent of 30, so the maximum becomes 30 + 15 = 45. With keepFull the full
    // unit is topped up to 45; without it the points stay at 30 and only the maximum grows.
    for (const Case c : {Case{1, 45}, Case{0, 30}})
    {
        SCOPED_TRACE(c.keepFull);
        CMoveable* unit = Unit(2, 2);
        // The unit must be full before the Vest goes on, since the case with keepFull is about a
        // full unit staying full.
        unit->RefillMagic();
        ASSERT_EQ(unit->GetMagicPoints(), 30);
        const int32_t hitPoints = unit->GetMaxHitPoints();
        Carry<CArmourItem>(unit, "Vest", c.keepFull);
        EXPECT_EQ(unit->GetMaxMagicPoints(), 45);
        EXPECT_EQ(unit->GetMagicPoints(), c.magicAfter);
        EXPECT_EQ(unit->GetMaxHitPoints(), hitPoints + 20);
        EXPECT_EQ(unit->damageAdd2[1], 3);
        unit->RemoveEquipmentAt(unit->FindEquipmentByType(FindRecordByName("Vest")));
        EXPECT_EQ(unit->GetMaxMagicPoints(), 30);
        EXPECT_EQ(unit->GetMaxHitPoints(), hitPoints);
        EXPECT_EQ(unit->damageAdd2[1], 0);
        unit->UnregisterNet(0);
    }
}

TEST_F(AuraItems, ATimedEffectGoesOnTheEleventhStepWithItsIconFromTheType)
{
    CMoveable* unit = Unit(2, 2);
    auto* tonic = Carry<C10421>(unit, "Tonic");
    ASSERT_NE(tonic, nullptr);
    // The icon byte of -3 in the Tonic record comes out as button icon 4.
    EXPECT_EQ(tonic->GetButtonIcon(), 4);
    EXPECT_EQ(tonic->GetTicksLeft(), 10);
    // Ten steps use up the 10 ticks and return 1 with the item still carried. The eleventh returns
    // 0 and the item has left the equipment, so tonic must not be used after it.
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(tonic->Step(1), 1) << i;
    EXPECT_EQ(unit->GetEquipmentCount(), 1);
    EXPECT_EQ(tonic->Step(1), 0);
    EXPECT_EQ(unit->GetEquipmentCount(), 0);
}

TEST_F(AuraItems, MagicRegenerationReturnsOnlyAfterTheLastBlockingEffect)
{
    CMoveable* unit = Unit(2, 2);
    auto* first = Carry<C10421>(unit, "Tonic");
    auto* second = Carry<C10421>(unit, "Tonic");
    ASSERT_NE(second, nullptr);
    unit->SetMagicRegenFlag(true);
    // The first argument is the number of ticks. With one more step to leave, the first effect
    // goes on step 2 and the second on step 4, so two steps in each loop bring the unit to one
    // effect and then to none.
    first->Start(1, 4, 1);
    second->Start(3, 4, 1);
    EXPECT_EQ(unit->GetFlags() & CActive::FlagMagicRegen, 0u);
    for (int32_t i = 0; i < 2; ++i)
        unit->CActive::Step(0);
    EXPECT_EQ(unit->GetEquipmentCount(), 1);
    EXPECT_EQ(unit->GetFlags() & CActive::FlagMagicRegen, 0u);
    for (int32_t i = 0; i < 2; ++i)
        unit->CActive::Step(0);
    EXPECT_EQ(unit->GetEquipmentCount(), 0);
    EXPECT_NE(unit->GetFlags() & CActive::FlagMagicRegen, 0u);
}

// An aura item, a timed effect, a bonus item and an aura-effect sign in the middle of its countdown read back byte for
// byte; the object-archive fuzz target's seeds are these forms.
TEST_F(AuraItems, AuraItemsAndTimedEffectsReadBackByteForByte)
{
    for (const char* type : {"FuzzAura", "FuzzTimed", "FuzzVest", "FuzzSign"})
    {
        SCOPED_TRACE(type);
        CGeneric* item = CreateObjectOfType(FindRecordByName(type));
        ASSERT_NE(item, nullptr) << type;
        if (auto* sign = dynamic_cast<CEffectItem*>(item))
        {
            const uint8_t values[CEffectItem::EffectValues] = {10, 20, 5, 0, 7};
            sign->m_wKind = CEffectItem::KindArmour;
            sign->m_nValue = 3;
            // Refresh sets the countdown to its full length, so the 9 has to be written after it
            // to save a sign in mid-countdown.
            sign->Refresh(values);
            sign->m_chTicksLeft = 9;
        }
        const std::vector<uint8_t> form = SaveObject(item);
        // The seed is written before the form is loaded, so it exists even when loading fails.
        testsupport::WriteObjectArchiveSeed(std::string("equipment_") + type, form);
        CGeneric* back = LoadObject(form);
        ASSERT_NE(back, nullptr) << type;
        EXPECT_EQ(back->GetClassId(), item->GetClassId()) << type;
        EXPECT_EQ(SaveObject(back), form) << type;
        // No unit carries these two objects, so the test holds their references and gives both
        // back.
        back->Release();
        item->Release();
    }
}

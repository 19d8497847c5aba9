// The equipment list of active objects, timed effects and damage values.
#include "core/MathTables.h"
#include "objects/C411.h"
#include "objects/CMoveable.h"
#include "objects/ObjectCreation.h"
#include "objects/active/TypeDefaultValues.h"
#include "objects/equipment/CEffectItem.h"
#include "objects/equipment/CMagic.h"
#include "tests/objects/ActiveTestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{

// The bearer's slots 0 and 1 take group 1, slotless items groups 2 and 4; its default item is the club. Its damage
// values are 50, 20, 50, 0, 0 and its class percentages 10, 0, 0, 0.
constexpr const char* kEquipmentTypes = R"(
category type 5
record "Bearer" size 92 @0 0x111 @1 "M1" @23 100 @36 5 @37 3 @38 40 @40 50 @41 20 @42 50 @45 10 @51 1 @52 1 @59 6 @62 "Club"
record "Archer" size 92 @0 0x111 @1 "M1" @25 5 @29 9 @40 1 @62 "Bow" @64 "Shard" @66 "Mail" @68 "Cape"
record "Harvester" size 141 @0 0x2300111 @1 "M1" @23 100 @109 "Anim"
record "Walker" size 135 @0 0x300111 @1 "M1" @23 100 @50 0x10000 @109 "Anim"
record "Anim" size 1
record "Arrow" size 59 @0 0x10411 @1 "M1" @38 5 @39 0 @40 7 @43 1 @44 2 @45 3 @46 4
record "Dart" size 59 @0 0x10411 @1 "M1" @38 5 @39 0 @40 7 @43 1 @44 2 @45 3 @46 4 @47 9 @48 4 @51 6 @52 3
record "Boon" size 37 @0 0x1021 @1 "M2" @24 -1
record "Flash" size 36 @0 0x20411 @1 "M2"
record "Bane" size 37 @0 0x1021 @1 "M2" @24 -1
category type 3
record "Pebble" size 50 @0 0x211 @1 "M3"
category type 2
record "Knife" size 37 @0 0x21 @1 "M2" @24 0 @25 1 @26 1 @27 "Pebble"
record "Sabre" size 37 @0 0x21 @1 "M2" @24 0 @25 1 @26 2 @27 "Pebble"
category type 2
record "Club" size 37 @0 0x21 @1 "M2" @24 0 @25 1 @27 "Pebble"
record "Ring" size 37 @0 0x21 @1 "M2" @24 -1 @25 2 @27 "Pebble"
record "Amulet" size 37 @0 0x21 @1 "M2" @24 -1 @25 2 @26 5 @27 "Pebble"
record "Shard" size 100 @0 0x821 @1 "M2" @24 -1 @37 1 @44 10
record "Shard2" size 100 @0 0x821 @1 "M2" @24 -1 @37 1 @44 10
record "Glow" size 100 @0 0x821 @1 "M2" @24 -1 @37 3 @44 90
record "Spark" size 100 @0 0x821 @1 "M2" @24 -1 @37 2 @44 10
  requires "Lore"
record "Mail" size 53 @0 0x421 @1 "M2" @24 -1 @39 2 @41 3 @43 4
record "Cape" size 53 @0 0x10421 @1 "M2" @24 -1 @39 1
record "Lens" size 53 @0 0x221 @1 "M2" @24 -1 @37 4
record "Bow" size 64 @0 0x121 @1 "M2" @24 1 @25 1 @38 6 @52 "Arrow" @56 3 @57 1
)";

// A unit that flies.
class Flyer : public CMoveable
{
public:
    // The tests make flyer and walker from the same record, so this answer alone makes their
    // attack scores differ.
    int32_t IsFlyingKind() override { return 1; }
};

} // namespace

class ActiveEquipment : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        LoadTypes(kEquipmentTypes);
    }
    static int32_t Type(const char* name) { return FindRecordByName(name); }
    // The result is an index into the unit's equipment list, not a button. After a removal the
    // tests look the index up again instead of reusing an old one.
    static int32_t Add(CActive* unit, const char* name)
    {
        return unit->AddEquipmentFromTypeNoOut(Type(name), 1, 1, 0, 0);
    }
};

TEST_F(ActiveEquipment, AddingAndRemovingKeepsTheMagicMask)
{
    activetest::TestActive* unit = Make("Bearer");
    const int32_t first = Add(unit, "Shard");
    Add(unit, "Shard2");
    Add(unit, "Glow");
    // The mask holds one bit per kind, not per item: three items of kinds 1, 1 and 3 give two
    // bits. A removal may therefore clear a bit only when no other item of that kind is left.
    EXPECT_EQ(unit->GetMagicMask(), CActive::MagicBit(1) | CActive::MagicBit(3));
    // One of two items of kind 1 goes: the kind stays with the other.
    unit->RemoveEquipmentAt(first);
    EXPECT_EQ(unit->HasMagicKind(1), 1);
    ASSERT_GE(unit->FindMagic(1), 0);
    EXPECT_EQ(unit->GetEquipment(unit->FindMagic(1))->GetTypeId(), Type("Shard2"));
    unit->RemoveEquipment(unit->GetEquipment(unit->FindMagic(1)));
    EXPECT_EQ(unit->HasMagicKind(1), 0);
    EXPECT_EQ(unit->FindMagic(1), -1);
    EXPECT_EQ(unit->HasMagicKind(3), 1);
    // Not held: the list's length.
    CGeneric* stray = CreateObjectOfType(Type("Ring"));
    // A miss is reported differently here than by FindMagic, which answers -1, so a caller has to
    // compare the result with the count.
    EXPECT_EQ(unit->RemoveEquipment(stray), unit->GetEquipmentCount());
    stray->Release();
    unit->Release();
}

TEST_F(ActiveEquipment, ButtonsNameSlotsMagicKindsAndItemValues)
{
    activetest::TestActive* unit = Make("Bearer");
    const int32_t knife = Add(unit, "Knife");
    const int32_t shard = Add(unit, "Shard");
    const int32_t lens = Add(unit, "Lens");
    const int32_t ring = Add(unit, "Ring");
    // Low numbers name slots: 0 finds the knife, 1 finds a slot with nothing in it. Magic kinds
    // count from 8, so the shard's kind 1 gives 9, and 11 would be kind 3, which is not held. Item
    // values count from 34, so the lens's 4 gives 38. The bare bases 8 and 34 find nothing, and
    // neither does -1.
    const std::pair<int32_t, int32_t> buttons[] = {{0, knife}, {1, -1}, {8, -1}, {9, shard}, {11, -1},
                                                   {38, lens}, {34, -1}, {-1, -1}};
    for (const auto& [button, index] : buttons)
        EXPECT_EQ(unit->FindEquipmentByButton(button), index) << button;
    EXPECT_EQ(unit->GetEquipmentButtonId(knife), 0);
    EXPECT_EQ(unit->GetEquipmentButtonId(shard), 9);
    EXPECT_EQ(unit->GetEquipmentButtonId(lens), 38);
    EXPECT_EQ(unit->GetEquipmentButtonId(ring), -1);
    unit->Release();
}

TEST_F(ActiveEquipment, ItemsWithASlotStartAtTheSharedFrame)
{
    m_meshes.Register(Mesh("M2", {7, 1, 1, 1}));
    activetest::TestActive* unit = Make("Bearer");
    const int32_t bow = Add(unit, "Bow");
    // Nothing random goes in. The low 16 bits of the type number plus 1 are wrapped to 0 to 255
    // for the table, and the remainder by the registered mesh's 7 keeps the result within its
    // frames, so bows of one type start alike.
    const int32_t expected = NoiseByteTable[(1 + (Type("Bow") & 0xFFFF)) & 255] % 7;
    EXPECT_EQ(unit->GetEquipment(bow)->GetAnimFrame(0), expected);
    unit->Release();
}

TEST_F(ActiveEquipment, TakingFollowsSlotsGroupsAndTiers)
{
    activetest::TestActive* unit = Make("Bearer");
    EXPECT_EQ(unit->CanTakeEquipment(Type("Knife"), 0), 1);
    EXPECT_EQ(unit->CanTakeEquipment(Type("Boon"), 0), 0); // no group of a slotless mask
    EXPECT_EQ(unit->CanTakeEquipment(Type("Pebble"), 0), 0); // not equipment
    EXPECT_EQ(unit->CanTakeEquipment(Type("Ring"), 0), 1);
    EXPECT_EQ(unit->TakeEquipment(Type("Knife"), 0), 1);
    // The sabre (tier 2) replaces the knife (tier 1); the knife does not come back.
    EXPECT_EQ(unit->CanTakeBetterEquipment(Type("Sabre"), 0), 1);
    // Preset to a number that is no type, so the check passes only if the call itself writes the
    // knife's type.
    int32_t replaced = -2;
    unit->AddEquipmentFromType(Type("Sabre"), 0, 0, 0, 1, &replaced);
    EXPECT_EQ(replaced, Type("Knife"));
    EXPECT_EQ(unit->GetEquipmentCount(), 1);
    // With the tier 2 sabre in the slot, a tier 1 knife is no improvement. A second argument of 1
    // lifts the refusal, here and for the amulet below; with 0 the item already held counts.
    EXPECT_EQ(unit->CanTakeBetterEquipment(Type("Knife"), 0), 0);
    EXPECT_EQ(unit->CanTakeBetterEquipment(Type("Knife"), 1), 1);
    // A slotless item sharing a group is refused while the other is held.
    Add(unit, "Ring");
    // Ring and amulet are both of group 2. The amulet's tier 5 does not help it, because this
    // query goes by the shared group and does not compare tiers.
    EXPECT_EQ(unit->CanTakeEquipment(Type("Amulet"), 0), 0);
    EXPECT_EQ(unit->CanTakeEquipment(Type("Amulet"), 1), 1);
    unit->Release();
}

TEST_F(ActiveEquipment, DefaultsAndTheNewestResearchCannotBeDropped)
{
    activetest::Side own(1);
    // The drop rules consult what the side has researched, so the store is set up first and the
    // unit gets its player before any item is added.
    own.gamePlayer.GetResearchStore().Init(&own.gamePlayer, 0);
    activetest::TestActive* unit = Make("Bearer");
    unit->SetPlayer(own.player);
    const int32_t club = Add(unit, "Club");
    const int32_t knife = Add(unit, "Knife");
    const int32_t ring = Add(unit, "Ring");
    const int32_t shard = Add(unit, "Shard");
    EXPECT_EQ(unit->CanDropEquipment(club), 0);  // a default item
    EXPECT_EQ(unit->CanDropEquipment(knife), 0); // the side's newest of its category
    EXPECT_EQ(unit->CanDropEquipment(shard), 0); // no ground object
    EXPECT_EQ(own.player->FindResearchedUpgrade(Type("Sabre")), Type("Knife"));
    // A role-playing game lifts the research rule and frees the knife, but the rule on default
    // items stays, so the club is still refused.
    g_bRPGGame = 1;
    EXPECT_EQ(unit->CanDropEquipment(club), 0);
    EXPECT_EQ(unit->CanDropEquipment(knife), 1);
    g_bRPGGame = 0;
    EXPECT_EQ(unit->CanDropEquipment(ring), 1); // newer than the club, its category's researched item
    unit->Release();
}

TEST_F(ActiveEquipment, DroppingPutsTheGroundObjectBesideTheHolder)
{
    CW* world = AddWorld(0);
    activetest::Side own(1);
    activetest::TestActive* unit = Make("Bearer");
    unit->SetPlayer(own.player);
    unit->CreatePos(10, 10, 0, 0, 0, 1);
    const int32_t sabre = Add(unit, "Sabre");
    // Button 8 names no item, so the answer is 0 and nothing leaves the list. The index of the
    // sabre is still good for the next call.
    EXPECT_EQ(unit->DropEquipmentByButton(8), 0);
    EXPECT_EQ(unit->DropEquipment(sabre, 1, 0), 1);
    // The default club took the sabre's slot.
    ASSERT_EQ(unit->GetEquipmentCount(), 1);
    EXPECT_EQ(unit->GetEquipment(0)->GetTypeId(), Type("Club"));
    (void)world;
    unit->UnregisterNet(0);
    unit->Release();
}

TEST_F(ActiveEquipment, EffectChannelsLastWhileAppliedEveryPeriod)
{
    activetest::TestActive* unit = Make("Bearer");
    unit->ApplyEffect1(20, Type("Boon"), 7);
    ASSERT_EQ(unit->FindEffectItem(1), 0);
    auto* item = static_cast<CEffectItem*>(unit->GetEquipment(0));
    EXPECT_EQ(item->m_nValue, 7);
    // Each round ends one period and applies the effect again in the next. The weaker 10 is enough
    // to keep the channel going, but the larger strength wins, so it stays at 20 and the item is
    // not finished.
    for (int32_t period = 0; period < 3; ++period)
    {
        unit->ExpireEffects();
        unit->ApplyEffect1(10, Type("Boon"), 7); // weaker: the strength stays
        EXPECT_EQ(unit->GetEffectStrength(0x01), 20);
        EXPECT_EQ(item->m_bFinished, 0);
    }
    // Ending takes two calls. The first still finds the application made in the loop and leaves
    // bit 0x100, the companion of 0x01 eight bits higher. The second finds no new application, so
    // the strength drops to 0 and the item is finished.
    unit->ExpireEffects();
    EXPECT_NE(unit->GetEffectChannels() & 0x100, 0); // applied last period
    unit->ExpireEffects();                            // a period without it
    EXPECT_EQ(unit->GetEffectStrength(0x01), 0);
    EXPECT_EQ(item->m_bFinished, 1);
    unit->Step(0); // the finished item stays, neither shown nor stepped
    EXPECT_EQ(unit->FindEffectItem(1), 0);
    EXPECT_EQ(item->IsShown(), 0);
    // The next application takes the same item up again with its value; nothing new is made.
    unit->ApplyEffect1(5, Type("Boon"), 9);
    EXPECT_EQ(unit->GetEffectStrength(0x01), 5);
    ASSERT_EQ(unit->GetEquipmentCount(), 1);
    EXPECT_EQ(unit->GetEquipment(0), item);
    EXPECT_EQ(item->m_bFinished, 0);
    EXPECT_EQ(item->m_nValue, 9);
    EXPECT_EQ(item->IsShown(), 1);
    // An ended item of another type gives way to the new one.
    unit->ExpireEffects();
    unit->ExpireEffects();
    ASSERT_EQ(item->m_bFinished, 1);
    unit->ApplyEffect1(5, Type("Bane"), 3);
    ASSERT_EQ(unit->GetEquipmentCount(), 1);
    EXPECT_EQ(unit->GetEquipment(0)->GetTypeId(), Type("Bane"));
    EXPECT_EQ(static_cast<CEffectItem*>(unit->GetEquipment(0))->m_nValue, 3);
    unit->Release();
}

TEST_F(ActiveEquipment, ChannelsApplyOnlyWhereTheyMayAndNotToTheImmune)
{
    struct Case
    {
        const char* type;
        int32_t channel;
        // Serves two checks: as yes or no for the channel bit, and as the number of items
        // expected, because an accepted effect adds one item and a refused one adds none.
        int32_t applies;
    };
    const Case cases[] = {
        {"Bearer", 0x08, 0},    // harvesters only
        {"Harvester", 0x08, 1}, //
        {"Harvester", 0x02, 0}, // no hit-point regeneration period
        {"Bearer", 0x02, 1},    //
        {"Bearer", 0x04, 1},    //
        {"Walker", 0x01, 0},    // no damage values (and immune)
        {"Bearer", 0x10, 0},    // class 0x11300111 only
    };
    for (const Case& c : cases)
    {
        auto* unit = static_cast<CActive*>(CreateObjectOfType(Type(c.type)));
        ASSERT_NE(unit, nullptr);
        // Each channel has its own method, so the bit from the table is mapped to a call here. The
        // default branch stands for 0x10; a new channel in the table needs its own case or it
        // would be applied as that one.
        switch (c.channel)
        {
        case 0x01: unit->ApplyEffect1(3, Type("Boon"), 0); break;
        case 0x02: unit->ApplyEffect2(3, Type("Boon"), 0); break;
        case 0x04: unit->ApplyEffect4(3, Type("Boon"), 0); break;
        case 0x08: unit->ApplyEffect8(3, Type("Boon"), 0); break;
        default: unit->ApplyEffect16(3, Type("Boon"), 0); break;
        }
        EXPECT_EQ((unit->GetEffectChannels() & c.channel) != 0, c.applies != 0) << c.type << " " << c.channel;
        EXPECT_EQ(unit->GetEquipmentCount(), c.applies) << c.type << " " << c.channel;
        unit->Release();
    }
}

TEST_F(ActiveEquipment, EffectValuesAreTheStrongestOfTheUnfinishedItems)
{
    auto* walker = static_cast<CActive*>(CreateObjectOfType(Type("Walker")));
    // An item's values are replaced as a whole. Value 2 falls from 9 to 2 with the second array
    // although 9 was stronger: the strongest is sought among different items, not among successive
    // applications to one item.
    const uint8_t first[5] = {3, 0, 9, 0, 0};
    const uint8_t second[5] = {5, 1, 2, 0, 0};
    walker->ApplyEffect32(first, Type("Boon"), 0);
    walker->ApplyEffect32(second, Type("Boon"), 0); // the same item takes the new values
    EXPECT_EQ(walker->GetEquipmentCount(), 1);
    EXPECT_EQ(walker->GetEffectValue(0), 5);
    EXPECT_EQ(walker->GetEffectValue(2), 2);
    EXPECT_EQ(walker->GetEffectChannels() & 0x2020, 0x2020);
    const uint8_t none[5] = {};
    // Five zeros switch the channel off at once: bit 0x20 and its companion 0x2000 are both gone
    // without a call to ExpireEffects.
    walker->ApplyEffect32(none, Type("Boon"), 0);
    EXPECT_EQ(walker->GetEffectChannels() & 0x2020, 0);
    walker->Release();
    activetest::TestActive* still = Make("Bearer"); // not a moving unit
    still->ApplyEffect32(first, Type("Boon"), 0);
    EXPECT_EQ(still->GetEquipmentCount(), 0);
    still->Release();
}

TEST_F(ActiveEquipment, DamageValuesCombineLevelEffectsAndWeapons)
{
    activetest::TestActive* unit = Make("Bearer");
    unit->SetExperienceLevel(1); // 10 percent
    unit->ApplyEffect1(20, -1, 0);
    EXPECT_EQ(unit->GetWeaponValue(0), 65); // 50 + 50 * 30 / 100
    // The percentages of level and effect are added before they are applied: 10 + 20 = 30, so kind
    // 1 becomes 20 + 20 * 30 / 100 = 26. Kind 2 gets the level's 10 alone: 50 + 50 * 10 / 100 =
    // 55.
    EXPECT_EQ(unit->GetWeaponValue(1), 26);
    EXPECT_EQ(unit->GetWeaponValue(2), 55); // the effect leaves kind 2 alone
    int32_t damage[5];
    EXPECT_EQ(unit->GetWeaponValues(damage), 0);
    EXPECT_EQ(unit->GetMaxWeaponRange(), -1);
    Add(unit, "Bow");
    EXPECT_EQ(unit->GetWeaponValues(damage), 1);
    // The arrow's damage is added afterwards and not raised by the percentages: 65 + 5 = 70, 26 +
    // 0 = 26 and 55 + 7 = 62.
    const int32_t expected[5] = {70, 26, 62, 0, 0};
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(damage[k], expected[k]) << k;
    int32_t percent[4];
    EXPECT_EQ(unit->GetClassPercentages(percent), 1);
    // The bearer's 10 and the arrow's 1 are simply added. The level does not raise this value, or
    // the result would be 12.
    EXPECT_EQ(percent[0], 11);
    EXPECT_EQ(percent[3], 4);
    int32_t damageSum = 0;
    int32_t weaponSum = 0;
    EXPECT_EQ(unit->GetWeaponSums(damageSum, weaponSum), 1);
    // The two sums keep unit and weapon apart: 65 + 26 + 55 = 146 with the percentages included,
    // and 5 + 0 + 7 = 12 for the arrow.
    EXPECT_EQ(damageSum, 146);
    EXPECT_EQ(weaponSum, 12);
    EXPECT_EQ(unit->GetMaxWeaponRange(), 7); // 6 + the level's cell
    int32_t flags = 0;
    EXPECT_EQ(unit->GetWeaponMode(flags), 3);
    EXPECT_EQ(flags, 0x04);
    unit->Release();
}

TEST_F(ActiveEquipment, AttackScoresNeedTheTargetsKind)
{
    activetest::TestActive* unit = Make("Bearer");
    Add(unit, "Bow"); // ground targets only
    auto* flyer = new Flyer();
    ASSERT_EQ(flyer->InitFromType(Type("Walker")), 1);
    auto* walker = static_cast<CActive*>(CreateObjectOfType(Type("Walker")));
    EXPECT_EQ(unit->AttackScoreAgainst(flyer, 0), 0);
    EXPECT_GT(unit->AttackScoreAgainst(walker, 0), 0);
    const int32_t damage[5] = {10, 0, 0, 0, 0};
    const int32_t percent[4] = {};
    // This score is worked out from the values passed in. With flags 0x02 the flyer scores and the
    // walker does not, the reverse of the bow, whose flags in the test above are 0x04.
    EXPECT_GT(unit->AttackScore(damage, percent, 3, 0x02, flyer, 0), 0);
    EXPECT_EQ(unit->AttackScore(damage, percent, 3, 0x02, walker, 0), 0);
    walker->Release();
    flyer->Release();
    unit->Release();
}

TEST_F(ActiveEquipment, MagicIsCastOnlyWhenUsable)
{
    activetest::TestActive* unit = Make("Bearer");
    Add(unit, "Shard"); // costs 10 of the 40 magic points
    Add(unit, "Glow");  // costs 90
    unit->RefreshMagicAvailability();
    EXPECT_EQ(unit->HasUsableMagic(1), 1);
    EXPECT_EQ(unit->HasUsableMagic(3), 0);
    // Kind 1 without its shield type fails once its cost is paid.
    EXPECT_EQ(unit->CastMagic(1), 0);
    // The cost is taken before the cast is known to succeed, and a failure does not pay it back:
    // 40 - 10 = 30.
    EXPECT_EQ(unit->GetMagicPoints(), 30);
    EXPECT_EQ(unit->CastMagic(3), 0);
    EXPECT_EQ(unit->CastMagic(2), 0);
    unit->UseMagicPoints(25);
    // 30 - 25 leaves 5, less than the shard's 10. No refresh is called in between, so spending
    // points is enough to change the answer.
    EXPECT_EQ(unit->HasUsableMagic(1), 0);
    // The flash goes behind the shard at 0 and the glow at 1, and its index 2 is returned. An
    // effect item such as the boon cannot be attached this way and gives -1.
    EXPECT_EQ(unit->AttachEffectObject(Type("Flash")), 2);
    EXPECT_EQ(unit->AttachEffectObject(Type("Boon")), -1);
    unit->OnKilled(0); // attached explosions go with the holder
    EXPECT_EQ(unit->GetEquipmentCount(), 2);
    unit->Release();
}

TEST_F(ActiveEquipment, MagicNeedsItsResearchOutsideRolePlayingGamesAndTheMenuScene)
{
    activetest::Side own(1);
    own.gamePlayer.GetResearchStore().Init(&own.gamePlayer, 0);
    activetest::TestActive* unit = Make("Bearer");
    unit->SetPlayer(own.player);
    Add(unit, "Spark"); // costs 10 of the 40 magic points, needs research nobody has done
    // The columns are role-playing game, menu scene and expected usability. The bearer's points
    // cover the cost each time, so only the missing research can stand in the way, and either flag
    // alone waives it.
    for (const auto& [rpg, muted, usable] : {std::tuple{0, 0, 0}, std::tuple{1, 0, 1}, std::tuple{0, 1, 1}})
    {
        g_bRPGGame = rpg;
        g_bMenuScene = muted;
        unit->RefreshMagicAvailability();
        EXPECT_EQ(unit->HasUsableMagic(2), usable) << "rpg " << rpg << " menu scene " << muted;
    }
    g_bRPGGame = 0;
    g_bMenuScene = 0;
    unit->Release();
}

TEST_F(ActiveEquipment, TypeDefaultsWithoutAnObject)
{
    int32_t armour[5];
    int32_t damage[5];
    int32_t first = -1;
    int32_t range = 0;
    int32_t flags = 0;
    uint32_t magic = 0;
    EXPECT_EQ(GetTypeDefaultValues(Type("Archer"), armour, damage, first, range, flags, magic), 1);
    EXPECT_EQ(armour[0], 8);  // 5 + the mail's 2 + the cape's 1
    EXPECT_EQ(armour[1], 0);
    EXPECT_EQ(armour[2], 3);  // the mail's
    EXPECT_EQ(armour[4], 13); // 9 + the mail's 4
    EXPECT_EQ(damage[0], 6); // 1 + the arrow's 5
    EXPECT_EQ(damage[2], 7);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(range, 6);
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(magic, CActive::MagicBit(1));
    // The bearer's default item is the club, which names no missile as the archer's bow does, and
    // the answer is 0.
    EXPECT_EQ(GetTypeDefaultValues(Type("Bearer"), armour, damage, first, range, flags, magic), 0);
}

TEST_F(ActiveEquipment, AnEffectItemKeepsItsFieldsAndItsObjectThroughASave)
{
    CGeneric* pebble = CreateObjectOfType(Type("Pebble"));
    ASSERT_NE(pebble, nullptr);
    auto* item = dynamic_cast<CEffectItem*>(CreateObjectOfType(Type("Boon")));
    ASSERT_NE(item, nullptr);
    item->m_wKind = 8;
    item->m_bFinished = 1;
    item->m_nValue = -70000;
    for (int32_t i = 0; i < CEffectItem::EffectValues; ++i)
        item->m_abValues[i] = static_cast<uint8_t>(250 - i);
    item->m_chTicksLeft = 22;
    item->m_pRef = pebble;
    const std::vector<uint8_t> bytes = SaveObject(item);
    auto* loaded = dynamic_cast<CEffectItem*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    // Saving the loaded item again and comparing the bytes also covers whatever the single checks
    // below leave out.
    EXPECT_EQ(SaveObject(loaded), bytes);
    EXPECT_EQ(loaded->m_wKind, 8);
    EXPECT_EQ(loaded->m_bFinished, 1);
    EXPECT_EQ(loaded->m_nValue, -70000);
    EXPECT_EQ(loaded->m_abValues[4], 246);
    EXPECT_EQ(loaded->m_chTicksLeft, 22);
    ASSERT_NE(loaded->m_pRef.Get(), nullptr);
    EXPECT_EQ(loaded->m_pRef->GetTypeId(), Type("Pebble"));
    // The object it keeps goes with a release of everything held. The loaded pebble's count, as saved, also holds
    // its maker's reference, which this test lets go for it.
    CGeneric* kept = loaded->m_pRef.Get();
    EXPECT_EQ(kept->GetRefCount(), 2);
    // This gives up the item's reference only. The pebble lives on through the other one, so the
    // pointer read out beforehand can still be used for the last release.
    loaded->ReleaseHeld(0);
    EXPECT_EQ(loaded->m_pRef.Get(), nullptr);
    kept->Release();
    loaded->Release();
    item->ReleaseHeld(0);
    item->Release();
    pebble->Release();
}

TEST_F(ActiveEquipment, AShotOfAnActiveShooterCarriesItsDamageAndTheMissilesOtherValues)
{
    activetest::TestActive* shooter = Make("Bearer");
    auto* dart = new CMissile();
    ASSERT_EQ(dart->InitFromType(Type("Dart")), 1);
    // The shooter's values are added to those from the dart's record, so the type has to be read
    // before this call.
    dart->Init(4, shooter, 0);
    const int32_t damage[CMissile::DamageKinds] = {55, 20, 57, 0, 0}; // the shooter's 50, 20, 50 and the dart's
    // The shooter's class percentages 10, 0, 0, 0 and the dart's 1, 2, 3, 4 are added place by
    // place. The shooter was given no level, so nothing else raises them.
    const int32_t modifiers[CMissile::DamageModifiers] = {11, 2, 3, 4};
    for (int32_t i = 0; i < CMissile::DamageKinds; ++i)
        EXPECT_EQ(dart->m_anDamage[i], damage[i]) << i;
    for (int32_t i = 0; i < CMissile::DamageModifiers; ++i)
        EXPECT_EQ(dart->m_anDamageMod[i], modifiers[i]) << i;
    // Poison and freeze come from the missile; nothing captures and nothing is on the impact list.
    EXPECT_EQ(dart->m_nPoison, 9);
    EXPECT_EQ(dart->m_nPoisonTicks, 4);
    EXPECT_EQ(dart->m_nFreezeTicks, 6);
    EXPECT_EQ(dart->m_dwFreezeClasses, 3u);
    EXPECT_EQ(dart->m_nExtraBlastRadius + dart->m_nCaptureChance + dart->m_nCaptureTicks, 0);
    EXPECT_EQ(dart->m_dwCaptureClasses | dart->m_dwCaptureKinds, 0u);
    EXPECT_EQ(dart->m_captureEffectType, -1);
    EXPECT_TRUE(dart->m_impactTypes.empty());
    dart->ReleaseHeld(0);
    dart->Release();
    shooter->Release();
}

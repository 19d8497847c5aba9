// Traps: who sets them off, the damage to the victim and around it, the hold with its escape rolls, and the owner
// byte of the saved form.
#include "app/state/CGame.h"
#include "core/CMemoryStream.h"
#include "core/CWStr.h"
#include "core/GameRandom.h"
#include "core/Translation.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/CExpl.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/HookPointCache.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TranslationTexts.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// "Snare" holds for 90 ticks and hurts by 40, frames: armed 0, closed 3, opening 4, open 6. "Spikes" is a damage
// trap of range 3 hurting by 90. "Runner" units try to escape with a 1 percent chance.
constexpr const char* kTrapTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "Long" @23 200 @93 2 @99 1 1 1 1 1 1 @109 "Still"
record "Runner" size 135 @0 0x300111 @1 "Long" @23 200 @93 2 @99 1 1 1 1 1 1 @109 "Still" @121 1 0
record "Still" size 260 @19 1 @20 1
record "Snare" size 77 @0 0x44040211 @1 "Trapmesh" @52 1 5 90 40 0 0 0 0 @60 0 0 0 0 @64 0 0 0 @69 0 3 4 6 @75 0
record "Spikes" size 77 @0 0x44040211 @1 "Trapmesh" @52 2 5 0 90 0 0 0 0 @60 0 0 0 0 @64 3 0 0 @69 0 3 4 6 @75 0
record "Venom" size 77 @0 0x44040211 @1 "Trapmesh" @52 1 7 90 0 25 0 0 0 @60 0 5 0 0 @64 1 12 1790 @69 0 3 4 6 @75 0
record "Plague" size 77 @0 0x44040211 @1 "Trapmesh" @52 1 7 90 0 25 0 0 0 @60 0 0 0 0 @64 3 12 1800 @69 0 3 4 6 @75 0
record "Flaring" size 77 @0 0x44040211 @1 "Trapmesh" @52 1 5 90 40 0 0 0 0 @60 0 0 0 0 @64 0 0 0 @69 0 3 4 6 @73 "Burst" @75 0
record "Burst" size 66 @0 0x10002 @26 "Flash" @28 2
record "Flash" size 36 @0 0x20411 @1 "Trapmesh" @33 50 @34 0 @35 -1
record "Hero" size 181 @0 0x4300111 @1 "Long" @23 200 @38 40 @99 1 1 1 1 1 1 @109 "Still" @151 "Lvl0" @153 "Hp0" @159 "St0"
category type 8
record "Lvl0" size 4 0 0 0 0
category type 8
record "Hp0" size 2 0 0
category type 8
record "St0" size 2 0 0
)";

// The list is a function-local static because the trace hook is a plain function pointer with no
// fixture to write to. It outlasts a single test, so SetUp empties it before the hook goes in.
std::vector<int32_t>& Draws()
{
    static std::vector<int32_t> draws;
    return draws;
}

// Keeps the tag of a draw made on stream 1 and drops draws of other streams. The hold test
// compares the list before and after a step to learn whether that step rolled for an escape.
void RecordTrapDraw(int stream, int32_t tag, int32_t)
{
    if (stream == 1)
        Draws().push_back(tag);
}

} // namespace

// Gives each test a map of uniform cells and three human players, of whom red and green are allied
// and blue stands alone. Tests make victims with Unit and traps with Lay, then drive the traps by
// hand through OnTouched and Step. Both helpers leave the object in m_objects, from where TearDown
// takes it off the map and releases it.
class Trap : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The records loaded below refer to these two meshes by name, so the names here and in the
        // table must stay the same.
        m_meshes.Register(Mesh("Long", {40, 1, 1, 1}));
        m_meshes.Register(Mesh("Trapmesh", {8, 8, 1, 1}));
        partest::LoadText(kTrapTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        AddWorld(0);
        // One value for the whole 64 by 64 area, so that a result does not depend on the cells a
        // test happens to pick.
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                CellLayers().cellWord[CellIndex(x, y)] = 0xF0;
        m_red = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_blue = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        m_green = AddPlayer(2, CGamePlayer::ControlHuman, 0);
        // The argument is a mask with one bit per player: red, player 0, names player 2 with 1 <<
        // 2 = 0x4, and green, player 2, names player 0 with 1 << 0 = 0x1. The alliance is declared
        // from both sides, and blue is left as the enemy of both.
        m_red->GetGamePlayer()->MakeAlly(0x4);
        m_green->GetGamePlayer()->MakeAlly(0x1);
        // A fixed seed makes the escape rolls repeat from run to run. The hold test needs two 1
        // percent rolls to fail, so another seed, or more draws ahead of them, could change its
        // outcome.
        SeedGameRandom(3);
        Draws().clear();
        SetRandomTraceHook(&RecordTrapDraw);
    }
    void TearDown() override
    {
        // The hook goes first, so that draws made while the objects are taken down are not
        // recorded.
        SetRandomTraceHook(nullptr);
        // Objects that a test took off the map itself are still in the list, so UnregisterNet can
        // run on them a second time here. The objects must go before the hook points are freed and
        // the base fixture is torn down.
        for (CGeneric* object : m_objects)
        {
            object->UnregisterNet(0);
            object->ReleaseHeld(0);
            object->Release();
        }
        m_objects.clear();
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ObjectFixture::TearDown();
    }
    // Creates a unit of the named type, places it on level 0 and leaves its reference with
    // m_objects, so a test must not release it. A null owner makes a unit of no side. If the type
    // gives no CMoveable the test fails and the result is null.
    CMoveable* Unit(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        if (unit == nullptr)
        {
            ADD_FAILURE() << type;
            return nullptr;
        }
        EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1);
        m_objects.push_back(unit);
        return unit;
    }
    // Creates a trap, places it and arms it for a player number. Unlike Unit it takes no CPlayer,
    // as the trap keeps its owner as a number, which lets tests pass values that belong to no
    // player. TearDown releases the trap.
    CArtefactHolder* Lay(const char* type, int32_t x, int32_t y, int32_t owner)
    {
        auto* trap = dynamic_cast<CArtefactHolder*>(CreateObjectOfType(FindRecordByName(type)));
        if (trap == nullptr)
        {
            ADD_FAILURE() << type;
            return nullptr;
        }
        EXPECT_EQ(trap->CreatePos(x, y, 0, 0, 0, 1), 1);
        // A hold trap gets the 90 ticks that the Snare record also states; a damage trap such as
        // Spikes holds nobody and gets 0.
        trap->Arm(trap->GetTrapKind() == CArtefactHolder::KindHold ? 90 : 0, owner);
        m_objects.push_back(trap);
        return trap;
    }

    // Players 0, 1 and 2 in this order; their numbers are what Lay expects as owner.
    CPlayer* m_red = nullptr;
    CPlayer* m_blue = nullptr;
    CPlayer* m_green = nullptr;
    // One reference for each object made by Unit and Lay. Objects created in another way, such as
    // loaded copies, are not in here and have to be released by the test that made them.
    std::vector<CGeneric*> m_objects;
};

TEST_F(Trap, ATrapFiresOnlyOnEnemiesOfItsOwner)
{
    struct Case
    {
        const char* what;
        CPlayer** owner;
        bool fires;
    };
    // The trap belongs to player 2 (green), allied with red.
    const Case cases[] = {{"its own side", &m_green, false}, {"an ally", &m_red, false}, {"an enemy", &m_blue, true}};
    for (const Case& c : cases)
    {
        CArtefactHolder* trap = Lay("Snare", 10, 10, 2);
        CMoveable* unit = Unit("Walker", *c.owner, 12, 12);
        // The touch returns 1 whether or not the trap fires, so only the state and the held victim
        // tell the cases apart.
        EXPECT_EQ(trap->OnTouched(unit), 1) << c.what;
        EXPECT_EQ(trap->GetTrapState(), c.fires ? CArtefactHolder::StateClosing : CArtefactHolder::StateArmed)
            << c.what;
        EXPECT_EQ(trap->HoldsVictim(), c.fires ? 1 : 0) << c.what;
        // Both leave the map so that the next case can use the same cells without meeting them.
        trap->UnregisterNet(0);
        unit->UnregisterNet(0);
    }
}

// Only the ratio of the losses is checked, not their size. With range 3 the share at distance 2 is
// (3 - 2) / 3, so losses of 90 and 30 would fit. The units have 200 hit points, enough to survive
// the full 90, which keeps the losses measurable.
TEST_F(Trap, DamageFallsWithDistanceWithinTheRange)
{
    CArtefactHolder* trap = Lay("Spikes", 20, 20, 0);
    CMoveable* victim = Unit("Walker", m_blue, 22, 22);
    CMoveable* near = Unit("Walker", m_blue, 22, 20);  // distance 2: a third of the damage
    CMoveable* far = Unit("Walker", m_blue, 24, 20);   // distance 4: beyond the range
    ASSERT_EQ(trap->OnTouched(victim), 1);
    EXPECT_EQ(trap->GetTrapState(), CArtefactHolder::StateFiring);
    const int32_t victimLoss = 200 - victim->GetHitPoints();
    const int32_t nearLoss = 200 - near->GetHitPoints();
    EXPECT_GT(victimLoss, 0);
    EXPECT_EQ(nearLoss * 3, victimLoss);
    EXPECT_EQ(far->GetHitPoints(), 200);
}

TEST_F(Trap, AHeldVictimRollsToEscapeEveryThirtyTicksAndTheTrapOpensAtTheEnd)
{
    CMoveable* victim = Unit("Runner", m_blue, 30, 30);
    CArtefactHolder* trap = Lay("Snare", 30, 30, 0);
    ASSERT_EQ(trap->OnTouched(victim), 1);
    int32_t ticks = 0;
    // The tick limits in these loops only stop a trap that never changes state from hanging the
    // test; the assertions after them then report it.
    while (trap->GetTrapState() == CArtefactHolder::StateClosing && ticks < 10)
    {
        trap->Step(0);
        ++ticks;
    }
    ASSERT_EQ(trap->GetTrapState(), CArtefactHolder::StateHolding);
    std::vector<int32_t> rollsAt;
    while (trap->GetTrapState() == CArtefactHolder::StateHolding && ticks < 200)
    {
        // Both values are taken before the step. The step counts the hold down first, so a roll
        // seen in it belongs to left - 1: with 61 left before the step, the roll counts as made at
        // 60.
        const int32_t left = trap->GetHoldLeft();
        const size_t before = Draws().size();
        trap->Step(0);
        ++ticks;
        // Only the draws added by this step are searched. The old length is kept as an index
        // because push_back may move the vector and would leave an iterator invalid.
        if (std::count(Draws().begin() + static_cast<std::ptrdiff_t>(before), Draws().end(), CArtefactHolder::EscapeTag) > 0)
            rollsAt.push_back(left - 1);
    }
    // A hold of 90 ticks rolls at 60 and at 30. There is no roll at the start, nor at 0, where the
    // trap opens anyway.
    EXPECT_EQ(rollsAt, (std::vector<int32_t>{60, 30}));
    EXPECT_EQ(trap->GetTrapState(), CArtefactHolder::StateOpening);
    while (trap->GetTrapState() == CArtefactHolder::StateOpening && ticks < 220)
    {
        trap->Step(0);
        ++ticks;
    }
    EXPECT_EQ(trap->GetTrapState(), CArtefactHolder::StateSprung);
    EXPECT_EQ(trap->HoldsVictim(), 0);
    EXPECT_EQ(trap->IsSprung(), 1);
    // A sprung trap stays on the map and can still be found at its cell; only its victim is gone.
    EXPECT_EQ(FindTrapAt(30, 30, 0), trap);
}

// The owner is written and read back through a memory stream. Sides run from 0 to 15, so 15 is the
// last number to survive, while 16 and 200 both read as 255.
TEST_F(Trap, AnOwnerByteBeyondTheSidesReadsAsNoOwner)
{
    for (const auto& [owner, read] : {std::pair{2, 2}, std::pair{15, 15}, std::pair{16, 255}, std::pair{200, 255}})
    {
        CArtefactHolder* trap = Lay("Snare", 40, 40, owner);
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            // The inner scopes end each stream before the block is used again, so the writer is
            // finished when the reader starts.
            CMemoryStream out(&block, &size, CStream::ModeWrite);
            ASSERT_EQ(trap->Save(out), 1);
        }
        auto* copy = dynamic_cast<CArtefactHolder*>(CreateObjectOfType(FindRecordByName("Snare")));
        ASSERT_NE(copy, nullptr);
        {
            CMemoryStream in(&block, &size, CStream::ModeRead);
            EXPECT_EQ(copy->Load(in), 1) << owner;
        }
        EXPECT_EQ(copy->GetOwnerPlayer(), read) << owner;
        // A loaded object carries the reference count it was saved with (the map's holders among them).
        copy->LowerRefCount(1);
        copy->Release();
        // The block was set through the writing stream and is the test's to free; it comes from
        // the C heap, hence free and not delete.
        std::free(block);
        trap->UnregisterNet(0);
    }
}

TEST_F(Trap, TheDescriptionListsTheValuesAndTheParameterLineJoinsPoisonAndRange)
{
    // The translations are reset at both ends, so that this test neither sees texts loaded earlier
    // nor leaves its own behind.
    ResetTranslations();
    const std::vector<testsupport::TranslationText> texts = {
        {"translateDescriptionVenom", u"<p>Bites</p>"},
        {"translatePlague", u"Sickens"},
        {"translateRPGBuyParamsComma", u", "},
        {"translateDamage1", u"cut %d"},
        {"translateRPGDamageClassModifier1", u"vs1 %d"},
        {"translateRPGPoissonHPSec", u"poison %d for %ds"},
        {"translateRPGPoissonHPMinSec", u"poison %d for %dm%ds"},
        {"translateRPGRange", u"range %d"},
        {"translateRPGArtefactWeight", u"weight %d"},
    };
    ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "traps.lan"), 1);
    SetTranslationHook(TranslateToStr);
    struct Case
    {
        const char* type;
        const char* description;
        const char* parameters;
    };
    // 1790 poison ticks are 59 seconds, 1800 one minute; range 1 has no line; a paragraph text breaks with <br>.
    const Case cases[] = {
        {"Venom", "<p>Bites</p><br>cut 25<br>vs1 5<br>poison 12 for 59s<br>weight 7", "cut 25vs1 5, poison 12 for 59s"},
        {"Plague", "Sickens\ncut 25\npoison 12 for 1m0s\nrange 3\nweight 7", "cut 25, poison 12 for 1m0s, range 3"},
    };
    // Poison time runs at 30 ticks a second with the rest dropped: 1790 / 30 gives 59. The
    // description takes a line per value, while the parameter line leaves out the weight, puts a
    // comma before poison and range, and joins the class modifier straight to the damage. Venom
    // finds its text under the translateDescription key, Plague under the plain translate key.
    for (const Case& c : cases)
    {
        // Both strings start with old text to show that the builder replaces what it is given and
        // does not append.
        CWStr description(u"stale");
        CWStr parameters(u"stale");
        BuildTrapDescription(FindRecordByName(c.type), description, parameters);
        EXPECT_EQ(std::string(description.ToStr().c_str()), c.description) << c.type;
        EXPECT_EQ(std::string(parameters.ToStr().c_str()), c.parameters) << c.type;
    }
    CWStr description(u"stale");
    CWStr parameters(u"stale");
    // For an id that yields no trap description both strings are emptied, not left at their old
    // text.
    BuildTrapDescription(FindRecordByName("Venom") + 50, description, parameters);
    EXPECT_TRUE(description.IsEmpty());
    EXPECT_TRUE(parameters.IsEmpty());
    ResetTranslations();
}

TEST_F(Trap, TheHolderAnswersWhatCharactersMayDoWithIt)
{
    CMoveable* victim = Unit("Walker", m_blue, 12, 12);
    CArtefactHolder* trap = Lay("Snare", 12, 12, 0);
    EXPECT_EQ(trap->GetHolderKind(), CArtefactHolder::KindHold);
    // The weight is the second value of the record's group at 52, after the trap kind.
    EXPECT_EQ(trap->GetItemWeight(), 5);
    // Armed: neither taken up nor filled.
    EXPECT_EQ(trap->IsEmptyOfKind(), 0);
    EXPECT_EQ(trap->IsOpenForDeposit(), 0);
    ASSERT_EQ(trap->OnTouched(victim), 1);
    EXPECT_EQ(trap->IsFilled(), 1);
    EXPECT_EQ(trap->IsEmptyOfKind(), 0);
    // Sprung and empty: a character may take it up or lay its own into it.
    trap->Disarm();
    trap->UnregisterNet(0);
    // A second snare that nobody has touched, so that being empty and open follows from Disarm
    // alone and not from a released victim.
    CArtefactHolder* open = Lay("Snare", 14, 14, 0);
    open->Disarm();
    EXPECT_EQ(open->IsFilled(), 0);
    EXPECT_EQ(open->IsEmptyOfKind(), 1);
    EXPECT_EQ(open->IsOpenForDeposit(), 1);
}

TEST_F(Trap, AStagedFiringEffectRunsInTheVictimsWorld)
{
    CMoveable* victim = Unit("Walker", m_blue, 16, 16);
    CArtefactHolder* trap = Lay("Flaring", 16, 16, 0);
    // Counts the CExpl objects on the whole map. The records lead there in steps: Flaring names
    // Burst as its effect, and Burst names Flash with a delay of 2.
    const auto flashes = []()
    {
        int32_t count = 0;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [&](CGeneric* object)
                         {
                             if (dynamic_cast<CExpl*>(object) != nullptr)
                                 ++count;
                         });
        return count;
    };
    ASSERT_EQ(trap->OnTouched(victim), 1);
    // The stage due after two steps shows on the world's third.
    CW* world = m_blue->GetWorld();
    for (int32_t tick = 1; tick <= 3; ++tick)
    {
        // The count is taken before the step, so the third pass still sees none and the flash must
        // come from the third step itself.
        EXPECT_EQ(flashes(), 0) << tick;
        // The tick is set by hand before each step, as no game loop advances it here.
        CGame::SetGameTick(static_cast<uint32_t>(tick));
        world->StepAreaEffects();
    }
    EXPECT_EQ(flashes(), 1);
    // The flashes are gathered first and taken off afterwards, because removing objects during the
    // walk would change the grid being walked. They are not in m_objects, so TearDown would not
    // reach them.
    std::vector<CGeneric*> made;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object)
                     {
                         if (dynamic_cast<CExpl*>(object) != nullptr)
                             made.push_back(object);
                     });
    for (CGeneric* object : made)
        object->UnregisterNet(0);
    // The tick is shared by the whole program; left at 3 it would carry over into later tests.
    CGame::SetGameTick(0);
}

TEST_F(Trap, ADeadPlayerCharacterOwnerIsFoundAgainByItsCharacterId)
{
    auto* first = dynamic_cast<CRPGUnit*>(Unit("Hero", m_red, 5, 5));
    ASSERT_NE(first, nullptr);
    first->SetPlayerCharacter(1);
    CArtefactHolder* trap = Lay("Snare", 20, 20, 0);
    trap->SetOwnerUnit(first);
    // Leaving the map is what makes the unit count as dead here. The object itself lives on
    // through its reference in m_objects, so comparing and reading it below stays valid.
    first->UnregisterNet(0);
    // Until the character comes back the dead one stays the owner.
    trap->Step(0);
    EXPECT_EQ(trap->GetOwnerUnit(), first);
    auto* again = dynamic_cast<CRPGUnit*>(Unit("Hero", m_red, 6, 6));
    ASSERT_NE(again, nullptr);
    again->SetPlayerCharacter(1);
    // The new unit is another object; the copied character id is the link by which the trap's next
    // step takes it as the same character.
    again->GetCharacterData().m_id = first->GetCharacterData().m_id;
    trap->Step(0);
    EXPECT_EQ(trap->GetOwnerUnit(), again);

    // Any other dead owner is dropped.
    CMoveable* walker = Unit("Walker", m_red, 8, 8);
    trap->SetOwnerUnit(walker);
    walker->UnregisterNet(0);
    trap->Step(0);
    EXPECT_EQ(trap->GetOwnerUnit(), nullptr);
    trap->SetOwnerUnit(nullptr);
}

// The object-archive fuzz target's seeds come from here (a first byte, then the object), and the unit-load target's
// from the magic tests.
TEST_F(Trap, ASpellTrapReadsBackByteForByte)
{
    // Laid for player 0 and then armed for player 3, so the owner checked below must come from
    // ArmAsSpellTrap.
    CArtefactHolder* trap = Lay("Spikes", 44, 44, 0);
    // These values differ from the 90 in the Spikes record, so a load that took the damage from
    // the type would be noticed.
    const int32_t damage[CArtefactHolder::DamageKinds] = {7, 0, 3, 0, 1};
    trap->ArmAsSpellTrap(damage, 3);
    // Off the map before saving, so that the saved reference count leaves out the map's holders
    // and one Release is enough for the copy.
    trap->UnregisterNet(0);
    const std::vector<uint8_t> bytes = SaveObject(trap);
    auto* copy = dynamic_cast<CArtefactHolder*>(LoadObject(bytes));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTrapKind(), CArtefactHolder::KindDamage);
    EXPECT_EQ(copy->GetTrapState(), CArtefactHolder::StateArmed);
    EXPECT_EQ(copy->GetOwnerPlayer(), 3);
    EXPECT_TRUE(std::equal(damage, damage + CArtefactHolder::DamageKinds, copy->GetDamage()));
    // Saving the copy again also covers the fields that have no getter checked above.
    EXPECT_EQ(SaveObject(copy), bytes);
    copy->Release();

    // Seeds are written only when a folder is given; the round trip above is checked either way.
    const char* folder = std::getenv("TARNHELVE_OBJARCHIVE_SEEDS");
    if (folder == nullptr)
        return;
    const auto write = [folder](const char* name, const std::vector<uint8_t>& form)
    {
        if (FILE* file = std::fopen((std::string(folder) + "/" + name).c_str(), "wb"))
        {
            const uint8_t kind = 1;
            std::fwrite(&kind, 1, 1, file);
            std::fwrite(form.data(), 1, form.size(), file);
            std::fclose(file);
        }
    };
    write("trap_spell", bytes);
    // A hold trap of nobody's closing on its victim, laid by a unit: the victim and the owner unit go with it (units
    // of no side, as a side's player is no part of their forms).
    CMoveable* victim = Unit("Walker", nullptr, 46, 46);
    CMoveable* layer = Unit("Walker", nullptr, 48, 46);
    CArtefactHolder* snare = Lay("Snare", 46, 46, CArtefactHolder::NoOwner);
    snare->SetOwnerUnit(layer);
    ASSERT_EQ(snare->OnTouched(victim), 1);
    write("trap_holding", SaveObject(snare));
    // The link is cut before TearDown, which releases the victim and the layer ahead of the snare.
    snare->SetOwnerUnit(nullptr);
}

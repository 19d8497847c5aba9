// What a computer player does with its units: the default modes of the start-up passes and of every new unit, the
// platoon a new unit gets by its class and category, a new harvester's first orders, and the choice of the pool
// platoon.
#include "tests/ai/PlatoonFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using platoonfix::Numbers;
using platoonfix::Sent;
using platoonfix::Soldier;

// The tests hand units to the computer player and read the result from two sides: the commands
// each Soldier recorded, and what the platoon's script heard. Added covers the second, in the
// order heard, and tells what the script was asked to do rather than what GetPlatoon returns.
class UnitIntake : public PlatoonFixture
{
protected:
    // The units the platoon's script was told to take in.
    std::vector<CGeneric*> Added(const CAIPlatoon* platoon) const
    {
        std::vector<CGeneric*> added;
        for (const platoonfix::Heard& h : m_script.Of(platoon))
        {
            if (h.command == platoonfix::PlatoonScript::AddUnit)
                added.push_back(h.unit);
        }
        return added;
    }
};

TEST_F(UnitIntake, WithoutTheSpecialPlatoonsMostNewFightersStayFreeAndTheRestGoToThePool)
{
    std::vector<Soldier*> pikemen;
    for (int32_t i = 0; i < 5; ++i)
        pikemen.push_back(Unit("Pikeman", 10 + i, 10));
    std::vector<Soldier*> knights;
    for (int32_t i = 0; i < 4; ++i)
        knights.push_back(Unit("Knight", 10 + i, 12));
    // The pikemen all go before the knights, so the fifth pikeman opens the pool platoon and the
    // fourth knight finds it already there.
    for (Soldier* unit : pikemen)
        m_ai->AdoptNewUnit(unit, nullptr);
    for (Soldier* unit : knights)
        m_ai->AdoptNewUnit(unit, nullptr);

    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pikemen[static_cast<size_t>(i)]->GetPlatoon(), nullptr) << i;
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(knights[static_cast<size_t>(i)]->GetPlatoon(), nullptr) << i;
    // The fifth of category A and the fourth of category B share one pool platoon.
    CAIPlatoon* pool = pikemen[4]->GetPlatoon();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(knights[3]->GetPlatoon(), pool);
    // One platoon in all: the seven units left free did not cause any to be made.
    EXPECT_EQ(Platoons(), std::vector<CAIPlatoon*>{pool});
    EXPECT_EQ(m_ai->m_nCategoryACounter, 5);
    // The B counter stands at 8 after four knights, so unlike the A counter it cannot be read as a
    // number of units.
    EXPECT_EQ(m_ai->m_nCategoryBCounter, 8);

    // With the special platoons, the others are handed to them.
    m_ai->m_pCategoryAPlatoon.Reset(m_ai->MakePlatoon());
    m_ai->m_pCategoryBPlatoon.Reset(m_ai->MakePlatoon());
    Soldier* pikeman = Unit("Pikeman", 20, 10);
    Soldier* knight = Unit("Knight", 20, 12);
    m_ai->AdoptNewUnit(pikeman, nullptr);
    m_ai->AdoptNewUnit(knight, nullptr);
    EXPECT_EQ(Added(m_ai->m_pCategoryAPlatoon.Get()), std::vector<CGeneric*>{pikeman});
    EXPECT_EQ(Added(m_ai->m_pCategoryBPlatoon.Get()), std::vector<CGeneric*>{knight});

    // Without the platoon switch the counters stay.
    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskPlatoons;
    m_ai->AdoptNewUnit(Unit("Pikeman", 21, 10), nullptr);
    // The sixth pikeman, handed to the special platoon, still raised the counter from 5 to 6; the
    // seventh, adopted with the switch off, left it there.
    EXPECT_EQ(m_ai->m_nCategoryACounter, 6);
}

TEST_F(UnitIntake, ABuilderJoinsTheBuildersPlatoonWhileItHasRoomElseThePool)
{
    m_ai->m_pBuildersPlatoon.Reset(m_ai->MakePlatoon());
    // Room for a single builder, so the second Mason already overflows into the pool.
    m_ai->SetUnitsInBuildersPlatoon(1);
    Soldier* first = Unit("Mason", 10, 10);
    Soldier* second = Unit("Mason", 11, 10);
    m_ai->AdoptNewUnit(first, nullptr);
    m_ai->AdoptNewUnit(second, nullptr);
    EXPECT_EQ(first->GetPlatoon(), m_ai->m_pBuildersPlatoon.Get());
    ASSERT_NE(second->GetPlatoon(), nullptr);
    EXPECT_NE(second->GetPlatoon(), m_ai->m_pBuildersPlatoon.Get());
    // Index 0: the pool platoon is the first one filed as offensive. The builders' platoon was
    // made earlier but does not stand in that list.
    EXPECT_EQ(m_ai->m_aOffensivePlatoons.FindObject(second->GetPlatoon()), 0);

    // Without the platoon switch a builder gets no platoon at all.
    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskPlatoons;
    Soldier* third = Unit("Mason", 12, 10);
    m_ai->AdoptNewUnit(third, nullptr);
    EXPECT_EQ(third->GetPlatoon(), nullptr);
}

TEST_F(UnitIntake, ANewHarvesterHarvestsWhereItWasMadeOrWalksToTheStartPointFirst)
{
    m_ai->m_pHarvesterPlatoon.Reset(m_ai->MakePlatoon());
    // Both harvesting switches are set along with the platoon switch; the last part of the test
    // drops one of them.
    m_ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons | CAIPlayer::TaskHarvesting | CAIPlayer::TaskHarvestMode;
    CBuilding* keep = Place("Keep", 40, 40);
    // Made by the Keep but standing on its own cell, on level 1, so the expected order shows
    // whether the unit's cell or the building's is used.
    Soldier* produced = Unit("Peasant", 12, 14, 1);
    produced->MarkPlaced();
    // A building's new unit, not yet at its entrance when its side hears of it, has no cell of its own.
    Soldier* inside = Unit("Peasant", 0, 0, 0);
    Soldier* arrived = Unit("Peasant", 50, 50);
    m_ai->AdoptNewUnit(produced, keep);
    m_ai->AdoptNewUnit(inside, keep);
    m_ai->AdoptNewUnit(arrived, nullptr);

    // First 112, then 107 with the unit's own cell 12, 14 and level 1, not the Keep's near 40, 40.
    EXPECT_EQ(produced->classCommands, (std::vector<Sent>{{112, CByte3(1, 0, 0)}, {107, CByte3(12, 14, 1)}}));
    EXPECT_TRUE(produced->generalCommands.empty());
    // For the unit without a cell, the producing building's position takes its place. It is read
    // back from the Keep instead of being written as 40, 40, and narrowed to bytes as the order
    // carries it.
    const CShort3& made = keep->GetPosition();
    EXPECT_EQ(inside->classCommands, (std::vector<Sent>{{112, CByte3(1, 0, 0)},
                                                        {107, CByte3(static_cast<uint8_t>(made.GetCellX()),
                                                                     static_cast<uint8_t>(made.GetCellY()),
                                                                     static_cast<uint8_t>(made.GetLevel()))}}));
    // Adopted without a producing building, so no 107 stands among the class commands; it comes in
    // the general commands below, after the walk.
    EXPECT_EQ(arrived->classCommands, (std::vector<Sent>{{112, CByte3(1, 0, 0)}}));
    // The order of the list matters: 8 and then 107 carry the same cell 30, 31, with 326 before
    // them and 327 and 328 after.
    EXPECT_EQ(
        arrived->generalCommands,
        (std::vector<Sent>{
            {326, CByte3()}, {8, CByte3(30, 31, 0)}, {107, CByte3(30, 31, 0)}, {327, CByte3()}, {328, CByte3()}}));
    EXPECT_EQ(Added(m_ai->m_pHarvesterPlatoon.Get()), (std::vector<CGeneric*>{produced, inside, arrived}));

    // Without the harvesting switch a harvester only joins its platoon.
    m_ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons | CAIPlayer::TaskHarvestMode;
    Soldier* idle = Unit("Peasant", 51, 50);
    // The Keep is passed as producer here too, so the missing orders are due to the switch.
    // TaskHarvestMode is still set, which shows that 112 needs both switches.
    m_ai->AdoptNewUnit(idle, keep);
    EXPECT_TRUE(idle->classCommands.empty());
    EXPECT_TRUE(idle->generalCommands.empty());
    // The three harvesters from before plus this one.
    EXPECT_EQ(Added(m_ai->m_pHarvesterPlatoon.Get()).size(), 4u);
}

TEST_F(UnitIntake, TheTypeFlag0x100KeepsTheUnitsOwnModes)
{
    // No platoon switch here, so the two units differ just in how their modes are treated.
    m_ai->m_dwTaskSwitches = CAIPlayer::TaskTakeEquipmentMode | CAIPlayer::TaskSmartAttack;
    Soldier* keeper = Unit("Keeper", 10, 10);
    Soldier* pikeman = Unit("Pikeman", 11, 10);
    m_ai->AdoptNewUnit(keeper, nullptr);
    m_ai->AdoptNewUnit(pikeman, nullptr);
    EXPECT_TRUE(keeper->classCommands.empty());
    EXPECT_EQ(pikeman->classCommands, (std::vector<Sent>{{22, CByte3(1, 0, 0)}, {23, CByte3(1, 0, 0)}}));
}

TEST_F(UnitIntake, TheStartUpPassesGiveTheirModesToTheirUnitsUnderTheirSwitches)
{
    Soldier* peasant = Unit("Peasant", 10, 10);
    Soldier* keeper = Unit("Keeper", 11, 10);
    Soldier* pikeman = Unit("Pikeman", 12, 10);
    // The magic is what sets the pikeman apart in the first case: he alone is expected to get 75.
    pikeman->AddMagic(Type("Shield"));
    using Pass = void (CAIPlayer::*)();
    struct Case
    {
        const char* what;
        Pass pass;
        // The "off" cases pass the complement of one switch, so all the others are set. A pass
        // that looked at the wrong switch would still send its command and fail.
        uint32_t switches;
        // Expected command numbers for each unit, in order; an empty list means that the pass must
        // leave the unit alone. The parameters are not compared in this test.
        std::vector<int32_t> peasant;
        std::vector<int32_t> keeper;
        std::vector<int32_t> pikeman;
    };
    const std::vector<Case> cases = {
        {"magic", &CAIPlayer::InitAllMagicModes, CAIPlayer::TaskAutoMagicModes, {}, {}, {75}},
        {"magic off", &CAIPlayer::InitAllMagicModes, ~CAIPlayer::TaskAutoMagicModes, {}, {}, {}},
        {"take equipment", &CAIPlayer::InitTakeEquipmentModes, CAIPlayer::TaskTakeEquipmentMode, {22}, {}, {22}},
        {"take equipment off", &CAIPlayer::InitTakeEquipmentModes, ~CAIPlayer::TaskTakeEquipmentMode, {}, {}, {}},
        {"harvest",
         &CAIPlayer::InitHarvestModes,
         CAIPlayer::TaskHarvesting | CAIPlayer::TaskHarvestMode,
         {112},
         {},
         {}},
        {"harvest without harvesting", &CAIPlayer::InitHarvestModes, ~CAIPlayer::TaskHarvesting, {}, {}, {}},
        {"harvest mode off", &CAIPlayer::InitHarvestModes, ~CAIPlayer::TaskHarvestMode, {}, {}, {}},
        {"smart attack", &CAIPlayer::InitSmartAttackModes, CAIPlayer::TaskSmartAttack, {23}, {}, {23}},
        {"smart attack off", &CAIPlayer::InitSmartAttackModes, ~CAIPlayer::TaskSmartAttack, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        // The same three units serve every case, and their records would otherwise pile up from
        // one pass to the next.
        for (Soldier* unit : {peasant, keeper, pikeman})
            unit->classCommands.clear();
        m_ai->m_dwTaskSwitches = c.switches;
        (m_ai->*c.pass)();
        EXPECT_EQ(Numbers(peasant->classCommands), c.peasant) << c.what;
        EXPECT_EQ(Numbers(keeper->classCommands), c.keeper) << c.what;
        EXPECT_EQ(Numbers(pikeman->classCommands), c.pikeman) << c.what;
    }
}

TEST_F(UnitIntake, MagicModesSkipTeleportationAndKindsOutsideTheModes)
{
    Soldier* mage = Unit("Archer", 10, 10);
    for (const char* magic : {"KindZero", "Shield", "Teleport", "KindThirty", "FireWall"})
        mage->AddMagic(Type(magic));
    // Called directly, without setting TaskAutoMagicModes first; the switch comes into play
    // further down, through AdoptNewUnit.
    m_ai->InitUnitMagicModes(mage);
    // Five magics, two commands: the kinds without a mode are passed over one by one and do not
    // end the walk, since the Shield still gets its 75 after KindZero.
    EXPECT_EQ(mage->classCommands, (std::vector<Sent>{{75, CByte3(1, 0, 0)}, {99, CByte3(1, 0, 0)}}));

    // Only kinds that name no mode: nothing, also from the new unit's intake.
    Soldier* odd = Unit("Archer", 11, 10);
    odd->AddMagic(Type("KindThirty"));
    odd->AddMagic(Type("Teleport"));
    // The switch is on, so the empty result comes from the magics themselves and not from a
    // skipped step.
    m_ai->m_dwTaskSwitches = CAIPlayer::TaskAutoMagicModes;
    m_ai->AdoptNewUnit(odd, nullptr);
    EXPECT_TRUE(odd->classCommands.empty());
}

TEST_F(UnitIntake, WithNoPlatoonSizeEveryUnitGetsAPlatoonOfItsOwn)
{
    // With size 0 no platoon has room, not even a new one for a second unit, so each of the three
    // archers causes a platoon to be made.
    m_ai->SetUnitsInPlatoon(0);
    std::vector<Soldier*> archers = {Unit("Archer", 10, 10), Unit("Archer", 11, 10), Unit("Archer", 12, 10)};
    for (Soldier* unit : archers)
        m_ai->AdoptNewUnit(unit, nullptr);
    const std::vector<CAIPlatoon*> made = Platoons();
    ASSERT_EQ(made.size(), 3u);
    for (size_t i = 0; i < made.size(); ++i)
    {
        // Platoons lists them in the order they were made, which matches the order of adoption.
        EXPECT_EQ(archers[i]->GetPlatoon(), made[i]) << i;
        // A new pool platoon hears its modes before the unit.
        const std::vector<platoonfix::Heard> heard = m_script.Of(made[i]);
        // Guards the access to the first and last entries, and asks for at least one more command
        // besides the opening 128 and the closing AddUnit.
        ASSERT_GE(heard.size(), 3u);
        EXPECT_EQ(heard[0].command, 128);
        EXPECT_EQ(heard.back().command, platoonfix::PlatoonScript::AddUnit);
    }
    // Filed by the proportions 2 : 1.
    EXPECT_EQ(m_ai->m_aOffensivePlatoons.GetSize(), 2);
    // Three platoons at 2 : 1 split into two offensive and one defensive.
    EXPECT_EQ(m_ai->m_aDefensivePlatoons.GetSize(), 1);
}

TEST_F(UnitIntake, ThePoolPlatoonIsTheUnlockedOneWithFewestMembersAndMagicMayKeepToTheOffensive)
{
    // Offensive: two members, one member, and a locked empty one; defensive: one member, then an empty one.
    const auto platoonWith = [&](CAIPlatoonList& list, int32_t members, bool locked)
    {
        CAIPlatoon* platoon = m_ai->MakePlatoon();
        platoon->SetStateBits(CAIPlatoon::StateLocked, locked ? 1 : 0);
        // Members are put in directly through SetPlatoon, so neither the intake nor the pool
        // choice has a say in the starting counts.
        for (int32_t i = 0; i < members; ++i)
            Unit("Archer", 1, 1, 0, false)->SetPlatoon(platoon, 1);
        list.AddObject(platoon);
        return platoon;
    };
    platoonWith(m_ai->m_aOffensivePlatoons, 2, false);
    CAIPlatoon* fewestOffensive = platoonWith(m_ai->m_aOffensivePlatoons, 1, false);
    // Empty, so it would win on member count in its list if the lock were ignored.
    platoonWith(m_ai->m_aOffensivePlatoons, 0, true);
    platoonWith(m_ai->m_aDefensivePlatoons, 1, false);
    CAIPlatoon* emptyDefensive = platoonWith(m_ai->m_aDefensivePlatoons, 0, false);

    // The draw for a unit with magic: an odd number keeps it to the offensive platoons.
    const auto drawFor = [&](bool odd)
    {
        // Tries seeds 1, 2, 3 and so on until the draw has the wanted parity; there is no other
        // way out of the loop.
        for (uint32_t seed = 1;; ++seed)
        {
            g_gameSeeds[6] = seed;
            const int32_t result = GameRand7(0);
            if ((result & 1) == (odd ? 1 : 0))
            {
                // The trial draw has moved the seed on, so it is put back. The next draw then
                // repeats the result just found.
                g_gameSeeds[6] = seed;
                return;
            }
        }
    };
    struct Case
    {
        const char* what;
        bool magic;
        bool odd;
        CAIPlatoon* expected;
    };
    // Without magic both lists count and the empty defensive platoon wins with 0 members. With
    // magic and an odd draw just the offensive ones count: 2, 1 and a locked 0, so the one with 1
    // is taken. An even draw opens both lists again.
    for (const Case& c :
         {Case{"no magic", false, true, emptyDefensive}, Case{"magic, odd", true, true, fewestOffensive},
          Case{"magic, even", true, false, emptyDefensive}})
    {
        Soldier* unit = Unit("Archer", 20, 20, 0, false);
        if (c.magic)
            unit->AddMagic(Type("Shield"));
        drawFor(c.odd);
        // Drops the draws made while searching for the seed, so that the check below sees just
        // those of the assignment.
        platoonfix::Draws().clear();
        m_ai->AssignUnitToPlatoon(unit);
        EXPECT_EQ(unit->GetPlatoon(), c.expected) << c.what;
        // A unit without magic must not draw at all: a needless draw would shift the random
        // sequence for whatever draws next.
        EXPECT_EQ(DrawTags(), c.magic ? std::vector<int32_t>{5000} : std::vector<int32_t>{}) << c.what;
        // Takes the unit out again, so the next case starts from the same member counts.
        unit->SetPlatoon(nullptr, 1);
    }

    // Once every open platoon has its size, a new platoon is made and filed; offensive only forces it offensive.
    m_ai->SetUnitsInPlatoon(1);
    // A share of 0 for offensive and 1 for defensive would file a new platoon as defensive, so an
    // offensive result can come just from the odd draw.
    m_ai->SetPlatoonsProportions(0, 1);
    Soldier* mage = Unit("Archer", 20, 20, 0, false);
    mage->AddMagic(Type("Shield"));
    // The empty defensive platoon still has room for one, but the odd draw rules it out. The open
    // offensive ones hold 2 and 1 against a size of 1, and the third is locked, so none is left to
    // take the unit.
    drawFor(true);
    m_ai->AssignUnitToPlatoon(mage);
    CAIPlatoon* made = mage->GetPlatoon();
    ASSERT_NE(made, nullptr);
    // Index 3 is the place after the three offensive platoons set up at the start.
    EXPECT_EQ(m_ai->m_aOffensivePlatoons.FindObject(made), 3);
    EXPECT_EQ(made->GetState() & CAIPlatoon::StateOffensive, CAIPlatoon::StateOffensive);
}

} // namespace

// The start-up organisation of a computer player's units: the standing platoons and their intake by category, the
// fighting platoons formed from units that stand together, the filing by the script's proportions and the standing
// modes with their random variation.
#include "ai/tasks/PlatoonOrganisation.h"

#include "ai/tasks/SiteSearch.h"
#include "tests/ai/PlatoonFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

using platoonfix::Soldier;

constexpr uint32_t Offensive = CAIPlatoon::StateOffensive;
constexpr uint32_t Defensive = CAIPlatoon::StateDefensive;

// Masks the state down to the two filing bits. Zero means the platoon is unfiled, and a platoon
// carrying both bits equals neither constant, so comparisons against one of them also catch a
// stale second bit.
uint32_t Filing(const CAIPlatoon* platoon)
{
    return platoon->GetState() & (Offensive | Defensive);
}

// Adds nothing to the fixture and only gives these tests a suite name of their own. The script
// that records commands and the hook that records draws come from the base.
class PlatoonOrganisation : public PlatoonFixture
{
};

// The scripted platoon exists before the call, so the test tells apart two effects: no platoon is
// added, and the one already there is not filed either.
TEST_F(PlatoonOrganisation, WithoutThePlatoonSwitchNothingIsMadeAndScriptPlatoonsStayUnfiled)
{
    CAIPlatoon* scripted = m_ai->MakePlatoon();
    ASSERT_NE(scripted, nullptr);
    Soldier* pikeman = Unit("Pikeman", 10, 10);
    // Only this one switch is cleared; the others stay as the fixture left them, so the outcome
    // hangs on it alone.
    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskPlatoons;

    m_ai->OrganisePlatoons();
    EXPECT_EQ(Platoons(), std::vector<CAIPlatoon*>{scripted});
    EXPECT_EQ(Filing(scripted), 0u);
    EXPECT_EQ(m_ai->m_aOffensivePlatoons.GetSize() + m_ai->m_aDefensivePlatoons.GetSize(), 0);
    EXPECT_FALSE(m_ai->m_pHarvesterPlatoon || m_ai->m_pCategoryAPlatoon || m_ai->m_pCategoryBPlatoon ||
                 m_ai->m_pBuildersPlatoon);
    EXPECT_EQ(pikeman->GetPlatoon(), nullptr);
    // The counter decides which fighters the intake leaves free, so a run without the switch must
    // not advance it.
    EXPECT_EQ(m_ai->m_nCategoryACounter, 0);
    EXPECT_TRUE(platoonfix::Draws().empty());
}

// Fighters are taken in the order in which they were listed, and a running counter leaves some
// out: of eight knights those at index 3 and 7 stay free, of ten pikemen those at index 4 and 9.
TEST_F(PlatoonOrganisation, StandingPlatoonsTakeTheirUnitsAndLeaveEveryFourthOrFifthFighterFree)
{
    // Everything stands on level 1, so nothing is grouped into fighting platoons afterwards.
    CAIPlatoon* scripted = m_ai->MakePlatoon();
    std::vector<Soldier*> knights;
    std::vector<Soldier*> pikemen;
    for (int32_t i = 0; i < 8; ++i)
        knights.push_back(Unit("Knight", 10 + i, 10, 1));
    for (int32_t i = 0; i < 10; ++i)
        pikemen.push_back(Unit("Pikeman", 10 + i, 12, 1));
    Soldier* peasant = Unit("Peasant", 10, 14, 1);
    Soldier* busyPeasant = Unit("Peasant", 11, 14, 1);
    // Being in the script's platoon protects this peasant from the harvesters' intake, whereas the
    // two masons put there below are still taken, because the builders' platoon may draw on other
    // platoons when free builders run short.
    busyPeasant->SetPlatoon(scripted, 1);
    Soldier* busyMason = Unit("Mason", 10, 16, 1);
    Soldier* secondBusyMason = Unit("Mason", 11, 16, 1);
    busyMason->SetPlatoon(scripted, 1);
    secondBusyMason->SetPlatoon(scripted, 1);
    Soldier* freeMason = Unit("Mason", 12, 16, 1);

    m_ai->OrganisePlatoons();

    // Platoons are listed in the order they were made: the script's own first, then the four
    // standing ones. Tests without a scripted platoon therefore find the fighting platoons from
    // index 4 on.
    const std::vector<CAIPlatoon*> made = Platoons();
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(made[0], scripted);
    EXPECT_EQ(made[1], m_ai->m_pHarvesterPlatoon.Get());
    EXPECT_EQ(made[2], m_ai->m_pCategoryAPlatoon.Get());
    EXPECT_EQ(made[3], m_ai->m_pCategoryBPlatoon.Get());
    EXPECT_EQ(made[4], m_ai->m_pBuildersPlatoon.Get());
    // The script's platoon is filed; the standing ones are not.
    EXPECT_EQ(Filing(scripted), Offensive);
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_EQ(Filing(made[static_cast<size_t>(i)]), 0u) << i;

    EXPECT_EQ(Members(m_ai->m_pCategoryBPlatoon.Get()),
              (std::vector<CActive*>{knights[0], knights[1], knights[2], knights[4], knights[5], knights[6]}));
    // These two units could have been grouped into a fighting platoon later; standing on level 1
    // is what keeps their platoon null here.
    EXPECT_EQ(knights[3]->GetPlatoon(), nullptr);
    EXPECT_EQ(knights[7]->GetPlatoon(), nullptr);
    EXPECT_EQ(Members(m_ai->m_pCategoryAPlatoon.Get()),
              (std::vector<CActive*>{pikemen[0], pikemen[1], pikemen[2], pikemen[3], pikemen[5], pikemen[6], pikemen[7],
                                     pikemen[8]}));
    EXPECT_EQ(pikemen[4]->GetPlatoon(), nullptr);
    EXPECT_EQ(pikemen[9]->GetPlatoon(), nullptr);
    EXPECT_EQ(m_ai->m_nCategoryACounter, 10);
    EXPECT_EQ(m_ai->m_nCategoryBCounter, 12);
    // A harvester already in a platoon stays there.
    EXPECT_EQ(Members(m_ai->m_pHarvesterPlatoon.Get()), std::vector<CActive*>{peasant});
    EXPECT_EQ(busyPeasant->GetPlatoon(), scripted);
    // Free builders first, then builders taken from other platoons until the platoon has its three.
    EXPECT_EQ(Members(m_ai->m_pBuildersPlatoon.Get()), (std::vector<CActive*>{freeMason, busyMason, secondBusyMason}));

    // Only the builders' platoon hears the modes, without the random command.
    const std::vector<platoonfix::Heard> heard = m_script.Of(m_ai->m_pBuildersPlatoon.Get());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].command, 128);
    EXPECT_EQ(heard[1].command, 129);
    EXPECT_TRUE(m_script.Of(m_ai->m_pCategoryAPlatoon.Get()).empty());
    // One draw for each of the two modes sent to the builders. Tag 4611, which decides on the
    // random command, is absent because that command is not allowed for this platoon.
    EXPECT_EQ(DrawTags(), (std::vector<int32_t>{4597, 4605}));
}

// A group that already has the wanted size becomes a platoon at once. Smaller ones are filled up
// from the nearest other group, so the result depends on the order in which groups are visited as
// well as on the distances.
TEST_F(PlatoonOrganisation, GroupsOfThePlatoonSizeStandAloneAndSmallerGroupsMergeNearestFirst)
{
    m_ai->SetUnitsInPlatoon(3);
    // Units of no category stay free for the grouping. The cells' buckets put the far pair first, then the near
    // pair, then the single unit, then the big group.
    Soldier* big1 = Unit("Archer", 10, 20);
    Soldier* big2 = Unit("Archer", 11, 20);
    Soldier* big3 = Unit("Archer", 12, 20);
    Soldier* far1 = Unit("Archer", 50, 50);
    Soldier* far2 = Unit("Archer", 51, 50);
    Soldier* near1 = Unit("Archer", 30, 30);
    Soldier* near2 = Unit("Archer", 30, 31);
    // From the far unit at 50,50 this one is 17 and 20 cells away, while the near pair is 20 and
    // 20 or 20 and 19 away. That narrow lead makes it the partner of the far pair; moving any of
    // these units can change the expected platoons.
    Soldier* single = Unit("Archer", 33, 30);

    m_ai->OrganisePlatoons();

    // The four standing platoons are made even though no unit here belongs in them, so they are
    // skipped.
    const std::vector<CAIPlatoon*> fighting = Platoons(4);
    ASSERT_EQ(fighting.size(), 3u);
    EXPECT_EQ(Members(fighting[0]), (std::vector<CActive*>{big1, big2, big3}));
    // The far pair is completed by the single unit, which stands nearer to it than the near pair.
    EXPECT_EQ(Members(fighting[1]), (std::vector<CActive*>{far1, far2, single}));
    // The last group stays short: no group is left to merge.
    EXPECT_EQ(Members(fighting[2]), (std::vector<CActive*>{near2, near1}));
    EXPECT_EQ(Filing(fighting[0]), Offensive);
    EXPECT_EQ(Filing(fighting[1]), Defensive);
    EXPECT_EQ(Filing(fighting[2]), Offensive);
    for (CAIPlatoon* platoon : fighting)
    {
        const std::vector<platoonfix::Heard> heard = m_script.Of(platoon);
        // At least two and not exactly two, since a fighting platoon may also get the random
        // command when its draw wins.
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(heard[0].command, 128);
        EXPECT_EQ(heard[1].command, 129);
    }
    // The groups are working storage that can be reached apart from the player, so a finished
    // organisation must leave none behind.
    EXPECT_EQ(aiplatoons::UnitGroups().GetSize(), 0);
}

// Archers have no category, so no standing platoon takes them, and having a platoon afterwards can
// only mean that the grouping picked the unit.
TEST_F(PlatoonOrganisation, UnitsThatShareACellOrAreElsewhereOrBusyAreNotGrouped)
{
    // With a size of one each grouped unit fills a platoon by itself. No unit is then drawn in by
    // a neighbour, and the number of fighting platoons equals the number of grouped units.
    m_ai->SetUnitsInPlatoon(1);
    Soldier* control = Unit("Archer", 5, 5);
    Soldier* earlier = Unit("Archer", 20, 20);
    // The free units are keyed by cell, so the second unit on a cell replaces the first and the
    // earlier one is left without a platoon.
    Soldier* later = Unit("Archer", 20, 20);
    Soldier* entering = Unit("Archer", 21, 20);
    // The number of the current command matters, not merely having one: 14 keeps a unit out, while
    // 7 on the next unit does not.
    entering->SetCurrent(14);
    Soldier* moving = Unit("Archer", 40, 40);
    moving->SetCurrent(7);
    Soldier* above = Unit("Archer", 40, 10, 1);
    Soldier* inTower = Unit("Archer", 12, 20);
    // The unit stands on a free cell of level 0 with no command, so the flag is the only thing
    // that can exclude it. The same holds for the state bit set on the next unit.
    inTower->m_dwMoveFlags |= CMoveable::MoveTowerUnit;
    Soldier* inside = Unit("Archer", 13, 20);
    inside->m_dwUnitState |= CMoveable::StateInsideBuilding;

    m_ai->OrganisePlatoons();

    struct Case
    {
        const char* what;
        Soldier* unit;
        bool grouped;
    };
    for (const Case& c : {Case{"control", control, true}, Case{"earlier on the cell", earlier, false},
                          Case{"later on the cell", later, true}, Case{"entering a building", entering, false},
                          Case{"moving", moving, true}, Case{"on level 1", above, false},
                          Case{"in a tower", inTower, false}, Case{"inside a building", inside, false}})
        EXPECT_EQ(c.unit->GetPlatoon() != nullptr, c.grouped) << c.what;
    // Control, the later unit on the shared cell and the moving one.
    EXPECT_EQ(Platoons(4).size(), 3u);
}

TEST_F(PlatoonOrganisation, TheSameUnitsAndSeedsGiveTheSameDrawsAndPlatoons)
{
    m_ai->SetUnitsInPlatoon(4);
    struct Outcome
    {
        std::vector<int32_t> draws;
        std::vector<std::vector<int32_t>> members; // unit indices per platoon
        std::vector<uint32_t> filings;
        bool operator==(const Outcome&) const = default;
    };
    // One complete run from fresh units to a cleaned-up player. Whatever a run leaves behind would
    // enter the next one, so the steps at the end matter as much as those at the start.
    const auto run = [&]()
    {
        // Fresh units each time, so nothing may hang on where they lie in memory.
        std::vector<Soldier*> units;
        // The columns 10 + (i * 7) % 23 differ for all 14 units, so none replaces another on its
        // cell. Units 0, 3, 6, 9 and 12 are pikemen; the intake leaves the fifth of them free, and
        // it joins the nine archers in the grouping.
        for (int32_t i = 0; i < 14; ++i)
            units.push_back(Unit(i % 3 == 0 ? "Pikeman" : "Archer", 10 + (i * 7) % 23, 10 + (i * 5) % 4));
        g_gameSeeds[6] = 12345;
        platoonfix::Draws().clear();
        // The counter runs on from one organisation to the next; without the reset the second run
        // would start at 5 instead of 0.
        m_ai->m_nCategoryACounter = 0;
        m_ai->OrganisePlatoons();
        Outcome outcome;
        for (const platoonfix::Draw& draw : platoonfix::Draws())
            outcome.draws.push_back(draw.result);
        for (CAIPlatoon* platoon : Platoons())
        {
            // Members are compared by their index in the run's own list, because the two runs use
            // different objects and pointers would never match.
            std::vector<int32_t> indices;
            for (CActive* member : Members(platoon))
                indices.push_back(static_cast<int32_t>(std::find(units.begin(), units.end(), member) - units.begin()));
            outcome.members.push_back(indices);
            outcome.filings.push_back(Filing(platoon));
        }
        // The units outlive the run, as the fixture releases them at the end, so they must leave
        // their platoons before those are dropped.
        for (Soldier* unit : units)
            unit->SetPlatoon(nullptr, 1);
        // The pointer has to become null as well, since the fixture makes a new list only when it
        // finds none. With the old list kept, the second run would organise 28 units, two to a
        // cell.
        delete *m_side->GetUnits();
        *m_side->GetUnits() = nullptr;
        m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
        m_ai->m_aDefensivePlatoons.SetSize(0, -1, 1);
        m_ai->m_pPlatoons.reset();
        return outcome;
    };
    const Outcome first = run();
    // More than five means at least two fighting platoons beside the four standing ones; with
    // fewer, equal outcomes would say little about the grouping.
    EXPECT_GT(first.members.size(), 5u);
    EXPECT_EQ(run(), first);
}

TEST_F(PlatoonOrganisation, TheFreeUnitMapKeepsItsBucketsInFilingOrder)
{
    // Left out of the side's list, since only the map is used here.
    Soldier* a = Unit("Archer", 0, 0, 0, false);
    Soldier* b = Unit("Archer", 0, 0, 0, false);
    CAIFreeUnitMap map;
    // Keys 0x110 (bucket 0) and 0x10 (bucket 1), then 0x0 (bucket 0) after 0x110.
    map.Put(0x10, a);
    map.Put(0x110, a);
    map.Put(0x0, b);
    // Buckets are walked from the lowest, so 0x110 in bucket 0 comes before 0x10 in bucket 1
    // although it was put in later.
    EXPECT_EQ(map.FirstKey(), 0x110);
    // A replaced unit keeps the key's place.
    map.Put(0x110, b);
    EXPECT_EQ(map.FirstKey(), 0x110);
    CActive* taken = map.Take(0x110);
    EXPECT_EQ(taken, b);
    // Take hands its reference over to the caller, who has to release it.
    taken->Release();
    // 0x0 shares bucket 0 with the key just taken, so it still comes before 0x10.
    EXPECT_EQ(map.FirstKey(), 0x0);
    EXPECT_EQ(map.Take(0x5), nullptr);
    map.Clear();
    EXPECT_TRUE(map.IsEmpty());
    // Zero is a valid key, as the test has just shown, so an empty map answers with -1.
    EXPECT_EQ(map.FirstKey(), -1);
}

// At 2 to 1 the first platoon is offensive and the second defensive; two more offensive ones make
// it 3 to 1, and the fifth goes to the defence. A zero share gets no platoon unless it is forced,
// and with both shares zero the platoon is offensive.
TEST_F(PlatoonOrganisation, PlatoonsAreFiledByTheProportionsUnlessForced)
{
    struct Case
    {
        int32_t offensive;
        int32_t defensive;
        int32_t forceOffensive;
        int32_t forceDefensive;
        std::vector<uint32_t> filings;
    };
    const std::vector<Case> cases = {
        {2, 1, 0, 0, {Offensive, Defensive, Offensive, Offensive, Defensive}},
        {1, 1, 0, 0, {Offensive, Defensive, Offensive, Defensive}},
        {3, 0, 0, 0, {Offensive, Offensive, Offensive}},
        {0, 2, 0, 0, {Defensive, Defensive, Defensive}},
        {0, 2, 1, 0, {Offensive, Offensive}},
        {2, 1, 0, 1, {Defensive, Defensive}},
        {0, 0, 0, 0, {Offensive}},
    };
    for (const Case& c : cases)
    {
        // Each case counts from empty lists, or the platoons of the case before would shift its
        // proportions.
        m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
        m_ai->m_aDefensivePlatoons.SetSize(0, -1, 1);
        m_ai->SetPlatoonsProportions(c.offensive, c.defensive);
        std::vector<uint32_t> filings;
        for (size_t i = 0; i < c.filings.size(); ++i)
        {
            CAIPlatoon* platoon = m_ai->MakePlatoon();
            // Both bits are set beforehand, so the filing must also clear the one that does not
            // apply; otherwise the recorded value would match neither constant.
            platoon->SetStateBits(Offensive | Defensive, 1);
            EXPECT_EQ(m_ai->ClassifyPlatoon(platoon, c.forceOffensive, c.forceDefensive), platoon);
            filings.push_back(Filing(platoon));
            const CAIPlatoonList& list =
                Filing(platoon) == Offensive ? m_ai->m_aOffensivePlatoons : m_ai->m_aDefensivePlatoons;
            // A newly filed platoon goes to the end of its list.
            EXPECT_EQ(list.FindObject(platoon), list.GetSize() - 1);
        }
        EXPECT_EQ(filings, c.filings) << c.offensive << " : " << c.defensive;
    }
    EXPECT_EQ(m_ai->ClassifyPlatoon(nullptr, 0, 0), nullptr);
}

TEST_F(PlatoonOrganisation, WithoutRandomModesTheModesCarryTheSwitchesAndNoRandomCommandGoes)
{
    for (uint32_t switches : {0u, CAIPlayer::TaskMode128Value, CAIPlayer::TaskMode129Value,
                              CAIPlayer::TaskMode128Value | CAIPlayer::TaskMode129Value})
    {
        m_ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons | switches;
        CAIPlatoon* platoon = m_ai->MakePlatoon();
        // The random command is allowed by the 1, so its absence below is due to the missing
        // random modes switch alone.
        m_ai->SendPlatoonModes(platoon, 1);
        const std::vector<platoonfix::Heard> heard = m_script.Of(platoon);
        // Exactly two, because the recording script drops commands below 5 and what it hears while
        // a platoon is being set up does not count.
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].command, 128);
        EXPECT_EQ(heard[0].argument, (switches & CAIPlayer::TaskMode128Value) != 0 ? 1 : 0) << switches;
        EXPECT_EQ(heard[1].command, 129);
        EXPECT_EQ(heard[1].argument, (switches & CAIPlayer::TaskMode129Value) != 0 ? 1 : 0) << switches;
    }
    EXPECT_TRUE(platoonfix::Draws().empty());
}

TEST_F(PlatoonOrganisation, RandomModesFollowTheDrawsOfTheirTags)
{
    // One mode is switched on and the other off, so an inversion shows in both directions: 128
    // falls from 1 to 0, and 129 rises from 0 to 1.
    m_ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons | CAIPlayer::TaskRandomModes | CAIPlayer::TaskMode128Value;
    bool inverted128 = false;
    bool inverted129 = false;
    bool randomCommand = false;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        g_gameSeeds[6] = seed;
        platoonfix::Draws().clear();
        CAIPlatoon* platoon = m_ai->MakePlatoon();
        // Cleared after the platoon is made, so that only the commands of the call under test
        // remain.
        m_script.heard.clear();
        m_ai->SendPlatoonModes(platoon, 1);
        const std::vector<platoonfix::Draw> draws = platoonfix::Draws();
        ASSERT_GE(draws.size(), 3u);
        EXPECT_EQ(draws[0].tag, 4597);
        EXPECT_EQ(draws[1].tag, 4605);
        EXPECT_EQ(draws[2].tag, 4611);
        // The expectation is worked out from the recorded draw: a 12 inverts mode 128 because 12 %
        // 6 is 0, a 13 leaves it as switched. Mode 129 and the random command go by multiples of
        // 5.
        const bool invert128 = draws[0].result % 6 == 0;
        const bool invert129 = draws[1].result % 5 == 0;
        const bool random = draws[2].result % 5 == 0;
        const std::vector<platoonfix::Heard> heard = m_script.Of(platoon);
        ASSERT_EQ(heard.size(), random ? 3u : 2u) << seed;
        EXPECT_EQ(heard[0].argument, invert128 ? 0 : 1) << seed;
        EXPECT_EQ(heard[1].argument, invert129 ? 1 : 0) << seed;
        if (random)
        {
            // The fourth number is drawn only after the third has won, so a lost draw must leave
            // the stream one step shorter.
            ASSERT_EQ(draws.size(), 4u);
            EXPECT_EQ(draws[3].tag, 4615);
            EXPECT_EQ(heard[2].command, 127);
            // The remainder picks from 1, 3 and 4, so a draw of 7 gives 7 % 3 = 1 and the argument
            // 3; an argument of 2 never comes up.
            EXPECT_EQ(heard[2].argument, (std::vector<int32_t>{1, 3, 4})[static_cast<size_t>(draws[3].result % 3)]);
        }
        else
            EXPECT_EQ(draws.size(), 3u);
        inverted128 |= invert128;
        inverted129 |= invert129;
        randomCommand |= random;
    }
    EXPECT_TRUE(inverted128 && inverted129 && randomCommand) << "the seeds must reach every branch";

    // A platoon whose script keeps command 127 away, and a call without the random command, draw no third number.
    CAIPlatoon* locked = m_ai->MakePlatoon();
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    // Each pass has a single reason for the missing draw: first a locked platoon with the command
    // allowed, then an unlocked one with it disallowed.
    for (int32_t allow : {1, 0})
    {
        platoonfix::Draws().clear();
        m_ai->SendPlatoonModes(allow != 0 ? locked : m_ai->MakePlatoon(), allow);
        EXPECT_EQ(DrawTags(), (std::vector<int32_t>{4597, 4605})) << allow;
    }
}

} // namespace

// Manning of towers: which units are sent at the start and later, platoon members taken out of their platoon first,
// the towers in list order each taking the nearest unit on its level.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "objects/CCommand.h"
#include "tests/ai/EnemySideFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace towermanningtest
{
namespace
{

using enemyfix::Post;
using enemyfix::Trooper;

// Used in two ways: as the order number that SentInto expects, and as the current command that
// makes a unit count as already entering.
constexpr int32_t CommandEnter = 14;
constexpr int32_t CommandRemoveUnitFromPlatoon = 115;

// Units and towers are set up by hand, ManTowers is called directly, and the checks read back what
// each Trooper recorded in its given list.
class TowerManning : public EnemySideFixture
{
protected:
    void SetUp() override
    {
        EnemySideFixture::SetUp();
        // Assigned rather than or-ed in, so every other task switch is off and the orders come
        // from tower manning alone.
        m_ai->m_dwTaskSwitches = CAIPlayer::TaskManTowers;
    }
    Post* Tower(int32_t x, int32_t y, int32_t level = 0)
    {
        Post* tower = Building("Watch", CBuilding::KindTower, x, y, level);
        // The tower is entered in the computer player's list by hand, so list order is the order
        // of the Tower calls. The tests on tower order rely on this.
        m_ai->m_aBuildings.AddObject(tower);
        return tower;
    }
    // The towers the unit was sent into, in order.
    static std::vector<CGeneric*> SentInto(const Trooper* unit)
    {
        std::vector<CGeneric*> towers;
        for (const enemyfix::SGiven& given : unit->given)
        {
            // Each recorded order is checked on the way, so a stray order of another kind fails
            // the test even if its target is the expected tower.
            EXPECT_FALSE(given.general);
            EXPECT_EQ(given.number, CommandEnter);
            towers.push_back(given.target);
        }
        return towers;
    }
    // How often the platoon's script was asked to let a unit go.
    int32_t ReleasesAsked(const CAIPlatoon* platoon) const
    {
        int32_t count = 0;
        for (const platoonfix::Heard& heard : m_releasingScript.Of(platoon))
            count += heard.command == CommandRemoveUnitFromPlatoon ? 1 : 0;
        return count;
    }
};

enum class ECandidate
{
    Free,
    UnlockedMember,
    LockedMember,
    OtherLevel,
    Entering,
    InTower,
    NoTowerFlag,
};

struct SManCase
{
    // Becomes the test's name through the generator at the end of the suite, so it must be unique
    // and made of letters and digits.
    const char* what;
    bool switchOn;
    // Passed straight to ManTowers: 0 stands for the call at the start, 1 for the later ones,
    // which may draw on platoon members.
    int32_t takeMembers;
    ECandidate candidate;
    bool sent;
};

class WhoMansATower : public TowerManning, public ::testing::WithParamInterface<SManCase>
{
};

TEST_P(WhoMansATower, OnlySuitableUnitsOnTheTowersLevelAreSent)
{
    const SManCase& c = GetParam();
    if (!c.switchOn)
        m_ai->m_dwTaskSwitches = 0;
    Post* tower = Tower(20, 20);
    // The unit stands five cells from the tower in the same row. Level 1 for OtherLevel leaves x
    // and y alone, so the level is the sole difference from a free unit.
    Trooper* unit = Troop(c.candidate == ECandidate::NoTowerFlag ? "Pikeman" : "Lookout", 25, 20,
                          c.candidate == ECandidate::OtherLevel ? 1 : 0);
    CAIPlatoon* platoon = nullptr;
    if (c.candidate == ECandidate::UnlockedMember || c.candidate == ECandidate::LockedMember)
        platoon = Join(unit, c.candidate == ECandidate::LockedMember);
    if (c.candidate == ECandidate::Entering)
        unit->SetCurrent(CommandEnter);
    if (c.candidate == ECandidate::InTower)
        unit->MountInTower();

    m_ai->ManTowers(c.takeMembers);
    // Whole lists are compared, so a unit sent twice into the same tower fails as well.
    EXPECT_EQ(SentInto(unit), c.sent ? std::vector<CGeneric*>{tower} : std::vector<CGeneric*>{});
    if (platoon != nullptr)
    {
        // A member is let go by its platoon before it is sent.
        EXPECT_EQ(ReleasesAsked(platoon), c.sent ? 1 : 0);
        if (c.sent)
        {
            // One entry, false: a single order was given, and the unit was already out of its
            // platoon at that moment.
            EXPECT_EQ(unit->inPlatoonWhenGiven, std::vector<bool>{false});
        }
    }
}

// Neighbouring rows differ in one value where possible: MemberAtStart and MemberLater differ just
// in takeMembers, MemberLater and LockedMemberLater just in the lock.
INSTANTIATE_TEST_SUITE_P(Cases, WhoMansATower,
                         ::testing::Values(SManCase{"SwitchClearAtStart", false, 0, ECandidate::Free, false},
                                           SManCase{"SwitchClearLater", false, 1, ECandidate::Free, false},
                                           SManCase{"FreeUnitAtStart", true, 0, ECandidate::Free, true},
                                           SManCase{"MemberAtStart", true, 0, ECandidate::UnlockedMember, false},
                                           SManCase{"MemberLater", true, 1, ECandidate::UnlockedMember, true},
                                           SManCase{"LockedMemberLater", true, 1, ECandidate::LockedMember, false},
                                           SManCase{"OnAnotherLevel", true, 1, ECandidate::OtherLevel, false},
                                           SManCase{"AlreadyEntering", true, 1, ECandidate::Entering, false},
                                           SManCase{"AlreadyInATower", true, 1, ECandidate::InTower, false},
                                           SManCase{"CannotManTowers", true, 1, ECandidate::NoTowerFlag, false}),
                         [](const ::testing::TestParamInfo<SManCase>& info) { return std::string(info.param.what); });

TEST_F(TowerManning, TowersInListOrderTakeTheNearestUnitLeft)
{
    // Manned and out-of-service buildings are not collected.
    Post* manned = Tower(30, 20);
    Trooper* inside = Troop("Lookout", 30, 20);
    inside->MountInTower();
    manned->SetTowerUnit(inside);
    Tower(31, 20)->MarkOutOfService();
    Post* first = Tower(20, 20);
    Post* second = Tower(40, 20);
    CAIBuildingList collected;
    m_ai->CollectTowersWithoutUnit(collected);
    // Stops the test here on a wrong count, since the next lines index the list. The two towers
    // left out were listed first, so a wrongly collected one would also shift the indexes.
    ASSERT_EQ(collected.GetSize(), 2);
    EXPECT_EQ(collected[0].Get(), first);
    EXPECT_EQ(collected[1].Get(), second);

    // The first tower takes the nearer of the two that stand alike (the first listed), the second the next one.
    Trooper* far = Troop("Lookout", 37, 20);
    Trooper* tiedFirst = Troop("Lookout", 24, 20);
    Trooper* tiedSecond = Troop("Lookout", 16, 20);
    m_ai->ManTowers(1);
    EXPECT_EQ(SentInto(tiedFirst), std::vector<CGeneric*>{first});
    EXPECT_TRUE(SentInto(tiedSecond).empty());
    EXPECT_EQ(SentInto(far), std::vector<CGeneric*>{second});
    manned->RemoveTowerUnit();
}

TEST_F(TowerManning, OneUnitGoesToTheFirstTowerEvenWhenAnotherIsNearer)
{
    Post* first = Tower(20, 20);
    Tower(40, 20);
    // One cell from the second tower and 19 from the first: the towers choose in turn, and the
    // first one takes the unit before the second is considered.
    Trooper* unit = Troop("Lookout", 39, 20);
    m_ai->ManTowers(1);
    EXPECT_EQ(SentInto(unit), std::vector<CGeneric*>{first});
}

} // namespace
} // namespace towermanningtest

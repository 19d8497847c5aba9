// Raids on the main enemy: who raids, the gates and numbers the counter and the armed units of both sides set, the
// targets of each raid, and the recorded raid with its way back.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "objects/buildings/CBuilding.h"
#include "tests/ai/EnemySideFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace raidstest
{
namespace
{

using enemyfix::SGiven;
using enemyfix::Trooper;

constexpr int32_t CommandConvert = 101;
constexpr int32_t CommandCapture = 102;

enum class ERaid
{
    Conversion,
    Capture,
};

class Raids : public EnemySideFixture
{
protected:
    void SetUp() override
    {
        EnemySideFixture::SetUp();
        m_ai->m_nMainEnemy = EnemyNumber;
        m_ai->m_dwTaskSwitches = CAIPlayer::TaskConversionRaids | CAIPlayer::TaskCaptureRaids;
        m_ai->m_nCategoryACounter = 0;
        m_ai->m_nCategoryBCounter = 0;
    }

    static const char* RaiderType(ERaid raid) { return raid == ERaid::Conversion ? "Pikeman" : "Knight"; }
    int32_t& Counter(ERaid raid)
    {
        return raid == ERaid::Conversion ? m_ai->m_nCategoryACounter : m_ai->m_nCategoryBCounter;
    }
    void Think(ERaid raid)
    {
        if (raid == ERaid::Conversion)
            m_ai->ThinkConversionRaid();
        else
            m_ai->ThinkCaptureRaid();
    }
    // A target of the raid of the enemy: a harvester, or a factory.
    CGeneric* Target(ERaid raid, int32_t x, int32_t y, int32_t level = 0)
    {
        if (raid == ERaid::Conversion)
            return Troop("Peasant", x, y, level, m_enemy);
        return Building("Hall", CBuilding::KindFactory, x, y, level, m_enemy);
    }
    // Armed units that never raid: the side's archers, or the enemy's pikemen.
    void Armed(CPlayer* owner, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Troop(owner == m_side ? "Archer" : "Pikeman", 50 + i, 55, 0, owner)->armed = true;
    }
    // The target the raider was sent at (null: none); a raid is the whole record, the command naming the target.
    static CGeneric* RaidTarget(const Trooper* raider, int32_t command)
    {
        if (raider->given.empty())
            return nullptr;
        EXPECT_EQ(raider->Numbers(), (std::vector<int32_t>{326, command, 8, 327, 328}));
        for (const SGiven& given : raider->given)
            EXPECT_TRUE(given.general);
        return raider->given.size() == 5 ? raider->given[1].target : nullptr;
    }
    static void Forget(const std::vector<Trooper*>& raiders)
    {
        for (Trooper* raider : raiders)
            raider->given.clear();
    }
};

TEST_F(Raids, TheRaiderRecordsTheRaidAndTheWayBack)
{
    Trooper* nearBase = Troop("Pikeman", 20, 30);
    Trooper* far = Troop("Pikeman", 5, 5);
    Trooper* upstairs = Troop("Pikeman", 25, 30, 1);
    // An armed enemy soldier stands nearer than any harvester: only harvesters are converted.
    Troop("Pikeman", 21, 30, 0, m_enemy);
    CGeneric* first = Target(ERaid::Conversion, 23, 30);
    CGeneric* second = Target(ERaid::Conversion, 7, 5);
    CGeneric* high = Target(ERaid::Conversion, 26, 30, 1);
    // The next count is a multiple of 8: every candidate goes.
    m_ai->m_nCategoryACounter = 7;
    m_ai->ThinkConversionRaid();
    EXPECT_EQ(m_ai->m_nCategoryACounter, 8);

    EXPECT_EQ(RaidTarget(nearBase, CommandConvert), first);
    EXPECT_EQ(RaidTarget(far, CommandConvert), second);
    EXPECT_EQ(RaidTarget(upstairs, CommandConvert), high);
    // Within 15 cells of the base (30, 30) the raider comes back to where it stood, otherwise to the base.
    EXPECT_EQ(nearBase->given[2].pos, CByte3(20, 30, 0));
    EXPECT_EQ(far->given[2].pos, CByte3(30, 30, 0));
    EXPECT_EQ(upstairs->given[2].pos, CByte3(25, 30, 1));
}

TEST_F(Raids, OnlyIdleFightersOfTheCategoryAreCandidatesAndOneIsNotEnough)
{
    Trooper* idle = Troop("Pikeman", 20, 20);
    std::vector<Trooper*> others = {Troop("Knight", 21, 20),  Troop("Mason", 22, 20),   Troop("Archer", 23, 20),
                                    Troop("Pikeman", 24, 20), Troop("Pikeman", 25, 20), Troop("Pikeman", 26, 20)};
    CGeneric* harvester = Target(ERaid::Conversion, 40, 20);
    others[3]->SetCurrent(7);
    others[4]->SetCommandTarget(harvester);
    Join(others[5], true);
    m_ai->m_nCategoryACounter = 7;
    m_ai->ThinkConversionRaid();
    EXPECT_EQ(m_ai->m_nCategoryACounter, 8);
    EXPECT_TRUE(idle->given.empty());
    for (const Trooper* other : others)
        EXPECT_TRUE(other->given.empty());

    // A member of an unlocked platoon makes the second candidate; the first in the list takes the one harvester.
    Trooper* member = Troop("Pikeman", 27, 20);
    Join(member, false);
    m_ai->m_nCategoryACounter = 7;
    m_ai->ThinkConversionRaid();
    EXPECT_EQ(RaidTarget(idle, CommandConvert), harvester);
    EXPECT_TRUE(member->given.empty());
    others[4]->SetCommandTarget(nullptr);
}

// The counts 1 to 14 at which a raid goes, by how the armed units of the side compare with the enemy's.
struct SGateCase
{
    const char* what;
    ERaid raid;
    int32_t ownArmed;
    int32_t enemyArmed;
    std::vector<int32_t> raidingCounts;
};

class RaidGate : public Raids, public ::testing::WithParamInterface<SGateCase>
{
};

TEST_P(RaidGate, TheCounterAndTheArmedUnitsDecide)
{
    const SGateCase& c = GetParam();
    const std::vector<Trooper*> raiders = {Troop(RaiderType(c.raid), 20, 20), Troop(RaiderType(c.raid), 22, 20)};
    Target(c.raid, 30, 20);
    Armed(m_side, c.ownArmed);
    Armed(m_enemy, c.enemyArmed);
    std::vector<int32_t> raided;
    for (int32_t run = 0; run < 14; ++run)
    {
        Think(c.raid);
        if (!raiders[0]->given.empty() || !raiders[1]->given.empty())
            raided.push_back(Counter(c.raid));
        Forget(raiders);
    }
    EXPECT_EQ(raided, c.raidingCounts);
}

const std::vector<int32_t> kEveryCount = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

INSTANTIATE_TEST_SUITE_P(Cases, RaidGate,
                         ::testing::Values(SGateCase{"ConversionBehind", ERaid::Conversion, 1, 2, {6, 12}},
                                           SGateCase{"ConversionEven", ERaid::Conversion, 2, 2, {3, 6, 9, 12}},
                                           SGateCase{
                                               "ConversionJustBelowTwice", ERaid::Conversion, 3, 2, {3, 6, 9, 12}},
                                           SGateCase{"ConversionTwice", ERaid::Conversion, 4, 2, kEveryCount},
                                           SGateCase{"ConversionNobodyArmed", ERaid::Conversion, 0, 0, kEveryCount},
                                           SGateCase{"CaptureBehind", ERaid::Capture, 1, 2, {5, 10}},
                                           SGateCase{"CaptureEven", ERaid::Capture, 2, 2, {2, 4, 6, 8, 10, 12, 14}},
                                           SGateCase{"CaptureTwice", ERaid::Capture, 4, 2, kEveryCount}),
                         [](const ::testing::TestParamInfo<SGateCase>& info) { return std::string(info.param.what); });

// How many of the candidates go at a count, each after a target of its own.
struct SNumberCase
{
    ERaid raid;
    int32_t candidates;
    int32_t count;
    int32_t sent;
};

class RaidNumbers : public Raids, public ::testing::WithParamInterface<SNumberCase>
{
};

TEST_P(RaidNumbers, TheFirstCandidatesGoEachAfterATargetOfItsOwn)
{
    const SNumberCase& c = GetParam();
    std::vector<Trooper*> raiders;
    for (int32_t i = 0; i < c.candidates; ++i)
    {
        raiders.push_back(Troop(RaiderType(c.raid), 20 + i, 20));
        // The targets stand in a column: without the rule every raider would go after the first.
        Target(c.raid, 50, 20 + i);
    }
    Counter(c.raid) = c.count - 1;
    Think(c.raid);
    std::set<CGeneric*> targets;
    for (int32_t i = 0; i < c.candidates; ++i)
    {
        CGeneric* target =
            RaidTarget(raiders[static_cast<size_t>(i)], c.raid == ERaid::Conversion ? CommandConvert : CommandCapture);
        EXPECT_EQ(target != nullptr, i < c.sent) << i;
        if (target != nullptr)
            targets.insert(target);
    }
    EXPECT_EQ(static_cast<int32_t>(targets.size()), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, RaidNumbers,
                         ::testing::Values(SNumberCase{ERaid::Conversion, 6, 8, 6},
                                           SNumberCase{ERaid::Conversion, 6, 4, 3},
                                           SNumberCase{ERaid::Conversion, 6, 5, 1},
                                           SNumberCase{ERaid::Conversion, 6, 6, 1},
                                           SNumberCase{ERaid::Capture, 8, 7, 8}, SNumberCase{ERaid::Capture, 8, 3, 4},
                                           SNumberCase{ERaid::Capture, 8, 5, 1}, SNumberCase{ERaid::Capture, 8, 2, 2},
                                           SNumberCase{ERaid::Capture, 3, 2, 1}));

TEST_F(Raids, CaptureRaidsLeaveTowersSitesMannedGatesAndClosedBuildingsAlone)
{
    std::vector<Trooper*> raiders;
    for (int32_t i = 0; i < 10; ++i)
        raiders.push_back(Troop("Knight", 10 + 2 * i, 20));
    const std::set<CGeneric*> capturable = {
        Building("Hall", CBuilding::KindFactory, 10, 30, 0, m_enemy),
        Building("Hall", CBuilding::KindRefinery, 12, 30, 0, m_enemy),
        Building("OpenGate", CBuilding::KindGate, 14, 30, 0, m_enemy),
        Building("OpenGate", CBuilding::KindBridgeGate, 16, 30, 0, m_enemy),
        Building("Barn", CBuilding::KindWall, 18, 30, 0, m_enemy),
    };
    Building("Hall", CBuilding::KindGate, 20, 30, 0, m_enemy);
    Building("Hall", CBuilding::KindBridgeGate, 22, 30, 0, m_enemy);
    Building("Watch", CBuilding::KindTower, 24, 30, 0, m_enemy);
    Building("Hall", CBuilding::KindSite, 26, 30, 0, m_enemy);
    Building("Fort", CBuilding::KindFactory, 28, 30, 0, m_enemy);
    Target(ERaid::Conversion, 30, 30);
    m_ai->m_nCategoryBCounter = 6;
    m_ai->ThinkCaptureRaid();
    std::set<CGeneric*> captured;
    for (const Trooper* raider : raiders)
    {
        if (CGeneric* target = RaidTarget(raider, CommandCapture))
            captured.insert(target);
    }
    EXPECT_EQ(captured, capturable);
}

TEST_F(Raids, WithoutTheSwitchOrAMainEnemyHereNothingHappensAndTheCounterStays)
{
    const std::vector<Trooper*> raiders = {Troop("Pikeman", 20, 20), Troop("Pikeman", 22, 20)};
    Target(ERaid::Conversion, 30, 20);
    for (int32_t setting = 0; setting < 3; ++setting)
    {
        m_ai->m_dwTaskSwitches = setting == 0 ? CAIPlayer::TaskCaptureRaids : CAIPlayer::TaskConversionRaids;
        // Player 7 has no side here.
        m_ai->m_nMainEnemy = setting == 1 ? -1 : setting == 2 ? 7 : EnemyNumber;
        m_ai->ThinkConversionRaid();
        EXPECT_EQ(m_ai->m_nCategoryACounter, 0) << setting;
        EXPECT_TRUE(raiders[0]->given.empty() && raiders[1]->given.empty()) << setting;
    }
}

} // namespace
} // namespace raidstest

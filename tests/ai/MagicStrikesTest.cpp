// The magic strikes of a computer player on its main enemy (player 3, a human side in the same world): the switch and
// the main enemy, the walk over the offensive platoons from alternate ends, the choice of the caster and its magic,
// strike targets away from the bases, capture targets nearest first, the caster's and the escort's records, and how
// many attempts one call makes.
#include "ai/AIRecords.h"
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "core/CShort3.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "tests/ai/SendPlatoonFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace magicstrikestest
{
namespace
{

constexpr int32_t EnemyNumber = 3;
constexpr int32_t TagCaptureChance = 20021;
// The base at the start point (30, 30) comes from the fixture; a second base stands at (10, 50).
constexpr int32_t OtherBaseX = 10;
constexpr int32_t OtherBaseY = 50;

// Spells of the kinds that strike: storm, fire rain, one that costs more magic points than a unit has, and captures
// of units of target class 0 or 1; a unit type of target class 1.
constexpr const char* kStrikeTypes = R"(
category race 0 type 2
record "StormSpell" size 100 @0 0x821 @1 "Zero" @37 4
record "FireRainSpell" size 100 @0 0x821 @1 "Zero" @37 7
record "CostlyStorm" size 100 @0 0x821 @1 "Zero" @37 4 @44 50
record "CaptureSpell" size 100 @0 0x821 @1 "Zero" @37 3 @42 1
record "ScoutCapture" size 100 @0 0x821 @1 "Zero" @37 3 @42 2
category race 1 type 1
record "Scout" size 135 @0 0x1300111 @1 "M1" @13 60 @23 100 @93 1 @94 "Hall" @109 "Anim"
)";

// A building of a kind standing on a cell, off the map's bookkeeping.
class EnemyPost : public CBuilding
{
public:
    EnemyPost(CPlayer* owner, int32_t type, int32_t kind, int32_t x, int32_t y, int32_t level)
    {
        InitFromType(type);
        SetKind(kind);
        SetPlayer(owner);
        m_flags |= FlagLinked | FlagActive;
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>(level << 13));
    }
};

// A soldier that casts the immortal shield (its own command 50).
class ShieldCaster : public platoonfix::Soldier
{
public:
    using Soldier::Soldier;
    ~ShieldCaster() override
    {
        if (m_pCurCommand != nullptr)
            m_pCurCommand->Release();
        m_pCurCommand = nullptr;
    }
    void CastShield() { m_pCurCommand = new CCommand(CAIPlatoon::ShieldCommand); }
};

class MagicStrikes : public SendPlatoonFixture
{
protected:
    void SetUp() override
    {
        SendPlatoonFixture::SetUp();
        m_enemy = AddPlayer(EnemyNumber, CGamePlayer::ControlHuman, 0);
        ASSERT_NE(m_enemy, nullptr);
        m_ai->m_nMainEnemy = EnemyNumber;
        m_ai->m_dwTaskSwitches = CAIPlayer::TaskMagicStrikes;
    }
    void TearDown() override
    {
        ClearEnemy();
        SendPlatoonFixture::TearDown();
    }
    std::string ExtraTypes() const override { return std::string(platoonfix::kExtraTypes) + kStrikeTypes; }

    void ClearEnemy()
    {
        for (CPlayerUnitList** list : {m_enemy->GetBuildings(), m_enemy->GetUnits()})
        {
            delete *list;
            *list = nullptr;
        }
        for (CGeneric* object : m_enemyObjects)
            object->Release();
        m_enemyObjects.clear();
    }
    void Listed(CPlayerUnitList** holder, CGeneric* object)
    {
        if (*holder == nullptr)
            *holder = new CPlayerUnitList();
        object->AddRef();
        (*holder)->Add(object);
        m_enemyObjects.push_back(object);
    }
    CGeneric* EnemyBuilding(int32_t kind, int32_t x, int32_t y, int32_t level = 0)
    {
        auto* building = new EnemyPost(m_enemy, Type("Hall"), kind, x, y, level);
        Listed(m_enemy->GetBuildings(), building);
        return building;
    }
    platoonfix::Soldier* EnemyUnit(int32_t x, int32_t y, int32_t level = 0, const char* type = "Pikeman")
    {
        auto* unit = new platoonfix::Soldier(m_enemy, Type(type), x, y, level);
        Listed(m_enemy->GetUnits(), unit);
        return unit;
    }

    // An offensive platoon led from the cell with members in a row after the leader; the spells go to the members
    // in order (null: none).
    CAIPlatoon* Offensive(int32_t x, int32_t y, int32_t members, const std::vector<const char*>& spells = {})
    {
        std::vector<SMember> others;
        for (int32_t i = 1; i < members; ++i)
            others.push_back({"Pikeman", x + i, y});
        CAIPlatoon* platoon = Led(x, y, 0, others);
        EXPECT_NE(platoon, nullptr);
        if (platoon == nullptr)
            return nullptr;
        for (size_t i = 0; i < spells.size(); ++i)
        {
            if (spells[i] != nullptr)
                Member(platoon, static_cast<int32_t>(i))->AddMagic(Type(spells[i]));
        }
        m_ai->m_aOffensivePlatoons.AddObject(platoon);
        return platoon;
    }
    static platoonfix::Soldier* Member(const CAIPlatoon* platoon, int32_t index)
    {
        return static_cast<platoonfix::Soldier*>(platoon->GetMember(index));
    }
    // The commands a member got through the general command entry, each as "number x,y,level".
    static std::vector<std::string> Got(const CAIPlatoon* platoon, int32_t index)
    {
        std::vector<std::string> got;
        for (const platoonfix::Sent& sent : Member(platoon, index)->generalCommands)
            got.push_back(At(sent.number, sent.pos.x, sent.pos.y, sent.pos.z));
        return got;
    }
    static bool Cast(const CAIPlatoon* platoon, int32_t index)
    {
        return !Member(platoon, index)->generalCommands.empty();
    }

    // Seeds stream 7 so that the next capture draw allows captures (divisible by 2 with more, by 3 without) or not.
    void SeedCaptures(int32_t more, bool allowed)
    {
        for (uint32_t seed = 1; seed < 1000; ++seed)
        {
            g_gameSeeds[6] = seed;
            const int32_t draw = GameRand7(0);
            if ((draw % (more != 0 ? 2 : 3) == 0) == allowed)
            {
                g_gameSeeds[6] = seed;
                platoonfix::Draws().clear();
                return;
            }
        }
        FAIL() << "no seed found";
    }

    CPlayer* m_enemy = nullptr;
    std::vector<CGeneric*> m_enemyObjects;
};

// Without the switch or without a main enemy nothing is drawn, the walk's direction stays and nobody casts.
TEST_F(MagicStrikes, NothingWithoutTheSwitchOrAMainEnemy)
{
    CAIPlatoon* platoon = Offensive(20, 30, 1, {"StormSpell"});
    EnemyBuilding(1, 55, 30);
    const struct
    {
        const char* what;
        uint32_t switches;
        int32_t mainEnemy;
    } cases[] = {
        {"the switch is clear", CAIPlayer::DefaultTaskSwitches & ~CAIPlayer::TaskMagicStrikes, EnemyNumber},
        {"there is no main enemy", CAIPlayer::TaskMagicStrikes, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ai->m_dwTaskSwitches = c.switches;
        m_ai->m_nMainEnemy = c.mainEnemy;
        EXPECT_EQ(m_ai->CastMagicStrikes(1), 0);
        EXPECT_EQ(m_ai->m_nMagicToggle, 0);
        EXPECT_TRUE(platoonfix::Draws().empty());
        EXPECT_FALSE(Cast(platoon, 0));
    }
    m_ai->m_dwTaskSwitches = CAIPlayer::TaskMagicStrikes;
    m_ai->m_nMainEnemy = EnemyNumber;
    EXPECT_EQ(m_ai->CastMagicStrikes(1), 1);
    EXPECT_EQ(DrawTags(), std::vector<int32_t>{TagCaptureChance});
    EXPECT_TRUE(Cast(platoon, 0));
}

// One storm per call without the more flag: the first call starts at the first platoon, the next at the last, the
// third at the first again. Locked platoons, platoons that keep a command and empty ones are passed over.
TEST_F(MagicStrikes, SuccessiveCallsWalkFromOppositeEnds)
{
    EnemyBuilding(1, 55, 30);
    CAIPlatoon* locked = Offensive(20, 20, 1, {"StormSpell"});
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    CAIPlatoon* first = Offensive(20, 24, 1, {"StormSpell"});
    CAIPlatoon* middle = Offensive(20, 28, 1, {"StormSpell"});
    CAIPlatoon* last = Offensive(20, 32, 1, {"StormSpell"});
    CAIPlatoon* busy = Offensive(20, 36, 1, {"StormSpell"});
    auto* kept = new CCommand(9);
    busy->SetCommand(kept);
    kept->Release();
    ASSERT_NE(busy->GetScriptCommand(), nullptr);
    CAIPlatoon* empty = m_ai->MakePlatoon();
    m_ai->m_aOffensivePlatoons.AddObject(empty);

    EXPECT_EQ(m_ai->CastMagicStrikes(0), 1);
    EXPECT_EQ(m_ai->m_nMagicToggle, 1);
    EXPECT_TRUE(Cast(first, 0));
    EXPECT_FALSE(Cast(last, 0));
    EXPECT_EQ(m_ai->CastMagicStrikes(0), 1);
    EXPECT_EQ(m_ai->m_nMagicToggle, 0);
    EXPECT_TRUE(Cast(last, 0));
    EXPECT_FALSE(Cast(middle, 0));
    EXPECT_FALSE(Cast(locked, 0));
    EXPECT_FALSE(Cast(busy, 0));

    Member(first, 0)->generalCommands.clear();
    EXPECT_EQ(m_ai->CastMagicStrikes(0), 1);
    EXPECT_TRUE(Cast(first, 0));
    EXPECT_FALSE(Cast(middle, 0));
}

// The first member in member order that carries a magic it can cast: storm, else fire rain, else capture (while
// captures are allowed). A magic the unit lacks the magic points for does not count.
TEST_F(MagicStrikes, TheCasterIsTheFirstMemberWithAUsableMagic)
{
    EnemyBuilding(1, 55, 30);
    EnemyUnit(40, 40);
    const struct
    {
        const char* what;
        std::vector<const char*> spells;
        bool captures;
        int32_t caster;
        int32_t command;
    } cases[] = {
        {"storm before fire rain", {nullptr, "FireRainSpell", "StormSpell"}, true, 1, 56},
        {"a costly storm is passed over", {"CostlyStorm", "StormSpell"}, true, 1, 53},
        {"a capture comes before a later member's storm", {"CaptureSpell", "StormSpell"}, true, 0, 52},
        {"no capture while captures are not allowed", {"CaptureSpell", "FireRainSpell"}, false, 1, 56},
        {"nobody casts", {"CostlyStorm", "CaptureSpell"}, false, -1, 0},
    };
    int32_t row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
        CAIPlatoon* platoon = Offensive(20, 10 + 4 * row++, static_cast<int32_t>(c.spells.size()), c.spells);
        SeedCaptures(1, c.captures);
        EXPECT_EQ(m_ai->CastMagicStrikes(1), c.caster >= 0 ? 1 : 0);
        for (int32_t i = 0; i < platoon->GetMemberCount(); ++i)
        {
            const std::vector<platoonfix::Sent>& got = Member(platoon, i)->generalCommands;
            if (i != c.caster)
                EXPECT_TRUE(got.empty()) << i;
            else
            {
                ASSERT_GE(got.size(), 2u);
                EXPECT_EQ(got[1].number, c.command);
            }
        }
    }
}

// The caster's record: the cast at the target, then the way back (its own cell within 15 cells of a base, else the
// nearest base), on its level. The escort records the smart attack mode off, command 137 at the caster, its own way
// back and the mode on again; a platoon of 3 escorts its own caster, a smaller one borrows the first other offensive
// platoon of at least 2 that is not locked, has nobody casting the shield and does not keep command 137.
TEST_F(MagicStrikes, TheCasterStrikesAndWalksBackUnderEscort)
{
    m_ai->m_dwTaskSwitches = CAIPlayer::TaskMagicStrikes | CAIPlayer::TaskSmartAttack;
    EnemyBuilding(1, 60, 10);

    // A platoon of three 10 cells from the base.
    CAIPlatoon* own = Offensive(20, 30, 3, {"FireRainSpell"});
    EXPECT_EQ(m_ai->CastMagicStrikes(0), 1);
    EXPECT_EQ(Got(own, 0),
              (std::vector<std::string>{Plain(326), At(56, 60, 10), At(9, 20, 30), Plain(327), Plain(328)}));
    EXPECT_EQ(Recorded(own), (std::vector<std::string>{At(23, 0, 0), Plain(137), At(9, 20, 30), At(23, 1, 0)}));
    ASSERT_EQ(own->GetCommandList().GetSize(), 4);
    EXPECT_EQ(own->GetCommandList()[1]->GetTarget(), own->GetMember(0));

    // A lone caster far from the bases walks to the nearest one; of the other platoons the first free one escorts.
    m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
    m_ai->m_aBaseSites.Add(CShort3(OtherBaseX, OtherBaseY, 2));
    CAIPlatoon* lone = Offensive(50, 50, 1, {"StormSpell"});
    CAIPlatoon* locked = Offensive(10, 10, 3);
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    CAIPlatoon* single = Offensive(10, 14, 1);
    CAIPlatoon* escorting = Offensive(10, 18, 2);
    auto* escort = new CCommand(137);
    escorting->SetCommand(escort);
    escort->Release();
    CAIPlatoon* shielding = Offensive(10, 22, 1);
    auto* shield = new ShieldCaster(m_side, Type("Pikeman"), 11, 22, 0);
    m_units.push_back(shield);
    shield->SetPlatoon(shielding, 1);
    shield->CastShield();
    CAIPlatoon* free = Offensive(15, 45, 2);
    m_ai->m_nMagicToggle = 0;
    EXPECT_EQ(m_ai->CastMagicStrikes(0), 1);
    EXPECT_EQ(Got(lone, 0),
              (std::vector<std::string>{Plain(326), At(53, 60, 10), At(9, 30, 30), Plain(327), Plain(328)}));
    // Its leader stands 7 cells from the second base: it comes back to its own cell.
    EXPECT_EQ(Recorded(free), (std::vector<std::string>{At(23, 0, 0), Plain(137), At(9, 15, 45), At(23, 1, 0)}));
    ASSERT_EQ(free->GetCommandList().GetSize(), 4);
    EXPECT_EQ(free->GetCommandList()[1]->GetTarget(), lone->GetMember(0));
    for (const CAIPlatoon* passed : {lone, locked, single, escorting, shielding})
        EXPECT_TRUE(Recorded(passed).empty());

    // Without the smart attack switch the escort records no mode commands; with no platoon to borrow there is none.
    m_ai->m_dwTaskSwitches = CAIPlayer::TaskMagicStrikes;
    m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
    CAIPlatoon* plain = Offensive(20, 40, 3, {"StormSpell"});
    EXPECT_EQ(m_ai->CastMagicStrikes(0), 1);
    EXPECT_EQ(Recorded(plain), (std::vector<std::string>{Plain(137), At(9, 20, 40)}));
    m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
    CAIPlatoon* alone = Offensive(24, 24, 1, {"StormSpell"});
    Offensive(40, 40, 1);
    EXPECT_EQ(m_ai->CastMagicStrikes(0), 1);
    EXPECT_TRUE(Cast(alone, 0));
    EXPECT_TRUE(Recorded(alone).empty());
}

// A storm target is a building of kind 1 or 2 of the main enemy, the nearest to the caster (25 more on another level,
// the first on a tie), that stands more than 20 cells from its nearest base when that base is at the start point,
// more than 10 from another base.
TEST_F(MagicStrikes, StrikeTargetsStandWellAwayFromTheBases)
{
    m_ai->m_aBaseSites.Add(CShort3(OtherBaseX, OtherBaseY, 2));
    struct SBuilding
    {
        int32_t kind;
        int32_t x;
        int32_t y;
        int32_t level;
    };
    const struct
    {
        const char* what;
        std::vector<SBuilding> buildings;
        int32_t target;
    } cases[] = {
        {"20 cells from the start point", {{1, 50, 30, 0}}, -1},
        {"21 cells from the start point", {{1, 51, 30, 0}}, 0},
        {"a building of kind 2", {{2, 51, 30, 0}}, 0},
        {"kinds 5 and 6 are no target", {{5, 51, 30, 0}, {6, 52, 30, 0}}, -1},
        {"10 cells from the other base", {{1, 10, 40, 0}}, -1},
        {"11 cells from the other base", {{1, 10, 39, 0}}, 0},
        {"the nearest of two", {{1, 58, 30, 0}, {1, 52, 30, 0}}, 1},
        {"the first on a tie", {{1, 52, 30, 0}, {1, 30, 52, 0}}, 0},
        {"another level counts 25 more", {{1, 52, 30, 1}, {1, 60, 30, 0}}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearEnemy();
        std::vector<CGeneric*> made;
        for (const SBuilding& b : c.buildings)
            made.push_back(EnemyBuilding(b.kind, b.x, b.y, b.level));
        CShort3 target(-1, -1, -1);
        EXPECT_EQ(m_ai->FindStrikeTarget(30, 30, 0, target), c.target >= 0 ? 1 : 0);
        if (c.target >= 0)
        {
            const CShort3& at = made[static_cast<size_t>(c.target)]->GetPosition();
            EXPECT_EQ(target.x, at.GetCellX());
            EXPECT_EQ(target.y, at.GetCellY());
            EXPECT_EQ(target.z, at.GetLevel());
        }
    }
    m_ai->m_nMainEnemy = -1;
    CShort3 target;
    EXPECT_EQ(m_ai->FindStrikeTarget(30, 30, 0, target), 0);
}

// The three enemy units nearest to the caster that its capturing magic takes (25 more on another level; a later unit
// at an equal distance stays behind); untargetable units and those of other target classes are left out. The
// targets held before are let go first.
TEST_F(MagicStrikes, CaptureTargetsAreTheNearestFirst)
{
    CAIPlatoon* platoon = Offensive(30, 30, 1, {"CaptureSpell"});
    CActive* caster = platoon->GetMember(0);
    platoonfix::Soldier* at5 = EnemyUnit(35, 30);
    platoonfix::Soldier* at3 = EnemyUnit(33, 30);
    EnemyUnit(38, 30);
    platoonfix::Soldier* at1 = EnemyUnit(30, 31);
    platoonfix::Soldier* tie1 = EnemyUnit(29, 30);
    EnemyUnit(30, 27);
    EnemyUnit(30, 30)->SetObjectFlag13(1);
    EnemyUnit(31, 30, 1);
    EnemyUnit(32, 30, 0, "Scout");

    CAIRef<CGeneric> first;
    CAIRef<CGeneric> second;
    CAIRef<CGeneric> third(at5);
    EXPECT_EQ(m_ai->FindCaptureTargets(caster, first, second, third), 1);
    EXPECT_EQ(first.Get(), at1);
    EXPECT_EQ(second.Get(), tie1);
    EXPECT_EQ(third.Get(), at3);
    EXPECT_EQ(at5->GetRefCount(), 2);

    // The whole cast: three captures, then the way back.
    SeedCaptures(0, true);
    EXPECT_EQ(m_ai->CastMagicStrikes(0), 1);
    EXPECT_EQ(Got(platoon, 0), (std::vector<std::string>{Plain(326), Plain(52), Plain(52), Plain(52), At(9, 30, 30),
                                                         Plain(327), Plain(328)}));

    // A caster without a usable capture finds nothing, and so does one whose magic takes no enemy unit.
    CActive* stormer = Offensive(20, 20, 1, {"StormSpell"})->GetMember(0);
    EXPECT_EQ(m_ai->FindCaptureTargets(stormer, first, second, third), 0);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(third.Get(), nullptr);
    ClearEnemy();
    EnemyUnit(35, 30, 0, "Scout");
    EXPECT_EQ(m_ai->FindCaptureTargets(caster, first, second, third), 0);
}

// Each caster found is one attempt, whether it finds a target or not: without the more flag one storm or fire rain
// ends the storms, with it three do; one capture ends the captures. The call stops when neither is allowed.
TEST_F(MagicStrikes, EachCallMakesALimitedNumberOfAttempts)
{
    EnemyBuilding(1, 55, 30);
    EnemyUnit(40, 40);
    std::vector<CAIPlatoon*> stormers;
    for (int32_t i = 0; i < 4; ++i)
        stormers.push_back(Offensive(20, 10 + 4 * i, 1, {i == 1 ? "FireRainSpell" : "StormSpell"}));
    const auto casts = [&]
    {
        std::vector<bool> cast;
        for (CAIPlatoon* platoon : stormers)
        {
            cast.push_back(Cast(platoon, 0));
            Member(platoon, 0)->generalCommands.clear();
        }
        return cast;
    };
    SeedCaptures(0, false);
    EXPECT_EQ(m_ai->CastMagicStrikes(0), 1);
    EXPECT_EQ(casts(), (std::vector<bool>{true, false, false, false}));
    m_ai->m_nMagicToggle = 0;
    SeedCaptures(1, false);
    EXPECT_EQ(m_ai->CastMagicStrikes(1), 1);
    EXPECT_EQ(casts(), (std::vector<bool>{true, true, true, false}));

    // A capture that finds nobody of its target class ends the captures: the next capturer is not asked.
    m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
    CAIPlatoon* scoutCatcher = Offensive(20, 40, 1, {"ScoutCapture"});
    CAIPlatoon* catcher = Offensive(20, 44, 1, {"CaptureSpell"});
    m_ai->m_nMagicToggle = 0;
    SeedCaptures(1, true);
    EXPECT_EQ(m_ai->CastMagicStrikes(1), 1);
    EXPECT_FALSE(Cast(scoutCatcher, 0));
    EXPECT_FALSE(Cast(catcher, 0));
    m_ai->m_nMagicToggle = 1;
    SeedCaptures(1, true);
    EXPECT_EQ(m_ai->CastMagicStrikes(1), 1);
    EXPECT_TRUE(Cast(catcher, 0));
}

} // namespace
} // namespace magicstrikestest

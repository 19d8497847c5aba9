// Role-playing units' skill switches and hiring: the limit on switched-on skills, the hire for money, its countdown
// and the walk home after it.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Leader: at most two switched-on skills: 0 and 1 switchable, 2 a range skill adding 3, 3 always active.
// Mercenary: hired for 100 ticks at 50 plus 10 percent of its goods (a Tonic of price 40).
constexpr const char* kHireTypes = R"(
category type 5
record "Leader" size 181 @0 0x4300111 @1 "Long" @23 100 @38 10 @62 "Blade" @99 1 1 1 1 1 1 @109 "Drill" @135 10 @138 20 @139 2 @161 "SkA" @163 "SkB" @165 "SkC" @167 "SkD"
record "Mercenary" size 181 @0 0x4300111 @1 "Long" @23 100 @62 "Blade" @99 1 1 1 1 1 1 @109 "Drill" @135 10 @138 20 @140 100 @141 50 @142 10
record "Blade" size 64 @0 0x121 @1 "M2" @38 1 @52 "Slash" @56 1 @57 1
record "Slash" size 59 @0 0x10411 @1 "M1" @33 1 @38 3 1 0 0 0
record "Drill" size 260 @19 1 @20 1
record "Tonic" size 68 @0 0x14040211 @1 "M1" @61 40 @62 1 @63 1
record "Trapper" size 181 @0 0x4300111 @1 "Long" @23 100 @62 "Blade" @99 1 1 1 1 1 1 @109 "Drill" @135 10 @138 20 @143 "Snare" @146 0x20
record "Snare" size 80 @0 0x44040211 @1 "M1" @52 1 @61 5 @62 1 @63 1
category type 8
record "SkA" size 7 0 1 -1 0 0 0 0
category type 8
record "SkB" size 7 0 1 -1 0 0 0 0
category type 8
record "SkC" size 7 2 1 -1 0 0 3 0
category type 8
record "SkD" size 7 1 1 -1 0 0 0 0
)";

class RPGHire : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        m_meshes.Register(Mesh("Long", {40, 1, 1, 1}));
        partest::LoadText(kHireTypes);
        RegisterDefaultUnitScripts();
        m_world = AddWorld(0);
        m_red = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_blue = AddPlayer(1, CGamePlayer::ControlComputer, 0);
        CGame::SetGameTick(50);
    }
    void TearDown() override
    {
        for (CGeneric* unit : m_units)
        {
            unit->UnregisterNet(0);
            unit->Release();
        }
        m_units.clear();
        UnregisterDefaultUnitScripts();
        CGame::SetGameTick(0);
        ObjectFixture::TearDown();
    }

    CRPGUnit* Place(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        auto* unit = dynamic_cast<CRPGUnit*>(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        EXPECT_NE(unit, nullptr) << type;
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1) << type;
        unit->AddRef();
        m_units.push_back(unit);
        return unit;
    }

    CW* m_world = nullptr;
    CPlayer* m_red = nullptr;
    CPlayer* m_blue = nullptr;
    std::vector<CGeneric*> m_units;
};

TEST_F(RPGHire, TheLimitSwitchesOffTheSkillOnLongestAndNeverCountsAlwaysActiveOnes)
{
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    const CRPGCharacterData& data = leader->GetCharacterData();
    leader->ToggleSkill(0);
    leader->ToggleSkill(1);
    leader->ToggleSkill(3);
    EXPECT_EQ(data.m_anSkillMode[0], 1) << "the always-active skill is not counted";
    leader->ToggleSkill(2);
    const std::vector<int32_t> modes(data.m_anSkillMode, data.m_anSkillMode + 4);
    EXPECT_EQ(modes, (std::vector<int32_t>{0, 1, 1, 1}));
    EXPECT_EQ(data.m_anSkillOrder[0], 0);
    EXPECT_EQ(data.m_anSkillOrder[2], 1);
    EXPECT_EQ(leader->GetRangeAdd(), 3);

    // Switching off needs no room; the range skill's reach goes with it.
    leader->ToggleSkill(2);
    EXPECT_EQ(data.m_anSkillMode[2], 0);
    EXPECT_EQ(leader->GetRangeAdd(), 0);
}

TEST_F(RPGHire, AHiredUnitServesItsTimeAndWalksHomeToWhereItWasFirstHired)
{
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    CRPGUnit* mercenary = Place("Mercenary", m_blue, 14, 12);
    mercenary->GetCharacterData().m_artefacts.Add(FindRecordByName("Tonic"));
    EXPECT_EQ(mercenary->CanBeHired(), 1);
    EXPECT_EQ(mercenary->GetHirePrice(), 54);

    // Without enough money nothing happens and nothing is paid.
    leader->GetCharacterData().m_nMoney = 53;
    EXPECT_EQ(leader->HireUnit(mercenary), 0);
    EXPECT_EQ(leader->GetCharacterData().m_nMoney, 53);
    EXPECT_EQ(mercenary->GetPlayer(), m_blue);

    leader->GetCharacterData().m_nMoney = 60;
    ASSERT_EQ(leader->HireUnit(mercenary), 1);
    EXPECT_EQ(leader->GetCharacterData().m_nMoney, 6);
    EXPECT_EQ(mercenary->GetPlayer(), m_red);
    EXPECT_EQ(mercenary->IsHired(), 1);
    EXPECT_EQ(mercenary->CanBeHired(), 0);
    EXPECT_EQ(mercenary->GetHomePlayer(), 1);
    EXPECT_EQ(mercenary->GetHome().GetCellX(), 14);
    EXPECT_EQ(mercenary->GetHireTicksLeft(), 100);

    // Held movement keeps the counter at 1.
    for (int32_t i = 0; i < 99; ++i)
        mercenary->PrepareStep();
    EXPECT_EQ(mercenary->GetHireTicksLeft(), 1);
    mercenary->m_dwMoveFlags |= 0x200;
    mercenary->PrepareStep();
    mercenary->PrepareStep();
    EXPECT_EQ(mercenary->GetHireTicksLeft(), 1);
    mercenary->m_dwMoveFlags &= ~0x200u;
    mercenary->PrepareStep();
    EXPECT_EQ(mercenary->IsHired(), 0);
    EXPECT_EQ(mercenary->GetHireTicksLeft(), -1);
    EXPECT_EQ(mercenary->GetPlayer(), m_blue);
    EXPECT_EQ(mercenary->GetReturnTicks(), 1200);

    for (int32_t i = 0; i < 1199; ++i)
        mercenary->PrepareStep();
    EXPECT_EQ(mercenary->GetReturnTicks(), 1);
    mercenary->PrepareStep();
    EXPECT_EQ(mercenary->GetReturnTicks(), 0) << "the walk home starts 1200 ticks after the hire ended";

    // A unit that is no player of kind 2's, or a player character, cannot be hired.
    EXPECT_EQ(leader->CanBeHired(), 0);
    EXPECT_EQ(mercenary->HireUnit(leader), 0);
}

TEST_F(RPGHire, TheTrapQuickUseAndSkillCommandsFollowWhatTheUnitCarries)
{
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    CRPGUnit* trapper = Place("Trapper", m_red, 12, 10);
    struct Case
    {
        CRPGUnit* unit;
        int32_t command;
        int32_t available;
        int32_t disabled;
    };
    auto check = [](const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            int32_t disabled = -1;
            EXPECT_EQ(c.unit->IsCommandAvailable(c.command, disabled), c.available) << c.command;
            if (c.available != 0)
            {
                EXPECT_EQ(disabled, c.disabled) << c.command;
            }
        }
    };
    check({{leader, 29, 0, 0}, {leader, 30, 0, 0}, {leader, 31, 0, 0}, {leader, 33, 0, 0}, {leader, 36, 1, 0},
           {leader, 47, 1, 0}, {leader, 45, 1, 1}, {leader, 46, 1, 0}, {trapper, 29, 1, 1}, {trapper, 30, 1, 1},
           {trapper, 31, 1, 0}});
    trapper->GetCharacterData().m_artefacts.Add(FindRecordByName("Snare"));
    trapper->GetCharacterData().m_artefacts.Add(FindRecordByName("Snare"));
    check({{trapper, 29, 1, 0}, {trapper, 30, 1, 1}});
    EXPECT_EQ(trapper->GetCommandCost(29), 2);
    EXPECT_EQ(trapper->GetCommandCost(30), 0);
    leader->GetQuickSlots().Add(FindRecordByName("Tonic"));
    check({{leader, 45, 1, 0}});
}

} // namespace

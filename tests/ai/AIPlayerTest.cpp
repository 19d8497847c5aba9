// A computer player as it is made: its defaults, the switch that never turns on for players 13 and 14, the think
// speeds the natives set, the platoon list, and the order in which it lets go of everything when destroyed.
#include "ai/CAIPlayer.h"
#include "core/CGuid.h"
#include "players/CGamePlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/ai/AITestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace aitest
{
namespace
{

// A script module that writes every command it gets into a log.
class LoggingScript : public CNativeScript
{
public:
    // The log is held by reference, so the vector must outlive this object and any script instance
    // that still runs on it.
    explicit LoggingScript(std::vector<std::string>& log) : m_log(log) {}
    uint32_t GetScriptKind() const override { return 0; }
    // Claiming every command lets the log show the full sequence an instance goes through, with
    // nothing filtered out beforehand.
    bool HasCommand(int32_t) const override { return true; }
    int32_t RunCommand(CScriptInstance&, int32_t command, const int32_t*, int32_t) override
    {
        m_log.push_back("command " + std::to_string(command));
        return 0;
    }

private:
    std::vector<std::string>& m_log;
};

// Owns both halves of each binding: the game players through unique pointers, the sides through
// the one reference their creation gives. Tests may use what Bind returns until TearDown and must
// not release it themselves.
class AIPlayer : public AIFixture
{
protected:
    // A side of the number bound to its game player, with the computer player its binding makes.
    CPlayer* Bind(int32_t number, int32_t control)
    {
        // Each game player is allocated separately, so the address handed to its side stays valid
        // when a later Bind makes the vector grow.
        m_gamePlayers.push_back(std::make_unique<CGamePlayer>());
        CGamePlayer& gamePlayer = *m_gamePlayers.back();
        // One bit per number: 2 gives 0x0004 and 13 gives 0x2000. Numbers must stay within 0 to
        // 15, as bit 16 would be cut off by the 16-bit cast and leave 0.
        gamePlayer.m_iff = static_cast<uint16_t>(1u << number);
        gamePlayer.m_alliance = gamePlayer.m_iff;
        gamePlayer.m_control = control;
        auto* side = new Side();
        // Binding comes after the fields are filled in, because the computer player is made here
        // and its answers depend on the game player's number and control.
        side->SetGamePlayer(&gamePlayer);
        m_sides.push_back(side);
        return side;
    }
    void TearDown() override
    {
        // Sides go first because they were bound to the game players by plain pointer; clearing
        // those earlier would leave the sides pointing at freed objects.
        for (CPlayer* side : m_sides)
            side->Release();
        m_gamePlayers.clear();
        AIFixture::TearDown();
    }

    std::vector<std::unique_ptr<CGamePlayer>> m_gamePlayers;
    std::vector<CPlayer*> m_sides;
};

TEST_F(AIPlayer, ANewComputerPlayerStartsFromTheDefaults)
{
    const CAIPlayer ai;
    EXPECT_EQ(ai.m_dwState, 0xFu);
    EXPECT_EQ(ai.m_dwFeatures, 0x1F65Fu);
    EXPECT_EQ(ai.m_dwTaskSwitches, 0x2FFFFFFu);
    const std::array<int32_t, CAIPlayer::ThinkSpeedCount> speeds = {50,   40,   60,   100,  100,  100,  2400,
                                                                    3600, 8400, 2400, 3000, 6000, 6000, 4800};
    EXPECT_EQ(ai.m_anThinkSpeed, speeds);
    EXPECT_EQ(ai.GetMinHarvesters(), 5);
    EXPECT_EQ(ai.GetMinBuilders(), 4);
    EXPECT_EQ(ai.GetUnitsInPlatoon(), 10);
    EXPECT_EQ(ai.GetUnitsInBuildersPlatoon(), 3);
    EXPECT_EQ(ai.GetOffensivePlatoonProportion(), 2);
    EXPECT_EQ(ai.GetDefensivePlatoonProportion(), 1);
    EXPECT_EQ(ai.GetStartAttacksTime(), 6000);
    EXPECT_EQ(ai.GetMaxBuildBaseRange(), 36);
    EXPECT_EQ(ai.GetMainEnemy(), -1);
    EXPECT_EQ(ai.m_nCategoryBCounter, 4);
    EXPECT_EQ(ai.m_nCategoryACounter, 0);
    EXPECT_EQ(ai.m_nAttackCountdown, -1);
    EXPECT_EQ(ai.m_nGeneralAttackCountdown, -1);
    EXPECT_EQ(ai.m_nStartX, -1);
    EXPECT_EQ(ai.m_nStartY, -1);
    EXPECT_EQ(ai.m_nCurrentSite, -1);
    EXPECT_EQ(ai.m_nSearchRadius, 10);
    EXPECT_EQ(ai.m_pPlatoons, nullptr);
    EXPECT_EQ(ai.GetScriptInstance(), nullptr);
    EXPECT_TRUE(ai.m_anSiteCounter.IsEmpty());
    // The count starts at one for the creator, which is why a heap-made computer player is
    // destroyed by a single Release.
    EXPECT_EQ(ai.GetRefCount(), 1);
}

TEST_F(AIPlayer, PlayersThirteenAndFourteenNeverGetTheirComputerPlayerSwitchedOn)
{
    // 0 and 15 are the ends of the range, and 15 also shows that the exception stops after 14.
    for (int32_t number : {0, 5, 13, 14, 15})
    {
        CPlayer* side = Bind(number, CGamePlayer::ControlComputer);
        CAIPlayer* ai = side->GetAI();
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->GetPlayer(), side);
        const bool never = number == 13 || number == 14;
        EXPECT_EQ(ai->IsSwitchedOn(), !never) << number;
        // Binding alone has already switched the ordinary numbers on; asking again must neither
        // change them nor get round the exception for 13 and 14.
        ai->EnableAI(true);
        EXPECT_EQ(ai->IsSwitchedOn(), !never) << number;
        ai->EnableAI(false);
        EXPECT_FALSE(ai->IsSwitchedOn()) << number;
        // The rest of the game still counts the side as playing.
        EXPECT_EQ(side->IsInPlay(), 1) << number;
    }
}

TEST_F(AIPlayer, OnlyAComputerControlledGamePlayerMakesAComputer)
{
    EXPECT_EQ(Bind(1, CGamePlayer::ControlComputer)->GetAI()->IsComputer(), 1);
    // A human's side gets a computer player object too, so the answer has to come from the control
    // value, not from the object's existence.
    EXPECT_EQ(Bind(2, CGamePlayer::ControlHuman)->GetAI()->IsComputer(), 0);
    const CAIPlayer ownerless;
    EXPECT_EQ(ownerless.IsComputer(), 0);
}

TEST_F(AIPlayer, ThinkSpeedsStayAtLeastOneAndIndexesOutsideTheTableChangeNothing)
{
    CAIPlayer ai;
    struct Case
    {
        int32_t index;
        int32_t value;
        int32_t stored; // at the index, or what reading it answers
    };
    // The cases run on one object and build on each other. Index 7 starts at 3600, so storing 1
    // there shows the lowest allowed value is kept as given. Index 13 is the last entry; 14 and -1
    // lie just outside, where reading answers 1 although 5 was passed.
    const Case cases[] = {{0, 0, 1}, {3, -3, 1}, {7, 1, 1}, {13, 77, 77}, {14, 5, 1}, {-1, 5, 1}};
    for (const Case& c : cases)
    {
        // A copy of the whole table, so that a write landing on a neighbouring entry would show up
        // as well.
        const auto before = ai.m_anThinkSpeed;
        ai.SetThinkSpeed(c.index, c.value);
        EXPECT_EQ(ai.GetThinkSpeed(c.index), c.stored) << c.index << " " << c.value;
        if (c.index < 0 || c.index >= CAIPlayer::ThinkSpeedCount)
        {
            EXPECT_EQ(ai.m_anThinkSpeed, before) << c.index;
        }
    }
    for (int32_t value : {0, -20})
    {
        ai.SetStartAttacksTime(value);
        EXPECT_EQ(ai.GetStartAttacksTime(), 1) << value;
    }
    ai.SetStartAttacksTime(300);
    EXPECT_EQ(ai.GetStartAttacksTime(), 300);
}

TEST_F(AIPlayer, PlatoonsJoinAListMadeOnFirstUseEachWithAReference)
{
    CAIPlayer ai;
    auto* first = new Platoon();
    auto* second = new Platoon();
    // The result is the platoon's position in the list, so the first gets 0 and the second 1.
    EXPECT_EQ(ai.AddPlatoon(first), 0);
    ASSERT_NE(ai.m_pPlatoons, nullptr);
    EXPECT_EQ(ai.AddPlatoon(second), 1);
    EXPECT_EQ(first->GetRefCount(), 2);
    // Dropping the list gives back its reference to each platoon, taking the count from 2 to the
    // one held here.
    ai.m_pPlatoons.reset();
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();
    second->Release();
}

TEST_F(AIPlayer, DestroyingDetachesTheLivePlatoonsBeforeTheScriptStops)
{
    std::vector<std::string> log;
    LoggingScript script(log);
    const uint8_t idBytes[16] = {0xA1, 0x06, 1};
    const CGuid id = CGuid::FromBytes(idBytes);
    // Registration has to precede the lookup by the same id below, which finds its module through
    // it.
    NativeScripts::Register(id, &script);
    CPlayer* side = Bind(2, CGamePlayer::ControlComputer);
    // This is a second computer player for the side, apart from the one its binding made. The test
    // holds its only reference and so decides when it is destroyed.
    auto* ai = new CAIPlayer(side);
    CCompiledScript* module = CCompiledScript::GetByFileId(id);
    ASSERT_NE(module, nullptr);
    ai->SetScriptInstance(CScriptInstance::Create(module, nullptr));
    CCompiledScript::Release(module);
    ASSERT_NE(ai->GetScriptInstance(), nullptr);

    auto* live = new Platoon();
    auto* dead = new Platoon();
    // Only this platoon is linked and given a player, which is what makes it count as live; the
    // other gets neither and must not be touched.
    live->CLinkObject::SetLinked();
    live->SetPlayer(side);
    // Set after SetPlayer, so the first attachment is not logged and the only entry expected from
    // this platoon is its detaching.
    live->onSetPlayer = [&log](CPlayer* player)
    {
        log.push_back(player == nullptr ? "detached" : "attached");
    };
    dead->onSetPlayer = [&log](CPlayer*)
    {
        log.push_back("dead platoon touched");
    };
    ai->AddPlatoon(live);
    ai->AddPlatoon(dead);
    // Each platoon is also put in a second place, so the counts checked at the end cover the
    // offensive list and the harvester reference as well as the platoon list.
    ai->m_aOffensivePlatoons.AddObject(live);
    ai->m_pHarvesterPlatoon.Reset(dead);

    // The last reference goes here, so the whole teardown runs inside this call and the log is
    // complete when it returns.
    ai->Release();
    // Command 3 came when the script was taken.
    EXPECT_EQ(log, (std::vector<std::string>{"command 3", "detached", "command 4", "command 0"}));
    EXPECT_EQ(live->GetPlayer(), nullptr);
    // Every list and reference let go of its platoon.
    EXPECT_EQ(live->GetRefCount(), 1);
    EXPECT_EQ(dead->GetRefCount(), 1);
    // The link was set by hand, so it is undone by hand before the last reference goes.
    live->ClearLinked();
    live->Release();
    dead->Release();
    // The script is a local object registered by address, so its entry must be gone before the
    // function returns.
    NativeScripts::Unregister(id);
}

} // namespace
} // namespace aitest

// The slots a developer chooses for the next mission start: kinds and races over what the mission gives, the
// computer's AI script handed to its side when the game starts, and choices that never reach a game.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/CGameSetupInfo.h"
#include "app/state/PendingSlots.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/core/MemoryBytes.h"
#include "tests/state/LevelFilesFixture.h"

#include <gtest/gtest.h>

namespace
{

using levelfiles::LevelFilesFixture;
using levelfiles::TestGuid;

// The mission "Duel" with start points for sides 0 and 1, and the AI script "Scripts\AIPlayers\Wait.kco".
class PendingSlots : public LevelFilesFixture
{
protected:
    // Entries are added first and mounted last, so the mission and the script are both in place
    // when a test asks for them by name.
    void SetUp() override
    {
        LevelFilesFixture::SetUp();
        CLevelInfo info;
        // Side 3 gets no start point here, so a player found in slot 3 later can come from the
        // pending choice alone.
        info.m_aPlayers[0].dwFlags = CLevelInfo::PlayerStartSet;
        info.m_aPlayers[1].dwFlags = CLevelInfo::PlayerStartSet;
        AddLevel("Duel", 1, 64, 64, &info);
        CCompiledScriptBody body;
        CStr problem;
        // The one state returns 30 in eax, and `ret 4` pops its single four-byte argument, as the
        // callee must under this calling convention.
        ASSERT_TRUE(CKasAssembler().Assemble("datasize 8\ncode\ns0: mov eax, 30\n    ret 4\nstate 0 s0\n", "wait",
                                             body, &problem))
            << problem.c_str();
        AddEntry("Scripts\\AIPlayers\\Wait.kco", TestGuid(61), 0,
                 memorybytes::Written([&body](CStream& stream) { body.WriteBody(stream); }));
        Mount();
    }
    void TearDown() override
    {
        // Choices live outside any game, so closing the game alone could carry a script from one
        // test into the next.
        ClearPendingSlots();
        CGame::CloseGame();
        LevelFilesFixture::TearDown();
    }
    // Returns a new instance, or null when the module is not found. The module reference taken
    // here is given back, which leaves the instance holding its own.
    static CScriptInstance* WaitScript()
    {
        CCompiledScript* module = CCompiledScript::GetByFileName("Scripts\\AIPlayers\\Wait.kco");
        CScriptInstance* script = module != nullptr ? CScriptInstance::Create(module, nullptr) : nullptr;
        CCompiledScript::Release(module);
        return script;
    }
};

TEST_F(PendingSlots, ChosenSlotsOverrideTheMissionsAndTheComputerTakesItsScript)
{
    CScriptInstance* script = WaitScript();
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(SetPendingSlot(1, CGameSetupInfo::KindComputer, -1, script), 1);
    ASSERT_EQ(SetPendingSlot(3, CGameSetupInfo::KindHuman, 0, nullptr), 1);
    // Slots 1 and 3 are taken with 1, and slot 16 is refused with 0.
    EXPECT_EQ(SetPendingSlot(16, CGameSetupInfo::KindComputer, -1, WaitScript()), 0);
    uint32_t kind = 0;
    int32_t race = 0;
    ASSERT_TRUE(GetPendingSlot(1, kind, race));
    EXPECT_EQ(kind, CGameSetupInfo::KindComputer);
    EXPECT_EQ(race, -1);

    ASSERT_EQ(StartMissionAsSide("Duel", 0, nullptr), 1);
    CPlayer* computer = CGame::GetPlayer(1) != nullptr ? CGame::GetPlayer(1)->GetPlayer(0) : nullptr;
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(CGame::GetPlayer(1)->m_control, CGamePlayer::ControlComputer);
    // The AI must hold the very instance that was chosen, and that instance must point back at its
    // player, so both directions of the link are checked.
    EXPECT_EQ(computer->GetAI()->GetScriptInstance(), script);
    EXPECT_EQ(script->GetObject(), computer);
    ASSERT_NE(CGame::GetPlayer(3), nullptr);
    EXPECT_EQ(CGame::GetPlayer(3)->m_control, CGamePlayer::ControlHuman);
    // Side 3 is human but not the side being played, hence 0; the local side in the next test has
    // 1.
    EXPECT_EQ(CGame::GetPlayer(3)->m_input, 0);
    // The start took every choice.
    EXPECT_FALSE(GetPendingSlot(1, kind, race));
    EXPECT_FALSE(GetPendingSlot(3, kind, race));
}

TEST_F(PendingSlots, TheLocalSideStaysLocalAsAHumanAndClosedSlotsStayEmpty)
{
    ASSERT_EQ(SetPendingSlot(0, CGameSetupInfo::KindHuman, -1, nullptr), 1);
    // The mission has a start point for side 1, so an empty slot shows that closing it outweighs
    // the mission.
    ASSERT_EQ(SetPendingSlot(1, CGameSetupInfo::KindClosed, -1, nullptr), 1);
    ASSERT_EQ(StartMissionAsSide("Duel", 0, nullptr), 1);
    ASSERT_NE(CGame::GetPlayer(0), nullptr);
    EXPECT_EQ(CGame::GetPlayer(0)->m_input, 1);
    EXPECT_EQ(CGame::GetPlayer(1), nullptr);
}

TEST_F(PendingSlots, AChoiceReplacedOrNeverStartedDestroysItsScript)
{
    CCompiledScript* module = CCompiledScript::GetByFileName("Scripts\\AIPlayers\\Wait.kco");
    ASSERT_NE(module, nullptr);
    SetPendingSlot(1, CGameSetupInfo::KindComputer, -1, CScriptInstance::Create(module, nullptr));
    SetPendingSlot(1, CGameSetupInfo::KindComputer, -1, CScriptInstance::Create(module, nullptr));
    // One reference is the test's own and one belongs to the second instance; a replaced script
    // still alive would make it 3.
    EXPECT_EQ(module->GetRefCount(), 2);
    // A mission that cannot be found starts nothing and drops the choices.
    EXPECT_EQ(StartMissionAsSide("Nowhere", 0, nullptr), 0);
    // The test's own reference is the last one, so the pending instance went with the failed
    // start.
    EXPECT_EQ(module->GetRefCount(), 1);
    uint32_t kind = 0;
    int32_t race = 0;
    EXPECT_FALSE(GetPendingSlot(1, kind, race));
    CCompiledScript::Release(module);
}

} // namespace

// The developers' command that kills what stands on a cell: behind the debugging switch, closed to scripts, and
// refusing cells without an object or outside the world shown.
#include "app/DestroyAtCommand.h"

#include "app/state/CGame.h"
#include "app/state/DebugSwitches.h"
#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "objects/CGeneric.h"
#include "objects/ObjectCreation.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class DestroyAt : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText("category type 5\nrecord \"Stump\" size 50 @0 0x211 @1 \"M1\" @23 10\n");
        CGame::WriteState(CGame::StateSingle);
        AddWorld(0);
        AddPlayer(0, CGamePlayer::ControlHuman, 0);
        CreateLocalController(CGame::GetPlayer(0), 0);
        CConsole::SetInstance(&m_console);
        RegisterDestroyAtCommand();
    }
    void TearDown() override
    {
        CConsole::SetInstance(nullptr);
        ResetDebugSwitches();
        CGame::CloseGame();
        CGame::WriteState(CGame::StateStartUp);
        ObjectFixture::TearDown();
    }

    CConsole m_console;
};

TEST_F(DestroyAt, KillsTheObjectOnTheCellBehindTheDebuggingSwitch)
{
    CGeneric* stump = CreateGameObject(FindRecordByName("Stump"), nullptr, 0, 0);
    ASSERT_NE(stump, nullptr);
    stump->CreatePos(20, 21, 0, 0, 0, 0);
    ASSERT_TRUE(stump->IsActive());
    const std::string line = std::string(ConsoleNames::GameDestroyAt) + " 20 21";

    // The switch is off; then a level script's line never reaches the command.
    EXPECT_EQ(ConsoleDestroyAt("20 21"), 0);
    m_console.ExecuteLine(line.c_str(), 0, 0);
    EXPECT_TRUE(stump->IsActive());
    SetDebugSwitch();
    m_console.ExecuteLine(line.c_str(), 0, 0, true);
    EXPECT_TRUE(stump->IsActive());
    // Nothing on the cell, a cell outside the world, a line without both numbers.
    for (const char* refused : {"21 21", "70 21", "-1 0", "20", ""})
        EXPECT_EQ(ConsoleDestroyAt(refused), 0) << refused;
    EXPECT_TRUE(stump->IsActive());

    m_console.ExecuteLine(line.c_str(), 0, 0);
    EXPECT_FALSE(stump->IsActive());
    EXPECT_EQ(ConsoleDestroyAt("20 21"), 0);
    stump->Release();
}

} // namespace

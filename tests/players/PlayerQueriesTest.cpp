// A side's switched-off commands and whether a cell lies within the base radius of its own or an ally's start.
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/state/GameFixture.h"
#include "world/CLevelInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class PlayerQueries : public GameFixture
{
protected:
    // Two worlds side by side: world 1 covers the map cells 64 to 127.
    PlayerQueries() { AddWorlds(2); }

    static CGamePlayer* Side(int32_t number, int32_t control)
    {
        CGamePlayer* side = CreateGamePlayer(number, number, 0, control, 0, 0, u"side");
        EXPECT_NE(side, nullptr);
        return side;
    }
    static void SetStart(int32_t number, uint8_t x, uint8_t y)
    {
        SLevelPlayer& start = CGame::GetWorld(1)->m_LevelInfo.m_aPlayers[number];
        start.x = x;
        start.y = y;
        start.dwFlags |= CLevelInfo::PlayerStartSet;
    }
};

} // namespace

TEST_F(PlayerQueries, SwitchedOffCommandsAreASortedSetWithoutRepeats)
{
    CPlayer* player = Side(1, CGamePlayer::ControlHuman)->GetPlayer(0);
    player->EnableCommand(345, 0);
    player->EnableCommand(345, 0);
    EXPECT_EQ(player->IsCommandDisabled(345), 1);
    player->EnableCommand(345, 1);
    EXPECT_EQ(player->IsCommandDisabled(345), 0);
    player->EnableCommand(346, 1);
    EXPECT_EQ(player->m_aDisabledCommands.GetSize(), 0);
    for (const int32_t number : {350, 344, 347})
        player->EnableCommand(number, 0);
    EXPECT_EQ(std::vector<int32_t>(player->m_aDisabledCommands.begin(), player->m_aDisabledCommands.end()),
              (std::vector<int32_t>{344, 347, 350}));
    EXPECT_EQ(player->IsCommandDisabled(347), 1);
    EXPECT_EQ(player->IsCommandEnabled(347), 0);
    EXPECT_EQ(player->IsCommandDisabled(348), 0);
}

TEST_F(PlayerQueries, TheBaseRadiusCountsFromTheStartsOfTheSideAndItsAlliesInItsWorld)
{
    CGamePlayer* me = Side(1, CGamePlayer::ControlHuman);
    CGamePlayer* ally = Side(2, CGamePlayer::ControlHuman);
    CGamePlayer* enemy = Side(3, CGamePlayer::ControlHuman);
    CGamePlayer* computer = Side(4, CGamePlayer::ControlComputer);
    me->MakeAlly(ally->m_iff);
    CPlayer* player = me->GetPlayer(1);
    ASSERT_NE(player, nullptr);

    // No start position in the world: every cell is inside.
    EXPECT_EQ(player->IsInBaseRadius(127, 63), 1);
    EXPECT_EQ(player->IsInBaseRadius(64, 0), 1);

    // Starts are relative to the world: side 1 at map cell (74, 10), radius 5; the ally at (104, 40), radius 3; the
    // enemy at (114, 10) with a large radius that does not count for side 1.
    SetStart(1, 10, 10);
    SetStart(2, 40, 40);
    SetStart(3, 50, 10);
    player->m_baseRadius = 5;
    ally->GetPlayer(1)->m_baseRadius = 3;
    enemy->GetPlayer(1)->m_baseRadius = 40;
    struct Case
    {
        int32_t x;
        int32_t y;
        int32_t inside;
    };
    for (const Case& c : {Case{77, 14, 1}, Case{78, 14, 0}, Case{74, 10, 1}, Case{106, 42, 1}, Case{107, 42, 0},
                          Case{10, 10, 0}, Case{114, 10, 0}})
        EXPECT_EQ(player->IsInBaseRadius(c.x, c.y), c.inside) << c.x << "," << c.y;

    // An ally without a start of its own counts from the start met last (side 1's).
    CGame::GetWorld(1)->m_LevelInfo.m_aPlayers[2].dwFlags = 0;
    ally->GetPlayer(1)->m_baseRadius = 7;
    EXPECT_EQ(player->IsInBaseRadius(81, 10), 1);
    EXPECT_EQ(player->IsInBaseRadius(82, 10), 0);

    // A radius whose square passes 32 bits still reaches across the map.
    player->m_baseRadius = 1 << 20;
    EXPECT_EQ(player->IsInBaseRadius(127, 63), 1);
    EXPECT_EQ(player->IsInBuildArea(127, 63, 0), 1);

    // A computer side is inside everywhere.
    EXPECT_EQ(computer->GetPlayer(1)->IsInBaseRadius(127, 63), 1);
    EXPECT_EQ(enemy->GetPlayer(1)->IsInBaseRadius(73, 10), 0);
}

// The game the script harnesses run in: an empty world as the game's world 0 and current world, and a side played
// by a person.
#pragma once

#include "app/state/CGame.h"
#include "players/CGamePlayer.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"

#include <cstdint>

namespace fuzzsupport
{

// A new world of 64 x 64 empty cells at (0, 0), added as world 0 and made current.
inline CW* AddEmptyCurrentWorld()
{
    auto* world = new CW();
    testsupport::CreateEmptyWorld(*world, 64, 64, 0, 0);
    AddWorld(world, 0);
    CGame::SetCurrentWorld(world);
    return world;
}

// A side of player mask 1 played by a person, added to the game's players.
inline CGamePlayer* AddHumanSide()
{
    auto* side = new CGamePlayer();
    side->Init(1u, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr);
    AddGamePlayer(side);
    return side;
}

} // namespace fuzzsupport

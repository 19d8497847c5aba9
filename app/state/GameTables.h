#pragma once

#include <cstdint>

class CGamePlayer;
class CW;

// The game module's tables that the game logic reads: the game players by player number and the worlds by slot,
// with the current world. The tables own what they hold: each holds one reference.
inline constexpr int32_t MaxGamePlayers = 16;
inline constexpr int32_t MaxWorlds = 4;

// The game player of a number 0..15, or null.
CGamePlayer* GetGamePlayer(int32_t number);
// Puts a game player into its slot, releasing the one it replaces; a number outside 0..15 releases the player.
void SetGamePlayer(int32_t number, CGamePlayer* player);
// Releases every game player.
void ClearGamePlayers();

// The world of a slot 0..3, or null.
CW* GetWorld(int32_t slot);
// Puts a world into its slot (the world learns its slot), releasing the one it replaces; also clears the current
// world when that one goes.
void SetWorld(int32_t slot, CW* world);
void ClearWorlds();
// The world the game shows and places new objects in, or null.
CW* GetCurrentWorld();
void SetCurrentWorld(CW* world);

#pragma once

#include <cstdint>

// A game's player (one per player number 0 to 15). The game module keeps them in its players table.
class CGamePlayer
{
public:
    CGamePlayer() = default;
    virtual ~CGamePlayer() = default;
    CGamePlayer(const CGamePlayer&) = delete;
    CGamePlayer& operator=(const CGamePlayer&) = delete;

    // Per tick: the player's players execute their queued commands.
    virtual void TickStep(uint32_t worldStepFlags);
};

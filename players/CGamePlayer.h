#pragma once

#include "core/CRefObject.h"

#include <cstdint>

class CPlayer;
class CW;

// A game's player (one per player number 0 to 15), with one CPlayer per world it takes part in. The game module
// keeps them in its players table.
class CGamePlayer : public CRefObject
{
public:
    // Control words.
    enum : int32_t
    {
        ControlNone = 0,
        ControlHuman = 1,    // the human player of this machine
        ControlComputer = 2, // a computer player
    };
    static constexpr int32_t MaxWorlds = 4;

    CGamePlayer();
    ~CGamePlayer() override;
    CGamePlayer(const CGamePlayer&) = delete;
    CGamePlayer& operator=(const CGamePlayer&) = delete;

    uint32_t GetClassId() const override;
    uint32_t Unlink() override;

    // Sets the player's number and control word (1 human, 2 computer). Answers 1.
    virtual int32_t Init(int32_t number, int32_t control);
    // Per tick: the player's players execute their queued commands.
    virtual void TickStep(uint32_t worldStepFlags);

    int32_t GetNumber() const { return m_number; }
    int32_t GetControl() const { return m_control; }
    // The player's CPlayer in a world slot 0..3, or null.
    CPlayer* GetPlayer(int32_t worldIndex) const;
    // Makes the player's CPlayer for a world (in the world's slot); answers it, or the one it has already.
    CPlayer* WorldAdded(CW* world);
    // Drops the player's CPlayer of a world.
    void WorldRemoved(CW* world);

private:
    int32_t m_number = -1;
    int32_t m_control = ControlNone;
    CPlayer* m_players[MaxWorlds] = {};
};

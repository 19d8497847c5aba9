#pragma once

#include "core/CLinkObject.h"

#include <cstdint>

class CGamePlayer;
class CW;

// A player's state in one world. Its game player owns it.
class CPlayer : public CLinkObject
{
public:
    CPlayer() = default;
    CPlayer(CGamePlayer* gamePlayer, CW* world, int32_t number);
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    uint32_t GetClassId() const override;

    // The player number 0..15 (the "iff" of trace lines).
    int32_t GetNumber() const { return m_number; }
    CGamePlayer* GetGamePlayer() const { return m_gamePlayer; }
    CW* GetWorld() const { return m_world; }
    // 0..3, or -1 without a world.
    int32_t GetWorldIndex() const;

private:
    CGamePlayer* m_gamePlayer = nullptr;
    CW* m_world = nullptr;
    int32_t m_number = 0;
};

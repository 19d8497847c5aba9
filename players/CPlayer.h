#pragma once

#include "core/CRefObject.h"
#include "script/runtime/CScriptHandleTarget.h"

#include <cstdint>

class CGamePlayer;
class CW;

// A game player's state in one world. Least form for the game flow: its number, game player and world; the
// operations the game tick calls record themselves.
class CPlayer : public CRefObject, public CScriptHandleTarget
{
public:
    CPlayer() = default;
    CPlayer(CGamePlayer* gamePlayer, CW* world, int32_t number);
    uint32_t GetClassId() const override;
    // Scripts know the object by its handle.
    uint32_t GetScriptClassId() const override { return GetClassId(); }
    void AddScriptReference() override { AddRef(); }
    void ReleaseScriptReference() override { Release(); }

    int32_t GetNumber() const { return m_number; }
    CGamePlayer* GetGamePlayer() const { return m_gamePlayer; }
    CW* GetWorld() const { return m_world; }
    // The player's bit, tested against the hidden masks of the map and the objects' visibility.
    uint16_t GetBitMask() const { return m_bitMask; }
    void SetBitMask(uint16_t mask) { m_bitMask = mask; }
    // 0 to 3, -1 when the world is not in the table.
    int32_t GetWorldIndex() const;

    // Executes and removes the first queued player command 357 (network games, once per tick).
    void RunQueuedCommand357();
    // Refreshes the player's cells of the 64-wide overview grid.
    void RefreshOverviewCells();

private:
    CGamePlayer* m_gamePlayer = nullptr;
    CW* m_world = nullptr;
    int32_t m_number = 0;
    uint16_t m_bitMask = 0;
};

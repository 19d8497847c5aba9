#pragma once

#include "core/CRefObject.h"
#include "script/runtime/CScriptHandleTarget.h"

#include <cstdint>
#include <map>

class CGamePlayer;
class CW;

// A game player's state in one world. Least form for the game flow: its number, game player and world; the
// operations the game tick calls record themselves.
class CPlayer : public CRefObject, public CScriptHandleTarget
{
public:
    static constexpr float DefaultMaxMoney = 100000.0f;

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
    // 0 to 3, -1 when the world is not in the table.
    int32_t GetWorldIndex() const;

    // Executes and removes the first queued player command 357 (network games, once per tick).
    void RunQueuedCommand357();
    // Refreshes the player's cells of the 64-wide overview grid.
    void RefreshOverviewCells();

    // Adds money up to the maximum (money already above it stays); the two money statistics take the full amount.
    void GiveMoney(float amount);
    // Moves the money that waits to be added in, up to the maximum.
    void FlushPendingMoney();
    // Switches a player command on or off; commands are on until switched off.
    void EnableCommand(int32_t command, int32_t enable);
    int32_t IsCommandEnabled(int32_t command) const;
    // The most objects of a type the player may have (-1: no limit).
    void SetMaxCountLimitForObject(int32_t typeId, int32_t limit);
    int32_t GetMaxCountLimitForObject(int32_t typeId) const;
    // Makes the periodic random-unit action due at the next second.
    void MakeRandomActionDue() { m_randomActionSeconds = m_randomActionLimit; }

    float m_money = 0;
    float m_maxMoney = DefaultMaxMoney;
    float m_pendingMoney = 0;
    float m_moneyStatistics[2] = {};
    // The periodic random-unit action: seconds counted, and the count at which it runs.
    int32_t m_randomActionSeconds = 0;
    int32_t m_randomActionLimit = 60;

private:
    CGamePlayer* m_gamePlayer = nullptr;
    CW* m_world = nullptr;
    int32_t m_number = 0;
    std::map<int32_t, int32_t> m_disabledCommands;
    std::map<int32_t, int32_t> m_typeLimits;
};

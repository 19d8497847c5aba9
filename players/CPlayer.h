#pragma once

#include "core/CRefObject.h"
#include "script/runtime/CScriptHandleTarget.h"

#include <cstdint>

class CAIPlayer;
class CPlayerStatistics;
class CGamePlayer;
class CW;

// A game player's state in one world. Least form for the game flow: its number, game player and world; the
// operations the game tick calls record themselves.
class CPlayer : public CRefObject, public CScriptHandleTarget
{
public:
    CPlayer() = default;
    CPlayer(CGamePlayer* gamePlayer, CW* world, int32_t number);
    ~CPlayer() override;
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;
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
    // The player's computer control (made on first use) and whether it acts (bit 0 of its flag word).
    CAIPlayer* GetAIPlayer();
    int32_t IsAIEnabled();
    // Ends the mission for the player (the mission's end screens come with the interface).
    void EndMission(int32_t playerId, int32_t a, int32_t b);
    // The player's statistics record: who the player is and its counts.
    void BuildStatistics(CPlayerStatistics& statistics) const;
    // Every producing building cancels its current item.
    void CancelBuildingProductions();

    // The player keeps statistics that go on to the next level.
    int32_t m_statisticsSwitch = 0;

private:
    CGamePlayer* m_gamePlayer = nullptr;
    CW* m_world = nullptr;
    int32_t m_number = 0;
    CAIPlayer* m_ai = nullptr;
};

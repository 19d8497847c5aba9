#pragma once

#include "core/CInt4.h"
#include "core/CLinkObject.h"
#include "core/CWStr.h"

#include <cstdint>
#include <vector>

class CGamePlayer;
class CGeneric;
class CPlayer;
class CW;

// The human player's controller; exists while a game view exists. Least form for the game flow: it knows the player
// and the world it controls; the operations the game flow calls record themselves.
class CLocalPlayer : public CLinkObject
{
public:
    CLocalPlayer() = default;
    ~CLocalPlayer() override;
    CLocalPlayer(const CLocalPlayer&) = delete;
    CLocalPlayer& operator=(const CLocalPlayer&) = delete;

    static constexpr int32_t MaxSelections = 4;

    uint32_t GetClassId() const override;

    // Attaches the controller to the game player's player in world slot worldIndex.
    void SetPlayer(CGamePlayer* gamePlayer, int32_t worldIndex);
    // Prepares the controller for a game.
    virtual void Start();
    // Per tick: the controller's own step.
    virtual void TickStep(uint32_t worldStepFlags);
    void WorldChanged(CW* world);
    virtual void WorldRemoved(CW* world, int32_t flag);
    // Re-attaches the controller to another game player's player in world 0 (selection cleared, minimap follows).
    void TakeOverPlayer(int32_t playerIndex);
    // Tests whether the game has ended for this machine's player.
    void OnGameEnd();
    // Opens a game dialog; 0 closes the current one.
    void OpenGameDialog(int32_t dialog);
    // Sends a save command to all peers (kind 2: an autosave).
    void SendSaveCommand(const CWStr& description, int32_t kind);

    // The selection in a world slot (0..3): each entry holds one reference. SelectObject replaces the selection of the
    // shown world's slot with the object (null clears it); AddToSelection appends an object not selected yet.
    void SelectObject(CGeneric* object);
    void AddToSelection(CGeneric* object);
    void ClearSelection(int32_t worldIndex);
    // The live entries of a slot's selection, in order: entries whose objects are no longer linked are dropped first,
    // releasing their references. The answer holds no references of its own.
    std::vector<CGeneric*> GetSelection(int32_t worldIndex);
    // The slot of the shown world's selection (0 when the shown world is in no slot).
    static int32_t ShownSelectionSlot();
    // A selected object changed (its owner): the selection of the world slot is looked at again by the controller's
    // selection step; slots outside 0..3 are ignored.
    void MarkSelectionChanged(int32_t worldIndex)
    {
        if (worldIndex >= 0 && worldIndex < MaxSelections)
            m_selectionChanged[worldIndex] = true;
    }
    bool IsSelectionChanged(int32_t worldIndex) const
    {
        return worldIndex >= 0 && worldIndex < MaxSelections && m_selectionChanged[worldIndex];
    }
    void ClearSelectionChanged(int32_t worldIndex)
    {
        if (worldIndex >= 0 && worldIndex < MaxSelections)
            m_selectionChanged[worldIndex] = false;
    }

    // An object of the player was attacked: the attack-alert timer restarts and the tick is kept.
    void RestartAttackAlert();
    int32_t GetAttackAlertTimer() const { return m_attackAlertTimer; }
    uint32_t GetLastAttackTick() const { return m_lastAttackTick; }
    // The attack alert lasts this many ticks.
    static constexpr int32_t AttackAlertTicks = 100;

    // 1 while the player's own pause (its countdown) runs.
    int32_t IsInPauseMode() const { return m_pauseCountdown >= 0 ? 1 : 0; }
    // The text pinned to the console window (developers set it from the console).
    void SetConsoleText(const CWStr& text) { m_consoleText = text; }
    const CWStr& GetConsoleText() const { return m_consoleText; }
    CPlayer* GetPlayer() const { return m_player; }
    CGamePlayer* GetGamePlayer() const { return m_gamePlayer; }
    CW* GetWorld() const { return m_world; }

    // Display switches of the game view; worlds take bits 21 and 22 when they bind their players.
    uint32_t m_dwDisplayFlags = 0;
    // The map rectangle the game view shows, in cells (right and bottom exclusive); the view keeps it.
    CInt4 m_visibleRect;

private:
    int32_t m_pauseCountdown = -1;
    int32_t m_attackAlertTimer = 0;
    uint32_t m_lastAttackTick = 0;
    CGamePlayer* m_gamePlayer = nullptr;
    CPlayer* m_player = nullptr;
    CW* m_world = nullptr;
    CWStr m_consoleText;
    std::vector<CGeneric*> m_selection[MaxSelections];
    bool m_selectionChanged[MaxSelections] = {};
};

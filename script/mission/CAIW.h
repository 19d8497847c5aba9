#pragma once

#include "core/CInt4.h"
#include "core/CRefSerializable.h"
#include "script/runtime/CScriptHandleTarget.h"

#include <cstdint>

class CGeneric;
class CPlayer;
class CW;

// The world script host that runs a world's mission script. Least form: it knows its world, keeps the table of its
// world's players, counts its steps and the pending player events it is asked to send, and records the script calls
// it would make.
class CAIW : public CRefSerializable, public CScriptHandleTarget
{
public:
    static constexpr int32_t MaxPlayers = 16;

    CAIW() = default;
    explicit CAIW(CW* world) : m_world(world) {}

    uint32_t GetClassId() const override;
    // Scripts know the object by its handle.
    uint32_t GetScriptClassId() const override { return GetClassId(); }
    void AddScriptReference() override { AddRef(); }
    void ReleaseScriptReference() override { Release(); }

    // Sends the pending player event to the mission script; once per world step.
    void SRFE();

    CW* GetWorld() const { return m_world; }
    uint32_t m_eventsSent = 0;

    // The host's step, first in every world tick.
    void S(uint32_t tickFlags);
    // A mission's world part has been read; its objects come next.
    void SCIL();
    // A unit stepped onto a script-handled artefact: raises mission event 13 and answers its result.
    int32_t NA(int32_t value, CGeneric* object, int32_t playerNumber);
    // Sends the mission script mission event 23 (a developer's command), with its network trace line.
    void SEDEM();

    // The table of the 16 players' CPlayer objects in this host's world. Numbers outside 0..15 are ignored.
    void SetPlayerEntry(int32_t number, CPlayer* player);
    CPlayer* GetPlayerEntry(int32_t number) const;
    // Refills the table from the game players (entries of absent game players stay as they are).
    void BindPlayers();
    // The mission script hears command 19 (when there is one); then the table is cleared.
    void DetachPlayers();

    uint32_t m_stepCount = 0;
    // The step area (cells; empty: the whole world steps) and the sides whose objects step inside it; a mission
    // sets them to run a part of the map alone.
    CInt4 m_rcStepArea;
    uint16_t m_wStepMask = 0;

private:
    CW* m_world = nullptr;
    CPlayer* m_apPlayers[MaxPlayers] = {};
};

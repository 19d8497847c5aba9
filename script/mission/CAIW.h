#pragma once

#include "core/CInt4.h"
#include "core/CRefSerializable.h"
#include "script/runtime/CScriptHandleTarget.h"

#include <cstdint>

class CGeneric;
class CPlayer;
class CScriptInstance;
class CW;

// The world script host that runs a world's mission script. Least form: it knows its world and owns the mission
// script instance it was made with, keeps the table of its world's players, counts its steps and the pending player
// events it is asked to send, and records the script calls it would make.
class CAIW : public CRefSerializable, public CScriptHandleTarget
{
public:
    static constexpr int32_t MaxPlayers = 16;

    static constexpr int32_t HostWord1 = 0x10000;
    static constexpr int32_t EventCreated = 20;
    static constexpr int32_t CommandDestroyed = 3;

    CAIW() = default;
    // The host of a world with its mission script (null allowed): the script's word 1 becomes 0x10000, the host its
    // engine object, and the script hears event 20.
    explicit CAIW(CW* world, CScriptInstance* script = nullptr);
    // The script hears command 3 and is destroyed.
    ~CAIW() override;
    CAIW(const CAIW&) = delete;
    CAIW& operator=(const CAIW&) = delete;

    CScriptInstance* GetScriptInstance() const { return m_pScript; }
    // Hands the script back to whoever made the world (a load that failed), without command 3.
    CScriptInstance* TakeScriptInstance();

    uint32_t GetClassId() const override;
    // Scripts know the object by its handle.
    uint32_t GetScriptClassId() const override { return GetClassId(); }
    void AddScriptReference() override { AddRef(); }
    void ReleaseScriptReference() override { Release(); }

    // Sends the pending player event to the mission script; once per world step.
    void SRFE();
    // Event 25: the side of that number asks for its player's character.
    void SERRC(int32_t playerNumber);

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
    // The game events of the sides' objects: unit created (14), building created (15), unit destroyed (16) and
    // building destroyed (17), with the owner's player number.
    static constexpr int32_t EventUnitCreated = 14;
    static constexpr int32_t EventBuildingCreated = 15;
    static constexpr int32_t EventUnitDestroyed = 16;
    static constexpr int32_t EventBuildingDestroyed = 17;
    void NUC(CGeneric* unit, int32_t playerNumber);
    void NBC(CGeneric* building, int32_t playerNumber);
    void NUD(CGeneric* unit, int32_t playerNumber);
    void NBD(CGeneric* building, int32_t playerNumber);

    // The table of the 16 players' CPlayer objects in this host's world. Numbers outside 0..15 are ignored.
    void SetPlayerEntry(int32_t number, CPlayer* player);
    CPlayer* GetPlayerEntry(int32_t number) const;
    // Refills the table from the game players (entries of absent game players stay as they are).
    void BindPlayers();
    // The mission script hears command 19 (when there is one); then the table is cleared.
    void DetachPlayers();

    uint32_t m_stepCount = 0;
    // The limited-step rectangle (cells: left, top, right, bottom; empty: the whole world steps) and the sides whose
    // objects step inside it; a mission sets them to run a part of the map alone.
    CInt4 m_rcLimitedStep;
    uint16_t m_wLimitedStep = 0;
    // The mission's game rectangle, framed on the minimap.
    CInt4 m_rcGame;

private:
    CW* m_world = nullptr;
    CScriptInstance* m_pScript = nullptr;
    CPlayer* m_apPlayers[MaxPlayers] = {};
};

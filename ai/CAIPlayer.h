#pragma once

#include "core/CRefSerializable.h"

#include <cstdint>

class CGamePlayer;
class CGeneric;
class CPlayer;

// A side's computer player, made for every CPlayer when its game player is bound. Its least form: the side it
// plays, its flag words and enable word, and a step that decides nothing yet.
class CAIPlayer : public CRefSerializable
{
public:
    // First flag word: set while the side takes part in the game (cleared by defeat and elimination).
    static constexpr uint32_t FlagInPlay = 0x1;
    // Enable word: set while the computer player acts for its side.
    static constexpr uint32_t EnableActs = 0x1;

    CAIPlayer() = default;
    explicit CAIPlayer(CPlayer* player) : m_pPlayer(player) {}

    uint32_t GetClassId() const override;

    CPlayer* GetPlayer() const { return m_pPlayer; }
    void SetPlayer(CPlayer* player) { m_pPlayer = player; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetEnable() const { return m_enable; }
    void SetEnable(uint32_t enable) { m_enable = enable; }
    // The script that runs this computer player (null: none).
    void AttachScriptInstance(void* script) { m_script = script; }
    void* GetScriptInstance() const { return m_script; }

    // Once per tick after the side's commands, with the side's step value; answers 1.
    virtual int32_t Step(uint32_t value);

    // What happens to the side's objects and research. The planning that reacts to them comes with the computer
    // player's own logic; until then each notice only records its call for whoever listens.
    virtual void OnUnitCreated(CGeneric* unit, CGeneric* source);
    virtual void OnUnitDestroyed(CGeneric* unit, int32_t kind);
    virtual void OnBuildingCreated(CGeneric* building, int32_t value, int32_t silent);
    virtual void OnBuildingDestroyed(CGeneric* building, int32_t value, int32_t silent);
    virtual void OnBuildingEvent(int32_t x, int32_t y, int32_t z, int32_t value, int32_t type, CGeneric* building);
    virtual void OnFoundationRemoved(CGeneric* foundation);
    // A passive structure in the side's world is going: it leaves the structure lists it stood in.
    virtual void OnPassive(CGeneric* object);
    virtual void OnResearchAdded(int32_t researchId);
    // A building made a unit of the type: the computer player has one order of it fewer pending.
    virtual void OnUnitProduced(int32_t typeId, CGeneric* unit);

private:
    CPlayer* m_pPlayer = nullptr;
    uint32_t m_flags = FlagInPlay;
    uint32_t m_enable = EnableActs;
    void* m_script = nullptr;
};

// The small companion of a game player that scripts hold to name the side; its saved form is the reference to its
// game player, which it does not count.
class C1002 : public CRefSerializable
{
public:
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    void SetGamePlayer(CGamePlayer* gamePlayer) { m_pGamePlayer = gamePlayer; }
    CGamePlayer* GetGamePlayer() const { return m_pGamePlayer; }
    // Once per tick with its game player; nothing to do.
    void Step() {}

private:
    CGamePlayer* m_pGamePlayer = nullptr;
};

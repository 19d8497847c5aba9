#pragma once

#include "objects/CRPGCharacterData.h"
#include "objects/units/CScriptedActive.h"

#include <cstdint>

class CBuilding;

// A unit that moves. Its least form: its movement kind and the building it entered.
class CMoveable : public CScriptedActive
{
public:
    // The flying movement kind.
    static constexpr uint16_t MovementFlying = 3;
    // Record field whose bit 0 chooses the second kind of unit scripts.
    static constexpr int32_t FieldScriptKind = 92;

    uint32_t GetClassId() const override;

    int32_t GetMovementKindOfUnit() const { return m_wMovementKind; }
    // Puts the unit into a building, which holds it from then on.
    virtual void EnterBuilding(CBuilding* building, int32_t unused);
    CBuilding* GetBuildingEntered() const { return m_pEntered; }
    // The building lets the unit go.
    void LeaveBuilding() { m_pEntered = nullptr; }
    // The periodic effects (every tenth world tick): what the unit accumulated is cleared, then applied again.
    virtual void ResetEffects() {}
    virtual void ApplyEffects() {}
    // 1 when the unit is moving on the level and its cell plus its step is (x, y).
    int32_t IsSteppingInto(int32_t x, int32_t y, int32_t level) const;
    // 1 when the unit is a flyer whose flight bands include the band.
    int32_t FliesInBand(int32_t band) const;
    // Sight rules of the unit: whether it hovers, how near it must be to be seen (cells, 0: no limit), whether it
    // hides, whether it was revealed and within what distance then (cells, 0: any), and the tool or weapon object
    // it carries (types that carry one).
    virtual int32_t IsHovering() { return 0; }
    virtual int32_t GetVisibilityRadius() { return 0; }
    virtual int32_t IsHidden() { return 0; }
    virtual int32_t IsRevealed() { return 1; }
    virtual int32_t GetRevealDistance() { return 0; }
    virtual int32_t TypeCarriesAttachedObject() { return 0; }
    virtual CGeneric* GetAttachedObject() { return nullptr; }
    // Whether the unit counts as flying: a flyer that has not landed and does not hover.
    int32_t IsFlying();

    // Unit state flags: 0x2 while moving; 0x400 or 0x800 while a flyer is on the ground.
    static constexpr uint32_t StateMoving = 0x2;
    static constexpr uint32_t StateLandedA = 0x400;
    static constexpr uint32_t StateLandedB = 0x800;
    uint32_t m_dwUnitState = 0;
    // The step the unit is making, in cells (-1..1 each).
    int8_t m_stepDx = 0;
    int8_t m_stepDy = 0;
    // The flight bands of a flyer (none while the first is above the last).
    int32_t m_nFirstBand = 0;
    int32_t m_nLastBand = -1;
    // The route stamp the unit was last given (0: none).
    uint16_t m_wRouteStamp = 0;
    // The unit's own sway while it floats (movement kind 3): its roll is the sway roll while either sway value is
    // not 0, else level.
    int16_t m_swayValues[2] = {};
    uint8_t m_swayRoll = 0;
    // The number the unit's owner gave it.
    int32_t GetUnitNumber() const { return m_nUnitNumber; }
    void SetUnitNumber(int32_t number) { m_nUnitNumber = number; }

private:
    CBuilding* m_pEntered = nullptr;
    int32_t m_nUnitNumber = 0;
};

class CBuilder : public CMoveable
{
public:
    uint32_t GetClassId() const override;
};

class C11300111 : public CBuilder
{
public:
    uint32_t GetClassId() const override;
};

class CHarvester : public CMoveable
{
public:
    uint32_t GetClassId() const override;
};

// A role-playing unit: its character record, with experience that rises through the RPG level table.
class CRPGUnit : public CMoveable
{
public:
    uint32_t GetClassId() const override;
    // 1 when the unit was made as a player's RPG character.
    int32_t IsPlayerCharacter() const { return m_bPlayerCharacter; }
    void SetPlayerCharacter(int32_t value) { m_bPlayerCharacter = value != 0 ? 1 : 0; }
    // Drops the entries of the unit's list of referenced objects that are no longer alive (the list comes with the
    // unit's own behaviour).
    virtual void PruneDeadReferences() {}
    // Recomputes the character values between the two passes of the periodic effects.
    virtual void RecomputeCharacter() {}
    // Stamps the game tick of the step.
    int32_t Step(int32_t flags) override;
    uint32_t GetLastStepGameTick() const { return m_dwLastStepGameTick; }
    CRPGCharacterData& GetCharacterData() { return m_character; }
    // Adds experience and rises through the levels while it reaches the next level's threshold, each level adding
    // its two point values to the first and second point counters.
    void AddExperience(double amount);
    // The character rises to the last level of the table.
    void SetMaxExperience();
    // Recomputes the unit's derived values from the character.
    void RecalcStats(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // Add to the character's first, second or third point counter.
    void AddPointsA(int32_t amount) { AddPoints(0, amount); }
    void AddPointsB(int32_t amount) { AddPoints(1, amount); }
    void AddPointsC(int32_t amount) { AddPoints(2, amount); }

private:
    void AddPoints(int32_t counter, int32_t amount);

    CRPGCharacterData m_character;
    int32_t m_bPlayerCharacter = 0;
    uint32_t m_dwLastStepGameTick = 0;
};

class CShopUnit : public CMoveable
{
public:
    uint32_t GetClassId() const override;
};

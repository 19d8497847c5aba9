#pragma once

#include "objects/CRPGCharacterData.h"
#include "objects/harvest/CHarvester.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CBuilder.h"
#include "objects/units/CMoveable.h"

#include <cstdint>

// The build worker's class by its id.
using C11300111 = CBuildWorker;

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

    // The unit's default actions: the moveable unit's, then laying holders, talking to shops and using markers, and
    // for a player's own character trading with other characters.
    void FillTargetTable(CTargetTable& table) override;
    // Whether the unit's limited life runs (its second timed state).
    int32_t HasLimitedLife() const { return lifeTicks >= 0 ? 1 : 0; }
    // Trading between characters: whether other characters may trade with this one, and whether this one takes the
    // other as its partner. Holders: whether the unit may lay artefact holders. None answers yes until the characters'
    // trade rules exist.
    virtual int32_t CanBeTradedWith() { return 0; }
    virtual int32_t AcceptsTradePartner(CGeneric* other)
    {
        (void)other;
        return 0;
    }
    int32_t CanPlaceHolders() { return CanPlaceHolderKind1() != 0 || CanPlaceHolderKind3() != 0 ? 1 : 0; }
    // Holders of kind 1 (the type names a starting holder) and of other kinds (the type's options say so), and the
    // weight the unit carries and may carry; all 0 until the characters' items exist.
    virtual int32_t CanPlaceHolderKind1() { return 0; }
    virtual int32_t CanPlaceHolderKind3() { return 0; }
    virtual int32_t GetInventoryWeight() { return 0; }
    virtual int32_t GetMaxInventoryWeight() { return 0; }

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

#pragma once

#include "objects/equipment/CEquipment.h"

#include <cstdint>

class CActive;
class CBuilding;
class CMoveable;

// A magic item: a spell of one magic kind that its holder casts while the side's research allows it and the holder
// has the magic points it costs. It tests its targets, reserves the cell a summon or a placement needs (the cell's
// occupancy code 3, so that nothing else takes it), shows the casting effects and, at the caster's action frame, does
// what its kind does.
class CMagic : public CEquipment
{
public:
    enum : int32_t
    {
        FieldMagicKind = 37,
        // The caster's cast animation kind (low 16 bits; 0: cast at once) and its voice number (0: none).
        FieldCastAnimation = 38,
        FieldCastVoice = 39,
        FieldTargetClasses = 42,
        FieldCost = 44,
        FieldRange = 45,
        FieldRadius = 46,
        FieldDuration = 47,
        // The effect shown where the magic acts (-1 none) and where: 1 at the mesh's attachment point 71, 2 at the
        // caster's hook point of its pose.
        FieldCastEffect = 52,
        FieldCastEffectPlacement = 53,
        // The effect attached to the units the magic affects (-1 none), at their attachment point 71 when 1.
        FieldUnitEffect = 55,
        FieldUnitEffectAtSlot = 56,
        FieldLifeEndEffect = 58,
        FieldShieldType = 60,
        FieldCaptureMask = 61,
        FieldTimedCaptureChance = 62,
        FieldStormValue = 63,
        FieldFireRainValue = 64,
        FieldWeatherValue = 66,
        FieldSeeingFlyer = 68,
        FieldConversionType = 70,
        FieldConversionMask = 71,
        FieldRandConversionChance = 72,
        FieldGhostType = 74,
        FieldSummonType = 76,
        // How many creatures of its type's category a role-playing caster may control through this magic.
        FieldCreatureLimit = 77,
        FieldDrain = 78,
        FieldTrapType = 80,
        FieldAroundDamage = 81,
        FieldAroundModifiers = 86,
        FieldFireWallType = 91,
        FieldFireWallLength = 92,
        FieldFireWallWidth = 93,
        FieldMirrorPercent = 94,
        FieldHeal = 95,
        // The weapon whose shots a conjured-weapon magic pays for.
        FieldSpecialWeapon = 98,
    };
    enum : int32_t
    {
        KindImmortalShield = 1,
        KindFreeze = 2,
        KindCapturing = 3,
        KindStorm = 4,
        KindSeeing = 5,
        KindConversion = 6,
        KindFireRain = 7,
        KindRemoveStormFireRain = 8,
        KindTeleportation = 9,
        KindGhost = 10,
        KindWildAnimal = 11,
        KindTrap = 12,
        KindGetHP = 13,
        KindSingleFreeze = 14,
        KindBlindAttack = 15,
        KindTimedCapturing = 16,
        KindOurWildAnimal = 17,
        KindOurHoldWildAnimal = 18,
        KindOurMagicMirror = 19,
        KindRandConversion = 20,
        KindAroundDamage = 21,
        KindSelfHealing = 22,
        KindHealing = 23,
        KindSpecialWeapon = 24,
        KindFireWall = 25,
    };
    // Game random stream 1 tags of the chances.
    static constexpr int32_t CaptureTag = 1069;
    static constexpr int32_t TimedCaptureTag = 1089;
    static constexpr int32_t RandConversionTag = 1116;
    // The occupancy code of a reserved cell, and of a cell a fire wall may not burn on.
    static constexpr uint32_t ReservedCode = 3;
    static constexpr uint32_t BlockedCode = 4;
    // Rings searched around a point for a free cell.
    static constexpr int32_t SearchRings = 5;
    // The unit's timed-effect slots the magic's unit effect goes to.
    enum : int32_t
    {
        SlotParalysis = 0,
        SlotConversion = 1,
        SlotFrenzy = 3,
        SlotLife = 4,
    };

    ~CMagic() override;
    uint32_t GetClassId() const override;
    // After the equipment's form: available, reserved, the reserved cell (three 16-bit values), the reserved
    // object and the kept casting effect (object references).
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // Once available nothing more; else (research done, or none asked) the item becomes available when the
    // holder's magic points reach the cost, and the holder shows it.
    int32_t Step(int32_t flags) override;
    // A reserved cell takes its occupancy code again (after a load).
    void AfterLoad() override;
    void OnWorldRemoved(CW* world) override;

    int32_t GetMagicKind() const { return Value(FieldMagicKind, 0); }
    int32_t GetCost() const { return Value(FieldCost, 0); }
    int32_t GetRange() const { return Value(FieldRange, 0); }
    int32_t GetCastAnimation() const { return Value(FieldCastAnimation, 0) & 0xFFFF; }
    int32_t GetCastVoice() const { return Value(FieldCastVoice, 0); }
    // Whether the item can be cast now: research done (always in role-playing games and menu scenes) and the
    // holder's magic points reach the cost. notResearched tells that research was missing.
    int32_t IsAvailable() const;
    int32_t IsAvailableEx(int32_t& notResearched) const;
    // Stores IsAvailable: 1 when that did not change, 0 when it did.
    int32_t RefreshAvailability();
    int32_t GetAvailableFlag() const { return m_bAvailable; }
    // Taken by a holder: available when its magic points reach the cost.
    void OnAttached(CActive* owner);
    void OnAttach(CActive* holder, int32_t argument) override;
    // A conjured weapon's shot: spends the cost when the holder has it (1), else 0.
    int32_t PayForShot();
    int32_t GetSpecialWeaponType() const { return Value(FieldSpecialWeapon, -1); }
    int32_t GetCastEffect() const { return Value(FieldCastEffect, -1); }
    int32_t GetCastEffectPlacement() const { return Value(FieldCastEffectPlacement, 0); }
    int32_t GetSummonType() const { return Value(FieldSummonType, -1); }
    int32_t GetShieldType() const { return Value(FieldShieldType, -1); }
    int32_t GetCreatureLimit() const { return Value(FieldCreatureLimit, 0); }

    // The cast tests: without target, on an object (a tower building stands for its unit), at a cell, and at a
    // cell with a direction (the fire wall). Each first asks IsAvailable.
    int32_t CanCast();
    int32_t CanCastOn(CGeneric* object, int32_t checkRange);
    int32_t CanCastAt(int32_t x, int32_t y, int32_t level, int32_t checkRange);
    int32_t CanCastAtEx(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t checkRange);

    // Preparations at the start of the casting animation.
    void PrepareSummon();
    void ShowCastEffectOn(CGeneric* object);
    void PrepareCastAt(int32_t x, int32_t y, int32_t level);
    void PrepareCastAtEx(int32_t x, int32_t y, int32_t level, int32_t direction);
    void CancelReservation();
    // Reserves the first free cell at the point, (frontFirst) the neighbour the caster faces, then in rings 1 to 5;
    // cells outside the map are passed over. 1 when one was reserved.
    int32_t ReserveCellNear(int32_t x, int32_t y, int32_t level, int32_t frontFirst);

    // The casts: the test (with the range), the cost, the spell; 1 when the spell took place. A point cast is
    // CastAt(x, y, level), the fire wall CastAtEx(x, y, level, direction).
    virtual int32_t Cast();
    // CastOn(object).
    virtual int32_t CastAt(CGeneric* target);
    // CastAt(x, y, level).
    virtual int32_t CastAtPoint(int32_t x, int32_t y, int32_t level);
    // CastAtEx(x, y, level, direction).
    virtual int32_t CastWith(int32_t x, int32_t y, int32_t level, int32_t direction);

    int32_t IsReserved() const { return m_bReserved; }
    const uint16_t* GetReservedCell() const { return m_ptReserved; }
    CGeneric* GetReservedObject() const { return m_pReservedObject; }

    // Whether the unit's target class is one the magic acts on.
    bool InTargetClasses(CGeneric* unit) const;

    // Cell tests shared with the spells.
    static bool IsCellPassable(int32_t x, int32_t y, int32_t level);
    static uint32_t CellCode(int32_t x, int32_t y, int32_t level);
    static int32_t CellDistance(int32_t dx, int32_t dy);

private:
    CActive* Caster() const;
    CMoveable* CasterUnit() const;
    bool IsResearched() const;
    int32_t TypeWord(int32_t field) const { return Value(field, -1); }
    bool IsAllied(CGeneric* object) const;
    bool IsEnemy(CGeneric* object) const;
    void MakeCellEffect(int32_t x, int32_t y, int32_t level, int32_t traceTag, const CShort3& offset);
    // The tower building in the cell a teleporting caster may enter (shown or remembered, free, unreserved).
    CBuilding* TowerToTeleportInto(int32_t x, int32_t y, int32_t level) const;
    void AttachMagicEffect(CMoveable* unit, int32_t slot);
    void SetReservedObject(CGeneric* object);

    // The spells (CMagicSpells.cpp).
    int32_t SpellWithoutTarget(int32_t kind);
    int32_t SpellOn(int32_t kind, CGeneric* object);
    int32_t SpellAt(int32_t kind, int32_t x, int32_t y, int32_t level);
    int32_t FireWall(int32_t x, int32_t y, int32_t level, int32_t direction);
    void FreezeAround();
    void DamageAround();
    int32_t Summon(int32_t kind, int32_t typeId, int32_t animal);
    int32_t Teleport();
    int32_t Convert(CGeneric* object, CMoveable* target);

    int32_t m_bAvailable = 0;
    int32_t m_bReserved = 0;
    uint16_t m_ptReserved[3] = {};
    CGeneric* m_pReservedObject = nullptr;
    CGeneric* m_pCastEffect = nullptr;
};

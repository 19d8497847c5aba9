#pragma once

#include "objects/equipment/CEquipment.h"

#include <cstdint>

// A magic item: a spell of one magic kind that its holder casts while the side's research allows it and the holder
// has the magic points it costs.
class CMagic : public CEquipment
{
public:
    enum : int32_t
    {
        FieldMagicKind = 37,
        FieldCost = 44,
        // The effect shown where the magic acts (-1 none) and where: 1 at the mesh's attachment point 71, 2 at the
        // caster's hook point of its pose.
        FieldCastEffect = 52,
        FieldCastEffectPlacement = 53,
        // The weapon whose shots a conjured-weapon magic pays for.
        FieldSpecialWeapon = 98,
    };
    static constexpr int32_t KindSpecialWeapon = 24;

    uint32_t GetClassId() const override;

    int32_t GetMagicKind() const { return Value(FieldMagicKind, 0); }
    int32_t GetCost() const { return Value(FieldCost, 0); }
    // Recomputes whether the item can be cast now: its research done (always in role-playing games and while voices
    // are muted) and the holder's magic points reach its cost. 1 when that did not change, 0 when it did.
    int32_t UpdateAvailability();
    int32_t IsAvailable() const { return m_bAvailable; }
    // The same test made now: researched (or no research asked) and the holder's magic points reach the cost.
    int32_t IsAvailableNow() const;
    // A conjured weapon's shot: spends the cost when the holder has it (1), else 0.
    int32_t PayForShot();
    int32_t GetSpecialWeaponType() const { return Value(FieldSpecialWeapon, -1); }
    int32_t GetCastEffect() const { return Value(FieldCastEffect, -1); }
    int32_t GetCastEffectPlacement() const { return Value(FieldCastEffectPlacement, 0); }
    // The casts: without target, at an object, at a point, with four values; 0 when the cast fails. The spells'
    // effects belong to the units; these only answer whether the item could be cast.
    virtual int32_t Cast();
    virtual int32_t CastAt(CGeneric* target);
    virtual int32_t CastAtPoint(int32_t x, int32_t y, int32_t z);
    virtual int32_t CastWith(int32_t a, int32_t b, int32_t c, int32_t d);

private:
    bool IsResearched() const;

    int32_t m_bAvailable = 0;
};

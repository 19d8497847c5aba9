#pragma once

#include "objects/equipment/CEquipment.h"

#include <cstdint>

class CStream;

// A bonus item (the bonus equipment): while its holder wears it, the bonuses of its type are added to the holder
// (hit-point and magic regeneration, magic in percent and flat, maximum hit points, a damage bonus per damage class)
// and taken back when it is removed. Moving units also read its armour values (and their flag word) themselves.
class CArmourItem : public CEquipment
{
public:
    uint32_t GetClassId() const override;

    // Record fields: the armour flags (1 also the second set, 2 counts as a maximum), the hit-point regeneration,
    // the five armour values, the magic regeneration, magic in percent and flat, the maximum hit points and the five
    // damage bonus values.
    enum : int32_t
    {
        FieldArmourFlags = 37,
        FieldHPRegeneration = 38,
        FieldArmour = 39,
        FieldMagicRegeneration = 44,
        FieldMagicPercent = 45,
        FieldMagicFlat = 46,
        FieldMaxHitPoints = 47,
        FieldDamageBonus = 48,
    };
    static constexpr int32_t DamageKinds = 5;

    // Adds (attach) or takes back (detach) the bonuses; only for an active holder. keepFull keeps full magic full.
    void OnAttach(CActive* holder, int32_t keepFull) override;
    void OnDetach(CActive* holder) override;

private:
    void ApplyBonuses(CActive& holder, int32_t add, int32_t keepFull);
};

// A timed bonus item (the timed effect): a bonus item that removes itself from its holder when its ticks run out;
// while it lasts it may keep its holder's magic from regenerating.
class C10421 : public CArmourItem
{
public:
    // Record fields: the duration in ticks and the button icon byte (negative: icon 4).
    static constexpr int32_t FieldDuration = 14;
    static constexpr int32_t FieldIcon = 33;
    static constexpr int8_t NegativeIcon = 4;
    // Unit flag of the first special posture, while which the icon is hidden.
    static constexpr uint32_t HiddenIconPosture = 0x80;

    uint32_t GetClassId() const override;
    int32_t InitFromType(int32_t typeId) override;
    // After the equipment's form: the ticks left, the icon and the magic-regeneration block.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // The equipment step, then the count-down; 0 once it removed itself.
    int32_t Step(int32_t flags) override;
    void Start(int32_t ticks, int32_t icon, int32_t blocksMagicRegen);
    // Ends the effect early: it removes itself on its next step, as if its ticks had run out.
    void SwitchOff() { m_nTicksLeft = 0; }
    int32_t GetButtonIcon() const;
    int32_t GetTicksLeft() const { return m_nTicksLeft; }
    int32_t BlocksMagicRegen() const { return m_bBlocksMagicRegen; }

private:
    int32_t m_nTicksLeft = 0;
    int8_t m_nIcon = -1;
    uint8_t m_bBlocksMagicRegen = 0;
};

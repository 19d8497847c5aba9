#pragma once

#include "core/CShort3.h"
#include "core/CWStr.h"
#include "objects/CGeneric.h"

#include <cstdint>

class CActive;
class CParticleSet;

// An equipment item: carried by an active object (its holder) in its equipment list, it answers the holder's owner
// and main object. Its type record names its slot, the item groups it belongs to, its tier among items that replace
// each other and the object that stands for it on the ground.
class CEquipment : public CGeneric
{
public:
    // Record fields of every item.
    enum : int32_t
    {
        // The remains made when the item is thrown off (-1 none).
        FieldItemRemains = 22,
        // The name of a second mesh drawn with the item (none: no second mesh).
        FieldItemSecondMesh = 23,
        // The slot (0..7) and button id; -1 for a slotless item. The item hangs at point slot + 8 of its holder's
        // mesh and turns by the direction of point slot + 16 of its own.
        FieldSlot = 24,
        FieldGroupMask = 25,
        FieldTier = 26,
        // The object type that stands for the item on the ground (-1: it cannot be dropped).
        FieldGroundType = 28,
        // The drop button's text number and the value given with it.
        FieldDropText = 29,
        FieldDropValue = 30,
        // Direction steps a tick by which the item turns towards the wind (0: it keeps its direction).
        FieldWindTurnSpeed = 31,
        // The item's equipment set (0: none).
        FieldEquipmentSet = 32,
        // The building type that researches or makes the item (-1: none; the id of the link pair 35).
        FieldResearchBuilding = 36,
    };
    // The anchor cache's key before the first placement, and the wind before the first turn.
    static constexpr uint16_t AnchorKeyUnset = 0x12AB;
    static constexpr int32_t WindUnseen = 0x7FFFFFFF;
    // Flag-byte bit of an item attached to its holder by AttachTo.
    static constexpr uint8_t Attached = 0x10;

    CEquipment();
    ~CEquipment() override;
    uint32_t GetClassId() const override;
    // The type's set-up, then the particles of an emitter main mesh, the second mesh with its particles and the
    // wind turn speed.
    int32_t InitFromType(int32_t typeId) override;
    // Binds the owner: the first active object along the holder chain, else the direct holder.
    void Setup(int32_t value) override;
    // After the root's form: the owner, the two particle states (each a presence word, then the state; both
    // written absent while a save for a joining player runs), the anchor cache, the wind last seen, the wind
    // direction and the turn speed. A load takes the second mesh again and rebuilds absent particles from their
    // meshes.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // The frame counter, the particles on full ticks, then the turn towards the wind of the owner's world.
    int32_t Step(int32_t unused) override;
    // Remains of the item's type where it rides, facing as it does; the owner's side and seen mask. Answers null.
    CGeneric* CreateRemains(int32_t overkill) override;
    // Where the item is drawn: on the holder's mesh point slot + 8 (cached while the holder's frames and direction
    // stay), turned by its own direction; without holder its own place.
    void GetWorldPlacement(CShort3& position, CByte3& direction);
    // The holder's mesh point the item hangs at is this one + 8 (negative: the holder's own place).
    virtual int32_t GetAttachPoint() const;
    // What the owner answers (nothing without one).
    CPlayer* GetOwnerPlayer() const;
    uint16_t GetSeenMask() const;
    int32_t GetLookIndex() const;
    int32_t GetSightRange() const;
    CParticleSet* GetParticles() const { return m_pParticles; }
    CMeshInfo* GetItemSecondMesh() const { return m_pItemMesh2; }
    CParticleSet* GetSecondParticles() const { return m_pParticles2; }
    int32_t GetWindX() const { return m_nWindX; }
    int32_t GetWindY() const { return m_nWindY; }
    uint8_t GetWindYaw() const { return m_bWindYaw; }
    // The holder takes the item (argument: the holder's attach argument) and lets it go again.
    virtual void OnAttach(CActive* holder, int32_t argument);
    virtual void OnDetach(CActive* holder);
    // The item is placed with its holder.
    virtual void Place();
    // Makes the item attached to the holder (holder and owner), then runs its set-up.
    void AttachTo(CActive* holder);

    virtual int32_t GetSlot() const;
    int32_t GetGroupMask() const;
    int32_t GetTier() const;
    int32_t GetGroundType() const;
    // The label of the button that drops the item (the text "translateDrop<n>" for the drop text number n), a
    // copy of it, the drop text number and the value given with it.
    void GetDropText(CWStr& label, CWStr& labelCopy, int32_t& dropIndex, int32_t& dropValue) const;
    CGeneric* GetOwner() const { return m_pOwner; }
    uint8_t GetItemFlags() const { return m_bItemFlags; }

protected:
    int32_t Value(int32_t field, int32_t fallback) const;

private:
    void BindOwner();
    // Takes the second mesh of the type by name again (none: null).
    void TakeSecondMesh();
    void TurnWithWind();

    CGeneric* m_pOwner = nullptr;
    uint8_t m_bItemFlags = 0;
    CParticleSet* m_pParticles = nullptr;
    CMeshInfo* m_pItemMesh2 = nullptr;
    CParticleSet* m_pParticles2 = nullptr;
    uint16_t m_wAnchorKey = AnchorKeyUnset;
    CShort3 m_ptAnchorOfs;
    int32_t m_nWindX = WindUnseen;
    int32_t m_nWindY = WindUnseen;
    uint8_t m_bWindYaw = 0;
    uint8_t m_bTurnSpeed = 0;
};

// The aura item (the look-round equipment): every 22 steps, and at once on a forced step, it looks round its owner
// and hands bonus effects to the units of the owner's side within its radius (or to its owner alone); it may turn
// its mesh as it goes. Its aura bits (the item value) also name the command button 34 + value.
class CLookRoundEquipment : public CEquipment
{
public:
    // Record fields: the aura bits, the radius in blocks of 4 x 4 cells (-1: the owner alone; at most 31 is used),
    // the turn speed, the levels of aura bits 0, 4, 5, 6 and 7, the five armour values of bit 3, the effect type
    // receivers show and the value stored in it.
    enum : int32_t
    {
        FieldItemValue = 37,
        FieldRadius = 38,
        FieldTurnSpeed = 39,
        FieldDamageLevel = 40,
        FieldHPRegenLevel = 41,
        FieldMagicRegenLevel = 42,
        FieldHarvestLevel = 43,
        FieldBuildLevel = 44,
        FieldArmour = 45,
        FieldEffectType = 51,
        FieldEffectValue = 52,
    };
    enum : uint32_t
    {
        AuraDamage = 0x1,
        AuraReveal = 0x2,
        AuraHide = 0x4,
        AuraArmour = 0x8,
        AuraHPRegen = 0x10,
        AuraMagicRegen = 0x20,
        AuraHarvest = 0x40,
        AuraBuild = 0x80,
    };
    static constexpr int32_t Period = 22;
    static constexpr int32_t MaxRadius = 31;
    // Step flags that force the look round at once.
    static constexpr int32_t ForcedStepFlags = 4 | 8;

    uint32_t GetClassId() const override;
    int32_t GetItemValue() const { return Value(FieldItemValue, 0); }
    int32_t InitFromType(int32_t typeId) override;
    // After the equipment's form: the countdown, the aura bits and the turn speed.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t Step(int32_t flags) override;
    // Hands the aura's effects out once (what the step does every 22 steps).
    void LookRound();
    int32_t GetCountdown() const { return m_nCountdown; }
    uint32_t GetAuraMask() const { return m_dwAuraMask; }

private:
    void ApplyTo(CActive& receiver, uint32_t bits, uint16_t allies);

    int32_t m_nCountdown = Period - 1;
    uint32_t m_dwAuraMask = 0;
    int32_t m_nTurnSpeed = 0;
};

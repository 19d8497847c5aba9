#pragma once

#include "core/CWStr.h"
#include "objects/CGeneric.h"

#include <cstdint>

class CActive;

// An equipment item: carried by an active object (its holder) in its equipment list, it answers the holder's owner
// and main object. Its type record names its slot, the item groups it belongs to, its tier among items that replace
// each other and the object that stands for it on the ground.
class CEquipment : public CGeneric
{
public:
    // Record fields of every item.
    enum : int32_t
    {
        // The slot (0..7) and button id; -1 for a slotless item.
        FieldSlot = 24,
        FieldGroupMask = 25,
        FieldTier = 26,
        // The object type that stands for the item on the ground (-1: it cannot be dropped).
        FieldGroundType = 28,
        // The drop button's text number and the value given with it.
        FieldDropText = 29,
        FieldDropValue = 30,
        // The item's equipment set (0: none).
        FieldEquipmentSet = 32,
    };
    // Flag-byte bit of an item attached to its holder by AttachTo.
    static constexpr uint8_t Attached = 0x10;

    uint32_t GetClassId() const override;
    // Binds the owner: the first active object along the holder chain, else the direct holder.
    void Setup(int32_t value) override;
    // The saved item, its owner bound again from the holder chain read.
    int Load(CStream& stream) override;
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

    CGeneric* m_pOwner = nullptr;
    uint8_t m_bItemFlags = 0;
};

// The item that turns its holder to look round; its value names the command button 34 + value.
class CLookRoundEquipment : public CEquipment
{
public:
    static constexpr int32_t FieldItemValue = 37;

    uint32_t GetClassId() const override;
    int32_t GetItemValue() const { return Value(FieldItemValue, 0); }
};

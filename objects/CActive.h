#pragma once

#include "core/ArrayTypes.h"
#include "objects/CMapObject.h"

#include <cstdint>

class CCommand;

// The object that takes commands and hits and gains experience. Its least form: its owner and the equipment items
// it carries (each held by one reference, the unit their holder).
class CActive : public CMapObject
{
public:
    // The fields of the type's 15 default equipment types: 63, 65 ... 91.
    static constexpr int32_t FirstDefaultEquipmentField = 63;
    static constexpr int32_t DefaultEquipmentCount = 15;

    CActive();
    ~CActive() override;

    uint32_t GetClassId() const override;
    uint32_t Unlink() override;
    void ReleaseHeld(int32_t mode) override;
    CPlayer* GetPlayer() override;
    int32_t SetPlayer(CPlayer* player) override;
    CGeneric* GetEquipment(int32_t index) override;
    int32_t GetEquipmentCount() override;

    // 1 when the unit may take an item of the type (an equipment type).
    virtual int32_t CanTakeEquipment(int32_t typeId, int32_t unused);
    // Creates an item of the type and adds it to the unit's equipment; answers it (held by the unit), or null.
    virtual CGeneric* AddEquipmentOfType(int32_t typeId, int32_t unused1, int32_t unused2, int32_t unused3,
                                         int32_t unused4);

    // The command entry: acknowledge 1 plays the acknowledgement voice (chosen with allAccept), replaceMove 1 replaces
    // a move still waiting at the end of the list; the command runs at once or joins the object's list, which then
    // holds its own reference. Answers 1 when the object took the command.
    virtual int32_t SetCommand(CCommand* command, int32_t acknowledge, int32_t allAccept, int32_t replaceMove);
    // Whether the object takes commands now; a side gives a group's command with allAccept 0 when one refuses.
    virtual int32_t AcceptsCommand();

    // Whether a type is one of the unit type's default equipment types.
    bool IsDefaultEquipment(int32_t typeId) const;

    // Bit 0: the unit shows the marked sign on the minimap.
    uint8_t m_bMarkFlags = 0;

private:
    void ReleaseEquipment();

    CPlayer* m_pPlayer = nullptr;
    CPtrArray<CGeneric> m_equipment;
};

// Active objects without further behaviour of their own yet.
class C80111 : public CActive
{
public:
    uint32_t GetClassId() const override;
};

class C40111 : public CActive
{
public:
    uint32_t GetClassId() const override;
};

class C1040111 : public C40111
{
public:
    uint32_t GetClassId() const override;
};

class C2040111 : public C40111
{
public:
    uint32_t GetClassId() const override;
};

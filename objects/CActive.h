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

    // Magic points (0..0xFFFF) and their maximum. RefillMagic answers 1 when it raised the points to the maximum;
    // UseMagicPoints takes points, never below 0; AddMagicMaximum raises (negative: lowers, not below 0) the
    // maximum and cuts the points to it.
    int32_t RefillMagic();
    void UseMagicPoints(int32_t amount);
    void AddMagicMaximum(int32_t delta);
    void SetMagic(int32_t points, int32_t maximum);
    int32_t GetMagicPoints() const { return m_magicPoints; }
    int32_t GetMaxMagicPoints() const { return m_maxMagicPoints; }
    // Two 8-bit counters (0 and 1); a change stays within 0..255.
    void AddCounter(int32_t which, int32_t delta);
    uint8_t GetCounter(int32_t which) const { return which == 0 || which == 1 ? m_counters[which] : 0; }
    // The experience level (0..12; higher levels are ignored) with the matching points of the experience table's
    // column of the unit's class, or the points (negative counts as 0; the low 16 bits are kept) with the level they
    // reach.
    void SetExperienceLevel(int32_t level);
    void SetExperiencePoints(int32_t points);
    int32_t GetExperienceLevel() const { return m_experienceLevel; }
    int32_t GetExperiencePoints() const { return m_experiencePoints; }

private:
    void ReleaseEquipment();

    // The column of the experience table for this unit's class: 1 harvesters, 2 builders, 0 the others.
    int32_t ExperienceColumn() const;

    CPlayer* m_pPlayer = nullptr;
    CPtrArray<CGeneric> m_equipment;
    uint16_t m_magicPoints = 0;
    uint16_t m_maxMagicPoints = 0;
    uint8_t m_counters[2] = {};
    int32_t m_experienceLevel = 0;
    int32_t m_experiencePoints = 0;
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

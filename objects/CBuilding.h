#pragma once

#include "core/ArrayTypes.h"
#include "objects/CActive.h"

#include <cstdint>

// A building. Its least form: the entrance cell, the building state word and the units inside it.
class CBuilding : public CActive
{
public:
    // Flag-word bit: the entrance was set in the level editor and is written with the building.
    static constexpr uint32_t FlagEntranceSet = 0x800;
    // Record field whose bit 17 keeps units out of buildings in states 3 and 4.
    static constexpr int32_t FieldBuildingFlags = 94;
    // Record field of the building kind (1 factory .. 6 wall segment, 7 construction site).
    static constexpr int32_t FieldBuildingKind = 93;
    static constexpr int32_t KindWall = 6;
    // Building flag: posts attack notices in states 3 and 4 of role-playing games.
    static constexpr int32_t FlagNoticeWhileBuilding = 0x20000;

    CBuilding();
    ~CBuilding() override;

    uint32_t GetClassId() const override;
    uint32_t Unlink() override;
    bool IsObstacle(int32_t includeSpecial) override;

    // The point scripts know the building by: its mesh's hook 72 turned by its direction (its position without).
    void GetReferencePoint(CShort3& out) { CMapObject::GetAttachPos(ReferenceSlot - AttachSlot, 0, 0, out); }
    static constexpr int32_t ReferenceSlot = 72;

    void SetEntrancePos(const CShort3& cell);
    // The entrance cell (x, y, level); answers 0 and -1, -1, -1 when none was set.
    int32_t GetEntrancePos(CShort3& cell) const;
    int32_t GetBuildingState() const { return m_nBuildingState; }
    // The building kind 1..7 (factory, refinery, gate, bridge gate, tower, wall segment, construction site).
    int32_t GetKind() const { return m_nKind; }
    void SetKind(int32_t kind) { m_nKind = kind; }
    // The unit on the building's tower (not held), or null; a building with one is armed.
    virtual CGeneric* GetTowerUnit() { return m_pTowerUnit; }
    void SetTowerUnit(CGeneric* unit) { m_pTowerUnit = unit; }
    // The loss kind of notices: state 6, or state 7 beside a wall segment, or the other kind.
    int32_t NoticeKind(int32_t wallKind, int32_t otherKind);
    void SetBuildingState(int32_t state) { m_nBuildingState = state; }
    void SetFlagBits(uint32_t bits) { m_flags |= bits; }

    // Units inside the building, each held by one reference.
    void AddUnitInside(CGeneric* unit);
    int32_t GetUnitInsideCount() const { return m_inside.GetSize(); }
    CGeneric* GetUnitInside(int32_t i) const { return m_inside[i]; }

private:
    void ReleaseUnitsInside();

    CShort3 m_entrance{-1, -1, -1};
    bool m_hasEntrance = false;
    int32_t m_nBuildingState = 0;
    int32_t m_nKind = 0;
    CGeneric* m_pTowerUnit = nullptr;
    CPtrArray<CGeneric> m_inside;
};

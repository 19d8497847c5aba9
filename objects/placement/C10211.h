#pragma once

#include "objects/CPassive.h"

#include <cstdint>

class CPlayer;

// A foundation: it stands where a passive object (a bridge or wall piece, a gate, a water-edge building) is being
// built and holds that object. Builders' work raises its hit points and its building stage; when the work is done
// it leaves the map and puts the held object there. While it stands it takes the footprint the object will take,
// is seen by its owner's allies and, under a line piece, removes small passive objects such as trees.
class C10211 : public CPassive
{
public:
    // Type flag of the foundation: update the neighbouring wall pieces when placed.
    static constexpr int32_t FlagUpdatesWalls = 0x100;
    // Type flags of passive objects: removed under line pieces, and the two overlap tests that decide it.
    static constexpr int32_t FlagRemovedUnderPieces = 0x10000000;
    static constexpr int32_t FlagOverlapTest = 0x800;
    static constexpr int32_t FlagOverlapTestAlt = 0x1000;
    // The object's flag bit that asks for seen-mask updates.
    static constexpr uint32_t FlagSeenUpdates = 0x400;
    // The record value of the object to be built that gives the work it needs.
    static constexpr int32_t FieldWork = 14;
    // The visual-state bit of a foundation under way.
    static constexpr uint8_t VisualUnderWay = 0x20;

    C10211() = default;
    ~C10211() override;

    uint32_t GetClassId() const override;
    // The passive part, then owner player (a link), the held object (a counted reference), the work left and
    // total, the started byte, the hit points per work and their fraction, the link height and end code. A held
    // object that is not a game object reads null and leaves state 2.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    void ReleaseHeld(int32_t mode) override;
    // Leaves the map and the owner's list (told whether work was left), and gives its cells back.
    int32_t UnregisterNet(int32_t mode) override;
    // The map object's step; the building stage's frame counter runs and wraps.
    int32_t Step(int32_t flags) override;
    // The owner's allies see the foundation; sides that no longer see it keep a ghost.
    void UpdateSeenMasks(int32_t bit) override;
    // Its seen masks follow its owner's sides, not who saw it: it counts in its bucket as a map object does.
    bool CountsAsUnowned() override { return CMapObject::CountsAsUnowned(); }
    // Placing (value not 0) or removing the foundation's cells.
    void SetOccupancy(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading) override;
    // A foundation keeps its own cells (SetOccupancy): it makes no passive grid change and lays no piece links.
    void ApplyToGrid(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void ClearFootprintEdges() override { CMapObject::ClearFootprintEdges(); }
    void AfterLoad() override { CMapObject::AfterLoad(); }
    // Placed as a map object (PlaceAtCell): no placement of a passive object.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override
    {
        return CMapObject::CreatePos(cellX, cellY, level, alpha, value, registerFlag);
    }
    CGeneric* CreateRemains(int32_t overkill) override { return CGeneric::CreateRemains(overkill); }
    // Both also turn or switch the held object; the type switch answers the held object's answer when one is held.
    int32_t SetTypeIndex(int32_t index) override;
    void SetDirectionByte(uint8_t direction) override;

    void SetOwnerPlayer(CPlayer* player) { m_pOwnerPlayer = player; }
    CPlayer* GetOwnerPlayer() const { return m_pOwnerPlayer; }
    void SetLinkHeight(int32_t height, int32_t code)
    {
        m_nLinkHeight = height;
        m_bLinkCode = static_cast<uint8_t>(code);
    }
    // Holds the object to be built and starts at a tenth of the hit points (position and facing are not used).
    void SetLinkedObject(CGeneric* object, const CShort3* position, int32_t facing);
    CGeneric* GetHeldObject() const { return m_pLinked; }
    // A builder's work step: 0 while work remains, 1 when finished (the held object then stands in its place).
    int32_t AddWork(float work);
    // Places the foundation at a cell: its height, its cells, the walls around, its owner's list and (line
    // pieces) what lies under it.
    int32_t PlaceAtCell(int32_t x, int32_t y, int32_t level, int32_t facing, int32_t unused, int32_t registerFlag);
    // Takes or gives back the cells of the footprint (x, y, level or facing -1: the foundation's own).
    void UpdateFootprintCells(int32_t place, int32_t x, int32_t y, int32_t level, int32_t facing);
    // Removes the small passive objects (type flag 0x10000000) under this foundation's footprint placed there.
    void RemovePassivesUnder(int32_t x, int32_t y, int32_t level, int32_t facing);

    int32_t GetWorkLeft() const { return m_nWorkLeft; }
    int32_t GetWorkTotal() const { return m_nWorkTotal; }
    float GetHPFraction() const { return m_fHPFraction; }

private:
    // Line pieces, walls and gates (kinds 1 to 4).
    bool IsLinePiece() const;
    // Whether a passive object lies under this foundation placed at (x, y, level, facing): its own overlap test
    // when its type flags name one, else its cell on that level.
    bool CoversPassive(CPassive& passive, int32_t flags, int32_t x, int32_t y, int32_t level, int32_t facing) const;
    void DropLinked();
    // Leaves the map and puts the held object in its place; answers 1.
    int32_t Finish();

    CPlayer* m_pOwnerPlayer = nullptr;
    CGeneric* m_pLinked = nullptr;
    int32_t m_nWorkLeft = 0;
    int32_t m_nWorkTotal = 0;
    uint8_t m_bStarted = 0;
    float m_fHPPerWork = 0.0f;
    float m_fHPFraction = 0.0f;
    int32_t m_nLinkHeight = 0;
    uint8_t m_bLinkCode = 0;
};

#pragma once

#include "objects/CMapObject.h"

#include <cstdint>

// A passive object on the map: walls, walkways, bridges, obstacles. Its least form: how its type record describes
// it and the two placements with an extra value that levels use.
class CPassive : public CMapObject
{
public:
    // Record field 33: the low nibble 1..4 marks a bridge, bits 11 and 12 corner and edge pieces, bit 15 objects
    // that are no obstacle and take no part in network play.
    static constexpr int32_t FieldPassiveKind = 33;
    static constexpr int32_t CornerOrEdgeBits = 0x1800;
    static constexpr int32_t NotObstacleBit = 0x8000;
    // Record field 34: the second flag word (bits 0x200 and 0x80000 let searches for objects without a player take
    // the object).
    static constexpr int32_t FieldPassiveFlags2 = 34;
    // Flag word bit 30: every hit that changes the object's hit points is told to the mission script of the world
    // the object stands in.
    static constexpr uint32_t FlagReportsHits = 0x40000000;
    // Object flag word: while set, hits with damage values are refused.
    static constexpr uint32_t FlagRefusesHits = 0x2000;

    uint32_t GetClassId() const override;
    bool IsObstacle(int32_t includeSpecial) override;
    bool IsNetObject() override;
    // The damage operations of map objects (null while the object refuses hits). A hit that changes the hit points
    // of an object whose type reports hits raises the mission's hit event with the object that dealt it (for a
    // missile its shooter; nobody for a hit without a shot).
    CMapObject* Hit(const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra) override;
    CMapObject* HitAt(CGeneric* shot, const CShort3& impact, int32_t slot, const int32_t* damage,
                      int32_t extra) override;

    // The height of a bridge-like object's walkway at a position and at a cell of its footprint; the least form is
    // the height the object stands at.
    virtual int32_t GetHeightAtPos(const CShort3& position);
    virtual int32_t GetSurfaceHeightAt(int32_t x, int32_t y);

    // Whether the type is a bridge (low nibble 1..4) or a corner or edge piece.
    bool IsBridge() const;
    bool IsCornerOrEdge() const;
    // The bridge placement: cell x and y, heading, the raw 16-bit z and the extra value.
    int32_t PlaceBridge(int32_t cellX, int32_t cellY, int32_t alpha, int32_t rawZ, int32_t extra);
    // The placement with an extra value: stores the extra byte, then places the object as CreatePos does.
    int32_t PlaceWithExtra(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t extra);

    // The type's flag word (record field 33): the kind in its low four bits.
    int32_t GetPassiveKind() const;

    // Switches to another record of the type's category and takes its meshes; non-zero when the type changed.
    virtual int32_t SetTypeIndex(int32_t index);
    // A wall piece takes the shape that fits its neighbours; the shapes come with the wall pieces' variants, until
    // then a piece keeps its shape.
    virtual void UpdateWallShape() {}
    // Stores the direction byte alone.
    virtual void SetDirectionByte(uint8_t direction) { m_dir.x = direction; }
    // Whether this object overlaps an object placed at a cell (x, y, level) with a facing: the first test serves
    // types with flag 0x800, the second those with flag 0x1000. Never on another level; both take the cell the
    // object stands on.
    virtual int32_t CollidesWithBuilding(const CMapObject* placed, int32_t x, int32_t y, int32_t level, int32_t facing,
                                         int32_t unused);
    virtual int32_t CollidesWithBuildingAlt(const CMapObject* placed, int32_t x, int32_t y, int32_t level,
                                            int32_t facing, int32_t unused);

private:
    CMapObject* HitFrom(CGeneric* source, const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra);
};

// Artefacts: passive objects that can be picked up, and the objects derived from them.
class CArtefact : public CPassive
{
public:
    uint32_t GetClassId() const override;
    // Artefacts lying on the map count among the objects without a player, which artefact searches look for.
    bool CountsAsUnowned() override;
};

// Passages and teleports: special places of the map of one class, told apart by the kind in the record.
class C1040211 : public CArtefact
{
public:
    // The record kind of a teleport (the low nibble of the passive kind word).
    static constexpr int32_t TeleportKind = 11;

    ~C1040211() override;
    uint32_t GetClassId() const override;
    // Gives the teleport's target back when the object leaves the map.
    void ReleaseHeld(int32_t mode) override;

    // A teleport's target: another teleport (counted), or null to remove it. Anything but a teleport, or the present
    // target again, changes nothing. The cell under the object says whether a target is set (its level-present bit
    // 18), and the terrain of that cell is refreshed on the object's level. Until teleports are saved with their
    // target, a saved game does not keep it.
    void SetContent(CMapObject* target);
    CMapObject* GetContent() const { return m_pLinked; }
    bool IsTeleport() const;

private:
    // The terrain change that rebuilds the movement regions of the cell.
    static constexpr uint32_t TerrainChangeFlags = 2048;

    CMapObject* m_pLinked = nullptr;
};

class C2040211 : public CArtefact
{
public:
    uint32_t GetClassId() const override;
};

class C8040211 : public CArtefact
{
public:
    uint32_t GetClassId() const override;
};

class C4040211 : public CArtefact
{
public:
    uint32_t GetClassId() const override;
};

class C14040211 : public C4040211
{
public:
    uint32_t GetClassId() const override;
};

class C34040211 : public C14040211
{
public:
    // Record field 69: the type id of the equipment the artefact gives (field 68 names its record).
    static constexpr int32_t FieldCarriedEquipment = 69;

    uint32_t GetClassId() const override;
    int32_t GetCarriedEquipmentType() const;
};

class CArtefactHolder : public C4040211
{
public:
    uint32_t GetClassId() const override;

    // What characters may do with the holder: take it up (it is empty of its kind), or lay their own into it (it
    // holds nothing and is open for deposit); its kind (1, or another that only some characters handle) and the
    // weight it has in an inventory. A holder offers neither until the holders' own states and records exist.
    virtual int32_t IsFilled() { return 0; }
    virtual int32_t IsOpenForDeposit() { return 0; }
    virtual int32_t IsEmptyOfKind() { return 0; }
    virtual int32_t GetHolderKind() { return 0; }
    virtual int32_t GetItemWeight() { return 0; }
};

// The artefact holder standing in the cell, without a reference (the grid holds it); null when there is none.
CArtefactHolder* FindArtefactHolderAt(int32_t x, int32_t y, int32_t level);

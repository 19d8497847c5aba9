#pragma once

#include "objects/CMapObject.h"
#include "objects/PooledClass.h"

// What a player keeps of an object it saw under the fog of war.
class CGhostObject : public CMapObject
{
public:
    TARNHELVE_POOLED_CLASS(CGhostObject)
    uint32_t GetClassId() const override;
    // A ghost is only what a player remembers: nothing can hit it.
    int32_t IsAttackable() override { return 0; }

    // Ghost flags: the mouse may pick it, it is drawn at full light, and picking it picks a footprint cell.
    static constexpr uint8_t GhostPickable = 0x02;
    static constexpr uint8_t GhostUndimmed = 0x04;
    static constexpr uint8_t GhostPicksCell = 0x10;
    uint8_t GetGhostFlags() const { return m_bGhostFlags; }
    void SetGhostFlags(uint8_t flags) { m_bGhostFlags = flags; }
    // What the player last saw of the object: its target kind for the human player's clicks (-1: none) and its
    // owner's player number (-1: none).
    int32_t GetSeenTargetKind() const { return m_nSeenTargetKind; }
    int32_t GetSeenOwner() const { return m_nSeenOwner; }
    void SetSeenTarget(int32_t kind, int32_t owner)
    {
        m_nSeenTargetKind = kind;
        m_nSeenOwner = owner;
    }

    // Stored dialog scenes keep a ghost whose always-stored byte is set wherever it stands; others only inside the
    // stored area.
    bool IsAlwaysStored() const { return m_bAlwaysStored != 0; }
    void SetAlwaysStored(bool always) { m_bAlwaysStored = always ? 1 : 0; }

    // Ghost flags taken from the object: it is an obstacle, and (passive objects) a bridge-like piece.
    static constexpr uint8_t GhostObstacle = 0x01;
    static constexpr uint8_t GhostBridgePiece = 0x10;

    // The object the ghost stands for, when it is still where the player saw it: an obstacle must stand in the
    // ghost's cell with the ghost's type, position, facing and owner; anything else is looked for in the ghost's grid
    // bucket by type, position and facing alone (its owner may have changed). Null when it is gone; no reference.
    CMapObject* FindOriginal();

private:
    uint8_t m_bGhostFlags = 0;
    uint8_t m_bAlwaysStored = 0;
    int32_t m_nSeenTargetKind = -1;
    int32_t m_nSeenOwner = -1;
};

// Leaves a ghost of a map object for the human players of the mask (players that saw it and no longer do): what
// they saw (type, frames, hit points, owner, flags) stays at the object's place. Null when no human player is in
// the mask, or the ghost could not be placed. The world's grid holds the ghost.
CGhostObject* MakeGhost(CMapObject* object, uint16_t playerMask);
// The ghost of the object that a player of the mask keeps, or null; no reference.
CGhostObject* FindGhostOf(CMapObject* object, uint16_t playerMask);
// The kind a click on the object's ghost has: what the human player's controller would have seen there.
int32_t GetGhostTargetClass(CMapObject* object);

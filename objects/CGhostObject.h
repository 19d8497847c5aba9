#pragma once

#include "objects/CMapObject.h"
#include "objects/PooledClass.h"
#include "world/snapshot/CObjectRefList.h"

#include <cstdint>

class CParticleSet;

// What a player keeps of an object it saw under the fog of war: the object's type, place, facing, frames, hit
// points, owner, particles and visible equipment as they were when the player lost sight of it. It lives while some
// player remembers it (its player mask) and goes on its next step once nobody does.
class CGhostObject : public CMapObject
{
public:
    TARNHELVE_POOLED_CLASS(CGhostObject)
    // The most particle steps a loaded ghost's fresh particles may take to warm up.
    static constexpr int32_t WarmUpSteps = 500;
    // Minimap marks: a building's, and none.
    static constexpr uint8_t BuildingMapMark = 64;
    static constexpr uint8_t NoMapMark = 255;
    static constexpr uint8_t NoTargetClass = 255;

    CGhostObject() = default;
    ~CGhostObject() override;
    uint32_t GetClassId() const override;
    // The map object's form, then the look, player, minimap mark, ghost flags and target class bytes, the sub-ghosts,
    // the button values and equipment byte, the particle word with the particles, the attached ghost and the
    // artefact value.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // The map object's set-up; a mesh whose footprint of facing 0 covers at most one cell makes a single-cell ghost.
    int32_t InitFromType(int32_t typeId) override;
    void ReleaseHeld(int32_t mode) override;
    // Nobody remembers it: it unregisters and answers 0. An animated artefact's ghost keeps animating.
    int32_t Step(int32_t flags) override;
    // The world's visibility pass: with the flag, the allies of the object's owner see what it is now.
    void UpdateSeenMasks(int32_t bit) override;
    void* GetParticleSet() override;
    CGeneric* GetEquipment(int32_t index) override;
    int32_t GetEquipmentCount() override;
    int32_t RemoveMapSign(uint16_t playerMask) override;
    // A ghost is only what a player remembers: nothing can hit it, find it in a cell or count it as a side's.
    int32_t IsAttackable() override { return 0; }
    bool IsExcludedFromLookups() override { return true; }
    bool CountsAsUnowned() override { return true; }
    // A loaded ghost that stands on the map counts in the world's per-block counts again, as it did when placed.
    int32_t ReRegisterNet() override;
    bool IsNetObject() override { return (m_nGhostFlags & GhostPickable) != 0; }

    // Ghost flags: the object is an obstacle, a network object (the mouse may pick it), it is drawn at full light,
    // it is an animated artefact, and it is a bridge-like piece (picking it picks a footprint cell).
    static constexpr uint8_t GhostObstacle = 0x01;
    static constexpr uint8_t GhostPickable = 0x02;
    static constexpr uint8_t GhostUndimmed = 0x04;
    static constexpr uint8_t GhostAnimated = 0x08;
    static constexpr uint8_t GhostPicksCell = 0x10;
    static constexpr uint8_t GhostBridgePiece = GhostPicksCell;
    uint8_t GetGhostFlags() const { return m_nGhostFlags; }
    void SetGhostFlags(uint8_t flags) { m_nGhostFlags = flags; }
    // What the player last saw of the object: its target kind for the human player's clicks (-1: none) and its
    // owner's player number (-1: none).
    int32_t GetSeenTargetKind() const { return m_nTargetClass == NoTargetClass ? -1 : m_nTargetClass; }
    int32_t GetSeenOwner() const { return m_nPlayer; }
    void SetSeenTarget(int32_t kind, int32_t owner)
    {
        m_nTargetClass = static_cast<uint8_t>(kind);
        m_nPlayer = static_cast<int8_t>(owner);
    }
    uint8_t GetLookIndex() const { return m_nLook; }
    uint8_t GetMapMark() const { return m_nMapMark; }
    int32_t GetButtonId() const { return m_nButtonId; }
    int32_t GetButtonIcon() const { return m_nButtonIcon; }
    bool IsEquipmentGhost() const { return m_bEquipmentGhost != 0; }
    int32_t GetArtefactValue() const { return m_nArtefactValue; }
    CParticleSet* GetParticles() const { return m_pParticles; }
    CGhostObject* GetAttached() const { return m_pAttached; }
    // A building's ghost carries its tower unit's ghost (counted); the attached ghost is driven through it.
    void SetAttached(CGhostObject* ghost);

    // Stored dialog scenes keep a ghost whose always-stored byte is set wherever it stands; others only inside the
    // stored area.
    bool IsAlwaysStored() const { return m_bAlwaysStored != 0; }
    void SetAlwaysStored(bool always) { m_bAlwaysStored = always ? 1 : 0; }

    // The object the ghost stands for, when it is still where the player saw it: an obstacle must stand in the
    // ghost's cell with the ghost's type, position, facing and owner; anything else is looked for in the ghost's grid
    // bucket by type, position and facing alone (its owner may have changed). Null when it is gone; no reference.
    CMapObject* FindOriginal();

    // Whether none of the players of the mask remembers the ghost (the view update passes it by).
    int32_t IsSeenNowBy(uint16_t playerMask) const { return (m_wPlayerMask & playerMask) == 0 ? 1 : 0; }
    // The players of the mask see the ghost's place now: they forget it.
    void AddSeenMask(uint16_t playerMask);
    // The ghost's player mask becomes mask; the viewing player's minimap follows.
    void SetPlayerMaskNotify(uint16_t mask);
    // Draws (1) or clears (0) the ghost's marks on the minimap, on each cell it covers.
    void RefreshMinimap(int32_t draw);

    // Drops the ghosts of the object's parts (their counted references).
    void ReleaseSubGhosts();

private:
    friend CGhostObject* MakeGhost(CMapObject* object, uint16_t playerMask);
    // Copies what the player saw of the object (particles, variant, frames, hit points, look, equipment, flags).
    void CopyFrom(CMapObject& object, uint16_t mask);
    // Copies the particles and frames an equipment item or object shows.
    void CopyLook(CGeneric& object);
    // The viewing player no longer remembers the ghost: its map sign follows the real object, or its marks go.
    void ForgetForViewer();

    uint8_t m_nLook = 0;
    int8_t m_nPlayer = -1;
    uint8_t m_nMapMark = NoMapMark;
    uint8_t m_nGhostFlags = GhostObstacle;
    uint8_t m_nTargetClass = NoTargetClass;
    int8_t m_nButtonId = -1;
    int8_t m_nButtonIcon = -1;
    uint8_t m_bEquipmentGhost = 0;
    uint8_t m_bAlwaysStored = 0;
    int32_t m_nArtefactValue = -1;
    CObjectRefList m_subGhosts;
    CParticleSet* m_pParticles = nullptr;
    CGhostObject* m_pAttached = nullptr;
};

// Leaves a ghost of a map object for the human players of the mask (players that saw it and no longer do): what
// they saw (type, frames, hit points, owner, flags, particles, equipment, a building's tower unit) stays at the
// object's place. Null when no human player is in the mask, or the ghost could not be placed. The world's grid holds
// the ghost.
CGhostObject* MakeGhost(CMapObject* object, uint16_t playerMask);
// The ghost of the object that a player of the mask keeps, or null; no reference.
CGhostObject* FindGhostOf(CMapObject* object, uint16_t playerMask);
// The kind a click on the object's ghost has: what the human player's controller would have seen there.
int32_t GetGhostTargetClass(CMapObject* object);

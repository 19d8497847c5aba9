#pragma once

#include "core/CShort3.h"
#include "core/CStr.h"

#include <cstdint>

// What the game logic reads of a mesh: its kind, animation frame counts, height, footprint, the corner heights of its
// footprint cells, the attachment slots and the building angles. Handed out counted by MeshGet and given back with
// MeshRelease; the graphics subsystem's meshes carry one, the mesh registry holds plain ones.
class CMeshInfo
{
public:
    enum : int32_t
    {
        KindStatic = 0,
        KindEffect = 1,
        KindParticleEmitter = 2,
    };
    static constexpr int32_t SlotCount = 77;
    static constexpr int16_t UnusedSlot = -32768;

    struct Slot
    {
        CShort3 position{UnusedSlot, UnusedSlot, UnusedSlot}; // 1/256 cell; x = -32768 for an unused slot
        uint8_t direction = 0;                                // 1/256 turn
        uint8_t elevation = 0;
    };

    CMeshInfo() = default;
    virtual ~CMeshInfo() = default;

    // A slot's offset turned by a direction 0..255 (the shared sine and cosine tables); 0, with the raw position
    // passed through, for an unused slot or one outside the slots.
    int32_t GetSlotPos(int32_t slot, uint8_t direction, CShort3& out) const;
    // The same for the quarter directions 0, 64, 128 and 192 without tables.
    int32_t GetSlotPosQuarter(int32_t slot, int32_t direction, CShort3& out) const;
    // A slot's position at an animation frame (the mount points 8 to 15, the tower top 8, the centre 71); 1 when
    // the mesh has the slot. Plain records have no animation and answer the slot positions.
    virtual int32_t GetPoint(int32_t slot, int32_t frame, CShort3& out) const;

    CStr m_name;
    int32_t m_kind = KindStatic;
    // The frame counts of the animations (0 counts as 1).
    uint16_t m_frameCounts[3] = {1, 1, 1};
    // The lengths of the four animation channels game objects step (0 counts as 1).
    uint16_t m_animLengths[4] = {1, 1, 1, 1};
    // Four extents of the ground under the object, which the object samples to follow the ground.
    int16_t m_groundExtents[4] = {};
    int32_t m_height = 0;
    int16_t m_heightOffset = 0;
    // The footprint turned by 0 to 3 quarter turns: the 4 x 4 cell mask in the low 16 bits, placement offsets in the
    // top byte.
    uint32_t m_footprints[4] = {};
    // Per quarter turn, the heights of the 4 x 4 footprint cells' corners in 1/256 cell, cell c at index c.
    int16_t m_cornerHeights[4][16] = {};
    // Per quarter turn, a mask of the footprint cells' corners.
    uint64_t m_cornerMasks[4] = {};
    Slot m_slots[SlotCount];
    uint8_t m_entranceAngle = 0;
    uint8_t m_exitAngle = 0;
    uint8_t m_dockAngle = 0;
    // Particle emitters (kind 2): how many ticks they emit, and whether they emit without end.
    int32_t m_emitTicks = 0;
    bool m_bEndlessEmitter = false;
    int32_t m_refs = 0;
};

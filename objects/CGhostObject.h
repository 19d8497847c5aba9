#pragma once

#include "objects/CMapObject.h"
#include "objects/PooledClass.h"

// What a player keeps of an object it saw under the fog of war.
class CGhostObject : public CMapObject
{
public:
    TARNHELVE_POOLED_CLASS(CGhostObject)
    uint32_t GetClassId() const override;

    // Ghost flags: the mouse may pick it, it is drawn at full light, and picking it picks a footprint cell.
    static constexpr uint8_t GhostPickable = 0x02;
    static constexpr uint8_t GhostUndimmed = 0x04;
    static constexpr uint8_t GhostPicksCell = 0x10;
    uint8_t GetGhostFlags() const { return m_bGhostFlags; }
    void SetGhostFlags(uint8_t flags) { m_bGhostFlags = flags; }

private:
    uint8_t m_bGhostFlags = 0;
};

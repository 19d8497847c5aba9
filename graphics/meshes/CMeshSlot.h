#pragma once

#include "core/CShort3.h"

#include <cstdint>

class CStream;

// One attachment slot of a mesh (44 bytes in a .msh file): where weapons, riders, smoke, lights, entrances and exits
// sit on the model, in 1/256 cell with y pointing the game's way.
class CMeshSlot
{
public:
    static constexpr int16_t Unused = -32768;
    static constexpr int32_t FileSize = 44;

    CShort3 m_ptPos{Unused, Unused, Unused}; // x = -32768 marks an empty slot
    uint8_t m_byDirection = 0;               // 1/256 turn
    uint8_t m_byElevation = 0;               // 1/256 turn; 128 when the definition gives none
    uint32_t m_dwPoint = 0;                  // a second ground point: x in the low, y in the high 16 bits
    uint32_t m_dwValues = 0;                 // 1 position, 2 aim point, 4 elevation, 8 second angle
    CShort3 m_ptAim;
    uint32_t m_adwParams[4] = {};
    uint8_t m_byParamCount = 0;
    uint8_t m_bySecondAngle = 0;

    bool IsUsed() const { return m_ptPos.x != Unused; }

    // Field by field; the two pairs of padding bytes are read and dropped, and written as zeros. Both answer 0 when
    // the stream is in error afterwards.
    int Read(CStream& stream);
    int Write(CStream& stream) const;

    friend bool operator==(const CMeshSlot&, const CMeshSlot&) = default;
};

/*
 * Places positions on the terrain by blending the four layer entries around them. A position's z
 * holds a level in its top three bits and a height in the low 13; only level 0 samples the ground,
 * and any other level gets a fixed height. SnapToSurface builds on SnapToGround, then lets an
 * object or the water raise or replace the result.
 */
#include "world/GroundHeight.h"

#include "core/CRefPtr.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace
{

constexpr uint16_t LevelBits = 0xE000;
constexpr uint16_t HeightMask = 0x1FFF;
constexpr uint32_t UpperLevelHeight = 2048;
constexpr uint32_t HeldCellType = 5;

// The bilinear value of a layer under a position on level 0; `mask` selects the bits of each entry.
uint32_t SampleLayer(const uint16_t* layer, const CShort3& position, uint32_t mask)
{
    const int32_t cx = position.GetCellX();
    const int32_t cy = position.GetCellY();
    // The last row and column blend with themselves, which keeps the index inside the layer.
    const int32_t nx = std::min(cx + 1, CCellLayers::Size - 1);
    const int32_t ny = std::min(cy + 1, CCellLayers::Size - 1);
    return BilinearHeight(layer[CellIndex(cx, cy)] & mask, layer[CellIndex(nx, cy)] & mask,
                          layer[CellIndex(cx, ny)] & mask, layer[CellIndex(nx, ny)] & mask, position.GetUX() & 0xFF,
                          position.GetUY() & 0xFF);
}

} // namespace

uint32_t BilinearHeight(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy)
{
    // The weights sum to 65536, so 16-bit corners fit in 32 bits. With 2000 on the left, 2100 on
    // the right and fx 64, the result is 2025.
    return (((256 - fx) * c01 + fx * c11) * fy + ((256 - fx) * c00 + fx * c10) * (256 - fy)) / 65536;
}

int32_t SnapToGround(CShort3& position)
{
    const uint32_t h =
        position.GetUZ() <= HeightMask ? SampleLayer(CellLayers().height, position, 0xFFFF) : UpperLevelHeight;
    // The level bits survive in z but not in the result: z 0x2000 becomes 0x2800 and 2048 is
    // returned.
    position.z = static_cast<int16_t>((position.GetUZ() & LevelBits) | h);
    return static_cast<int32_t>(h);
}

int32_t GetGroundHeight(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y))
        return 0;
    CShort3 corner;
    // A cell corner has no fraction, so level 0 yields the cell's own entry unblended.
    corner.SetU(static_cast<uint16_t>(x << 8), static_cast<uint16_t>(y << 8), static_cast<uint16_t>(level << 13));
    return SnapToGround(corner);
}

int32_t SnapWaterHeight(CShort3& position)
{
    const uint32_t h = SampleLayer(CellLayers().water, position, HeightMask);
    // Unlike SnapToGround, this overwrites the level bits as well.
    position.z = static_cast<int16_t>(h);
    return static_cast<int32_t>(h);
}

void SnapToSurface(CShort3& position)
{
    SnapToGround(position);
    if (position.GetUZ() > HeightMask)
        return;
    const int32_t cx = position.GetCellX();
    const int32_t cy = position.GetCellY();
    const CCellLayers& layers = CellLayers();
    if ((layers.cellWord[CellIndex(cx, cy)] & CCellLayers::CellTypeMask) == HeldCellType)
    {
        CRefPtr<CMapObject> held;
        if (GetObjectInCellOfType5(cx, cy, 0, held) != 0)
            if (auto* passive = dynamic_cast<CPassive*>(held.Get()))
                position.z = static_cast<int16_t>(passive->GetHeightAtPos(position));
        // Water is not considered for this cell type; without a CPassive the ground height stays.
        return;
    }
    // The cell's own entry, not the blended value SnapWaterHeight uses.
    const uint16_t water = layers.water[CellIndex(cx, cy)] & HeightMask;
    if (water > position.GetUZ())
        position.z = static_cast<int16_t>(water);
}

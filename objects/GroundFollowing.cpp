#include "objects/GroundFollowing.h"

#include "world/CellLayers.h"

#include <algorithm>

namespace
{

constexpr uint16_t WaterLevelMask = 0x1FFF;

// The value of a corner layer at a cell's centre: the mean of its four corners.
template <class Layer>
int32_t CentreValue(const Layer& layer, int32_t x, int32_t y, uint32_t mask)
{
    const uint32_t sum = (layer[CellIndex(x, y)] & mask) + (layer[CellIndex(x + 1, y)] & mask) +
                         (layer[CellIndex(x, y + 1)] & mask) + (layer[CellIndex(x + 1, y + 1)] & mask);
    return static_cast<int32_t>(sum / 4);
}

} // namespace

int32_t RefreshObjectsInRect(const CInt4&, int32_t)
{
    return 0;
}

int32_t RefreshObjectsInWater(const CInt4&, int32_t)
{
    return 0;
}

int32_t GetCellHeight(int32_t x, int32_t y)
{
    const CCellLayers& layers = CellLayers();
    x = std::clamp(x, 0, CCellLayers::Size - 2);
    y = std::clamp(y, 0, CCellLayers::Size - 2);
    const uint32_t type = layers.cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask;
    const int32_t water = layers.water[CellIndex(x, y)] & WaterLevelMask;
    switch (type)
    {
    case 5:
        return std::max<int32_t>(water, layers.height[CellIndex(x, y)]);
    case 8:
    case 9:
    case 10:
    case 14:
        return CentreValue(layers.water, x, y, WaterLevelMask);
    case 6:
        return std::max(CentreValue(layers.height, x, y, 0xFFFF), water);
    default:
        return CentreValue(layers.height, x, y, 0xFFFF);
    }
}

/*
 * Works out where an object riding on a carrier is drawn, repeating the mesh lookup and the
 * rotation only when a key made from the carrier's frames and turn changes.
 */
#include "objects/AnchorPlacement.h"

#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CGeneric.h"

#include <cmath>

void PlaceAtCarrierAnchor(const CGeneric& object, int32_t attach, uint16_t& key, CShort3& offset, CShort3& position,
                          CByte3& direction)
{
    CGeneric* carrier = object.GetHolder();
    if (carrier == nullptr)
    {
        position = object.GetPosition();
        direction = object.GetDirection();
        return;
    }
    position = carrier->GetPosition();
    direction = carrier->GetDirection();
    if (attach < 0)
        return;
    const uint8_t turn = direction.x;
    uint16_t frames = 0;
    for (int32_t channel = 0; channel < CGeneric::AnimationChannels; ++channel)
        frames ^= carrier->GetAnimFrame(channel);
    // Frames 3 and 5 fold to 6 by XOR, and with turn 2 the key becomes 0x0206.
    const auto wanted = static_cast<uint16_t>(frames | (turn << 8));
    if (wanted != key)
    {
        CShort3 point;
        CMeshInfo* mesh = carrier->GetMainMesh();
        if (mesh != nullptr && mesh->GetPoint(attach + 8, carrier->GetAnimFrame(0), point) != 0)
        {
            const double px = point.x;
            const double py = point.y;
            // Each product is rounded before the sum, so 1.4 + 1.4 gives 2, not 3.
            offset = CShort3(static_cast<int16_t>(std::lround(px * CosTable[turn]) - std::lround(py * SinTable[turn])),
                             static_cast<int16_t>(std::lround(px * SinTable[turn]) + std::lround(py * CosTable[turn])),
                             point.z);
        }
        else
            offset = point;
        // The key is stored after a failed lookup too, so that lookup is not repeated until the
        // key changes.
        key = wanted;
    }
    // The sums wrap at 16 bits: an offset of -5 counts as 65531 and turns 100 into 95.
    position.SetU(static_cast<uint16_t>(position.GetUX() + offset.GetUX()),
                  static_cast<uint16_t>(position.GetUY() + offset.GetUY()),
                  static_cast<uint16_t>(position.GetUZ() + offset.GetUZ()));
    direction.x = static_cast<uint8_t>(direction.x + object.GetDirection().x);
}

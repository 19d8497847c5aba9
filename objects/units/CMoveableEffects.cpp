// The effect objects that follow a unit (two pairs) and the track it leaves on soft ground. No smoke or explosion
// object is made here yet: starting an effect ends and releases what the pair holds and leaves it empty.
#include "objects/units/CMoveable.h"

namespace
{

constexpr int32_t OwnPositionSlot = 77;

void EndEffect(CGeneric*& effect)
{
    if (effect != nullptr)
        effect->Release();
    effect = nullptr;
}

} // namespace

void CMoveable::PlayEffectPair(CGeneric** pair, int32_t effectType, int32_t, int32_t slotB, int32_t, int32_t)
{
    if (pair == nullptr)
        return;
    EndEffect(pair[0]);
    // Creating the effect of effectType (not -1) at the attachment point waits for the smoke objects.
    (void)effectType;
    if (slotB < OwnPositionSlot)
        EndEffect(pair[1]);
}

void CMoveable::TrackEffect(int32_t cellType, int32_t, int32_t, int32_t)
{
    // Only cells of types 1 and 3 take a track; the explosion that draws it waits for the effect objects.
    (void)cellType;
}

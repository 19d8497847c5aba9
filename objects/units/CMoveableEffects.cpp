// The effect objects that follow a unit (two pairs) and the track it leaves on soft ground. No smoke object is made
// here yet: starting an effect ends and releases what the pair holds and leaves it empty.
#include "core/GameRandom.h"
#include "objects/CExpl.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/units/CMoveable.h"
#include "world/CellLayers.h"

namespace
{

constexpr int32_t OwnPositionSlot = 77;
// The track: cell types that take one, the cell flag that keeps a cell free of tracks, and the trace tags of the
// explosion that draws it and of the variant's draw.
constexpr int32_t SoftGroundA = 1;
constexpr int32_t SoftGroundB = 3;
constexpr uint8_t CellFlagNoTrack = 0x4;
constexpr int32_t TrackTraceTag = 7331;
constexpr int32_t TrackVariantTag = 7332;
constexpr uint32_t TrackGroupMask = 0xFFFF0000u;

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

void CMoveable::TrackEffect(int32_t cellType, int32_t x, int32_t y, int32_t)
{
    if (cellType != SoftGroundA && cellType != SoftGroundB)
        return;
    const int32_t cx = x >> 8;
    const int32_t cy = y >> 8;
    if (!IsCellInside(cx, cy) || (CellLayers().flags[CellIndex(cx, cy)] & CellFlagNoTrack) != 0)
        return;
    const int32_t track = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldTrackEffect, -1) : -1;
    if (track == -1)
        return;
    // A variant of the track's group (its category), drawn so that every peer leaves the same one.
    const int32_t draw = GameRand2(TrackVariantTag);
    const int32_t category = (track >> 16) & 0x7FFF;
    const auto& categories = CParamDatabase::Instance().GetCategories();
    const int32_t variants = category < categories.GetSize() ? categories[category].GetCount() : 0;
    if (variants <= 0)
        return;
    const int32_t type =
        static_cast<int32_t>((static_cast<uint32_t>(track) & TrackGroupMask) | static_cast<uint32_t>(draw % variants));
    if (CExpl* mark = CExpl::MakeOfType(type, TrackTraceTag, m_ptLoc, m_dir, GetPlayerMask()))
        mark->Release();
}

// The effect objects that follow a unit (two pairs of smoke) and the track it leaves on soft ground.
#include "core/GameRandom.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/C411.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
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

// Trace tags of the end and the making of the first and the second smoke of a pair.
constexpr int32_t EndFirstTag = 7282;
constexpr int32_t MakeFirstTag = 7287;
constexpr int32_t EndSecondTag = 7299;
constexpr int32_t MakeSecondTag = 7304;

void EndEffect(CGeneric*& effect, int32_t tag)
{
    if (effect == nullptr)
        return;
    if (auto* smoke = dynamic_cast<CSmoke*>(effect))
        smoke->End(tag);
    effect->Release();
    effect = nullptr;
}

// Ends what the pair's place holds, then makes the effect (-1: none) at an attachment point of the unit (77: its
// own position; a point its mesh lacks at its facing makes nothing) to follow it.
void PlayPairEffect(CMoveable& unit, CGeneric*& held, int32_t effectType, int32_t slot, int32_t noFollow, int32_t mode,
                    int32_t endTag, int32_t makeTag)
{
    EndEffect(held, endTag);
    if (effectType == -1)
        return;
    CShort3 at = unit.GetPosition();
    const uint8_t facing = unit.GetDirection().x;
    if (slot != OwnPositionSlot)
    {
        CShort3 offset;
        const CMeshInfo* mesh = unit.GetMainMesh();
        if (mesh == nullptr || mesh->GetSlotPos(slot, facing, offset) == 0)
            return;
        at.SetU(static_cast<uint16_t>(at.GetUX() + offset.GetUX()), static_cast<uint16_t>(at.GetUY() + offset.GetUY()),
                static_cast<uint16_t>(at.GetUZ() + offset.GetUZ()));
    }
    auto* smoke = new CSmoke(makeTag, at);
    if (smoke == nullptr)
        return;
    if (smoke->InitFromType(effectType) == 0)
    {
        smoke->Release();
        return;
    }
    // Unless told not to, the smoke keeps its place on the unit as the unit moves and turns; a mode takes the
    // unit's visibility as well.
    if (noFollow == 0)
        smoke->SetFollowFacing();
    if (mode != 0)
        smoke->SetFollowVisibility();
    smoke->SetPlayer(unit.GetPlayer());
    smoke->SetPlayerMask(unit.GetPlayerMask());
    smoke->SetPosition(at, CByte3(facing, 0, 0), CMapObject::PositionEnter);
    smoke->Follow(&unit);
    held = smoke;
}

} // namespace

void CMoveable::PlayEffectPair(CGeneric** pair, int32_t effectType, int32_t slotA, int32_t slotB, int32_t noFollow,
                               int32_t mode)
{
    if (pair == nullptr)
        return;
    PlayPairEffect(*this, pair[0], effectType, slotA, noFollow, mode, EndFirstTag, MakeFirstTag);
    if (slotB < OwnPositionSlot)
        PlayPairEffect(*this, pair[1], effectType, slotB, noFollow, mode, EndSecondTag, MakeSecondTag);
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

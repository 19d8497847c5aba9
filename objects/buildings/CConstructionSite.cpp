// Construction sites: they grow with the builders' work and become their building, or, after a sale, are taken
// down and refund part of the sold building's cost.
#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"

#include <algorithm>

namespace
{

constexpr int32_t NoticeBuildingComplete = 2;
constexpr int32_t NoticeWallComplete = 3;
constexpr uint8_t SiteStartedFlag = 2;
// Animation 2 (the building stages) and 3 (the scaffolding loop) run on channels 1 and 2.
constexpr int32_t StageChannel = 1;
constexpr int32_t LoopChannel = 2;

// Never returns 0: a missing mesh or an empty channel counts as one frame, so callers can divide
// by the result or take one from it.
uint16_t FrameCount(const CMeshInfo* mesh, int32_t channel)
{
    if (mesh == nullptr || mesh->m_frameCounts[channel] == 0)
        return 1;
    return mesh->m_frameCounts[channel];
}

// Work left when the hit points stand at hp: the build time less the share of the hit points gained since the
// start at a tenth of the maximum. In 64 bits: hit points times build time passes 32 bits for long builds.
int32_t WorkLeftAt(int64_t hp, int64_t maximum, int64_t total)
{
    // The site starts with a tenth of its hit points, so only the other nine tenths measure
    // progress. With maximum 500, build time 900 and hp 275, the gain is 225 of 450, which leaves
    // 900 - 225 * 900 / 450 = 450.
    const int64_t span = maximum - maximum / 10;
    if (span <= 0)
        return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(total - (hp - maximum / 10) * total / span, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t CBuilding::StartConstruction(CBuilding* final, int32_t cellX, int32_t cellY, int32_t height,
                                     uint32_t direction)
{
    SetLinkedBuilding(final);
    const CParRecord* record = final != nullptr ? final->GetTypeRecord() : nullptr;
    m_nBuildTime = record != nullptr ? record->GetIntOr(ObjectTypeFields::ProductionTime, 0) : 0;
    m_nTimer = m_nBuildTime;
    m_ptSiteCell = CShort3(static_cast<int16_t>(cellX), static_cast<int16_t>(cellY), static_cast<int16_t>(height));
    m_nSiteDir = direction;
    m_nState = SiteBuilding;
    SetAnimFrame(StageChannel, 0);
    SyncEquipmentFrames();
    SetStateFlagsAndTick(SiteStartedFlag);
    const int32_t maximum = GetMaxHitPoints();
    SetHitPoints(static_cast<uint16_t>(maximum / 10));
    const int32_t missing = maximum - maximum / 10;
    m_fRest = 0.0f;
    // Hit points gained per unit of work. With no build time there is nothing to divide by, so one
    // unit is worth the whole missing amount.
    m_fRate = m_nBuildTime > 0 ? static_cast<float>(missing) / static_cast<float>(m_nBuildTime)
                               : static_cast<float>(missing);
    return missing;
}

// Turns work into hit points, then derives the remaining time and the stage frame from those hit
// points. Returns 0 while work remains, and 1 when the site is finished, had no work left or is
// being sold or dismantled, so builders can stop.
int32_t CBuilding::AddConstructionWork(float amount)
{
    if ((m_bySpecial & (SpecialSelling | SpecialDismantling)) != 0 || m_nTimer < 1)
        return 1;
    const int32_t maximum = GetMaxHitPoints();
    if (GetHitPoints() < maximum)
    {
        // Hit points are whole numbers, so the fraction is carried over in m_fRest. At a rate of
        // 0.5, one unit of work adds nothing on the first call and one hit point on the second.
        m_fRest += amount * m_fRate;
        const int32_t whole = static_cast<int32_t>(m_fRest);
        if (whole > 0)
        {
            m_fRest -= static_cast<float>(whole);
            SetHitPoints(static_cast<uint16_t>(std::min<int64_t>(int64_t{GetHitPoints()} + whole, maximum)));
        }
    }
    // The minimum keeps the timer from rising when the site loses hit points. Work that only
    // restores them does not lower the timer until the hit points pass their earlier high.
    m_nTimer = std::min(m_nTimer, WorkLeftAt(GetHitPoints(), maximum, m_nBuildTime));
    const uint16_t frames = FrameCount(m_pMesh, StageChannel);
    // The last stage is reached only when the timer hits 0. With 10 frames, build time 900 and 450
    // left, the frame is 450 * 9 / 900 = 4.
    const int64_t frame = m_nBuildTime >= 1
                              ? (int64_t{m_nBuildTime} - m_nTimer) * (frames - 1) / m_nBuildTime
                              : int64_t{GetAnimFrame(StageChannel)} + 1;
    if (frame >= 0 && frame < frames)
        SetAnimFrame(StageChannel, static_cast<uint16_t>(frame));
    SyncEquipmentFrames();
    StampTick(CGame::GetGameTick());
    if (m_nTimer > 0)
        return 0;

    m_nTimer = 0;
    auto* final = dynamic_cast<CBuilding*>(m_pLinked);
    // These references keep both objects alive past UnregisterNet, since the code below still
    // reads the site's position, hit points, player mask and cell. Each is released once the
    // handover is done.
    AddRef();
    if (final != nullptr)
        final->AddRef();
    UnregisterNet(0);
    if (final != nullptr)
    {
        final->m_nHeightHint = m_ptLoc.z;
        final->SetPlayerMask(GetPlayerMask());
        if (maximum != 0 && GetHitPoints() < maximum)
            final->SetHitPoints(
                static_cast<uint16_t>(int64_t{final->GetMaxHitPoints()} * GetHitPoints() / maximum));
        final->PlaceAtCell(m_ptSiteCell.x, m_ptSiteCell.y, GetLevel(), static_cast<int32_t>(m_nSiteDir), 0, 1);
        final->PostNotice(final->GetKind() == KindWall ? NoticeWallComplete : NoticeBuildingComplete,
                          final->GetPosition(), final, nullptr);
        final->Release();
    }
    Release();
    return 1;
}

// While building, only the looping channel advances here, because the stage frames follow the work
// done. While dismantling, each call steps the stages back by one, and the call that finds frame 0
// pays the refund and unregisters the site.
int32_t CBuilding::StepSite()
{
    if (m_nState == SiteBuilding)
    {
        const uint16_t frames = FrameCount(m_pMesh, LoopChannel);
        const uint16_t next = static_cast<uint16_t>(GetAnimFrame(LoopChannel) + 1);
        SetAnimFrame(LoopChannel, next >= frames ? 0 : next);
        return 0;
    }
    if (m_nState != SiteDismantling)
        return 0;
    if (GetAnimFrame(StageChannel) > 0)
    {
        SetAnimFrame(StageChannel, static_cast<uint16_t>(GetAnimFrame(StageChannel) - 1));
        SyncEquipmentFrames();
        return 0;
    }
    CPlayer* owner = GetOwner();
    if (m_pLinked != nullptr && owner != nullptr)
    {
        const CParRecord* record = m_pLinked->GetTypeRecord();
        // The product is formed in 64 bits and the division drops the remainder: cost 850 at 33
        // percent gives 28050 / 100 = 280. A missing type record refunds 0.
        const uint64_t cost = static_cast<uint32_t>(record != nullptr ? record->GetIntOr(ObjectTypeFields::Cost, 0) : 0);
        const uint64_t percent = static_cast<uint32_t>(owner->m_buildingsRecyclePercent);
        const float refund = static_cast<float>(static_cast<uint32_t>(cost * percent / 100));
        Refund(owner, refund);
    }
    UnregisterNet(0);
    return 0;
}

// Gives each equipment item the same relative stage as the site, whatever its own frame count. At
// site frame 5 of 10, an item with 4 frames shows 4 * 5 / 10 = 2. Items with one frame or none are
// left alone.
void CBuilding::SyncEquipmentFrames()
{
    const uint16_t frames = FrameCount(m_pMesh, StageChannel);
    const int32_t frame = GetAnimFrame(StageChannel);
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        CGeneric* item = GetEquipment(i);
        const CMeshInfo* mesh = item != nullptr ? item->GetMainMesh() : nullptr;
        if (mesh == nullptr || mesh->m_frameCounts[StageChannel] <= 1)
            continue;
        item->SetAnimFrame(StageChannel,
                           static_cast<uint16_t>(int64_t{mesh->m_frameCounts[StageChannel]} * frame / frames));
    }
}

// Credits the player with the building still under construction. One that is already placed is
// left out, so this affects it only before its placement.
void CBuilding::CountFinal()
{
    CBuilding* final = FinalBuilding();
    if (final == nullptr || final->IsPlaced() || final->GetPlayer() == nullptr)
        return;
    final->GetPlayer()->CountBuilding(final->GetTypeId());
    final->m_bCounted = 1;
}

// Mirrors CountFinal with the same conditions, so the two must stay in step or the player's count
// would drift.
void CBuilding::UncountFinal()
{
    CBuilding* final = FinalBuilding();
    if (final == nullptr || final->IsPlaced() || final->GetPlayer() == nullptr)
        return;
    final->GetPlayer()->UncountBuilding(final->GetTypeId());
    final->m_bCounted = 0;
}

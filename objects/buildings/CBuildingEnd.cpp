// The building's lights by day and night, its connections to neighbouring walls, and the end of its life: killed,
// removed, collapsing into its remains.
#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/buildings/WallPieces.h"
#include "objects/effects/CSmoke.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"

#include <cstdlib>

namespace
{
namespace bf = BuildingTypeFields;

// Mesh slots of the lights and of the night lights.
constexpr int32_t FirstLightSlot = 48;
constexpr int32_t FirstNightLightSlot = 56;
// Each group covers eight consecutive slots, 48 to 55 for the lights and 56 to 63 for the night
// lights, so changing this count makes the two ranges overlap or leaves a gap.
constexpr int32_t LightSlots = 8;
constexpr int32_t LightTraceId = 1481;
constexpr int32_t NightLightTraceId = 1515;
// All sixteen bits are set, so in the editor a light is not limited to the mask of the building's
// player.
constexpr uint16_t EditorLightMask = 0xFFFF;
// Day-time fractions (0..255): night below the dawn and after the dusk, day between them.
constexpr int32_t DawnStart = 70;
constexpr int32_t DawnEnd = 80;
constexpr int32_t DuskStart = 195;
constexpr int32_t DuskEnd = 205;
// A noise byte modulo 11 gives 0 to 10, which spreads the switching of different buildings over
// the ten steps of dawn (70 to 80) and of dusk (195 to 205).
constexpr int32_t LightStagger = 11;
// Destruction sequences that make a building collapse: the collapse word, its delay and the sinking time, the
// words collapsing scenery reads.
constexpr int32_t FieldCollapse = CArtefact::FieldCollapseFlag;
constexpr int32_t FieldCollapseDelay = CArtefact::FieldCollapseDelay;
constexpr int32_t FieldSinkTime = CArtefact::FieldSinkTime;
// The connection animations: which 1 is animation 2 (channel 1), which 0 animation 3 (channel 2).
struct SConnectionAnim
{
    // The channel is the mesh animation channel. The other two fields are the bits in m_byConnAnim
    // that mean the channel is running towards its last frame or back to frame 0. The bits of the
    // two table entries must not overlap, because both channels share that one byte.
    int32_t channel;
    uint8_t forward;
    uint8_t backward;
};
constexpr SConnectionAnim ConnectionAnims[2] = {{2, 0x10, 0x20}, {1, 0x01, 0x02}};
// A wall-piece category whose buildings are wall pieces holds six records.
constexpr int32_t WallPieceCategoryRecords = 6;
constexpr uint32_t ObjectFlagActive = 0x2;

// Gives null for a null entry or an object of another class, so the callers test the result before
// they use it.
CSmoke* AsLight(CGeneric* object)
{
    return dynamic_cast<CSmoke*>(object);
}

// The category sits in bits 16 to 30 of a type id: 0x00030005 belongs to category 3. The mask
// drops the sign bit, so a type id of -1 becomes category 0x7FFF and not a negative index.
int32_t Category(int32_t typeId)
{
    return (typeId >> 16) & 0x7FFF;
}

// A category outside the database counts as having no records.
int32_t CategorySize(int32_t category)
{
    const auto& categories = CParamDatabase::Instance().GetCategories();
    return category >= 0 && category < categories.GetSize() ? categories[category].GetCount() : 0;
}

// Both bounds are exclusive: 69 and 206 are night, while 70 and 205 still belong to dawn and dusk.
bool IsNight(int32_t fraction)
{
    return fraction < DawnStart || fraction > DuskEnd;
}

void FatalHit(CGeneric* object)
{
    if (CMapObject* map = object != nullptr ? object->AsMapObject() : nullptr)
    {
        // The reference keeps the object alive until Hit has returned, even if the hit makes
        // others let go of it.
        CRefPtr<CGeneric> held(object);
        map->Hit(map->GetPosition(), 0, nullptr, 0);
    }
}

// Takes the object off the map without a hit. It must not be null, and the reference held here
// spans both calls, since OnKilled may drop the references of others.
void RemoveFromMap(CGeneric* object)
{
    CRefPtr<CGeneric> held(object);
    object->OnKilled(0);
    object->UnregisterNet(0);
}
} // namespace

// ---- Lights ----

void CBuilding::SwitchOn(int32_t force)
{
    // Without force a repeated call does nothing. CreateLights forces it because freshly made
    // lights are stopped even if the building already counts as on.
    if (m_bOn != 0 && force == 0)
        return;
    m_bOn = 1;
    if (m_nKind == KindSite && m_nState == SiteBuilding)
        SetStateFlags(SiteVisualFlag);
    // The size of m_nNightLights is the number of night lights and its sign tells whether they are
    // lit. They are the last entries of the list: with five lights and a value of -2, first is 3
    // and entries 3 and 4 are night lights.
    const int32_t nights = std::abs(static_cast<int32_t>(m_nNightLights));
    const int32_t first = m_aLights.GetSize() - nights;
    const bool night = IsNight(GetDayTimeFraction());
    // By day the sign is left alone, so UpdateDayLights still finds the night lights unlit when
    // dusk comes.
    if (night)
        m_nNightLights = static_cast<int8_t>(nights);
    for (int32_t i = 0; i < m_aLights.GetSize(); ++i)
    {
        CSmoke* light = AsLight(m_aLights[i]);
        if (light == nullptr)
            continue;
        if (i >= first && !night)
            continue;
        // SwitchOff and SetNightLights take the mask from night lights only, so only these need it
        // back before they resume.
        if (i >= first)
            light->SetPlayerMask(m_wLightMask);
        light->Resume();
    }
    RequestDisplayRefresh();
}

// The counterpart of SwitchOn: it stops the ordinary lights and the night lights alike, whatever
// the time of day.
void CBuilding::SwitchOff(int32_t force)
{
    if (m_bOn == 0 && force == 0)
        return;
    m_bOn = 0;
    if (m_nKind == KindSite && m_nState == SiteBuilding)
        ClearStateFlags(SiteVisualFlag);
    const int32_t nights = std::abs(static_cast<int32_t>(m_nNightLights));
    const int32_t first = m_aLights.GetSize() - nights;
    for (int32_t i = 0; i < m_aLights.GetSize(); ++i)
    {
        CSmoke* light = AsLight(m_aLights[i]);
        if (light == nullptr)
            continue;
        light->Stop();
        if (i >= first)
            light->SetPlayerMask(0);
    }
    // The count survives as a negative number, so the next SwitchOn can still tell where the night
    // lights begin.
    m_nNightLights = static_cast<int8_t>(-nights);
    RequestDisplayRefresh();
}

// Makes one light for each used slot of a group and appends it to m_aLights, stopped. For night
// lights it also counts m_nNightLights downwards, so the caller must have set that to zero first.
void CBuilding::AddLights(int32_t typeId, int32_t firstSlot, int32_t traceId, uint16_t mask, bool night)
{
    if (m_pMesh == nullptr)
        return;
    for (int32_t slot = firstSlot; slot < firstSlot + LightSlots; ++slot)
    {
        CShort3 offset;
        // A slot is passed over when the mesh has no position for it or marks it as unused, so a
        // building may have fewer than eight lights in a group.
        if (m_pMesh->GetSlotPos(slot, m_dir.x, offset) == 0 || offset.x == CMeshInfo::UnusedSlot)
            continue;
        auto* light = new CSmoke(traceId, m_ptLoc);
        if (!light->InitFromType(typeId))
        {
            // A light that fails to initialise never enters the list, so its creation reference
            // has to be given back here.
            light->Release();
            continue;
        }
        CShort3 at;
        at.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + offset.GetUX()),
                static_cast<uint16_t>(m_ptLoc.GetUY() + offset.GetUY()),
                static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
        light->SetPlayerMask(mask);
        light->SetPosition(at, m_dir, PositionEnter);
        // Lights start stopped and SwitchOn decides which of them run. This matters for night
        // lights made during the day.
        light->Stop();
        light->RandomizeFromPos();
        // The list keeps the creation reference.
        m_aLights.Add(light);
        // Three night lights leave the counter at -3, which reads as three lights, all unlit.
        if (night)
            --m_nNightLights;
    }
}

// Lights are created only while the list is empty, so a later call merely switches the existing
// ones on again. A type without ordinary lights gets no night lights either.
void CBuilding::CreateLights()
{
    const int32_t lightType = RecordValue(bf::LightType, -1);
    if (lightType != -1 && m_aLights.GetSize() == 0)
    {
        const bool editor = g_nGameState.load() == GameStateEditor;
        m_wLightMask = GetPlayerMask();
        AddLights(lightType, FirstLightSlot, LightTraceId, editor ? EditorLightMask : m_wLightMask, false);
        m_nNightLights = 0;
        // Night lights must be added after the ordinary ones, because the other methods find them
        // by counting back from the end of the list.
        const int32_t nightType = RecordValue(bf::NightLightType, -1);
        if (nightType != -1 && !editor)
            AddLights(nightType, FirstNightLightSlot, NightLightTraceId, 0, true);
    }
    SwitchOn(1);
}

// Switches only the tail of the list that holds the night lights and records the new state in the
// sign of the counter. Ordinary lights and m_bOn are not touched.
void CBuilding::SetNightLights(int32_t on)
{
    const int32_t nights = std::abs(static_cast<int32_t>(m_nNightLights));
    for (int32_t i = m_aLights.GetSize() - nights; i < m_aLights.GetSize(); ++i)
    {
        // The test for a negative index covers a counter larger than the list.
        CSmoke* light = i >= 0 ? AsLight(m_aLights[i]) : nullptr;
        if (light == nullptr)
            continue;
        if (on != 0)
        {
            light->Resume();
            light->SetPlayerMask(m_wLightMask);
        }
        else
        {
            light->Stop();
            light->SetPlayerMask(0);
        }
    }
    m_nNightLights = static_cast<int8_t>(on != 0 ? nights : -nights);
}

// Compares the time of day with the state kept in the sign of m_nNightLights and calls
// SetNightLights only on a change. In full day or full night the switch is immediate; during dawn
// and dusk each building waits for its own threshold.
void CBuilding::UpdateDayLights()
{
    const int32_t a = GetDayTimeFraction();
    const bool on = m_nNightLights > 0;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    if (a > DawnEnd && a < DuskStart)
    {
        if (on)
            SetNightLights(0);
    }
    else if (IsNight(a))
    {
        if (!on)
            SetNightLights(1);
    }
    else if (a <= DawnEnd)
    {
        // The threshold comes from the building's cell, so it is the same every day but differs
        // between neighbours. At a time of 75 the right side is 5, so buildings with a threshold
        // of 0 to 4 are dark and those with 5 to 10 still shine. A threshold of 10 goes dark only
        // once the time passes 80.
        if (on && NoiseByteTable[(y + x * (y + 1)) & 0xFF] % LightStagger < a - DawnStart)
            SetNightLights(0);
    }
    else if (!on && NoiseByteTable[(x + y * (x + 1)) & 0xFF] % LightStagger < a - DuskStart)
        SetNightLights(1);
}

// ---- Wall connections ----

void CBuilding::SetConnectionAnim(int32_t which, int32_t on, int32_t immediate)
{
    // Any value of which other than 0 selects the second table entry.
    const SConnectionAnim& anim = ConnectionAnims[which != 0 ? 1 : 0];
    const uint16_t frames = m_pMesh != nullptr ? m_pMesh->m_frameCounts[anim.channel] : 0;
    const int32_t last = frames > 0 ? frames - 1 : 0;
    const int32_t frame = GetAnimFrame(anim.channel);
    const uint8_t both = anim.forward | anim.backward;
    // Both direction bits are cleared first, so a new request replaces one still running, and a
    // request for an end already reached leaves the channel idle.
    m_byConnAnim = static_cast<uint8_t>(m_byConnAnim & ~both);
    if (on != 0 && frame < last)
    {
        // An immediate change jumps to the end frame and sets no direction bit, so
        // StepConnectionAnim has nothing left to do for it.
        if (immediate != 0)
            SetAnimFrame(anim.channel, static_cast<uint16_t>(last));
        else
            m_byConnAnim = static_cast<uint8_t>(m_byConnAnim | anim.forward);
    }
    else if (on == 0 && frame > 0)
    {
        if (immediate != 0)
            SetAnimFrame(anim.channel, 0);
        else
            m_byConnAnim = static_cast<uint8_t>(m_byConnAnim | anim.backward);
    }
}

// Moves each running channel by one frame per call, in the direction that SetConnectionAnim stored
// in m_byConnAnim.
void CBuilding::StepConnectionAnim()
{
    for (const SConnectionAnim& anim : ConnectionAnims)
    {
        const uint16_t frames = m_pMesh != nullptr ? m_pMesh->m_frameCounts[anim.channel] : 0;
        const int32_t last = frames > 0 ? frames - 1 : 0;
        int32_t frame = GetAnimFrame(anim.channel);
        const uint8_t both = anim.forward | anim.backward;
        if ((m_byConnAnim & anim.forward) != 0)
        {
            if (frame < last)
                ++frame;
            // The bit is cleared in the same step that reaches the end. With five frames, the step
            // from 3 to 4 is the last one.
            if (frame >= last)
                m_byConnAnim = static_cast<uint8_t>(m_byConnAnim & ~both);
        }
        else if ((m_byConnAnim & anim.backward) != 0)
        {
            if (frame > 0)
                --frame;
            if (frame <= 0)
                m_byConnAnim = static_cast<uint8_t>(m_byConnAnim & ~both);
        }
        else
            continue;
        SetAnimFrame(anim.channel, static_cast<uint16_t>(frame));
    }
}

// Gives the two cells just outside the footprint at the ends where a wall can join. The right and
// bottom bounds are exclusive, so they already name the cell beyond. With left 10, top 20 and
// bottom 23, a building at direction 64 gets (10, 19) and (10, 23).
void CBuilding::GetConnectionCells(int32_t cells[2][2])
{
    CInt4 rect;
    GetFootprintRect(rect);
    if ((m_dir.x & 0x40) != 0)
    {
        cells[0][0] = rect.left;
        cells[0][1] = rect.top - 1;
        cells[1][0] = rect.left;
        cells[1][1] = rect.bottom;
    }
    else
    {
        cells[0][0] = rect.left - 1;
        cells[0][1] = rect.top;
        cells[1][0] = rect.right;
        cells[1][1] = rect.top;
    }
}

bool CBuilding::IsWallPieceOf(CMapObject* object, int32_t wallPieceType)
{
    if (object == nullptr || wallPieceType == -1 || Category(object->GetTypeId()) != Category(wallPieceType))
        return false;
    // A passive object answers through its own kind flag, while a building must be a wall in a
    // category of exactly the expected number of records.
    if (auto* passive = dynamic_cast<CPassive*>(object))
        return (passive->GetPassiveKind() & wallpieces::WallPieceFlag) != 0;
    auto* building = dynamic_cast<CBuilding*>(object);
    return building != nullptr && building->GetKind() == KindWall &&
           CategorySize(Category(wallPieceType)) == WallPieceCategoryRecords;
}

// Works for a building on the map and for one just taken off it. In the second case the neighbours
// are told to close their connection, and the building's own animations stay as they are.
void CBuilding::UpdateConnections(int32_t immediate)
{
    const int32_t mask = RecordValue(bf::ConnectionMask, 0);
    if (mask == 0)
        return;
    CRefPtr<CGeneric> self(this);
    const bool placed = IsPlaced();
    const int32_t wallPieceType = RecordValue(bf::WallPieceType, -1);
    const int32_t level = m_ptLoc.GetLevel();
    int32_t cells[2][2];
    GetConnectionCells(cells);
    bool connected[2] = {false, false};
    for (int32_t i = 0; i < 2; ++i)
    {
        // Turning the building by half a circle swaps its ends. At direction 0 cell 0 belongs to
        // connection 1, at direction 128 it belongs to connection 0.
        const bool f = (i == 1 && (m_dir.x & 0x80) != 0) || (i == 0 && (m_dir.x & 0x80) == 0);
        CRefPtr<CMapObject> found;
        if (GetObjectInCell(cells[i][0], cells[i][1], level, found, this) == 0 || found.Get() == nullptr)
            continue;
        auto* other = dynamic_cast<CBuilding*>(found.Get());
        if (other != nullptr && other->GetOwner() == GetOwner() &&
            (other->RecordValue(bf::ConnectionMask, 0) & mask) != 0)
        {
            // Only neighbours facing the same quarter join. The neighbour touches this building
            // with its opposite end, hence the reversed index in the call below.
            if (other->m_dir.x / 64 == m_dir.x / 64)
            {
                other->SetConnectionAnim(f ? 0 : 1, placed ? 1 : 0, immediate);
                connected[f ? 1 : 0] = true;
            }
            continue;
        }
        if (placed && IsWallPieceOf(found.Get(), wallPieceType))
        {
            connected[f ? 1 : 0] = true;
            if (auto* passive = dynamic_cast<CPassive*>(found.Get()))
                passive->UpdateWallShape();
        }
    }
    if (placed)
    {
        SetConnectionAnim(1, connected[1] ? 1 : 0, immediate);
        SetConnectionAnim(0, connected[0] ? 1 : 0, immediate);
    }
}

// Lets the passive wall pieces at both ends choose their shape again. Unlike UpdateConnections it
// changes no animation and does not depend on the building being placed.
void CBuilding::UpdateWallPieces()
{
    const int32_t wallPieceType = RecordValue(bf::WallPieceType, -1);
    if (wallPieceType == -1)
        return;
    int32_t cells[2][2];
    GetConnectionCells(cells);
    for (const auto& cell : cells)
    {
        CRefPtr<CMapObject> found;
        if (GetObjectInCell(cell[0], cell[1], m_ptLoc.GetLevel(), found, this) == 0 ||
            !IsWallPieceOf(found.Get(), wallPieceType))
            continue;
        if (auto* passive = dynamic_cast<CPassive*>(found.Get()))
            passive->UpdateWallShape();
    }
}

// ---- The end of the building ----

void CBuilding::EndQueue(int32_t refund)
{
    // Without an owner there is nobody to count orders for or to pay back, so the queue is only
    // emptied.
    CPlayer* owner = GetOwner();
    if (owner != nullptr)
    {
        for (const CBuildingQueueEntry& entry : m_aQueue)
        {
            owner->UncountInProduction(entry.typeId);
            owner->OnOrderCancelled(entry.typeId);
            if (refund == 0)
                continue;
            const CParRecord* record = entry.typeId < 0 ? nullptr : CParamDatabase::Instance().GetRecord(entry.typeId);
            const float cost = static_cast<float>(record != nullptr ? record->GetIntOr(ObjectTypeFields::Cost, 0) : 0);
            // The refund stops at the maximum: 950 of 1000 plus a cost of 100 gives 1000. The
            // statistics below still go down by the full 100.
            if (owner->m_money < owner->m_moneyMaximum)
                owner->m_money = std::min(owner->m_money + cost, owner->m_moneyMaximum);
            owner->m_statistics.m_moneySpent -= cost;
            owner->m_statistics.m_moneySpentOnObjects -= cost;
            owner->OnMoneyChanged();
        }
    }
    m_aQueue.SetSize(0, -1, 1);
}

void CBuilding::OnKilled(int32_t flag)
{
    // The steps below can make other objects let go of this building, so it holds itself until the
    // end.
    CRefPtr<CGeneric> self(this);
    // 1. The unit inside dies with the building, or leaves the map with it.
    if (m_pUnitInside != nullptr && m_pUnitInside->IsPlaced())
    {
        CRefPtr<CGeneric> inside(m_pUnitInside);
        if (flag != 0)
            FatalHit(inside.Get());
        else
        {
            // Without a fatal hit the unit leaves quietly, and its equipment is dropped before it
            // goes off the map.
            if (auto* active = dynamic_cast<CActive*>(inside.Get()))
                active->DropAllEquipment(0, 0);
            RemoveFromMap(inside.Get());
        }
    }
    // 2. The queue: a building taken down after a sale gives its money back.
    EndQueue((m_bySpecial & SpecialDismantling) != 0 ? 1 : 0);
    // 3. The tower unit dies with the building.
    if (m_pTowerUnit != nullptr)
    {
        CRefPtr<CGeneric> unit(m_pTowerUnit);
        if (unit->IsActive())
            unit->KillWithEffect(0);
    }
    // 4. The bridge part falls with its gate.
    if (m_nKind == KindBridgeGate && m_pBridgePart != nullptr && m_pBridgePart->IsActive() && m_pBridgePart->IsPlaced())
        FatalHit(m_pBridgePart);
    // 5. A flyer switched to its second mode at the exit for the doorway switches back: the doorway that would take
    // it in is gone.
    if (m_nState == DoorModeChange || m_nState == DoorOpening)
    {
        CShort3 exit;
        CByte3 direction;
        GetExitPoint(exit, direction);
        CRefPtr<CMapObject> found;
        GetMovingUnitInCell(exit.GetCellX(), exit.GetCellY(), exit.GetLevel(), found);
        CMoveable* unit = found.Get() != nullptr ? found->AsMoveable() : nullptr;
        // Only a flying unit that is already in its second mode is switched back; any other unit
        // that happens to stand in the exit cell is left alone.
        if (unit != nullptr && unit->GetMovementKindOfUnit() == CMoveable::MovementFlying && unit->IsSecondMode() != 0)
            unit->SetSecondMode(0);
    }
    // 6. A site: the order of its building is lost unless it was sold; its building on the map goes with it.
    if (m_nKind == KindSite && m_pLinked != nullptr)
    {
        CRefPtr<CGeneric> linked(m_pLinked);
        if (!linked->IsPlaced())
        {
            // Either bit, selling or dismantling, means the owner gave the site up himself, so the
            // order is not reported as lost.
            if ((m_bySpecial & (SpecialSelling | SpecialDismantling)) == 0 && GetOwner() != nullptr)
                GetOwner()->OnConstructionOrderLost(linked->GetTypeId(), m_ptSiteCell.x, m_ptSiteCell.y, m_ptSiteCell.z,
                                                    static_cast<int32_t>(m_nSiteDir), this);
        }
        else if (flag != 0)
            FatalHit(linked.Get());
        else
            RemoveFromMap(linked.Get());
    }
    // 7. Counted as lost.
    if (CPlayer* owner = GetOwner())
    {
        if (m_nKind == KindWall)
            ++owner->m_statistics.m_kind6Lost;
        else
            ++owner->m_statistics.m_buildingsLost;
    }
    // The base class comes last, after the steps above have used the owner, the exit point and the
    // linked objects.
    CActive::OnKilled(flag);
}

// A building collapses over time only if its death effect is an explosion sequence with a collapse
// word other than zero. Any other building goes through the base class at once.
int32_t CBuilding::Destroy(int32_t overkill)
{
    const int32_t effectType = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldDeathEffect, -1) : -1;
    const CParRecord* effect = effectType != -1 ? CParamDatabase::Instance().GetRecord(effectType) : nullptr;
    if (effect == nullptr || static_cast<uint32_t>(effect->GetInt(FieldClassId)) != ClassIds::ExplosionSequence ||
        effect->GetIntOr(FieldCollapse, 0) == 0)
        return CActive::Destroy(overkill);
    // A second call during the collapse must not create the effect again or restart the countdown.
    if ((m_bySpecial & SpecialCollapsing) != 0)
        return 1;
    m_flags &= ~ObjectFlagActive;
    CreateDeathEffect();
    m_bySpecial = static_cast<uint8_t>(m_bySpecial | SpecialCollapsing);
    // A sale still running ends here, and the interface is refreshed because its state has
    // changed.
    if ((m_bySpecial & SpecialSelling) != 0)
    {
        m_bySpecial = static_cast<uint8_t>(m_bySpecial & ~SpecialSelling);
        RequestInterfaceRefresh();
    }
    const int32_t delay = std::max(effect->GetIntOr(FieldCollapseDelay, 0), 0);
    const int32_t sink = std::max(effect->GetIntOr(FieldSinkTime, 0), 0);
    // The countdown covers the delay and the sinking: 30 and 50 give 80, with 50 of them in
    // m_nTimer. The sum is capped one below NoCountdown so that it cannot take that reserved
    // value.
    m_wCountdown = static_cast<uint16_t>(std::min(delay + sink, NoCountdown - 1));
    m_nTimer = std::min<int32_t>(sink, m_wCountdown);
    m_nHeightHint = overkill;
    return 1;
}

// Adds the death effects of the carried equipment to the building's own, but leaves out items that
// are moveable units.
void CBuilding::CreateDeathEffect()
{
    CActive::CreateDeathEffect();
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        CGeneric* item = GetEquipment(i);
        if (item != nullptr && !IsA(item->GetClassId(), ClassIds::Moveable))
            item->CreateDeathEffect();
    }
}

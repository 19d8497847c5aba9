// Towers and manned gates: the one unit on top, taken up through the doorway or put there directly, lifted and
// lowered by animation 2, sent down and out through the door again, and the owner it gives the building.
#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "core/NetTraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CGhostObject.h"
#include "objects/CParRecord.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/buildings/DoorwayExit.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

namespace
{

// Unit type-kind bits (record field 30): climbs towers, mans gates.
constexpr int32_t TypeKindClimbs = 0x4;
constexpr int32_t TypeKindMans = 0x8;
// The side buildings fall back to when nobody holds their tower.
constexpr int32_t NeutralSide = 13;
// Animation 2 lifts and lowers the tower unit; it runs on channel 1.
constexpr int32_t LiftChannel = 1;
// PutUnitOnTower sets both marks, MountUnit only the first. Removal and death clear both,
// whichever way the unit came up.
constexpr uint32_t TowerMarks = CMoveable::MoveTowerUnit | CMoveable::MoveAlwaysAdmitted;
// How a placed unit joins its side's unit list.
constexpr int32_t ListedByPlacing = 1;

CMoveable* TowerUnitOf(CGeneric* object)
{
    return object != nullptr ? object->AsMoveable() : nullptr;
}

uint16_t LiftFrames(const CMeshInfo* mesh)
{
    // Callers compare the count with 1, so no mesh and a single frame both mean that there is no
    // lift to play.
    return mesh != nullptr ? mesh->m_frameCounts[LiftChannel] : 0;
}

uint16_t LastLiftFrame(const CMeshInfo* mesh)
{
    const uint16_t frames = LiftFrames(mesh);
    // Zero frames must be caught here, or 0 - 1 would wrap to 65535.
    return frames == 0 ? 0 : static_cast<uint16_t>(frames - 1);
}

int32_t UnitHeight(const CGeneric* unit)
{
    const CMeshInfo* mesh = unit != nullptr ? unit->GetMainMesh() : nullptr;
    return mesh != nullptr ? mesh->m_height : 0;
}

} // namespace

bool CBuilding::IsTowerBuilding() const
{
    return m_nKind == KindTower || IsMannedGate();
}

bool CBuilding::CanTakeTowerUnit(CGeneric* unit)
{
    const CParRecord* record = unit != nullptr ? unit->GetTypeRecord() : nullptr;
    // Towers and gates ask for different type bits. Besides the bit, the top must be free and the
    // door idle, so a unit cannot be accepted while another is on its way in or out.
    const int32_t bit = m_nKind == KindTower ? TypeKindClimbs : TypeKindMans;
    return record != nullptr && (record->GetIntOr(CMapObject::FieldTypeBits, 0) & bit) != 0 &&
           m_pTowerUnit == nullptr && m_nState == DoorIdle;
}

CGeneric* CBuilding::GetLeavingTowerUnit()
{
    // In these two states the unit in the doorway is on its way out. In DoorClosing it is on its
    // way in, and TowerStep mounts it.
    return (m_nState == DoorReady || m_nState == DoorLeaving) && IsTowerBuilding() ? m_pUnitInside : nullptr;
}

void CBuilding::TakeTowerUnit(CGeneric* unit, uint32_t marks)
{
    SetTowerUnit(unit);
    // The side is kept as one byte, with 255 standing for a unit without a player.
    m_byIffTower = unit->GetPlayer() != nullptr ? static_cast<uint8_t>(unit->GetPlayer()->GetNumber()) : 255;
    if (CMoveable* moveable = TowerUnitOf(unit))
    {
        moveable->m_dwMoveFlags |= marks;
        moveable->ClearStatusEffects();
    }
}

void CBuilding::SetTowerUnitOnTop()
{
    CMoveable* unit = TowerUnitOf(m_pTowerUnit);
    if (unit == nullptr)
        return;
    unit->SetPositionRaw(CShort3(static_cast<int16_t>(m_ptLoc.x + m_ptTowerTop.x),
                                 static_cast<int16_t>(m_ptLoc.y + m_ptTowerTop.y),
                                 static_cast<int16_t>(m_ptLoc.z + m_ptTowerTop.z)));
    unit->ResetForTower();
    // This is undone by the calls with 0 on the ways down, so the unit's height must be added once
    // per stay on top.
    SetTowerHeight(1, UnitHeight(unit));
}

// Takes a unit that came in through the doorway off the map and onto the tower. The owner is
// settled first, then the unit is unregistered, and the lift decides whether it is up at once or
// after TowerLifting.
void CBuilding::MountUnit(CGeneric* unit)
{
    if (unit == nullptr)
        return;
    // Unregistering can drop the map's reference, so the unit is held until the method ends.
    CRefPtr<CGeneric> held(unit);
    TakeTowerUnit(unit, CMoveable::MoveTowerUnit);
    UpdateTowerOwner();
    CMoveable* moveable = TowerUnitOf(unit);
    unit->UnregisterNet(1);
    if (moveable != nullptr)
    {
        moveable->BecomeTowerUnit();
        // On the tower the facing is kept relative to the building: a unit facing 200 in a
        // building facing 64 is stored as 136.
        moveable->SetDirectionRaw(CByte3(static_cast<uint8_t>(moveable->GetDirection().x - m_dir.x), 0,
                                         moveable->GetDirection().z));
    }
    if (LiftFrames(m_pMesh) > 1)
    {
        SetAnimFrame(LiftChannel, 0);
        if (moveable != nullptr)
            moveable->PlayTowerAnimation();
        m_nState = TowerLifting;
    }
    else
    {
        m_nState = TowerUp;
        SetTowerUnitOnTop();
        RequestInterfaceRefresh();
    }
    // The exit of an earlier dismount must not carry over to this unit.
    m_ptTowerExit = CShort3(0, 0, 0);
}

// Puts a unit on top directly, with no doorway or lifting state in between: the lift is shown at
// its last frame and the state is TowerUp at once.
void CBuilding::PutUnitOnTower(CGeneric* unit, int32_t refresh)
{
    if (unit == nullptr)
        return;
    CRefPtr<CGeneric> held(unit);
    TakeTowerUnit(unit, TowerMarks);
    // A building not yet on the map only takes and marks the unit. Owner, position and state
    // depend on its place and are left alone here.
    if (IsPlaced())
    {
        UpdateTowerOwner();
        if (CMoveable* moveable = TowerUnitOf(unit))
        {
            moveable->BecomeTowerUnit();
            // A relative facing of 0 makes the unit look the same way as the building.
            moveable->SetDirectionRaw(CByte3(0, 0, moveable->GetDirection().z));
        }
        if (LiftFrames(m_pMesh) > 1)
            SetAnimFrame(LiftChannel, LastLiftFrame(m_pMesh));
        SetTowerUnitOnTop();
        m_nState = TowerUp;
        if (refresh != 0)
        {
            if (CMoveable* moveable = TowerUnitOf(unit))
                moveable->SetFlagBits(FlagInterfaceRefresh);
            RequestInterfaceRefresh();
        }
    }
    m_ptTowerExit = CShort3(0, 0, 0);
}

void CBuilding::RemoveTowerUnit(CGeneric* unit)
{
    // A null or any unit other than the one on top is ignored, so a late or repeated call does no
    // harm to the present occupant.
    if (unit == nullptr || unit != m_pTowerUnit)
        return;
    if (CMoveable* moveable = TowerUnitOf(unit))
    {
        moveable->m_dwMoveFlags &= ~TowerMarks;
        moveable->ClearStatusEffects();
    }
    DropTowerUnit();
    // The owner can be worked out only after the unit is dropped, because UpdateTowerOwner looks
    // at who is on top now.
    UpdateTowerOwner();
    if (LiftFrames(m_pMesh) > 1)
        SetAnimFrame(LiftChannel, 0);
    m_nState = DoorIdle;
    RequestInterfaceRefresh();
}

void CBuilding::DismountTowerUnitTo(int32_t x, int32_t y, int32_t level)
{
    // Orders count only while the unit stands on top, so one given during lifting or lowering is
    // ignored.
    if (m_pTowerUnit == nullptr || m_nState != TowerUp)
        return;
    m_ptTowerExit = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    if (CMoveable* moveable = TowerUnitOf(m_pTowerUnit))
        moveable->StopTowerAction();
    // This only starts the way down; TowerStep waits for the unit to finish, plays the lowering
    // and brings it to the doorway. The exit stored above outlasts those states.
    m_nState = TowerDismounting;
    RequestInterfaceRefresh();
}

int32_t CBuilding::StepTowerUnit(int32_t lowering)
{
    CMoveable* unit = TowerUnitOf(m_pTowerUnit);
    if (unit == nullptr)
        return 0;
    // The unit's own step can end with it being removed, and its facing is still written
    // afterwards.
    CRefPtr<CGeneric> held(unit);
    // The unit faces relative to the building; its own step works with the facing on the map.
    const uint8_t own = m_dir.x;
    // The sum wraps at 256: relative 250 in a building facing 20 is 14 on the map, and taking 20
    // off again gives 250.
    unit->SetDirectionRaw(CByte3(static_cast<uint8_t>(unit->GetDirection().x + own), unit->GetDirection().y,
                                 unit->GetDirection().z));
    const int32_t busy = unit->TowerStep(lowering);
    // The facing is read again instead of restoring the old one, so a turn made during the step is
    // kept.
    unit->SetDirectionRaw(CByte3(static_cast<uint8_t>(unit->GetDirection().x - own), unit->GetDirection().y,
                                 unit->GetDirection().z));
    return busy;
}

void CBuilding::EndDeadTowerUnit(int32_t refresh)
{
    // The height has to be read before DropTowerUnit, after which there is no unit to measure.
    SetTowerHeight(0, UnitHeight(m_pTowerUnit));
    DropTowerUnit();
    UpdateTowerOwner();
    SetAnimFrame(LiftChannel, 0);
    m_nState = DoorIdle;
    if (refresh != 0)
        RequestInterfaceRefresh();
}

int32_t CBuilding::TowerStep()
{
    CMoveable* unit = TowerUnitOf(m_pTowerUnit);
    switch (m_nState)
    {
    case DoorReady:
        SendUnitOutOfDoorway(*this, "CBuilding::TowerStep::initMoveOut: netnum=%d, unitnetnum=%d, iff=%d, tick=%d\n");
        break;
    case DoorOpening:
        StepDoorOpening();
        break;
    case DoorClosing:
        // The door has closed behind a unit or behind nobody. MountUnit sets the next state
        // itself, so only the empty case goes to DoorIdle here.
        if (StepDoorClosing())
        {
            if (m_pUnitInside != nullptr)
            {
                // The unit moves from one field to the other, and this hold covers the change. The
                // inside field is cleared only after mounting.
                CRefPtr<CGeneric> inside(m_pUnitInside);
                MountUnit(inside.Get());
                SetUnitInside(nullptr);
            }
            else
                m_nState = DoorIdle;
        }
        break;
    case TowerLifting:
    {
        const uint16_t frame = GetAnimFrame(LiftChannel);
        if (frame < LastLiftFrame(m_pMesh))
        {
            if (unit != nullptr)
                unit->LoopTowerAnimation();
            SetAnimFrame(LiftChannel, static_cast<uint16_t>(frame + 1));
            break;
        }
        // If the unit was lost during the lift, the building is free again and nothing is put on
        // top.
        if (unit == nullptr)
        {
            m_nState = DoorIdle;
            break;
        }
        m_nState = TowerUp;
        SetTowerUnitOnTop();
        RequestInterfaceRefresh();
        unit->SetTowerPose(1);
        break;
    }
    case TowerUp:
        if (unit == nullptr || !unit->IsActive())
        {
            EndDeadTowerUnit(1);
            break;
        }
        // A building being dismantled cannot keep its unit: it is sent down with a zero exit in
        // place of an ordered one.
        if ((m_bySpecial & SpecialDismantling) != 0)
        {
            m_ptTowerExit = CShort3(0, 0, 0);
            unit->StopTowerAction();
            m_nState = TowerDismounting;
            RequestInterfaceRefresh();
            break;
        }
        StepTowerUnit(0);
        // What the unit asks to be redrawn or rebuilt is the building's to show.
        SetFlagBits(unit->TakeFlagBits(FlagRefresh | FlagInterfaceRefresh));
        break;
    case TowerDismounting:
        if (unit == nullptr || !unit->IsActive())
        {
            EndDeadTowerUnit(0);
            break;
        }
        // A nonzero result means that the unit is still busy, so the state stays and it is asked
        // again next tick.
        if (StepTowerUnit(1) != 0)
            break;
        SetTowerHeight(0, UnitHeight(unit));
        // With fewer than two lift frames there is nothing to lower and the unit goes straight to
        // the doorway.
        if (LiftFrames(m_pMesh) < 2)
            TowerUnitReCreated();
        else
        {
            unit->PlayTowerAnimation();
            m_nState = TowerLowering;
        }
        break;
    case TowerLowering:
    {
        const uint16_t frame = GetAnimFrame(LiftChannel);
        // The lift runs back one frame a tick whatever the unit's condition; whether it is still
        // active is judged at frame 0.
        if (frame > 0)
        {
            if (unit != nullptr)
                unit->LoopTowerAnimation();
            SetAnimFrame(LiftChannel, static_cast<uint16_t>(frame - 1));
            break;
        }
        if (unit == nullptr || !unit->IsActive())
        {
            EndDeadTowerUnit(0);
            break;
        }
        unit->SetTowerPose(0);
        TowerUnitReCreated();
        break;
    }
    case TowerUnitKilled:
        // AfterTowerUnitHit parked the dead unit in the doorway field to keep it alive until this
        // step, which lets it go and frees the door.
        SetUnitInside(nullptr);
        DropTowerUnit();
        UpdateTowerOwner();
        m_nState = DoorIdle;
        break;
    // DoorLeaving needs nothing here, since StepRunning moves a leaving unit itself.
    default:
        break;
    }
    return 1;
}

// Turns the unit on top into a unit in the doorway. It becomes the unit inside before the tower
// field is cleared, and the door then opens just as for a newly built unit, so the same door
// states lead it out.
void CBuilding::TowerUnitReCreated()
{
    CMoveable* unit = TowerUnitOf(m_pTowerUnit);
    if (unit == nullptr)
        return;
    CRefPtr<CGeneric> held(unit);
    const uint8_t own = m_dir.x;
    const uint8_t relative = unit->GetDirection().x;
    // The reset is done with the facing on the map; the relative one is put back afterwards, and
    // the placing below gets the sum again.
    unit->SetDirectionRaw(CByte3(static_cast<uint8_t>(relative + own), 0, unit->GetDirection().z));
    unit->ResetRecreatedTowerUnit();
    unit->SetDirectionRaw(CByte3(relative, 0, unit->GetDirection().z));
    SetUnitInside(unit);
    unit->m_dwMoveFlags &= ~CMoveable::MoveTowerUnit;
    unit->ClearStatusEffects();
    ReplaceRef(m_pTowerUnit, nullptr);
    // UpdateTowerOwner would clear the dismantling bit and so stop the sale that sent the unit
    // down, so the owner stays as it is in that case.
    if ((m_bySpecial & SpecialDismantling) == 0)
        UpdateTowerOwner();
    // Taken off the map on the way up, the unit left its side's unit list; down again it rejoins it, as placing
    // lists a unit (once: a unit still listed stays as it is).
    if ((unit->m_dwMoveFlags & CMoveable::MoveRegistered) == 0)
    {
        if (CPlayer* side = unit->GetPlayer())
        {
            side->OnUnitCreated(unit, ListedByPlacing, nullptr);
            unit->m_dwMoveFlags |= CMoveable::MoveRegistered;
        }
    }
    unit->SetPlayerMask(GetPlayerMask());
    CShort3 entrance;
    CByte3 direction;
    GetAimPoint(entrance, direction);
    unit->PlaceInBuilding(this, entrance, static_cast<uint8_t>(own + relative));
    NetTraceLog4("CBuilding::TowerStep::unitReCreated: netnum=%d, unitnetnum=%d, iff=%d, tick=%d\n", GetNetNum(),
                 unit->GetNetNum(), GetOwner() != nullptr ? GetOwner()->GetNumber() : -1,
                 static_cast<int32_t>(CGame::GetGameTick()));
    if (DoorAnimates())
    {
        m_nState = DoorOpening;
        SetAnimFrame(0, 0);
    }
    else
        m_nState = DoorReady;
}

// Gives the building to the side of the unit on top, or to the neutral side when it is empty. The
// old side has to be uncounted before ChangeOwner and the new one counted after it, or the counts
// would go to the wrong side.
void CBuilding::UpdateTowerOwner()
{
    if (CGame::GetState() == CGame::StateEditor)
        return;
    const uint32_t flags = GetTypeFlags();
    // One flag fixes the owner of a tower; for the other kinds either of two flags does.
    if (m_nKind == KindTower ? (flags & BuildingTypeFields::FlagTowerKeepsOwner) != 0
                             : (flags & (BuildingTypeFields::FlagKeepsOwner | BuildingTypeFields::FlagUnmannedGate)) != 0)
        return;
    // A change of occupant cancels a sale or a dismantling. This comes before the owners are
    // compared, so it happens even when the side stays the same.
    if ((m_bySpecial & (SpecialSelling | SpecialDismantling)) != 0)
    {
        m_wCountdown = NoCountdown;
        m_bySpecial = static_cast<uint8_t>(m_bySpecial & ~(SpecialSelling | SpecialDismantling));
        RequestDisplayRefresh();
    }
    CPlayer* old = GetOwner();
    CPlayer* owner = nullptr;
    if (m_pTowerUnit != nullptr)
    {
        owner = m_pTowerUnit->GetPlayer();
        if (owner == old)
            return;
    }
    else
    {
        if (old != nullptr && old->GetNumber() == NeutralSide)
            return;
        CGamePlayer* neutral = CGame::GetPlayer(NeutralSide);
        // The neutral player is looked up in the old owner's world. A building without an old
        // owner finds none and keeps its state.
        owner = neutral != nullptr && old != nullptr ? neutral->GetPlayer(old->GetWorldIndex()) : nullptr;
    }
    if (owner == nullptr)
        return;
    // The queue and the update stay; the serial number is kept.
    const int32_t serial = m_nBuildingNo;
    if (old != nullptr)
    {
        old->OnBuildingDestroyed(this, 0, 1);
        if (m_nKind == KindSite)
            UncountFinal();
        else if (m_bCounted != 0)
        {
            old->UncountBuilding(m_nTypeId);
            // Clearing the mark keeps the building from being taken out of the old side's count a
            // second time.
            m_bCounted = 0;
        }
    }
    CActive::ChangeOwner(owner);
    CountAt(owner);
    // The number is put back before the new owner is told about the building.
    m_nBuildingNo = serial;
    owner->OnBuildingCreated(this, 0, 1);
}

void CBuilding::UpdateSeenMasks(int32_t bit)
{
    const uint16_t before = GetSeenMask();
    CActive::UpdateSeenMasks(bit);
    // The sides that saw it and no longer do keep a ghost of it (with its tower unit's).
    const auto lost = static_cast<uint16_t>(before & ~GetSeenMask());
    if (lost != 0 && IsPlaced())
        MakeGhost(this, lost);
    auto* unit = dynamic_cast<CActive*>(m_pTowerUnit);
    if (unit == nullptr)
        return;
    CRefPtr<CGeneric> held(unit);
    // Both of the unit's masks become the building's union: the current one carried over by its period end, then
    // set again.
    const uint16_t seen = GetSeenMask();
    unit->SetPlayerMask(seen);
    unit->UpdateSeenMasks(bit);
    unit->SetPlayerMask(seen);
}

// Ends the selling countdown and starts the dismantling. A site dismantles itself, and a building
// with a unit on top returns and waits for TowerStep to bring it down. Otherwise a finished
// construction site takes the building's place and runs backwards.
void CBuilding::FinishSale()
{
    m_bySpecial = static_cast<uint8_t>(m_bySpecial & ~SpecialSelling);
    CPlayer* owner = GetOwner();
    // The selling bit is already cleared at this point, so for the neutral side the sale simply
    // lapses.
    if (owner != nullptr && owner->GetNumber() == NeutralSide)
        return;
    m_bySpecial = static_cast<uint8_t>(m_bySpecial | SpecialDismantling);
    if (m_pUnitInside != nullptr)
    {
        CRefPtr<CGeneric> inside(m_pUnitInside);
        // A unit still in the doorway is destroyed with the sale; it is held because the hit can
        // remove it.
        if (CMapObject* map = inside->AsMapObject())
            map->Hit(map->GetPosition(), 0, nullptr, 0);
    }
    if (m_nKind == KindSite)
    {
        m_nState = SiteDismantling;
        return;
    }
    if (m_pTowerUnit != nullptr)
        return;
    const int32_t siteType = RecordValue(BuildingTypeFields::SiteType, -1);
    CGeneric* made = siteType != -1 ? CreateGameObject(siteType, owner, 1, 0) : nullptr;
    auto* site = dynamic_cast<CBuilding*>(made);
    if (site == nullptr)
    {
        // An object that is no building is given back at once, since the creation reference
        // belongs to this method.
        if (made != nullptr)
            made->Release();
        return;
    }
    CRefPtr<CGeneric> self(this);
    site->SetPlayerMask(GetPlayerMask());
    const int32_t maximum = GetMaxHitPoints();
    // Damage is carried over in proportion: 300 of 400 hit points become 150 on a site with a
    // maximum of 200. The product is formed in 64 bits.
    if (maximum != 0)
        site->SetHitPoints(static_cast<uint16_t>(int64_t{site->GetMaxHitPoints()} * GetHitPoints() / maximum));
    site->SetSnowCover(GetSnowCover());
    site->SetLinkedBuilding(this);
    site->m_nState = SiteDismantling;
    // The site starts at the last frame of channel 1, the end from which the dismantling begins.
    site->SetAnimFrame(LiftChannel, LastLiftFrame(site->GetMainMesh()));
    site->SyncEquipmentFrames();
    site->m_bySpecial = static_cast<uint8_t>(site->m_bySpecial | SpecialDismantling);
    // State, bits and hit points are set before placing, so the site appears on the map already
    // being dismantled. The old building is removed only afterwards and holds itself until then.
    site->PlaceAtCell(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), m_dir.x, 1, 1);
    OnKilled(0);
    UnregisterNet(0);
    site->Release();
}

CMapObject* CBuilding::TowerUnitHitAt(const CShort3& impact, const int32_t* damage)
{
    CMapObject* unit = m_pTowerUnit != nullptr ? m_pTowerUnit->AsMapObject() : nullptr;
    // The unit is the target only while it stands on top and the impact is at or above its
    // position. Null damage, as used to destroy the building outright, always passes it by.
    if (unit == nullptr || m_nState != TowerUp || damage == nullptr || impact.GetUZ() < unit->GetPosition().GetUZ())
        return nullptr;
    return unit;
}

CMapObject* CBuilding::GetHitTarget(const CShort3& impact)
{
    // Any damage at all: the unit takes hits that reach its height.
    constexpr int32_t someDamage[BuildingTypeFields::TowerProtections] = {};
    // The values are all zero because only the pointer is tested; null would rule the unit out.
    CMapObject* unit = TowerUnitHitAt(impact, someDamage);
    return unit != nullptr ? unit : this;
}

// Returns null while the unit lives and the unit itself once its hit points are 0, after freeing
// the top and giving up its side's hold on the building.
CMapObject* CBuilding::AfterTowerUnitHit(CMapObject* unit)
{
    if (unit->GetHitPoints() != 0)
        return nullptr;
    if (CMoveable* moveable = TowerUnitOf(unit))
    {
        moveable->m_dwMoveFlags &= ~TowerMarks;
        moveable->ClearStatusEffects();
    }
    SetTowerHeight(0, UnitHeight(unit));
    // The doorway field takes the dead unit before the tower field drops it, so the returned
    // pointer stays valid until TowerStep handles TowerUnitKilled.
    SetUnitInside(unit);
    DropTowerUnit();
    UpdateTowerOwner();
    SetAnimFrame(LiftChannel, 0);
    RequestInterfaceRefresh();
    m_nState = TowerUnitKilled;
    return unit;
}

namespace
{

// The damage a tower unit takes: each value less the type's protection percent for it.
void ProtectedDamage(const CParRecord* record, const int32_t* damage, int32_t* out)
{
    for (int32_t k = 0; k < BuildingTypeFields::TowerProtections; ++k)
    {
        const int64_t protection =
            record != nullptr ? record->GetIntOr(BuildingTypeFields::FirstTowerProtection + k, 0) : 0;
        // A damage of 80 with 25 percent protection leaves 75 * 80 / 100 = 60; without a record
        // the full damage passes. The product is 64 bits wide so that large damage does not
        // overflow.
        out[k] = static_cast<int32_t>((100 - protection) * damage[k] / 100);
    }
}

// Hits of this level reach the unit with the full damage instead of the reduced one.
constexpr int32_t UnprotectedLevel = 1;

} // namespace

CMapObject* CBuilding::Hit(const CShort3& impact, int32_t level, const int32_t* damage, int32_t extra)
{
    CMapObject* unit = TowerUnitHitAt(impact, damage);
    // With no unit in the way the building takes the hit itself, unreduced by the tower
    // protection.
    if (unit == nullptr)
        return CActive::Hit(impact, level, damage, extra);
    // The hit can kill the unit, and AfterTowerUnitHit still reads its hit points.
    CRefPtr<CMapObject> held(unit);
    int32_t reduced[BuildingTypeFields::TowerProtections];
    ProtectedDamage(m_pTypeRecord, damage, reduced);
    unit->Hit(impact, level, level != UnprotectedLevel ? reduced : damage, extra);
    return AfterTowerUnitHit(unit);
}

CMapObject* CBuilding::HitAt(CGeneric* shot, const CShort3& impact, int32_t level, const int32_t* damage,
                             int32_t extra)
{
    CMapObject* unit = TowerUnitHitAt(impact, damage);
    if (unit == nullptr)
        return CActive::HitAt(shot, impact, level, damage, extra);
    CRefPtr<CMapObject> held(unit);
    int32_t reduced[BuildingTypeFields::TowerProtections];
    ProtectedDamage(m_pTypeRecord, damage, reduced);
    // The same path as Hit, with the shot passed on to the unit; a change to the protection or to
    // the handling of a killed unit has to be made in both.
    unit->HitAt(shot, impact, level, level != UnprotectedLevel ? reduced : damage, extra);
    return AfterTowerUnitHit(unit);
}

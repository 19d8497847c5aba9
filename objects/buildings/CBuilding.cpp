/*
 * Sets a building up from its type record, keeps count of the objects it refers to, and answers
 * where it launches from, is aimed at and is hit. InitFromType takes the kind from the record, and
 * SetKind picks with it the routine that StepKind later runs. The single references held by the
 * building change through ReplaceRef, whether set, cleared or dropped with a world. The state
 * field is shared by all kinds and read according to the kind; in state TowerUp, shots can be
 * passed on to the tower unit.
 */
#include "objects/buildings/CBuilding.h"

#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CMoveable.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/TypeRecordFields.h"
#include "players/CPlayer.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr uint32_t CategoryMask = 0xFFFF0000u;
constexpr uint32_t IndexMask = 0xFFFFu;

// The last frame of an animation (1..3) of a mesh; frame counts of 0 count as 1.
uint16_t LastFrame(const CMeshInfo* mesh, int32_t animation)
{
    // Animations count from 1 and the array from 0. A count of 8 gives frame 7; a missing mesh or
    // an animation outside 1 to 3 gives 0.
    if (mesh == nullptr || animation < 1 || animation > 3)
        return 0;
    const uint16_t count = mesh->m_frameCounts[animation - 1];
    return count == 0 ? 0 : static_cast<uint16_t>(count - 1);
}

} // namespace

// Kind 0 selects StepOther, so StepKind has a routine to call even before a type is set.
CBuilding::CBuilding() : m_pfnKindStep(StepRoutineOf(0)) {}

CBuilding::~CBuilding()
{
    // The units inside are sent out first, while the building still holds its other references.
    ReleaseUnitsInside();
    ReleaseReferences();
}

uint32_t CBuilding::GetClassId() const
{
    return ClassIds::Building;
}

CBuilding::KindStep CBuilding::StepRoutineOf(int32_t kind)
{
    switch (kind)
    {
    case KindFactory:
        return &CBuilding::StepFactory;
    case KindRefinery:
        return &CBuilding::StepRefinery;
    case KindGate:
        return &CBuilding::StepGate;
    case KindBridgeGate:
        return &CBuilding::StepBridgeGate;
    case KindTower:
        return &CBuilding::StepTower;
    case KindWall:
        return &CBuilding::StepWall;
    case KindSite:
        return &CBuilding::StepSite;
    default:
        return &CBuilding::StepOther;
    }
}

void CBuilding::SetKind(int32_t kind)
{
    // Kind and routine must change together: StepKind calls through the pointer without looking at
    // the kind, so writing the kind alone would keep the old behaviour.
    m_nKind = kind;
    m_pfnKindStep = StepRoutineOf(kind);
}

uint32_t CBuilding::Unlink()
{
    ReleaseUnitsInside();
    return CActive::Unlink();
}

int32_t CBuilding::InitFromType(int32_t typeId)
{
    if (!CActive::InitFromType(typeId))
        return 0;
    // Must follow the base set-up, as the kind comes from the type record. Without a record the
    // kind is 0 and no case below applies.
    SetKind(RecordValue(BuildingTypeFields::Kind, 0));
    m_nState = 0;
    switch (m_nKind)
    {
    case KindGate:
        m_byGateState = GateOpen;
        m_nTimer = 0;
        m_byGateMode = GateModeAuto;
        // An unmanned gate takes no tower unit, so its tower top is not set up.
        if (IsUnmannedGate())
            return 1;
        SetUpTowerTop();
        break;
    case KindBridgeGate:
        m_byGateState = GateClosed;
        SetAnimFrame(0, LastFrame(m_pMesh, 1));
        m_nTimer = 0;
        m_byGateMode = GateModeAuto;
        m_bBridgeBlocked = 0;
        m_wHpSeen = GetHitPoints();
        m_wPartHpSeen = GetHitPoints();
        if (IsUnmannedGate())
            return 1;
        SetUpTowerTop();
        break;
    case KindTower:
        SetUpTowerTop();
        break;
    default:
        break;
    }
    return 1;
}

void CBuilding::SetUpTowerTop()
{
    CShort3 top;
    // A slot can be found and still be marked unused by its x, so both are checked before the
    // point is taken. Otherwise the top is the mesh height above the origin, or 0 without a mesh.
    if (m_pMesh != nullptr && m_pMesh->GetPoint(SlotTowerTop, LastFrame(m_pMesh, 2), top) != 0 &&
        top.x != CMeshInfo::UnusedSlot)
        m_ptTowerTop = top;
    else
        m_ptTowerTop = CShort3(0, 0, static_cast<int16_t>(m_pMesh != nullptr ? m_pMesh->m_height : 0));
}

int32_t CBuilding::RecordValue(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

bool CBuilding::NamesSiteType() const
{
    return RecordValue(BuildingTypeFields::SiteType, -1) != -1;
}

uint32_t CBuilding::GetTypeFlags() const
{
    return static_cast<uint32_t>(RecordValue(BuildingTypeFields::TypeFlags, 0));
}

bool CBuilding::IsUnmannedGate() const
{
    return (m_nKind == KindGate || m_nKind == KindBridgeGate) &&
           (GetTypeFlags() & BuildingTypeFields::FlagUnmannedGate) != 0;
}

bool CBuilding::IsMannedGate() const
{
    // Type flags read as 0 without a type record, so such a gate counts as manned.
    return (m_nKind == KindGate || m_nKind == KindBridgeGate) && !IsUnmannedGate();
}

bool CBuilding::IsClosedGroup() const
{
    return m_nKind == KindTower || m_nKind == KindSite || IsMannedGate() ||
           (GetTypeFlags() & BuildingTypeFields::FlagClosedGroup) != 0;
}

bool CBuilding::IsDoorway() const
{
    return m_nKind == KindFactory || m_nKind == KindRefinery || m_nKind == KindTower || IsMannedGate();
}

void CBuilding::ReplaceRef(CGeneric*& field, CGeneric* object)
{
    // The new object is counted before the old one is released, so setting the same object again
    // can't drop its last reference. The field already holds the new value when Release runs, so
    // anything that call sets off doesn't find the old pointer there.
    if (object != nullptr)
        object->AddRef();
    CGeneric* old = field;
    field = object;
    if (old != nullptr)
        old->Release();
}

void CBuilding::SetTowerUnit(CGeneric* unit)
{
    ReplaceRef(m_pTowerUnit, unit);
}

void CBuilding::SetLinkedBuilding(CGeneric* building)
{
    ReplaceRef(m_pLinked, building);
}

void CBuilding::SetUnitInside(CGeneric* unit)
{
    ReplaceRef(m_pUnitInside, unit);
}

CMapObject* CBuilding::GetLinkedObject()
{
    return m_pLinked != nullptr ? m_pLinked->AsMapObject() : nullptr;
}

void CBuilding::ReleaseReferences()
{
    m_aUnits.SetSize(0, -1, 1);
    m_aLights.SetSize(0, -1, 1);
    m_aQueue.SetSize(0, -1, 1);
    ReplaceRef(m_pUnitInside, nullptr);
    ReplaceRef(m_pLinked, nullptr);
    ReplaceRef(m_pHarvester, nullptr);
    ReplaceRef(m_pBridgePart, nullptr);
    ReplaceRef(m_pBridgeProbe, nullptr);
    ReplaceRef(m_pTowerUnit, nullptr);
}

void CBuilding::DropTowerUnit()
{
    ReplaceRef(m_pTowerUnit, nullptr);
    // Selling and dismantling end with the tower unit; the other special bits stay as they are.
    // Without either bit the countdown is left alone.
    if ((m_bySpecial & (SpecialSelling | SpecialDismantling)) != 0)
    {
        m_wCountdown = NoCountdown;
        m_bySpecial = static_cast<uint8_t>(m_bySpecial & ~(SpecialSelling | SpecialDismantling));
        RequestDisplayRefresh();
    }
}

void CBuilding::ReleaseHeld(int32_t mode)
{
    // Unlike ReleaseReferences, this leaves the production queue in place and lets go of the tower
    // unit through DropTowerUnit, so that a sale under way ends too.
    CActive::ReleaseHeld(mode);
    m_aUnits.SetSize(0, -1, 1);
    ReplaceRef(m_pUnitInside, nullptr);
    ReplaceRef(m_pLinked, nullptr);
    ReplaceRef(m_pHarvester, nullptr);
    m_aLights.SetSize(0, -1, 1);
    ReplaceRef(m_pBridgePart, nullptr);
    ReplaceRef(m_pBridgeProbe, nullptr);
    DropTowerUnit();
}

void CBuilding::OnWorldRemoved(CW* world)
{
    CActive::OnWorldRemoved(world);
    // An object's world is that of its player; an object without a player matches no world and is
    // kept.
    const auto inWorld = [world](CGeneric* object) {
        CPlayer* player = object != nullptr ? object->GetPlayer() : nullptr;
        return player != nullptr && player->GetWorld() == world;
    };
    // Runs from the end so that a removal doesn't shift entries still to be checked.
    for (int32_t i = m_aUnits.GetSize() - 1; i >= 0; --i)
    {
        if (inWorld(m_aUnits[i]))
            m_aUnits.RemoveAt(i);
    }
    if (inWorld(m_pUnitInside))
    {
        ReplaceRef(m_pUnitInside, nullptr);
        // The state described the unit that has gone, so the doorway returns to idle (0).
        m_nState = 0;
    }
    if (inWorld(m_pTowerUnit))
    {
        DropTowerUnit();
        // The tower's owner is derived again with the tower's own rules.
        m_byIffTower = GetOwner() != nullptr ? static_cast<uint8_t>(GetOwner()->GetNumber()) : 255;
    }
    if (inWorld(m_pHarvester))
        ReplaceRef(m_pHarvester, nullptr);
}

void CBuilding::Deselect()
{
    CActive::Deselect();
    if (m_pTowerUnit != nullptr)
        m_pTowerUnit->Deselect();
    // Null entries are cleared out of both lists, again from the end because of the removals.
    for (CPlayerUnitList* list : {&m_aLights, &m_aUnits})
    {
        for (int32_t i = list->GetSize() - 1; i >= 0; --i)
        {
            if ((*list)[i] == nullptr)
                list->RemoveAt(i);
        }
    }
}

bool CBuilding::IsObstacle(int32_t)
{
    return true;
}

void CBuilding::AddDetectedBy(uint16_t) {}

void CBuilding::ShowOnMap(int32_t layer)
{
    const int32_t level = GetLevel();
    // The footprint is the one for the current direction, so a turned building updates the cells
    // it really covers.
    ForEachFootprintCell(GetFootprint(m_dir.x), m_ptLoc.GetCellX(), m_ptLoc.GetCellY(),
                         [&](int32_t, int32_t x, int32_t y) { UpdateMapVisibility(0, x, y, level, layer); });
}

int32_t CBuilding::GetHeadHeight() const
{
    return (m_pMesh != nullptr ? m_pMesh->m_height : 0) + m_ptTop.z;
}

void CBuilding::GetLaunchPoint(int32_t n, CShort3& out) const
{
    // The plain position is the answer when there is no mesh, n is out of range or the mesh lacks
    // the slot.
    out = m_ptLoc;
    CShort3 offset;
    // The mask rounds the direction down to a quarter turn: 0x5A becomes 0x40.
    if (m_pMesh == nullptr || n < 0 || n >= LaunchSlots ||
        m_pMesh->GetSlotPosQuarter(SlotFirstLaunch + n, m_dir.x & 0xC0, offset) == 0)
        return;
    // The sums wrap at 16 bits, which makes negative offsets work: an offset of -16 reads as
    // 65520, and 1000 + 65520 is cut to 984.
    out.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + offset.GetUX()),
             static_cast<uint16_t>(m_ptLoc.GetUY() + offset.GetUY()),
             static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
}

int32_t CBuilding::GetHitPoint(const CShort3& from, int32_t hitLevel, int32_t toTowerUnit, CShort3& out,
                               int32_t& distance) const
{
    // The larger difference plus half the smaller, with height ignored: 300 and 100 give 350.
    const auto octagonal = [&from](const CShort3& point)
    {
        const int32_t dx = std::abs(static_cast<int32_t>(point.GetUX()) - from.GetUX());
        const int32_t dy = std::abs(static_cast<int32_t>(point.GetUY()) - from.GetUY());
        return std::max(dx, dy) + std::min(dx, dy) / 2;
    };
    if (m_pTowerUnit != nullptr && m_nState == TowerUp && hitLevel != 1 && toTowerUnit != 0)
    {
        out = m_pTowerUnit->GetPosition();
        distance = octagonal(out);
        return 0;
    }
    int32_t part = -1;
    for (int32_t n = 0; m_pMesh != nullptr && n < HitSlots; ++n)
    {
        CShort3 offset;
        if (m_pMesh->GetSlotPosQuarter(SlotFirstHit + n, m_dir.x & 0xC0, offset) == 0)
            continue;
        CShort3 point;
        point.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + offset.GetUX()),
                   static_cast<uint16_t>(m_ptLoc.GetUY() + offset.GetUY()),
                   static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
        const int32_t d = octagonal(point);
        // The first point found is taken without reading distance, which the caller need not have
        // set. The strict comparison then keeps the lower slot on a tie.
        if (part < 0 || d < distance)
        {
            part = n;
            distance = d;
            out = point;
        }
    }
    return part;
}

void CBuilding::GetTargetPoint(int32_t n, int32_t hitLevel, int32_t toTowerUnit, CShort3& out) const
{
    // The same condition as in GetHitPoint; keep the two alike, or shots would be aimed at one
    // thing and measured against another.
    if (m_pTowerUnit != nullptr && m_nState == TowerUp && hitLevel != 1 && toTowerUnit != 0)
    {
        out = m_pTowerUnit->GetPosition();
        return;
    }
    out = m_ptLoc;
    CShort3 offset;
    if (m_pMesh == nullptr || n < 0 || n >= HitSlots ||
        m_pMesh->GetSlotPosQuarter(SlotFirstHit + n, m_dir.x & 0xC0, offset) == 0)
        return;
    out.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + offset.GetUX()),
             static_cast<uint16_t>(m_ptLoc.GetUY() + offset.GetUY()),
             static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
}

void CBuilding::SetDirection(uint8_t direction)
{
    m_dir.x = direction;
    if (m_nKind != KindSite)
        return;
    m_nSiteDir = direction;
    // The call repeats itself along a chain of linked sites until it reaches a building that is
    // not a site.
    if (auto* building = dynamic_cast<CBuilding*>(m_pLinked))
        building->SetDirection(direction);
}

int32_t CBuilding::SetTypeIndex(int32_t index)
{
    if (m_nKind == KindSite)
    {
        // The linked building is changed first and its answer is not used; the site then checks
        // the index for its own category.
        if (auto* building = dynamic_cast<CBuilding*>(m_pLinked))
            building->SetTypeIndex(index);
    }
    // The id holds the category in its upper half and the index in the lower 16 bits: 0x00050002
    // with index 7 becomes 0x00050007. Masking with 0x7FFF keeps the category from being negative
    // as an array index.
    const int32_t category = (m_nTypeId >> 16) & 0x7FFF;
    const int32_t typeId = static_cast<int32_t>((static_cast<uint32_t>(m_nTypeId) & CategoryMask) |
                                                (static_cast<uint32_t>(index) & IndexMask));
    // Nothing past the category's records is read.
    const auto& categories = CParamDatabase::Instance().GetCategories();
    if (index < 0 || category >= categories.GetSize() || index >= categories[category].GetCount())
        return 0;
    const CParRecord* record = CParamDatabase::Instance().GetRecord(typeId);
    if (record == nullptr)
        return 0;
    // Id and record change together, before the meshes, so the new type applies even when the old
    // meshes stay. Kind, state and tower top are not read again here.
    m_nTypeId = typeId;
    m_pTypeRecord = record;
    const char* mainName = record->GetText(FieldMainMesh);
    CMeshInfo* main = mainName != nullptr ? MeshGet(mainName, -1) : nullptr;
    // A type without a mesh keeps the old meshes.
    if (main == nullptr)
        return 1;
    const char* secondName = record->GetText(FieldSecondMesh);
    // A type that names no second mesh uses its main mesh for it, while the third may remain null.
    CMeshInfo* second = MeshGet(secondName != nullptr ? secondName : mainName, -1);
    const char* thirdName = record->GetText(FieldThirdMesh);
    CMeshInfo* third = thirdName != nullptr ? MeshGet(thirdName, -1) : nullptr;
    // The old meshes go only after the new ones have been fetched, so the early return above still
    // leaves the building with its meshes.
    ReleaseMeshes();
    m_pMesh = main;
    m_pMesh2 = second;
    m_pMesh3 = third;
    return 1;
}

void CBuilding::AddUnit(CGeneric* unit)
{
    if (unit == nullptr)
        return;
    // This is the list's own reference to the unit. Duplicates are not checked, so adding a unit
    // twice makes two entries.
    unit->AddRef();
    m_aUnits.Add(unit);
}

void CBuilding::RemoveUnit(CGeneric* unit)
{
    for (int32_t i = 0; i < m_aUnits.GetSize(); ++i)
    {
        if (m_aUnits[i] == unit)
        {
            // Only the first match goes; a unit that isn't listed changes nothing.
            m_aUnits.RemoveAt(i);
            return;
        }
    }
}

void CBuilding::GetAssemblyPoint(CShort3& cell) const
{
    // Stored unsigned and handed out signed, so 65535 comes out as -1.
    cell = CShort3(static_cast<int16_t>(m_ptAssembly[0]), static_cast<int16_t>(m_ptAssembly[1]),
                   static_cast<int16_t>(m_ptAssembly[2]));
}

void CBuilding::SetEntrancePos(const CShort3& cell)
{
    m_entrance = cell;
    m_hasEntrance = true;
}

int32_t CBuilding::GetEntrancePos(CShort3& cell) const
{
    cell = m_hasEntrance ? m_entrance : CShort3(-1, -1, -1);
    return m_hasEntrance ? 1 : 0;
}

void CBuilding::AddUnitInside(CGeneric* unit)
{
    // The unit must not be null. This reference is given back in ReleaseUnitsInside.
    unit->AddRef();
    m_inside.Add(unit);
}

void CBuilding::ReleaseUnitsInside()
{
    while (m_inside.GetSize() > 0)
    {
        CGeneric* unit = m_inside[m_inside.GetSize() - 1];
        // The unit leaves the array before LeaveBuilding runs, so the building no longer lists it
        // during that call. Release comes last because it may end the unit's life.
        m_inside.RemoveAt(m_inside.GetSize() - 1);
        if (auto* moveable = dynamic_cast<CMoveable*>(unit))
            moveable->LeaveBuilding();
        unit->Release();
    }
}

int32_t CBuilding::NoticeKind(int32_t wallKind, int32_t otherKind)
{
    if (m_nState == 6)
        return wallKind;
    if (m_nState == 7)
    {
        CMapObject* linked = GetLinkedObject();
        // The class check must come before the cast. In state 7, a missing link or one that is no
        // wall segment falls through to otherKind.
        if (linked != nullptr && IsA(linked->GetClassId(), ClassIds::Building) &&
            static_cast<CBuilding*>(linked)->GetKind() == KindWall)
            return wallKind;
    }
    return otherKind;
}

#include "objects/equipment/CMagic.h"

#include "app/state/GameFlowValues.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CActive.h"
#include "objects/CExpl.h"
#include "objects/CGhostObject.h"
#include "objects/CParNameList.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/CellLookups.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitStreams.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// Of the target's type record.
constexpr int32_t TargetCaptureMask = 38;
constexpr int32_t TargetConversionMask = 40;
constexpr uint32_t TypeFlagNoFreeze = 0x800;
constexpr uint32_t TypeFlagNoDrain = 0x1000;
constexpr uint32_t TypeFlagNoFrenzy = 0x2000;
// A unit's script-set protections.
constexpr uint8_t ProtectNoCapture = 0x10;
constexpr uint8_t ProtectNoConversion = 0x20;
// Level-0 cell flag that closes the cell.
constexpr uint8_t CellFlagClosed = 8;
constexpr int32_t PassableTypes = 8;
constexpr int32_t FlyingMovementKind = 3;
constexpr int32_t CellEffectTag = 693;
constexpr int32_t TeleportStartEffectTag = 704;
constexpr int32_t ObjectEffectTag = 533;
constexpr int32_t UnitEffectTag = 944;
constexpr int32_t AttachmentSlot = 71;
constexpr int32_t LevelHeight = 8192;

// The neighbour in each eighth of a turn, from straight up the map clockwise.
constexpr int32_t FrontOffsets[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

int32_t RecordWord(const CGeneric* object, int32_t field)
{
    const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
    return record != nullptr ? record->GetIntOr(field, 0) : 0;
}

// A tower building with a unit on it stands for that unit.
CGeneric* StandIn(CGeneric* object)
{
    if (object != nullptr && IsA(object->GetClassId(), ClassIds::Building))
    {
        if (CGeneric* unit = static_cast<CBuilding*>(object)->GetTowerUnit())
            return unit;
    }
    return object;
}

void SetCounted(CGeneric*& field, CGeneric* object)
{
    if (object != nullptr)
        object->AddRef();
    if (field != nullptr)
        field->Release();
    field = object;
}

} // namespace

CMagic::~CMagic()
{
    CancelReservation();
    SetCounted(m_pCastEffect, nullptr);
}

uint32_t CMagic::GetClassId() const
{
    return ClassIds::Magic;
}

int CMagic::Save(CStream& stream)
{
    if (CEquipment::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_bAvailable).WriteInt(m_bReserved);
    stream.WriteUShort(m_ptReserved[0]).WriteUShort(m_ptReserved[1]).WriteUShort(m_ptReserved[2]);
    units::WriteRef(stream, m_pReservedObject);
    units::WriteRef(stream, m_pCastEffect);
    return stream.IsGood() ? 1 : 0;
}

int CMagic::Load(CStream& stream)
{
    SetReservedObject(nullptr);
    SetCounted(m_pCastEffect, nullptr);
    if (CEquipment::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_bAvailable).ReadInt(m_bReserved);
    stream.ReadUShort(m_ptReserved[0]).ReadUShort(m_ptReserved[1]).ReadUShort(m_ptReserved[2]);
    units::ReadCountedRef(stream, m_pReservedObject);
    units::ReadCountedRef(stream, m_pCastEffect);
    if (!stream.IsGood())
    {
        m_bReserved = 0;
        return 0;
    }
    m_bAvailable = m_bAvailable != 0 ? 1 : 0;
    m_bReserved = m_bReserved != 0 ? 1 : 0;
    return 1;
}

void CMagic::AfterLoad()
{
    if (m_bReserved == 0 || m_pReservedObject != nullptr)
        return;
    const int32_t x = m_ptReserved[0];
    const int32_t y = m_ptReserved[1];
    const int32_t level = m_ptReserved[2];
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
    {
        m_bReserved = 0;
        return;
    }
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    word = WithCellOccupancy(word, level, ReservedCode);
}

void CMagic::OnWorldRemoved(CW* world)
{
    CEquipment::OnWorldRemoved(world);
    CPlayer* player = m_pReservedObject != nullptr ? m_pReservedObject->GetPlayer() : nullptr;
    if (player != nullptr && player->GetWorld() == world)
    {
        SetReservedObject(nullptr);
        m_bReserved = 0;
    }
}

CActive* CMagic::Caster() const
{
    CGeneric* owner = GetOwner();
    return owner != nullptr && IsA(owner->GetClassId(), ClassIds::Active) ? static_cast<CActive*>(owner) : nullptr;
}

CMoveable* CMagic::CasterUnit() const
{
    CGeneric* owner = GetOwner();
    return owner != nullptr ? owner->AsMoveable() : nullptr;
}

bool CMagic::IsResearched() const
{
    // Role-playing games and the menu's background scene ask for no research.
    if (g_bRPGGame != 0 || g_bMenuScene.load() != 0 || m_pTypeRecord == nullptr)
        return true;
    CGeneric* owner = GetOwner();
    CPlayer* player = owner != nullptr ? owner->GetPlayer() : nullptr;
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    const CParNameList& required = m_pTypeRecord->GetRequiredResearch();
    if (required.GetCount() == 0)
        return true;
    if (side == nullptr)
        return false;
    const CSortedIntArray& completed = side->GetResearchStore().GetCompleted();
    for (int32_t i = 0; i < required.GetCount(); ++i)
    {
        if (completed.Find(required.GetId(i)) < 0)
            return false;
    }
    return true;
}

int32_t CMagic::IsAvailableEx(int32_t& notResearched) const
{
    notResearched = 0;
    if (!IsResearched())
    {
        notResearched = 1;
        return 0;
    }
    const CActive* holder = Caster();
    return holder != nullptr && holder->GetMagicPoints() >= GetCost() ? 1 : 0;
}

int32_t CMagic::IsAvailable() const
{
    int32_t notResearched = 0;
    return IsAvailableEx(notResearched);
}

int32_t CMagic::RefreshAvailability()
{
    const int32_t available = IsAvailable();
    if (available == m_bAvailable)
        return 1;
    m_bAvailable = available;
    return 0;
}

void CMagic::OnAttached(CActive* owner)
{
    m_bAvailable = owner != nullptr && owner->GetMagicPoints() >= GetCost() ? 1 : 0;
}

void CMagic::OnAttach(CActive* holder, int32_t argument)
{
    CEquipment::OnAttach(holder, argument);
    OnAttached(holder);
}

int32_t CMagic::Step(int32_t flags)
{
    if (CEquipment::Step(flags) == 0)
        return 0;
    if (m_bAvailable != 0)
        return 1;
    if (!IsResearched())
        return 1;
    CActive* holder = Caster();
    if (holder != nullptr && holder->GetMagicPoints() >= GetCost())
    {
        m_bAvailable = 1;
        holder->RequestRefresh();
    }
    return 1;
}

int32_t CMagic::PayForShot()
{
    CActive* holder = Caster();
    if (holder == nullptr || holder->GetMagicPoints() < GetCost())
        return 0;
    holder->UseMagicPoints(GetCost());
    return 1;
}

int32_t CMagic::CellDistance(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

uint32_t CMagic::CellCode(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return 0;
    return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
}

bool CMagic::IsCellPassable(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return false;
    const CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    const uint32_t word = layers.cellWord[index];
    if (level == 0)
        return static_cast<int32_t>(word & CCellLayers::CellTypeMask) < PassableTypes &&
               (layers.flags[index] & CellFlagClosed) == 0;
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0;
}

bool CMagic::IsAllied(CGeneric* object) const
{
    CActive* holder = Caster();
    CPlayer* own = holder != nullptr ? holder->GetPlayer() : nullptr;
    CPlayer* theirs = object != nullptr ? object->GetPlayer() : nullptr;
    return own != nullptr && theirs != nullptr && (theirs->GetIff() & own->GetAllianceMask()) != 0;
}

bool CMagic::IsEnemy(CGeneric* object) const
{
    CActive* holder = Caster();
    CPlayer* own = holder != nullptr ? holder->GetPlayer() : nullptr;
    const CGamePlayer* side = own != nullptr ? own->GetGamePlayer() : nullptr;
    CPlayer* theirs = object != nullptr ? object->GetPlayer() : nullptr;
    return side != nullptr && theirs != nullptr && (theirs->GetIff() & side->m_enemy) != 0;
}

bool CMagic::InTargetClasses(CGeneric* unit) const
{
    const int32_t unitClass = RecordWord(unit, UnitTypeFields::UnitClass) & 31;
    return (static_cast<uint32_t>(Value(FieldTargetClasses, 0)) & (1u << unitClass)) != 0;
}

int32_t CMagic::CanCast()
{
    if (IsAvailable() == 0)
        return 0;
    CActive* holder = Caster();
    switch (GetMagicKind())
    {
    case KindImmortalShield:
    case KindFreeze:
    case KindAroundDamage:
        return 1;
    case KindOurWildAnimal:
    {
        CMoveable* unit = CasterUnit();
        return unit == nullptr || unit->MaySummonCreature(KindOurWildAnimal) != 0 ? 1 : 0;
    }
    case KindOurMagicMirror:
    {
        CMoveable* unit = CasterUnit();
        return unit == nullptr || unit->MayMakeMirrorImage() != 0 ? 1 : 0;
    }
    case KindSelfHealing:
        return holder != nullptr && holder->GetHitPoints() < holder->GetMaxHitPoints() ? 1 : 0;
    default:
        return 0;
    }
}

int32_t CMagic::CanCastOn(CGeneric* object, int32_t checkRange)
{
    if (IsAvailable() == 0 || object == nullptr)
        return 0;
    CActive* holder = Caster();
    if (holder == nullptr)
        return 0;
    CGeneric* target = StandIn(object);
    if (!target->IsActive() || !target->IsPlaced())
        return 0;
    const int32_t kind = GetMagicKind();
    CMoveable* unit = target->AsMoveable();
    if (kind != KindSpecialWeapon && unit == nullptr)
        return 0;
    if (checkRange != 0)
    {
        const CShort3& from = holder->GetPosition();
        const CShort3& to = target->GetPosition();
        if (to.GetLevel() != from.GetLevel() ||
            CellDistance(to.GetCellX() - from.GetCellX(), to.GetCellY() - from.GetCellY()) > GetRange())
            return 0;
    }
    if (unit != nullptr && !InTargetClasses(unit))
        return 0;
    const auto typeFlags = static_cast<uint32_t>(RecordWord(target, UnitTypeFields::UnitFlags));
    switch (kind)
    {
    case KindCapturing:
    case KindTimedCapturing:
    {
        CPlayer* own = holder->GetPlayer();
        CPlayer* theirs = unit->GetPlayer();
        return (static_cast<uint32_t>(RecordWord(unit, TargetCaptureMask)) &
                static_cast<uint32_t>(Value(FieldCaptureMask, 0))) != 0 &&
                       (unit->GetScriptFlag() & ProtectNoCapture) == 0 && own != nullptr && theirs != nullptr &&
                       theirs->GetIff() != own->GetIff()
                   ? 1
                   : 0;
    }
    case KindConversion:
    case KindRandConversion:
        if (unit->GetMovementKind() == FlyingMovementKind || unit == holder ||
            (static_cast<uint32_t>(RecordWord(unit, TargetConversionMask)) &
             static_cast<uint32_t>(Value(FieldConversionMask, 0))) == 0 ||
            (unit->GetScriptFlag() & ProtectNoConversion) != 0)
            return 0;
        return 1;
    case KindSpecialWeapon:
        return 1;
    case KindGetHP:
        return unit != holder && (typeFlags & TypeFlagNoDrain) == 0 ? 1 : 0;
    case KindSingleFreeze:
        return !IsAllied(unit) && (typeFlags & TypeFlagNoFreeze) == 0 ? 1 : 0;
    case KindBlindAttack:
        return !IsAllied(unit) && (typeFlags & TypeFlagNoFrenzy) == 0 ? 1 : 0;
    case KindHealing:
        return IsAllied(unit) && unit->GetHitPoints() < unit->GetMaxHitPoints() ? 1 : 0;
    default:
        return 0;
    }
}

int32_t CMagic::CanCastAt(int32_t x, int32_t y, int32_t level, int32_t checkRange)
{
    if (IsAvailable() == 0)
        return 0;
    CActive* holder = Caster();
    if (holder == nullptr || !IsCellInside(x, y))
        return 0;
    const CShort3& from = holder->GetPosition();
    if (checkRange != 0 && CellDistance(x - from.GetCellX(), y - from.GetCellY()) > GetRange())
        return 0;
    const bool onCasterLevel = checkRange == 0 || level == from.GetLevel();
    switch (GetMagicKind())
    {
    case KindStorm:
    case KindSeeing:
    case KindFireRain:
        return level == 0 && (checkRange == 0 || from.GetLevel() == 0) ? 1 : 0;
    case KindRemoveStormFireRain:
    {
        CPlayer* player = holder->GetPlayer();
        CW* world = player != nullptr ? player->GetWorld() : nullptr;
        return level == 0 && (checkRange == 0 || from.GetLevel() == 0) && world != nullptr &&
                       world->TestWeatherArea(x, y, nullptr, 0) != 0
                   ? 1
                   : 0;
    }
    case KindTeleportation:
        return IsCellPassable(x, y, level) ? 1 : 0;
    case KindWildAnimal:
        return onCasterLevel && IsCellPassable(x, y, level) ? 1 : 0;
    case KindOurHoldWildAnimal:
    {
        CMoveable* unit = CasterUnit();
        return onCasterLevel && IsCellPassable(x, y, level) &&
                       (unit == nullptr || unit->MaySummonCreature(KindOurHoldWildAnimal) != 0)
                   ? 1
                   : 0;
    }
    case KindTrap:
        return onCasterLevel && IsCellPassable(x, y, level) && CellCode(x, y, level) == 0 ? 1 : 0;
    case KindGhost:
        if (!onCasterLevel)
            return 0;
        if (level != 0 && !IsCellPassable(x, y, level))
            return 0;
        return 1;
    default:
        return 0;
    }
}

int32_t CMagic::CanCastAtEx(int32_t x, int32_t y, int32_t level, int32_t, int32_t checkRange)
{
    if (IsAvailable() == 0 || GetMagicKind() != KindFireWall)
        return 0;
    CActive* holder = Caster();
    if (holder == nullptr || !IsCellInside(x, y))
        return 0;
    const CShort3& from = holder->GetPosition();
    if (checkRange != 0 && CellDistance(x - from.GetCellX(), y - from.GetCellY()) > GetRange())
        return 0;
    return IsCellPassable(x, y, level) || CellCode(x, y, level) == BlockedCode ? 1 : 0;
}

void CMagic::SetReservedObject(CGeneric* object)
{
    if (m_pReservedObject != nullptr && m_pReservedObject != object)
        m_pReservedObject->SetReservedBySpell(false);
    SetCounted(m_pReservedObject, object);
    if (object != nullptr)
        object->SetReservedBySpell(true);
}

void CMagic::CancelReservation()
{
    if (m_bReserved != 0 && m_pReservedObject == nullptr)
    {
        const int32_t x = m_ptReserved[0];
        const int32_t y = m_ptReserved[1];
        const int32_t level = m_ptReserved[2];
        if (IsCellInside(x, y) && level >= 0 && level < CCellLayers::Levels)
        {
            uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
            if (CellOccupancy(word, level) == ReservedCode)
                word = WithCellOccupancy(word, level, 0);
        }
    }
    SetReservedObject(nullptr);
    m_bReserved = 0;
}

int32_t CMagic::ReserveCellNear(int32_t x, int32_t y, int32_t level, int32_t frontFirst)
{
    const auto isFree = [level](int32_t cx, int32_t cy)
    { return IsCellInside(cx, cy) && IsCellPassable(cx, cy, level) && CellCode(cx, cy, level) == 0; };
    int32_t fx = -1;
    int32_t fy = -1;
    bool found = isFree(x, y);
    if (found)
    {
        fx = x;
        fy = y;
    }
    if (!found && frontFirst != 0)
    {
        const CActive* holder = Caster();
        const int32_t eighth = holder != nullptr ? holder->GetDirection().x / 32 : 0;
        const int32_t cx = x + FrontOffsets[eighth][0];
        const int32_t cy = y + FrontOffsets[eighth][1];
        if (isFree(cx, cy))
        {
            fx = cx;
            fy = cy;
            found = true;
        }
    }
    for (int32_t d = 1; d <= SearchRings && !found; ++d)
    {
        const auto take = [&](int32_t cx, int32_t cy)
        {
            if (!found && isFree(cx, cy))
            {
                fx = cx;
                fy = cy;
                found = true;
            }
        };
        for (int32_t cx = x - d; cx <= x + d; ++cx)
            take(cx, y - d);
        for (int32_t cy = y - d; cy <= y + d; ++cy)
        {
            take(x - d, cy);
            take(x + d, cy);
        }
        for (int32_t cx = x - d; cx <= x + d; ++cx)
            take(cx, y + d);
    }
    if (!found)
        return 0;
    uint32_t& word = CellLayers().cellWord[CellIndex(fx, fy)];
    word = WithCellOccupancy(word, level, ReservedCode);
    m_bReserved = 1;
    m_ptReserved[0] = static_cast<uint16_t>(fx);
    m_ptReserved[1] = static_cast<uint16_t>(fy);
    m_ptReserved[2] = static_cast<uint16_t>(level);
    return 1;
}

void CMagic::PrepareSummon()
{
    CancelReservation();
    CActive* holder = Caster();
    if (holder == nullptr)
        return;
    const CShort3& at = holder->GetPosition();
    ReserveCellNear(at.GetCellX(), at.GetCellY(), at.GetLevel(), 1);
}

void CMagic::ShowCastEffectOn(CGeneric* object)
{
    const int32_t effectType = GetCastEffect();
    CActive* holder = Caster();
    CGeneric* target = StandIn(object);
    if (effectType == -1 || holder == nullptr || target == nullptr)
        return;
    CShort3 point = target->GetPosition();
    CMeshInfo* mesh = target->GetMainMesh();
    if (CShort3 slot; GetCastEffectPlacement() == 1 && mesh != nullptr &&
                      mesh->GetSlotPos(AttachmentSlot, target->GetDirection().x, slot) != 0 &&
                      slot.x != CMeshInfo::UnusedSlot)
        point.SetU(static_cast<uint16_t>(point.GetUX() + slot.GetUX()),
                   static_cast<uint16_t>(point.GetUY() + slot.GetUY()),
                   static_cast<uint16_t>(point.GetUZ() + slot.GetUZ()));
    C1020411* effect =
        C1020411::MakeOfType(effectType, ObjectEffectTag, point, CByte3(target->GetDirection().x, 0, 0),
                             static_cast<uint16_t>(holder->GetPlayerMask() | target->GetPlayerMask()));
    if (effect == nullptr)
        return;
    if (CMapObject* bound = target->AsMapObject())
        effect->SetTarget(bound, 1, 1);
    if (GetMagicKind() == KindConversion)
        SetCounted(m_pCastEffect, effect);
    effect->Release();
}

void CMagic::MakeCellEffect(int32_t x, int32_t y, int32_t level, int32_t traceTag, const CShort3& offset)
{
    const int32_t effectType = GetCastEffect();
    CActive* holder = Caster();
    if (effectType == -1 || holder == nullptr || !IsCellInside(x, y))
        return;
    int32_t z = level * LevelHeight;
    if (level == 0)
        z = CellLayers().height[CellIndex(x, y)] & 0x1FFF;
    const CShort3 point(static_cast<int16_t>(x * 256 + 128 + offset.x), static_cast<int16_t>(y * 256 + 128 + offset.y),
                        static_cast<int16_t>(z + offset.z));
    const auto mask = static_cast<uint16_t>(
        holder->GetPlayerMask() | CellLayers().blockPlayerMask[BlockIndex(x >> CCellLayers::BlockShift,
                                                                          y >> CCellLayers::BlockShift)]);
    if (CExpl* effect = CExpl::MakeOfType(effectType, traceTag, point, holder->GetDirection(), mask))
        effect->Release();
}

CBuilding* CMagic::TowerToTeleportInto(int32_t x, int32_t y, int32_t level) const
{
    CMoveable* unit = CasterUnit();
    if (unit == nullptr)
        return nullptr;
    CRefPtr<CMapObject> found;
    GetObjectInCell(x, y, level, found, unit);
    if (found == nullptr || !IsA(found->GetClassId(), ClassIds::Building))
        return nullptr;
    auto* building = static_cast<CBuilding*>(found.Get());
    if (!building->IsActive() || !building->IsTowerBuilding() || !building->CanTakeTowerUnit(unit) ||
        building->IsReservedBySpell())
        return nullptr;
    // The caster's side must see the building, or at least remember it.
    const CPlayer* player = unit->GetPlayer();
    const uint16_t mask = player != nullptr ? player->GetIff() : 0;
    if (building->IsSeenBy(mask) == 0 && FindGhostOf(building, mask) == nullptr)
        return nullptr;
    return building;
}

void CMagic::PrepareCastAt(int32_t x, int32_t y, int32_t level)
{
    const int32_t kind = GetMagicKind();
    int32_t ex = x;
    int32_t ey = y;
    CShort3 offset;
    CBuilding* tower = kind == KindTeleportation && IsCellInside(x, y) ? TowerToTeleportInto(x, y, level) : nullptr;
    if (tower != nullptr)
    {
        CancelReservation();
        SetReservedObject(tower);
        m_bReserved = 1;
        m_ptReserved[0] = static_cast<uint16_t>(x);
        m_ptReserved[1] = static_cast<uint16_t>(y);
        m_ptReserved[2] = static_cast<uint16_t>(level);
        offset = tower->GetTowerTop();
    }
    else if (kind == KindTeleportation || kind == KindWildAnimal || kind == KindOurHoldWildAnimal)
    {
        CancelReservation();
        if (ReserveCellNear(x, y, level, 0) != 0)
        {
            ex = m_ptReserved[0];
            ey = m_ptReserved[1];
        }
    }
    MakeCellEffect(ex, ey, level, CellEffectTag, offset);
    CActive* holder = Caster();
    if (kind == KindTeleportation && GetCastEffect() != -1 && holder != nullptr)
    {
        const CShort3& from = holder->GetPosition();
        const CShort3 point(static_cast<int16_t>(from.x + offset.x), static_cast<int16_t>(from.y + offset.y),
                            static_cast<int16_t>(from.z + offset.z));
        if (CExpl* effect = CExpl::MakeOfType(GetCastEffect(), TeleportStartEffectTag, point, holder->GetDirection(),
                                              holder->GetPlayerMask()))
            effect->Release();
    }
}

void CMagic::PrepareCastAtEx(int32_t x, int32_t y, int32_t level, int32_t)
{
    MakeCellEffect(x, y, level, CellEffectTag, CShort3());
}

void CMagic::AttachMagicEffect(CMoveable* unit, int32_t slot)
{
    const int32_t effectType = Value(FieldUnitEffect, -1);
    CActive* holder = Caster();
    if (unit == nullptr)
        return;
    CGeneric* present = slot == SlotParalysis  ? unit->GetParalysisEffect()
                        : slot == SlotConversion ? unit->GetConversionEffect()
                        : slot == SlotFrenzy     ? unit->GetFrenzyEffect()
                                                 : unit->GetLifeEffect();
    if (present != nullptr)
        return;
    if (effectType != -1)
    {
        CShort3 point = unit->GetPosition();
        CMeshInfo* mesh = unit->GetMainMesh();
        if (CShort3 at; Value(FieldUnitEffectAtSlot, 0) == 1 && mesh != nullptr &&
                        mesh->GetSlotPos(AttachmentSlot, unit->GetDirection().x, at) != 0 &&
                        at.x != CMeshInfo::UnusedSlot)
            point.SetU(static_cast<uint16_t>(point.GetUX() + at.GetUX()),
                       static_cast<uint16_t>(point.GetUY() + at.GetUY()),
                       static_cast<uint16_t>(point.GetUZ() + at.GetUZ()));
        const auto mask =
            static_cast<uint16_t>(unit->GetPlayerMask() | (holder != nullptr ? holder->GetPlayerMask() : 0));
        if (C1020411* effect = C1020411::MakeOfType(effectType, UnitEffectTag, point,
                                                    CByte3(unit->GetDirection().x, 0, 0), mask))
        {
            effect->SetTarget(unit, 1, 1);
            if (slot == SlotParalysis)
                unit->SetParalysisEffect(effect);
            else if (slot == SlotConversion)
                unit->SetConversionEffect(effect);
            else if (slot == SlotFrenzy)
                unit->SetFrenzyEffect(effect);
            else
                unit->SetLifeEffect(effect);
            effect->Release();
        }
    }
    if (slot == SlotLife && Value(FieldLifeEndEffect, -1) != -1)
        unit->SetLifeEndEffectType(Value(FieldLifeEndEffect, -1));
}

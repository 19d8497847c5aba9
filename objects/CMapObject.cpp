/*
 * Gives every object on the map its base behaviour: set-up from a type record, entering and
 * leaving the world's grid, damage and healing, attachment points, and saving. InitFromType fills
 * the hit points and mask first, then CreatePos places and registers the object; UnregisterNet
 * undoes this in reverse. A hit runs from Hit or HitAt through ApplyDamage, which lowers the hit
 * points and then ends in smoke, in KillWithEffect or in nothing. Virtual getters for armour,
 * damage factor and maximum are asked at each use, so a derived class changes the results without
 * replacing the rules.
 */
#include "objects/CMapObject.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/C411.h"
#include "objects/effects/CSmoke.h"
#include "objects/C80000000.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/NetNumbers.h"
#include "objects/TypeRecordFields.h"
#include "sound/services/CSoundService.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <utility>

namespace
{

constexpr int32_t SoundPass = 1;
// A moveable unit's class picks the percent of a scaled hit.
constexpr int32_t FieldSizeClass = UnitTypeFields::UnitClass;
// The percent table of a hit is indexed 0 to 3, so a record value outside that range is clamped
// before it is used as an index.
constexpr int32_t MaxSizeClass = 3;
constexpr int32_t MaxOverkill = 0xFFFF;

// (100 - armour) percent of each damage value, terms below 0 counted as 0, times the factor.
int64_t ArmouredDamage(const int32_t damage[CMapObject::DamageKinds], const uint16_t armour[CMapObject::DamageKinds],
                       int32_t factor)
{
    // Each kind is cut off at 0 by itself, so armour above 100 in one kind cannot eat the damage
    // of another: damage 50 and 50 against armour 20 and 150 gives 40 + 0 = 40. The 64-bit sum
    // keeps large damage values from overflowing.
    int64_t sum = 0;
    for (int32_t kind = 0; kind < CMapObject::DamageKinds; ++kind)
        sum += std::max<int64_t>((100 - int64_t{armour[kind]}) * damage[kind] / 100, 0);
    return sum * factor;
}

// The result is at least 1, so a change that goes through here cannot bring an object to 0 hit
// points. The inner max keeps the upper bound from falling below 1, which std::clamp does not
// allow.
uint16_t ClampHitPoints(int64_t value, int64_t maximum)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 1, std::max<int64_t>(maximum, 1)));
}

} // namespace

int32_t GetObjectPassCounter(int32_t pass)
{
    return pass == SoundPass ? SoundService().m_passCounter : RenderHooks().m_passCounter;
}

// Works out the damage with the same armour rule as ApplyDamage but leaves the target's hit points
// alone. A null target takes 0; a null percent table leaves the values unscaled.
int32_t ScaleDamageValues(const int32_t damage[5], const int32_t* percent, CMapObject* target)
{
    if (target == nullptr)
        return 0;
    int32_t values[CMapObject::DamageKinds];
    std::copy(damage, damage + CMapObject::DamageKinds, values);
    const CParRecord* record = target->GetTypeRecord();
    if (percent != nullptr && IsA(target->GetClassId(), ClassIds::Moveable) && record != nullptr)
    {
        const int32_t sizeClass = std::clamp(record->GetInt(FieldSizeClass), 0, MaxSizeClass);
        for (int32_t& value : values)
        {
            // The percent is a change, not a share: a value of 40 becomes 60 with 50 and 30 with
            // -25, and anything at or below -100 gives 0.
            const int64_t scaled = value + int64_t{value} * percent[sizeClass] / 100;
            value = static_cast<int32_t>(std::clamp<int64_t>(scaled, 0, INT32_MAX));
        }
    }
    uint16_t armour[CMapObject::DamageKinds];
    for (int32_t kind = 0; kind < CMapObject::DamageKinds; ++kind)
        armour[kind] = target->GetArmour(kind);
    return static_cast<int32_t>(
        std::clamp<int64_t>(ArmouredDamage(values, armour, target->GetDamageFactor()), INT32_MIN, INT32_MAX));
}

CMapObject::CMapObject() = default;

// Entries are already empty if the object went through Unlink or ReleaseGridProxy(-1); this gives
// back the references still held otherwise.
CMapObject::~CMapObject()
{
    for (int32_t i = GridProxies - 1; i >= 0; --i)
    {
        if (m_apProxies[i] != nullptr)
            std::exchange(m_apProxies[i], nullptr)->Release();
    }
}

uint32_t CMapObject::Unlink()
{
    ReleaseGridProxy(-1);
    return CGeneric::Unlink();
}

// An index past the end means the last entry (7 acts on entry 2), and an empty entry is passed
// over.
int32_t CMapObject::ReleaseGridProxy(int32_t index)
{
    const int32_t first = index < 0 ? 0 : std::min(index, GridProxies - 1);
    const int32_t last = index < 0 ? GridProxies - 1 : first;
    for (int32_t i = first; i <= last; ++i)
    {
        // The entry is emptied before the proxy is touched, so a call that comes back here during
        // the unlinking finds null and does not release it twice.
        C80000000* proxy = std::exchange(m_apProxies[i], nullptr);
        if (proxy == nullptr)
            continue;
        proxy->SetHolder(nullptr);
        if (proxy->IsLinked())
            proxy->Unlink();
        proxy->Release();
    }
    return 1;
}

// The order and width of the fields must match Load. A stream that is no archive cannot hold
// references, so each proxy becomes a zero word that Load reads and drops.
int CMapObject::Save(CStream& stream)
{
    CGeneric::Save(stream);
    stream.WriteUShort(m_wHitPoints).WriteUShort(m_wMaxHitPoints);
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    for (C80000000* proxy : m_apProxies)
    {
        if (archive != nullptr)
            archive->WriteObjectRef(proxy);
        else
            stream.WriteUInt(0);
    }
    // The stamps mark the object as visited by this machine's drawing and sound passes, which run as often as its
    // frames, and the minimap sign follows what the local side sees: the state hash leaves them out.
    const bool hashing = IsWritingStateHash();
    for (int32_t stamp : m_anPassStamps)
        stream.WriteInt(hashing ? 0 : stamp);
    stream.WriteInt(m_nSingleCell).WriteUShort(m_wPlayerMask).WriteInt(m_nLastSmokeTick).WriteByte(m_bExtra);
    stream.WriteUShort(m_wMovementKind).WriteInt(hashing ? 0 : m_nMapSign).WriteInt(m_nNetNumber).WriteInt(GetNetNumCounter());
    return StreamResult(stream);
}

int CMapObject::Load(CStream& stream)
{
    if (!CGeneric::Load(stream))
        return 0;
    stream.ReadUShort(m_wHitPoints).ReadUShort(m_wMaxHitPoints);
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    // The entries are overwritten without a release, so the object must hold no proxies when it is
    // loaded.
    for (C80000000*& proxy : m_apProxies)
    {
        proxy = nullptr;
        if (archive != nullptr)
            archive->ReadTypedCountedRef(proxy);
        else
        {
            uint32_t identity = 0;
            stream.ReadUInt(identity);
        }
    }
    for (int32_t& stamp : m_anPassStamps)
        stream.ReadInt(stamp);
    stream.ReadInt(m_nSingleCell).ReadUShort(m_wPlayerMask).ReadInt(m_nLastSmokeTick).ReadByte(m_bExtra);
    int32_t counter = 0;
    stream.ReadUShort(m_wMovementKind).ReadInt(m_nMapSign).ReadInt(m_nNetNumber).ReadInt(counter);
    // The counter is shared by all objects, so it is set only once the whole record has been read;
    // a failed read leaves it as it was. Each loaded object sets it again, and the last one read
    // decides.
    if (!StreamResult(stream))
        return 0;
    SetNetNumCounter(counter);
    return 1;
}

uint32_t CMapObject::GetClassId() const
{
    return ClassIds::MapObject;
}

int32_t CMapObject::InitFromType(int32_t typeId)
{
    if (!CGeneric::InitFromType(typeId))
        return 0;
    // Hit points and movement kind are taken only from a record whose class is a map object; with
    // any other record, or none, both are 0.
    const bool mapRecord = m_pTypeRecord != nullptr &&
                           IsA(static_cast<uint32_t>(m_pTypeRecord->GetInt(FieldClassId)), ClassIds::MapObject);
    m_wMaxHitPoints = mapRecord ? static_cast<uint16_t>(m_pTypeRecord->GetInt(FieldMaxHitPoints)) : 0;
    m_wHitPoints = m_wMaxHitPoints;
    m_nSingleCell = 1;
    // All sixteen bits set: until a narrower mask is given, the object counts as seen for any
    // player mask that is not 0.
    m_wPlayerMask = 0xFFFF;
    m_nLastSmokeTick = 0;
    m_wMovementKind = mapRecord ? static_cast<uint16_t>(m_pTypeRecord->GetInt(FieldMovementKind)) : 0;
    m_nMapSign = -1;
    return 1;
}

int32_t CMapObject::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t, int32_t registerFlag)
{
    CShort3 position;
    // The level goes into the top three bits of the height, so level 1 stands at 8192 and only
    // levels 0 to 7 fit in 16 bits.
    position.SetU(CellCentre(cellX), CellCentre(cellY), static_cast<uint16_t>(static_cast<uint32_t>(level) << 13));
    const int32_t result = SetPosition(position, CByte3(static_cast<uint8_t>(alpha), 0, 0), PositionEnter);
    // Registering comes after placing and does not depend on its result; the caller still gets
    // SetPosition's answer.
    if (registerFlag != 0)
    {
        RegisterNet(this);
        PickVariant();
    }
    return result;
}

// Clearing the placed flag keeps a later UnregisterNet from trying to leave the grid of a world
// that is gone. A call for another world changes nothing.
void CMapObject::ForgetGridWorld(const CW* world)
{
    if (m_pGridWorld == world)
    {
        m_pGridWorld = nullptr;
        m_flags &= ~FlagPlaced;
    }
}

int32_t CMapObject::UnregisterNet(int32_t mode)
{
    // Leaving the grid gives up the grid's reference, which may be the last one. This extra
    // reference keeps the object alive to the end, and its release supplies the answer.
    AddRef();
    ReleaseGridProxy(-1);
    if (mode == 0 && IsNetGame() != 0 && IsNetObject())
        RemoveNetNumEntry(this);
    if (IsPlaced())
        SetPosition(m_ptLoc, m_dir, PositionLeave);
    CGeneric::UnregisterNet(mode);
    return Release();
}

int32_t CMapObject::GetReenteredReferences() const
{
    // Having a number is not enough: the table may hold another object under it, and then no
    // reference is counted for this one.
    return m_nNetNumber != -1 && FindObjectByNetNum(m_nNetNumber) == this ? 1 : 0;
}

int32_t CMapObject::ReRegisterNet()
{
    return m_nNetNumber != -1 ? RegisterNet(this) : 0;
}

void CMapObject::AfterLoad()
{
    // Which grid holds a placed object is not saved: it is the world being loaded, whose grid the object was read
    // into. Without it the object's first move would leave its old entry behind in the grid.
    if (IsPlaced() && m_pGridWorld == nullptr)
        m_pGridWorld = CGame::GetCurrentWorld();
    ReRegisterNet();
}

void CMapObject::AddSlotOffset(int32_t slot, CShort3& out) const
{
    // Set before the checks, so that every early return leaves the plain position.
    out = m_ptLoc;
    CShort3 offset;
    // An empty slot adds nothing (its x reads -32768).
    if (m_pMesh == nullptr || m_pMesh->GetSlotPos(slot, m_dir.x, offset) == 0)
        return;
    // The sums wrap at 16 bits, which is how negative offsets work: -16 is stored as 65520, and
    // 1000 + 65520 wraps to 984.
    out.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + offset.GetUX()),
             static_cast<uint16_t>(m_ptLoc.GetUY() + offset.GetUY()),
             static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
}

void CMapObject::GetAttachPos(int32_t index, int32_t, int32_t, CShort3& out)
{
    AddSlotOffset(AttachSlot + index, out);
}

void CMapObject::GetCentrePos(CShort3& out)
{
    out = m_ptLoc;
    // The mesh height is counted once up to the centre and twice up to the top (GetTopHeight):
    // with height 100 at 2048, the centre is 2148 and the top 2248.
    const int32_t height = m_pMesh != nullptr ? m_pMesh->m_height : 0;
    out.SetU(m_ptLoc.GetUX(), m_ptLoc.GetUY(), static_cast<uint16_t>(m_ptLoc.GetUZ() + height));
}

int32_t CMapObject::GetMountPos(int32_t, int32_t, int32_t, CShort3& out)
{
    AddSlotOffset(AttachSlot, out);
    return 0;
}

int32_t CMapObject::GetImpactPos(const CShort3&, CShort3& out)
{
    AddSlotOffset(ImpactSlot, out);
    return 0;
}

void CMapObject::GetSlot40Pos(int32_t index, CShort3& out)
{
    AddSlotOffset(ImpactSlot + index, out);
}

CGeneric* CMapObject::GetMainObject()
{
    return IsLinked() ? this : nullptr;
}

// Asking is what marks the object: the first call in a pass stamps it with the counter, and
// further calls answer null until the counter changes.
CGeneric* CMapObject::GetMainObjectOnce(int32_t pass)
{
    if (!IsLinked() || pass < 0 || pass >= PassCounters)
        return nullptr;
    const int32_t counter = GetObjectPassCounter(pass);
    if (m_anPassStamps[pass] == counter)
        return nullptr;
    m_anPassStamps[pass] = counter;
    return this;
}

uint16_t CMapObject::GetPlayerMask()
{
    return m_wPlayerMask;
}

uint16_t CMapObject::GetHitPoints()
{
    return m_wHitPoints;
}

uint16_t CMapObject::GetMaxHitPoints()
{
    return m_wMaxHitPoints;
}

int32_t CMapObject::SetHolderObject(CGeneric*)
{
    return 0;
}

int32_t CMapObject::UsesSpecialMapSymbol()
{
    return 0;
}

int32_t CMapObject::GetTypeBits8to11()
{
    // The bits stay in their place and are not shifted down: 0x1234 answers 0x200.
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(FieldTypeBits) & 0xF00 : 0;
}

bool CMapObject::IsNetObject()
{
    return true;
}

bool CMapObject::IsFindable()
{
    return true;
}

CMapObject* CMapObject::Hit(const CShort3& impact, int32_t slot, const int32_t* damage, int32_t)
{
    uint16_t armour[DamageKinds];
    for (int32_t kind = 0; kind < DamageKinds; ++kind)
        armour[kind] = GetArmour(kind);
    return ApplyDamage(impact, slot, damage, armour);
}

CMapObject* CMapObject::HitAt(CGeneric*, const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra)
{
    // The qualified call runs this class's Hit even when a derived class overrides it; such a
    // class must override HitAt too if shots are to follow its rule.
    return CMapObject::Hit(impact, slot, damage, extra);
}

CMapObject* CMapObject::ApplyDamage(const CShort3& impact, int32_t slot, const int32_t* damage,
                                    const uint16_t armour[DamageKinds])
{
    // Without damage values the amount is exactly the hit points left, past armour and damage
    // factor alike.
    const int64_t amount = damage != nullptr ? ArmouredDamage(damage, armour, GetDamageFactor()) : m_wHitPoints;
    if (amount > 0)
    {
        // A hit the armour absorbs entirely leaves the tick alone and raises no OnDamaged.
        // OnDamaged runs before the subtraction, so an override still sees the old hit points.
        m_nLastDamageTick = static_cast<int64_t>(CGame::GetGameTick());
        OnDamaged();
    }
    const int32_t before = m_wHitPoints;
    m_wHitPoints = static_cast<uint16_t>(std::max<int64_t>(before - amount, 0));
    if (m_wHitPoints > 0)
    {
        const int32_t smokeType = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldDamageSmoke, -1) : -1;
        const uint32_t tick = CGame::GetGameTick();
        // Smoke needs less than half the maximum, rounded down (49 or less of 101), and more than
        // SmokeInterval ticks since the last: after tick 500, tick 601 is the earliest. The hit
        // itself need not have done damage.
        if (m_wHitPoints < (GetMaxHitPoints() >> 1) && smokeType != -1 &&
            static_cast<int64_t>(tick) - m_nLastSmokeTick > SmokeInterval)
        {
            m_nLastSmokeTick = static_cast<int32_t>(tick);
            SpawnDamageSmoke(impact, slot);
        }
        return nullptr;
    }
    // What the hit had left over: 130 damage on 100 hit points gives an overkill of 30.
    const int32_t overkill = static_cast<int32_t>(std::min<int64_t>(amount - before, MaxOverkill));
    // An object that is inactive, or unplaced without CanDieUnplaced, is not killed: it stays at 0
    // hit points and the caller gets null.
    if (IsActive() && (IsPlaced() || CanDieUnplaced()))
    {
        KillWithEffect(overkill);
        return this;
    }
    return nullptr;
}

int32_t CMapObject::SpawnDamageSmoke(const CShort3& impact, int32_t slot)
{
    auto* smoke = new CSmoke(SmokeTraceTag, m_ptLoc);
    if (smoke == nullptr)
        return 0;
    if (!smoke->InitFromType(m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldDamageSmoke, -1) : -1))
        return smoke->Release();
    smoke->SetPlayerMask(m_wPlayerMask);
    CShort3 position;
    if (slot == -1)
        GetImpactPos(impact, position);
    else
        GetSlot40Pos(slot, position);
    // Entering the grid gives the smoke a second holder, so the release at the end drops only the
    // reference from its creation.
    smoke->SetPosition(position, m_dir, PositionEnter);
    smoke->RandomizeFromPos();
    // Smoke of a moving or flying object follows it; for anything else it stays where it was put.
    if (IsA(GetClassId(), ClassIds::Moveable) || IsFlyingKind() != 0)
    {
        smoke->SetFollowPosition();
        smoke->Follow(this);
    }
    return smoke->Release();
}

int32_t CMapObject::GetDamageFactor()
{
    return 1;
}

void CMapObject::UpdateSeenMasks(int32_t) {}

int32_t CMapObject::IsSeenBy(uint16_t playerMask)
{
    // Answers the shared bits, not 1: test it against 0.
    return playerMask & m_wPlayerMask;
}

void CMapObject::SetPlayerMask(uint16_t mask)
{
    m_wPlayerMask = mask;
}

bool CMapObject::CountsAsUnowned()
{
    return false;
}

int32_t CMapObject::GetTopHeight()
{
    return m_ptLoc.GetUZ() + 2 * (m_pMesh != nullptr ? m_pMesh->m_height : 0);
}

void CMapObject::SetHitPoints(uint16_t hitPoints)
{
    m_wHitPoints = hitPoints;
}

int32_t CMapObject::ChangeMaxHitPoints(int32_t delta, int32_t raise)
{
    const int64_t change = raise != 0 ? int64_t{delta} : -int64_t{delta};
    // The maximum changes first because the hit points are then clamped to the new one. Lowering
    // 30 of 100 by 40 leaves 1 of 60.
    m_wMaxHitPoints = ClampHitPoints(m_wMaxHitPoints + change, MaxHitPointValue);
    m_wHitPoints = ClampHitPoints(m_wHitPoints + change, GetMaxHitPoints());
    return 1;
}

int32_t CMapObject::AddHitPoints(int32_t delta)
{
    m_wHitPoints = ClampHitPoints(int64_t{m_wHitPoints} + delta, MaxHitPointValue);
    m_wMaxHitPoints = ClampHitPoints(int64_t{m_wMaxHitPoints} + delta, MaxHitPointValue);
    // Takes effect when the hit points were above the maximum before, or when a derived
    // GetMaxHitPoints answers less than the stored value.
    if (m_wHitPoints > GetMaxHitPoints())
        m_wHitPoints = GetMaxHitPoints();
    return 1;
}

int32_t CMapObject::Heal(int32_t amount)
{
    const int32_t maximum = GetMaxHitPoints();
    // At or above the maximum nothing is changed. A negative amount lowers the hit points, down to
    // 0 at the least, without killing the object.
    if (m_wHitPoints < maximum)
        m_wHitPoints = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{m_wHitPoints} + amount, 0, maximum));
    return m_wHitPoints >= maximum ? 1 : 0;
}

void CMapObject::SetMaxHitPoints(uint16_t value)
{
    m_wMaxHitPoints = value;
    // Hit points only follow downwards: a higher maximum leaves them as they are.
    if (m_wHitPoints > GetMaxHitPoints())
        m_wHitPoints = GetMaxHitPoints();
}

uint16_t CMapObject::GetArmour(int32_t kind)
{
    // No record or an unknown kind means no armour, so that damage counts in full.
    if (m_pTypeRecord == nullptr || kind < 0 || kind >= DamageKinds)
        return 0;
    return static_cast<uint16_t>(m_pTypeRecord->GetInt(FieldArmour + kind));
}

void CMapObject::GetPositionAndAlpha(CShort3& position, uint8_t& alpha)
{
    position = m_ptLoc;
    alpha = m_dir.x;
}

bool CMapObject::IsObstacle(int32_t)
{
    return false;
}

int32_t CMapObject::GetPositionForCell(CShort3& position, int32_t, int32_t)
{
    position = m_ptLoc;
    return 1;
}

void CMapObject::SetExtraByte(uint8_t value)
{
    m_bExtra = value;
}

void CMapObject::SetSnowCover(uint8_t cover)
{
    m_bExtra = cover;
}

void CMapObject::OnDamaged() {}

bool CMapObject::IsExcludedFromLookups()
{
    return false;
}

int32_t CMapObject::IsConfined()
{
    return 0;
}

void CMapObject::ShowOnMap(int32_t) {}

uint8_t ExplosionCellMark(int32_t flags, int32_t level)
{
    // Flag 0x10 wins when both are set. Only the lowest bit of the level counts, so level 2 shares
    // bit 0 with level 0 and level 3 shares bit 1 with level 1.
    if ((flags & 0x10) != 0)
        return static_cast<uint8_t>(1u << (level & 1));
    if ((flags & 0x20) != 0)
        return 4;
    return 0;
}

void CMapObject::MarkCellForPassive()
{
    constexpr int32_t FieldEffectFlags = 34;
    const CParRecord* record = GetParamRecord(GetTypeId());
    if (record == nullptr)
        return;
    // The mark is added to the bits already in the cell; a type with neither flag adds 0 and
    // changes nothing.
    CellLayers().flags[CellIndex(m_ptLoc.GetCellX(), m_ptLoc.GetCellY())] |=
        ExplosionCellMark(record->GetIntOr(FieldEffectFlags, 0), m_ptLoc.GetLevel());
}

/*
 * Runs explosions from creation to removal. A creator picks a type, builds the object, sets it up
 * from its record, then places it and marks its cell; Step is then called per tick and answers 0
 * once the explosion has left the map. Two courses share the same members: with a particle set the
 * end comes when the particles run out, without one when the tick count does. Start and end spawn
 * smoke, remains and follow-ups, and the cell mark ties these to PickExplosionType. C1020411 runs
 * the same steps first and then moves after its target.
 */
#include "objects/CExpl.h"

#include "app/state/GameFlowValues.h"
#include "core/CStream.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "core/NetTraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CParticleSet.h"
#include "objects/AnchorPlacement.h"
#include "objects/CActive.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "objects/units/UnitStreams.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr uint8_t VisualStateBit = 0x1;

int32_t Tick()
{
    return static_cast<int32_t>(g_nGameTick.load());
}

// A type without a record has no flags, so it is neither limited to one per cell nor drawn at
// random.
int32_t FlagsOf(int32_t typeId)
{
    const CParRecord* record = GetParamRecord(typeId);
    return record != nullptr ? record->GetIntOr(CExpl::FieldFlags, 0) : 0;
}

// The cell byte's bit an explosion of these flags sets at a level (0 none).
uint8_t CellMarkBit(int32_t flags, int32_t level)
{
    return ExplosionCellMark(flags, level);
}

// Answers a reference into the shared cell layer, so writing through it changes the map itself.
uint8_t& CellByte(const CShort3& position)
{
    return CellLayers().flags[CellIndex(position.GetCellX(), position.GetCellY())];
}

// Checks the record's class before building, so that a type of another class never sets up a T.
// Placing comes before marking, because the mark belongs to the cell the effect stands on. The
// creation reference passes to the caller; a failed set-up drops it here.
template <class T>
T* MakeEffect(uint32_t classId, int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
              uint16_t playerMask)
{
    if (typeId < 0)
        return nullptr;
    const CParRecord* record = GetParamRecord(typeId);
    if (record == nullptr || !IsA(static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)), classId))
        return nullptr;
    T* effect = new T(traceTag, position);
    if (effect == nullptr)
        return nullptr;
    if (effect->InitFromType(typeId) == 0)
    {
        effect->Release();
        return nullptr;
    }
    effect->SetPlayerMask(playerMask);
    effect->SetPosition(position, direction, 1);
    effect->MarkCellForPassive();
    return effect;
}

int16_t Round16(double value)
{
    return static_cast<int16_t>(std::lround(value));
}

} // namespace

// A type id holds its category in bits 16 to 30 and its record in the low 16 bits. For type
// 0x30005 in a category of 4 records, a draw of 10 gives 10 % 4 = 2 and so type 0x30002. The draw
// is made before the cell is looked at, so a refused explosion uses up a number of the stream as
// well.
bool PickExplosionType(int32_t typeId, const CShort3& position, int32_t& outTypeId)
{
    outTypeId = typeId;
    const int32_t flags = FlagsOf(typeId);
    if ((flags & CExpl::FlagOnePerCell) == 0)
        return true;
    const auto& categories = CParamDatabase::Instance().GetCategories();
    const int32_t category = (typeId >> 16) & 0x7FFF;
    const int32_t count = category < categories.GetSize() ? categories[category].GetCount() : 0;
    if (count > 0)
        outTypeId = (typeId & ~0xFFFF) | (GameRand2(152) % count);
    // The flags are read again from the drawn record, which may mark another bit than the type
    // asked for. A record that marks no bit is not held back by the cell.
    const uint8_t bit = CellMarkBit(FlagsOf(outTypeId), position.GetLevel());
    return bit == 0 || (CellByte(position) & bit) == 0;
}

CExpl::CExpl(int32_t traceTag, const CShort3& position) : CExpl(Quiet{}, traceTag, position)
{
    NetTraceLog6("CEx: %d 0x%x0x%x0x%x %d\n", traceTag, position.GetUX(), position.GetUY(), position.GetUZ(), Tick());
}

CExpl::CExpl(int32_t traceTag) : m_nTraceTag(traceTag), m_wAnchorKey(AnchorKey)
{
    NetTraceLog6("CEx: %d %d\n", traceTag, Tick());
}

CExpl::CExpl(Quiet, int32_t traceTag, const CShort3& position)
    : m_nTraceTag(traceTag), m_builtAt(position), m_wAnchorKey(AnchorKey)
{
}

uint32_t CExpl::GetClassId() const
{
    return ClassIds::Expl;
}

int32_t CExpl::RecordValue(int32_t field, int32_t fallback) const
{
    const CParRecord* record = GetParamRecord(GetTypeId());
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

// Sets the starting state that Step relies on. A record number missing from its category falls
// back to record 0, for example 0x30009 to 0x30000; a category outside the database is left for
// the base class to judge.
int32_t CExpl::InitFromType(int32_t typeId)
{
    const auto& categories = CParamDatabase::Instance().GetCategories();
    const int32_t category = (typeId >> 16) & 0x7FFF;
    if (category < categories.GetSize() && categories[category].GetRecord(typeId & 0xFFFF) == nullptr)
        typeId &= ~0xFFFF;
    if (C411::InitFromType(typeId) == 0)
        return 0;
    m_nState = 0;
    // With particles, m_nState 1 means that the start spawns are still to come. The lifetime is
    // set to 0 because Step uses it as a counter of elapsed ticks here.
    if (m_pParticleSet != nullptr)
    {
        SetLifetime(0);
        m_nState = 1;
        return 1;
    }
    SetLifetime(RecordValue(FieldLifetime, 0));
    // Without particles, m_nState is the next animation frame to show; -1 means there is nothing
    // to animate, as with a mesh of a single frame.
    if (m_pMesh == nullptr || m_pMesh->m_frameCounts[0] <= 1)
        m_nState = -1;
    return 1;
}

int32_t CExpl::CreatePos(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

// The mark goes on after the base class has finished its own work on the loaded object.
void CExpl::AfterLoad()
{
    C411::AfterLoad();
    MarkCellForPassive();
}

// The level is the low four bits of the flags, so the flags from 0x10 up do not change it: 0x13
// gives 3.
int32_t CExpl::GetScreenEffectLevel()
{
    return RecordValue(FieldFlags, 0) & 0xF;
}

// An explosion carried by an active object has to leave through it, so that the carrier's
// equipment list does not keep it.
void CExpl::Remove()
{
    CGeneric* carrier = GetHolder();
    if (carrier != nullptr && IsA(carrier->GetClassId(), ClassIds::Active))
        static_cast<CActive*>(carrier)->RemoveEquipment(this);
    else
        UnregisterNet(0);
}

int32_t CExpl::Step(int32_t)
{
    // The particle course first waits out any ticks left, then makes the start spawns once, then
    // steps the particles until they answer 0. m_nLifetime counts up on each pass, waiting
    // included, so the visual tick is measured from the first step.
    if (m_pParticleSet != nullptr)
    {
        if (m_nLifetime == RecordValue(FieldVisualTick, -1))
            SetStateFlagsAndTick(VisualStateBit);
        ++m_nLifetime;
        if (m_nTicksLeft > 0)
        {
            --m_nTicksLeft;
            return 1;
        }
        if (m_nState != 0)
        {
            m_nState = 0;
            SpawnOnStart();
        }
        if (StepParticles() != 0)
            return 1;
        SpawnOnEnd();
        Remove();
        return 0;
    }
    // With no ticks at all, as for a record of lifetime 0, the explosion ends on its first step:
    // the end spawns are made, the start spawns are not.
    if (m_nTicksLeft <= 0)
    {
        SpawnOnEnd();
        Remove();
        return 0;
    }
    // The count is still full, so this is the first step; the test must come before the count goes
    // down.
    if (m_nTicksLeft == m_nLifetime)
    {
        NetTraceLog6("CExpl::Step: first: pos=(0x%x, 0x%x, 0x%x), tick=%d\n", m_ptLoc.GetUX(), m_ptLoc.GetUY(),
                     m_ptLoc.GetUZ(), Tick());
        SpawnOnStart();
    }
    // Elapsed ticks are the lifetime less those left: 10 with 7 left is 3. The default -1 is never
    // reached, so a record without the field triggers nothing.
    if (m_nLifetime - m_nTicksLeft == RecordValue(FieldVisualTick, -1))
        SetStateFlagsAndTick(VisualStateBit);
    // A count of 3 lasts three steps: the first makes the start spawns, the third the end spawns
    // and the removal.
    if (--m_nTicksLeft == 0)
    {
        SpawnOnEnd();
        NetTraceLog6("CExpl::Step: last: pos=(0x%x, 0x%x, 0x%x), tick=%d\n", m_ptLoc.GetUX(), m_ptLoc.GetUY(),
                     m_ptLoc.GetUZ(), Tick());
        Remove();
        return 0;
    }
    if (m_nState >= 0)
    {
        // A mesh of 4 frames shows 0 to 3 on successive steps; the step after that sets -1 and the
        // last frame stays.
        const int32_t frames = m_pMesh != nullptr ? std::max<int32_t>(1, m_pMesh->m_frameCounts[0]) : 1;
        if (m_nState < frames)
            SetAnimFrame(0, static_cast<uint16_t>(m_nState++));
        else
            m_nState = -1;
    }
    return 1;
}

void CExpl::SpawnOnStart()
{
    const uint16_t seen = GetPlayerMask();
    const int32_t smokeType = RecordValue(FieldSmoke, -1);
    if (const CParRecord* smokeRecord = smokeType != -1 ? GetParamRecord(smokeType) : nullptr)
    {
        // Both kinds go through the same set-up; the record's class decides which one is built and
        // under which trace tag.
        const bool fire = static_cast<uint32_t>(smokeRecord->GetInt(FieldClassId)) == ClassIds::SmokeFire;
        CSmoke* smoke = fire ? new CSmokeFire(SmokeFireTag, m_ptLoc) : new CSmoke(SmokeTag, m_ptLoc);
        if (smoke != nullptr)
        {
            if (smoke->InitFromType(smokeType) != 0)
            {
                smoke->SetPlayerMask(seen);
                smoke->SetPosition(m_ptLoc, m_dir, 1);
                smoke->RandomizeFromPos();
            }
            smoke->Release();
        }
    }
    const int32_t remainsType = RecordValue(FieldRemains, -1);
    if (remainsType != -1)
    {
        if (CGeneric* remains = CreateGameObject(remainsType, GetPlayer(), 1, 0))
        {
            if (CMapObject* mapObject = remains->AsMapObject())
                mapObject->SetPlayerMask(seen);
            const uint32_t classId = remains->GetClassId();
            // Remains are placed by what they are: a C40411 through its own Setup, passive objects
            // by cell, level and first direction byte, and others at the exact position.
            if (IsA(classId, ClassIds::C40411))
                static_cast<C40411*>(remains)->Setup(m_ptLoc, m_dir, 0);
            else if (IsA(classId, ClassIds::Passive))
                remains->CreatePos(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), m_dir.x, 0, 1);
            else
                remains->SetPosition(m_ptLoc, m_dir, 1);
            remains->Release();
        }
    }
    // A type limited to one per cell still has its mark on the cell now, which would refuse a
    // follow-up using the same bit. Its follow-up waits for SpawnOnEnd.
    if ((RecordValue(FieldFlags, 0) & FlagOnePerCell) == 0)
        SpawnFollowUp(FollowUpStartTag);
}

void CExpl::SpawnOnEnd()
{
    // Clears this explosion's bit and leaves the others: bit 0x04 keeps 0xFB of the byte. This has
    // to come before the follow-up, whose pick looks at the same byte.
    CellByte(m_ptLoc) &= static_cast<uint8_t>(~CellMarkBit(RecordValue(FieldFlags, 0), m_ptLoc.GetLevel()));
    if ((RecordValue(FieldFlags, 0) & FlagOnePerCell) != 0)
        SpawnFollowUp(FollowUpEndTag);
}

void CExpl::SpawnFollowUp(int32_t traceTag)
{
    const int32_t followUp = RecordValue(FieldFollowUp, -1);
    if (followUp == -1 || GetParamRecord(followUp) == nullptr)
        return;
    int32_t type = followUp;
    // The pick may swap the type for another record of its category, or refuse it because the cell
    // is taken; then no follow-up is made.
    if (!PickExplosionType(followUp, m_ptLoc, type))
        return;
    CExpl* next = new CExpl(traceTag, m_ptLoc);
    if (next == nullptr)
        return;
    if (next->InitFromType(type) != 0)
    {
        next->SetPlayerMask(GetPlayerMask());
        next->SetPosition(m_ptLoc, m_dir, 1);
        next->MarkCellForPassive();
    }
    next->Release();
}

void CExpl::EE()
{
    NetTraceLog6("CExpl::EE: pos=(0x%x, 0x%x, 0x%x), tick=%d\n", m_ptLoc.GetUX(), m_ptLoc.GetUY(), m_ptLoc.GetUZ(),
                 Tick());
    if (!IsPlaced())
        return;
    // Stopping the particles does not remove the explosion: Step goes on until they have run out,
    // and then makes the end spawns.
    if (m_pParticleSet != nullptr)
        m_pParticleSet->Stop();
    else
        Remove();
}

void CExpl::PE(int32_t value)
{
    NetTraceLog6("CExpl::PE: %d, pos=(0x%x, 0x%x, 0x%x), tick=%d\n", value, m_ptLoc.GetUX(), m_ptLoc.GetUY(),
                 m_ptLoc.GetUZ(), Tick());
    if (IsPlaced() && m_pParticleSet != nullptr)
        m_pParticleSet->SetPause(static_cast<uint8_t>(value));
}

int32_t CExpl::GetAttachPoint()
{
    return 7;
}

void CExpl::GetWorldPlacement(CShort3& position, CByte3& direction)
{
    PlaceAtCarrierAnchor(*this, GetAttachPoint(), m_wAnchorKey, m_ptAnchorOfs, position, direction);
}

int CExpl::Save(CStream& stream)
{
    if (C411::Save(stream) == 0)
        return 0;
    // The trace tag and the place it was built at are not written here. Load reads these fields in
    // the same order.
    stream.WriteInt(m_nState).WriteUShort(m_wAnchorKey);
    m_ptAnchorOfs.Save(stream);
    return stream.IsGood() ? 1 : 0;
}

int CExpl::Load(CStream& stream)
{
    if (C411::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_nState).ReadUShort(m_wAnchorKey);
    m_ptAnchorOfs.Load(stream);
    return stream.IsGood() ? 1 : 0;
}

CExpl* CExpl::MakeOfType(int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
                         uint16_t playerMask)
{
    return MakeEffect<CExpl>(ClassIds::Expl, typeId, traceTag, position, direction, playerMask);
}

C1020411::C1020411(int32_t traceTag, const CShort3& position) : CExpl(Quiet{}, traceTag, position)
{
    NetTraceLog6("CExEx: %d 0x%x0x%x0x%x %d\n", traceTag, position.GetUX(), position.GetUY(), position.GetUZ(),
                 Tick());
}

uint32_t C1020411::GetClassId() const
{
    return ClassIds::C1020411;
}

// Holds the target and notes where it stands, which Step compares against. With follow, the
// present offset is kept as angle, distance and height, so the explosion must already be placed.
// Bit 1 of m_bFollow means turning with the target, bit 2 sharing its visibility.
int32_t C1020411::SetTarget(CMapObject* target, int32_t follow, int32_t bound)
{
    m_pTarget = target;
    if (target != nullptr)
        m_ptTargetLast = target->GetPosition();
    if (follow != 0 && target != nullptr)
    {
        m_bFollow |= 1;
        const CShort3& at = target->GetPosition();
        // The difference is taken as a signed 16-bit number, so a target with the larger
        // coordinate gives a negative offset.
        const int32_t dx = static_cast<int16_t>(m_ptLoc.GetUX() - at.GetUX());
        const int32_t dy = static_cast<int16_t>(m_ptLoc.GetUY() - at.GetUY());
        m_bTargetDir = target->GetDirection().x;
        // Stored relative to the target's direction and wrapped to a byte: angle 10 with direction
        // 250 gives 16, and 16 + 250 wraps back to 10 in Step.
        m_bAngleOfs = static_cast<uint8_t>(DirectionAngle(dx, dy) - m_bTargetDir);
        const int32_t ax = std::abs(dx);
        const int32_t ay = std::abs(dy);
        // An estimate of the length without a square root: offsets 300 and 80 give 300 + 40 = 340.
        m_wDist = static_cast<uint16_t>(std::max(ax, ay) + std::min(ax, ay) / 2);
        m_shHeightOfs = static_cast<int16_t>(m_ptLoc.GetUZ() - at.GetUZ());
    }
    if (bound != 0)
        m_bFollow |= 2;
    return bound;
}

void C1020411::MoveToTarget(CMapObject* target)
{
    if (!IsPlaced())
        return;
    m_pTarget = target;
    if (target == nullptr)
        return;
    // Noting the new place keeps the next Step from adding this same move once more.
    m_ptTargetLast = target->GetPosition();
    SetPosition(m_ptTargetLast, m_dir, 3);
}

int32_t C1020411::Step(int32_t unused)
{
    if (CExpl::Step(unused) == 0)
        return 0;
    CMapObject* target = m_pTarget.Get();
    // A lost target ends the explosion at once and without end spawns, unless m_bKeep is set; then
    // it stays put and runs out its own course. Having no target from the start counts as lost
    // too.
    if (target == nullptr || !target->IsActive())
    {
        if (m_bKeep == 0)
        {
            m_pTarget.Clear();
            UnregisterNet(0);
            return 0;
        }
        m_pTarget.Clear();
        return 1;
    }
    const CShort3 at = target->GetPosition();
    const uint8_t direction = target->GetDirection().x;
    if ((m_bFollow & 1) != 0)
    {
        // The offset needs working out again only when the target has moved or turned.
        if (at == m_ptTargetLast && direction == m_bTargetDir)
            return 1;
        const int32_t a = (m_bAngleOfs + direction) & 255;
        CShort3 next;
        // Rebuilds the place from the target's: the stored angle turned by its direction gives the
        // x and y parts, and the height is added unturned.
        next.SetU(static_cast<uint16_t>(at.GetUX() + Round16(m_wDist * SinTable[a])),
                  static_cast<uint16_t>(at.GetUY() - Round16(m_wDist * CosTable[a])),
                  static_cast<uint16_t>(at.GetUZ() + m_shHeightOfs));
        SetPosition(next, CByte3(direction, m_dir.y, 0), 3);
        m_bTargetDir = direction;
    }
    else
    {
        if (at == m_ptTargetLast)
            return 1;
        CShort3 next;
        // Adds the target's move since the last step: a target going from x 1000 to 1016 takes an
        // explosion at 1200 to 1216.
        next.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + at.GetUX() - m_ptTargetLast.GetUX()),
                  static_cast<uint16_t>(m_ptLoc.GetUY() + at.GetUY() - m_ptTargetLast.GetUY()),
                  static_cast<uint16_t>(m_ptLoc.GetUZ() + at.GetUZ() - m_ptTargetLast.GetUZ()));
        SetPosition(next, m_dir, 3);
    }
    m_ptTargetLast = at;
    return 1;
}

void C1020411::UpdateSeenMasks(int32_t bit)
{
    CExpl::UpdateSeenMasks(bit);
    // Runs after the base class, so that for a bound explosion the target's mask has the last
    // word.
    if ((m_bFollow & 2) != 0 && m_pTarget.Get() != nullptr)
        SetPlayerMask(m_pTarget->GetPlayerMask());
}

uint32_t C1020411::Unlink()
{
    m_pTarget.Clear();
    return CExpl::Unlink();
}

int C1020411::Save(CStream& stream)
{
    if (CExpl::Save(stream) == 0)
        return 0;
    units::WriteRef(stream, m_pTarget.Get());
    m_ptTargetLast.Save(stream);
    stream.WriteByte(m_bFollow).WriteByte(m_bTargetDir).WriteByte(m_bAngleOfs).WriteUShort(m_wDist);
    stream.WriteShort(m_shHeightOfs).WriteByte(m_bKeep);
    return stream.IsGood() ? 1 : 0;
}

int C1020411::Load(CStream& stream)
{
    // Lets go of the old target first, so that a failed load does not keep it.
    m_pTarget.Clear();
    if (CExpl::Load(stream) == 0)
        return 0;
    units::ReadRef(stream, m_pTarget);
    m_ptTargetLast.Load(stream);
    stream.ReadByte(m_bFollow).ReadByte(m_bTargetDir).ReadByte(m_bAngleOfs).ReadUShort(m_wDist);
    stream.ReadShort(m_shHeightOfs).ReadByte(m_bKeep);
    return stream.IsGood() ? 1 : 0;
}

C1020411* C1020411::MakeOfType(int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
                               uint16_t playerMask)
{
    return MakeEffect<C1020411>(ClassIds::C1020411, typeId, traceTag, position, direction, playerMask);
}

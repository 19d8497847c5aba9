/*
 * Plays a timed chain of effects described by one record. Start looks up the record, runs the
 * stages due at once and, if some remain, joins the world's list, which holds a reference. Step
 * counts ticks and runs each stage when its delay comes; RunStage builds the effect that fits the
 * class of the stage's type, which may be another sequence. A save keeps the type and the
 * counters, and the record pointer is looked up again on load.
 */
#include "objects/CExplosionSequence.h"

#include "app/state/CGame.h"
#include "core/CStream.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "objects/C411.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "objects/CExpl.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeIdStreams.h"
#include "world/CW.h"

#include <cmath>

namespace
{

// Sequences started by the stages of the sequence steps now running (one game-logic thread).
int32_t s_nNesting = 0;

// The stage words.
constexpr int32_t StageType = 0;
// Ticks from the start of the sequence, not from the stage before.
constexpr int32_t StageDelay = 1;
// Added to the sequence's own direction, in 256 steps to a full turn.
constexpr int32_t StageAngle = 2;
// In quarter cells; 0 or less means the sequence's own place.
constexpr int32_t StageDistance = 3;
// A quarter cell in 1/256 cell.
constexpr int32_t QuarterCell = 64;

} // namespace

uint32_t CExplosionSequence::GetClassId() const
{
    return ClassIds::ExplosionSequence;
}

// Stages lie one after another in the record, StageWords fields each. A missing type reads as -1,
// which ends the chain, while the other words read as 0.
int32_t CExplosionSequence::StageValue(int32_t stage, int32_t word) const
{
    const int32_t fallback = word == StageType ? -1 : 0;
    return m_pRecord != nullptr ? m_pRecord->GetIntOr(FirstStageField + StageWords * stage + word, fallback) : fallback;
}

// Answers 0 when there is no world or no record. A record whose first stage is empty answers 1 but
// joins no list, as there is nothing to wait for.
int32_t CExplosionSequence::Start(int32_t typeId, CW* world, const CShort3& position, const CByte3& direction,
                                  int32_t playerMask)
{
    if (world == nullptr)
        world = CGame::GetCurrentWorld();
    m_typeId = typeId;
    m_ptPos = position;
    m_dir = direction;
    m_wPlayerMask = static_cast<uint16_t>(playerMask);
    m_pRecord = typeId != -1 ? GetParamRecord(typeId) : nullptr;
    if (world == nullptr || m_pRecord == nullptr)
        return 0;
    m_nTicks = 0;
    if (StageValue(0, StageType) == -1)
        return 1;
    m_nNextStage = 0;
    m_nNextDelay = StageValue(0, StageDelay);
    // A first delay of 0 is due now, so it runs inside this call. If that finishes the chain, the
    // world never gets to hold the sequence.
    if (m_nNextDelay == 0 && Step(world) == 0)
        return 1;
    // The world's list holds its own reference until the sequence ends.
    AddRef();
    world->AddAreaEffect(this);
    return 1;
}

// Answers 1 while stages remain and 0 after the last one. With delays 0, 0 and 5, the first call
// runs two stages and the sixth runs the third. Delays are matched for equality against a count
// that only rises, so a record has to list them in rising order, with equal ones allowed.
int32_t CExplosionSequence::Step(CW* world)
{
    const int32_t before = m_nTicks++;
    if (before != m_nNextDelay)
        return 1;
    for (;;)
    {
        if (m_nNextStage < 0 || m_nNextStage >= StageCount)
            return 0;
        RunStage(world, m_nNextStage);
        if (m_nNextStage == StageCount - 1 || StageValue(m_nNextStage + 1, StageType) == -1)
            return 0;
        ++m_nNextStage;
        m_nNextDelay = StageValue(m_nNextStage, StageDelay);
        // Compared with the tick of this call, since m_nTicks has already moved on; an equal delay
        // goes round the loop again.
        if (m_nNextDelay != before)
            return 1;
    }
}

CShort3 CExplosionSequence::SpawnPoint(CW* world, int32_t angleOffset, int32_t distance) const
{
    if (distance <= 0)
        return m_ptPos;
    const int32_t angle = (m_dir.x + angleOffset) & 255;
    // A distance of 3 is 3 * 64 = 192, three quarters of a cell.
    const double reach = static_cast<double>(distance) * QuarterCell;
    const int32_t x = m_ptPos.GetUX() + static_cast<int32_t>(std::lround(reach * SinTable[angle]));
    const int32_t y = m_ptPos.GetUY() - static_cast<int32_t>(std::lround(reach * CosTable[angle]));
    // Tested while the numbers are still signed 32-bit; after the cut to 16 bits a negative place
    // would look like a far one. A point off the map falls back to the sequence's own place.
    if (x < 0 || y < 0 || world == nullptr)
        return m_ptPos;
    const int32_t cellX = x >> 8;
    const int32_t cellY = y >> 8;
    const CInt4& area = world->m_rect;
    // The right and bottom edges are exclusive: with right 64, cell 63 is the last one allowed.
    if (cellX < area.left || cellX >= area.right || cellY < area.top || cellY >= area.bottom)
        return m_ptPos;
    CShort3 point;
    point.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), m_ptPos.GetUZ());
    return point;
}

// Does one stage; a missing record or a class without a branch below does nothing. Effects are set
// up before they are placed, and the local reference is dropped at the end even when the set-up
// fails.
void CExplosionSequence::RunStage(CW* world, int32_t stage)
{
    const int32_t type = StageValue(stage, StageType);
    const int32_t angleOffset = StageValue(stage, StageAngle);
    const CShort3 at = SpawnPoint(world, angleOffset, StageValue(stage, StageDistance));
    const CParRecord* record = type != -1 ? GetParamRecord(type) : nullptr;
    if (record == nullptr)
        return;
    const auto classId = static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId));
    if (IsA(classId, ClassIds::Expl))
    {
        // Built directly and not through PickExplosionType, so the type is used as the record
        // names it and a mark on the cell does not hold it back.
        auto* explosion = new CExpl(ExplosionTag);
        if (explosion == nullptr)
            return;
        if (explosion->InitFromType(type) != 0)
        {
            explosion->SetPlayerMask(m_wPlayerMask);
            explosion->SetPosition(at, m_dir, 1);
            explosion->MarkCellForPassive();
        }
        explosion->Release();
    }
    else if (IsA(classId, ClassIds::Smoke))
    {
        CSmoke* smoke = IsA(classId, ClassIds::SmokeFire) ? new CSmokeFire(SmokeFireTag) : new CSmoke(SmokeTag);
        if (smoke == nullptr)
            return;
        if (smoke->InitFromType(type) != 0)
        {
            smoke->SetPlayerMask(m_wPlayerMask);
            smoke->SetPosition(at, m_dir, 1);
            smoke->RandomizeFromPos();
        }
        smoke->Release();
    }
    else if (IsA(classId, ClassIds::C40411))
    {
        auto* debris = new C40411();
        if (debris == nullptr)
            return;
        if (debris->InitFromType(type) != 0)
        {
            debris->SetPlayerMask(m_wPlayerMask);
            // The debris is turned by the stage's angle, wrapped to a byte, while the other
            // effects keep the sequence's direction.
            debris->Setup(at, CByte3(static_cast<uint8_t>(m_dir.x + angleOffset), m_dir.y, m_dir.z), 0);
        }
        debris->Release();
    }
    else if (IsA(classId, ClassIds::Missile))
    {
        auto* missile = new CMissile();
        if (missile == nullptr)
            return;
        if (missile->InitFromType(type) != 0)
        {
            missile->SetPlayerMask(m_wPlayerMask);
            // The missile is not sent flying: it goes off at the stage's point.
            missile->ExplodeAt(at, m_dir);
        }
        missile->Release();
    }
    else if (IsA(classId, ClassIds::ExplosionSequence))
    {
        // A record may lead back to itself with delay 0: such a chain would start sequences without end inside
        // this very step.
        if (s_nNesting >= MaxNesting)
        {
            TraceLog("CExplosionSequence: nested sequence 0x%X not started, %d already running in this step\n", type,
                     s_nNesting);
            return;
        }
        auto* nested = new CExplosionSequence();
        if (nested == nullptr)
            return;
        // The count covers just this call, in which delay 0 stages run. A nested sequence that has
        // to wait is stepped later from the world's list, outside this count.
        ++s_nNesting;
        nested->Start(type, world, at, m_dir, m_wPlayerMask);
        --s_nNesting;
        nested->Release();
    }
}

int CExplosionSequence::Save(CStream& stream)
{
    if (CRefObject::Save(stream) == 0)
        return 0;
    WriteTypeIdAsName(stream, m_typeId);
    stream.WriteUShort(m_wPlayerMask);
    m_ptPos.Save(stream);
    stream.WriteByte(m_dir.x).WriteByte(m_dir.y).WriteByte(m_dir.z);
    stream.WriteInt(m_nTicks).WriteInt(m_nNextDelay).WriteInt(m_nNextStage);
    return stream.IsGood() ? 1 : 0;
}

int CExplosionSequence::Load(CStream& stream)
{
    if (CRefObject::Load(stream) == 0)
        return 0;
    ReadTypeIdByName(stream, m_typeId);
    // The pointer itself is not saved. Type ids are written by name, so the record is found again
    // in the present database.
    m_pRecord = m_typeId != -1 ? GetParamRecord(m_typeId) : nullptr;
    if (!stream.IsGood())
        return 0;
    if (m_pRecord == nullptr)
    {
        TraceLog("CExplosionSequence: saved type is not in the database\n");
        // Marks the stream as failed as well, so that a caller who checks the stream and not the
        // answer sees it too.
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    stream.ReadUShort(m_wPlayerMask);
    m_ptPos.Load(stream);
    stream.ReadByte(m_dir.x).ReadByte(m_dir.y).ReadByte(m_dir.z);
    stream.ReadInt(m_nTicks).ReadInt(m_nNextDelay).ReadInt(m_nNextStage);
    if (!stream.IsGood())
        return 0;
    // The next stage indexes the record's eight stages.
    if (m_nNextStage < 0 || m_nNextStage >= StageCount)
    {
        TraceLog("CExplosionSequence: saved next stage %d is no stage\n", m_nNextStage);
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    return 1;
}

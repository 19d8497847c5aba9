/*
 * Writes a particle set to a stream and reads it back, for saved games and for the state hash.
 * SaveArchive goes through WriteEntry to WriteParticle, and LoadArchive follows the same order
 * through ReadEntry and ReadParticle, so a field added on one side needs its twin at the same
 * place on the other. Definitions are stored as the entries' indices, not as pointers. LoadForm
 * chooses between this layout and the timer data of CParticleTimer, from which it keeps only the
 * pause and whether the effect was stopped.
 */
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "graphics/particles/CParticles.h"
#include "objects/CGeneric.h"
#include "objects/effects/CParticleTimer.h"

#include <cstdint>

namespace
{

// Any nonzero word counts as present. Callers also check the stream before they allocate or loop
// on the answer.
bool ReadPresence(CStream& stream)
{
    int32_t word = 0;
    stream.ReadInt(word);
    return word != 0;
}

// No length is written: ReadMatrix takes exactly as many floats as matrix.m holds.
void WriteMatrix(CStream& stream, const CParticleMatrix& matrix)
{
    for (const float value : matrix.m)
        stream.WriteFloat(value);
}

// The caller owns the result. A read that fails partway still returns the matrix, so the caller
// must check the stream before relying on its values.
CParticleMatrix* ReadMatrix(CStream& stream)
{
    auto* matrix = new CParticleMatrix;
    if (matrix == nullptr)
    {
        stream.SetState(CStream::StateFailure);
        return nullptr;
    }
    for (float& value : matrix->m)
        stream.ReadFloat(value);
    return matrix;
}

void WriteParticle(CStream& stream, const CParticle& p, bool hashing)
{
    // Each record says whether another follows: for three particles the entry writes 1 and the
    // records write 1, 1 and 0.
    stream.WriteInt(p.next != nullptr ? 1 : 0);
    stream.WriteShort(p.life).WriteByte(p.localOrientation).WriteByte(p.framePeriod);
    // The sign travels in the byte: -3 is written as 253, and ReadParticle casts it back.
    stream.WriteByte(static_cast<uint8_t>(p.frameSpan));
    stream.WriteInt(p.rotation != nullptr ? 1 : 0);
    if (p.rotation != nullptr)
        WriteMatrix(stream, *p.rotation);
    for (const float v : p.blend)
        stream.WriteFloat(v);
    for (const float v : p.colourBlend)
        stream.WriteFloat(v);
    stream.WriteFloat(p.blend4).WriteFloat(p.blend5).WriteFloat(p.speedFactor).WriteFloat(p.sizeFactor);
    for (const float v : p.velocity)
        stream.WriteFloat(v);
    // Whether a particle is drawn follows this machine's drawing, so the state hash leaves it out.
    stream.WriteByte(p.meshIndex).WriteByte(hashing ? 0 : p.drawn).WriteByte(static_cast<uint8_t>(p.frame));
    stream.WriteShort(p.age);
    for (const float v : p.position)
        stream.WriteFloat(v);
    for (const float v : p.angles)
        stream.WriteFloat(v);
}

// One particle record; null (the stream failed) when it cannot be read. more tells whether another follows.
CParticle* ReadParticle(CStream& stream, bool& more)
{
    auto* p = new CParticle;
    if (p == nullptr)
    {
        stream.SetState(CStream::StateFailure);
        return nullptr;
    }
    // The pointers must be null before the reads: the stream carries no definition pointer, and a
    // rotation is attached only when its flag says so.
    p->next = nullptr;
    p->particle = nullptr;
    p->rotation = nullptr;
    more = ReadPresence(stream);
    uint8_t span = 0;
    stream.ReadShort(p->life).ReadByte(p->localOrientation).ReadByte(p->framePeriod).ReadByte(span);
    p->frameSpan = static_cast<int8_t>(span);
    if (ReadPresence(stream) && stream.IsGood())
        p->rotation = ReadMatrix(stream);
    for (float& v : p->blend)
        stream.ReadFloat(v);
    for (float& v : p->colourBlend)
        stream.ReadFloat(v);
    stream.ReadFloat(p->blend4).ReadFloat(p->blend5).ReadFloat(p->speedFactor).ReadFloat(p->sizeFactor);
    for (float& v : p->velocity)
        stream.ReadFloat(v);
    uint8_t frame = 0;
    stream.ReadByte(p->meshIndex).ReadByte(p->drawn).ReadByte(frame).ReadShort(p->age);
    p->frame = static_cast<int8_t>(frame);
    for (float& v : p->position)
        stream.ReadFloat(v);
    for (float& v : p->angles)
        stream.ReadFloat(v);
    // One check covers the whole record, so a particle that broke off partway is deleted here and
    // does not enter the entry's list.
    if (!stream.IsGood())
    {
        delete p;
        return nullptr;
    }
    return p;
}

// When hashing, values that depend on this machine are written as 0 rather than skipped, which
// keeps the layout the same.
void WriteEntry(CStream& stream, const CParticlesEntry& e, bool hashing)
{
    stream.WriteInt(e.emitterIndex).WriteInt(e.particleIndex);
    stream.WriteInt(e.startStep).WriteInt(e.period).WriteInt(e.sampleLimit).WriteInt(e.loopPause).WriteInt(e.runs);
    stream.WriteFloat(e.countFactor).WriteFloat(e.colourFactor);
    stream.WriteInt(e.rotation != nullptr ? 1 : 0);
    if (e.rotation != nullptr)
        WriteMatrix(stream, *e.rotation);
    stream.WriteInt(e.hasFaceWeights ? 1 : 0);
    if (e.hasFaceWeights)
    {
        for (const float w : e.faceWeights)
            stream.WriteFloat(w);
    }
    stream.WriteInt(e.faceWeightStep);
    // The order of these four arrays is part of the layout and must match ReadEntry.
    for (const float (*values)[3] : {&e.basePosition, &e.baseAngles, &e.position, &e.angles})
    {
        for (const float v : *values)
            stream.WriteFloat(v);
    }
    stream.WriteInt(e.runsDone).WriteInt(e.stepInRun).WriteInt(e.sampleIndex);
    stream.WriteByte(e.startPending).WriteByte(e.placePending).WriteInt(e.wait);
    stream.WriteInt(e.first != nullptr ? 1 : 0);
    for (const CParticle* p = e.first; p != nullptr && stream.IsGood(); p = p->next)
        WriteParticle(stream, *p, hashing);
    // The thinning counter follows this machine's drawing as well.
    stream.WriteInt(e.particleCount).WriteInt(hashing ? 0 : e.thinning).WriteFloat(e.emissionRemainder);
}

// Expects a fresh entry, with no rotation and an empty list. On false the particles read so far
// are still in the entry, and LoadArchive clears the entries.
bool ReadEntry(CStream& stream, CParticlesEntry& e)
{
    stream.ReadInt(e.emitterIndex).ReadInt(e.particleIndex);
    stream.ReadInt(e.startStep).ReadInt(e.period).ReadInt(e.sampleLimit).ReadInt(e.loopPause).ReadInt(e.runs);
    stream.ReadFloat(e.countFactor).ReadFloat(e.colourFactor);
    if (ReadPresence(stream) && stream.IsGood())
        e.rotation = ReadMatrix(stream);
    e.hasFaceWeights = ReadPresence(stream);
    if (e.hasFaceWeights)
    {
        for (float& w : e.faceWeights)
            stream.ReadFloat(w);
    }
    stream.ReadInt(e.faceWeightStep);
    for (float (*values)[3] : {&e.basePosition, &e.baseAngles, &e.position, &e.angles})
    {
        for (float& v : *values)
            stream.ReadFloat(v);
    }
    stream.ReadInt(e.runsDone).ReadInt(e.stepInRun).ReadInt(e.sampleIndex);
    stream.ReadByte(e.startPending).ReadByte(e.placePending).ReadInt(e.wait);
    bool more = ReadPresence(stream);
    int32_t read = 0;
    while (more && stream.IsGood())
    {
        // Checked before each record, so exactly MaxSavedParticles can load and a flag for one
        // more fails the stream.
        if (read == CParticles::MaxSavedParticles || !stream.CheckCount(1, CParticles::MinParticleBytes))
        {
            TraceLog("particles: an entry of a saved game holds more particles than it can\n");
            stream.SetState(CStream::StateFailure);
            return false;
        }
        CParticle* p = ReadParticle(stream, more);
        if (p == nullptr)
            return false;
        e.Append(p);
        ++read;
    }
    // Read only to move past it in the stream.
    int32_t storedCount = 0;
    stream.ReadInt(storedCount).ReadInt(e.thinning).ReadFloat(e.emissionRemainder);
    // The list itself is the count: a stored count that disagrees cannot mislead the budget.
    e.particleCount = read;
    return stream.IsGood();
}

} // namespace

int CParticles::SaveArchive(CStream& stream) const
{
    const bool hashing = IsWritingStateHash();
    // The owner is the object being written, so its reference is its identity alone. An owner the archive has not
    // written (one saved inside another's data) is written as null rather than defined a second time here.
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    // A stream that is not an archive gets a 0 word instead of a reference, and LoadArchive makes
    // the same distinction when it reads.
    if (archive != nullptr && archive->IsWritten(m_owner))
        archive->WriteObjectRef(m_owner);
    else
        stream.WriteUInt(0);
    stream.WriteInt(m_stepCounter).WriteInt(static_cast<int32_t>(m_entries.size()));
    for (const CParticlesEntry& entry : m_entries)
    {
        if (!stream.IsGood())
            return 0;
        WriteEntry(stream, entry, hashing);
    }
    stream.WriteByte(m_paused).WriteByte(m_stopping).WriteInt(m_reserved);
    return stream.IsGood() ? 1 : 0;
}

int CParticles::LoadArchive(CStream& stream)
{
    // Cleared first, so that each failing return below leaves the set without entries instead of a
    // mix of old and new ones.
    m_entries.clear();
    m_fromTicksForm = 0;
    // The owner is the object that reads this set; a reference to any other object is not taken (the set holds
    // no count on its owner).
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
    {
        CSerializable* read = nullptr;
        archive->ReadObjectRef(read);
    }
    else
    {
        uint32_t none = 0;
        stream.ReadUInt(none);
    }
    int32_t count = 0;
    stream.ReadInt(m_stepCounter).ReadInt(count);
    if (!stream.IsGood())
        return 0;
    // Tested before the resize: -1 cast to size_t would ask for an enormous array.
    if (count < 0 || !stream.CheckCount(count, MinEntryBytes))
    {
        TraceLog("particles: a saved game names %d entries it cannot hold\n", count);
        stream.SetState(CStream::StateFailure);
        return 0;
    }
    m_entries.resize(static_cast<size_t>(count));
    for (CParticlesEntry& entry : m_entries)
    {
        if (!ReadEntry(stream, entry))
        {
            m_entries.clear();
            return 0;
        }
    }
    stream.ReadByte(m_paused).ReadByte(m_stopping).ReadInt(m_reserved);
    if (!stream.IsGood())
    {
        m_entries.clear();
        return 0;
    }
    return 1;
}

// Any form other than FormParticles is read as timer data. If that read fails, the set's own
// fields stay as they were.
int CParticles::LoadForm(CStream& stream, int32_t form)
{
    if (form == FormParticles)
        return LoadArchive(stream);
    // The form without particles: its entries only say whether the effect was stopped. Rebind starts it again.
    CParticleTimer ticks;
    if (ticks.Load(stream) == 0)
        return 0;
    m_entries.clear();
    m_fromTicksForm = 1;
    // The flag ends as 1 only if there is at least one entry and all are stopped: two stopped
    // entries give 1, one stopped and one running give 0, and no entries give 0.
    m_ticksFormStopped = ticks.GetEntries().empty() ? 0 : 1;
    for (const CParticleTimer::Entry& entry : ticks.GetEntries())
    {
        if ((entry.flags & CParticleTimer::EntryStopped) == 0)
            m_ticksFormStopped = 0;
    }
    m_paused = ticks.GetPause();
    return 1;
}

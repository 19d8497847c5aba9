/*
 * Stands in for a particle effect by counting how long it would last, without making particles.
 * SetupFromMesh makes one entry from an emitter mesh, and Step runs the entries down, answering 1
 * while something is still running and 0 when the owner may drop the set. Stop ends the emission
 * but leaves the pending steps to run out.
 */
#include "objects/effects/CParticleTimer.h"

#include "core/CStream.h"
#include "graphics/services/CMeshInfo.h"

CParticleTimer* CParticleTimer::SetupFromMesh(const CMeshInfo* mesh)
{
    if (mesh == nullptr || mesh->m_kind != CMeshInfo::KindParticleEmitter)
        return nullptr;
    auto* particles = new CParticleTimer();
    Entry entry;
    // A negative run length counts as 0, so such an emitter finishes on its first step unless it
    // is endless.
    entry.emitLeft = mesh->m_emitTicks > 0 ? mesh->m_emitTicks : 0;
    entry.flags = mesh->m_bEndlessEmitter ? EntryEndless : 0;
    particles->m_entries.push_back(entry);
    return particles;
}

// The stopped flag wins over the endless one.
bool CParticleTimer::IsEmitting(const Entry& entry)
{
    if ((entry.flags & EntryStopped) != 0)
        return false;
    return (entry.flags & EntryEndless) != 0 || entry.emitLeft > 0;
}

// An entry with 3 ticks to emit answers 1 for ten steps and 0 on the eleventh: three that emit,
// then eight that count the pending steps down.
int32_t CParticleTimer::Step()
{
    // A paused set reports itself as running, or its owner would take it for finished.
    if (m_bPause != 0)
        return 1;
    int32_t running = 0;
    for (Entry& entry : m_entries)
    {
        if (IsEmitting(entry))
        {
            if ((entry.flags & EntryEndless) == 0)
                --entry.emitLeft;
            entry.pending = ParticleLife;
        }
        else if (entry.pending > 0)
        {
            --entry.pending;
        }
        if (IsEmitting(entry) || entry.pending > 0)
            running = 1;
    }
    return running;
}

void CParticleTimer::Stop()
{
    for (Entry& entry : m_entries)
    {
        entry.flags |= EntryStopped;
        entry.emitLeft = 0;
    }
}

bool CParticleTimer::IsEndlessRunning() const
{
    for (const Entry& entry : m_entries)
    {
        if ((entry.flags & EntryEndless) != 0 && (entry.flags & EntryStopped) == 0)
            return true;
    }
    return false;
}

int32_t CParticleTimer::GetPendingCount() const
{
    int32_t pending = 0;
    for (const Entry& entry : m_entries)
        pending = entry.pending > pending ? entry.pending : pending;
    return pending;
}

int CParticleTimer::Save(CStream& stream)
{
    stream.WriteInt(static_cast<int32_t>(m_entries.size()));
    for (const Entry& entry : m_entries)
    {
        stream.WriteInt(entry.emitLeft).WriteInt(entry.pending).WriteUInt(entry.flags);
        // Three values fill 12 bytes; 34 zero words bring the entry to 148. Load skips the same
        // number.
        for (int32_t i = 12; i < EntryBytes; i += 4)
            stream.WriteUInt(0);
    }
    return stream.IsGood() ? 1 : 0;
}

int CParticleTimer::Load(CStream& stream)
{
    int32_t count = 0;
    stream.ReadInt(count);
    // The count is checked before the entries are allocated, so a damaged stream cannot ask for a
    // huge array.
    if (!stream.IsGood() || count < 0 || count > MaxEntries || !stream.CheckCount(count, EntryBytes))
        return 0;
    m_entries.assign(static_cast<size_t>(count), Entry());
    for (Entry& entry : m_entries)
    {
        stream.ReadInt(entry.emitLeft).ReadInt(entry.pending).ReadUInt(entry.flags);
        uint32_t unused = 0;
        for (int32_t i = 12; i < EntryBytes; i += 4)
            stream.ReadUInt(unused);
    }
    return stream.IsGood() ? 1 : 0;
}

CParticleSet* CParticleTimer::Clone(CGeneric*) const
{
    auto* copy = new CParticleTimer();
    copy->m_entries = m_entries;
    copy->m_bPause = m_bPause;
    return copy;
}

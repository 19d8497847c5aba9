#pragma once

#include "graphics/services/CParticleSet.h"

#include <cstdint>
#include <vector>

class CMeshInfo;
class CStream;

// An effect's particle set without particles, which the particle service makes while no particle system is
// installed (tools, logic tests) and for placeholder meshes: one entry per emitter mesh, emitting for the mesh's run
// length (or without end) and running until the particles it emitted last would have died. It is game state: the
// effect that owns it lives as long as it runs, so it is stepped on full ticks only and no graphics setting changes
// its length.
class CParticleTimer : public CParticleSet
{
public:
    // A particle lives this many steps.
    static constexpr int32_t ParticleLife = 8;
    // The size of an entry in the stream form.
    static constexpr int32_t EntryBytes = 148;
    // Entries a stream may hold at most.
    static constexpr int32_t MaxEntries = 64;

    CParticleTimer() = default;
    // Null unless the mesh is a particle emitter.
    static CParticleTimer* SetupFromMesh(const CMeshInfo* mesh);

    int32_t Step() override;
    void Stop() override;
    void SetPause(uint8_t pause) override { m_bPause = pause; }
    uint8_t GetPause() const { return m_bPause; }
    bool IsEndlessRunning() const override;
    // The largest pending count of the entries.
    int32_t GetPendingCount() const override;
    // The entry count, then the entries: ticks left to emit, steps until the last particle dies, flags (bit 0
    // endless, bit 1 stopped), zeros to the entry's size.
    int Save(CStream& stream) override;
    int Load(CStream& stream) override;
    CParticleSet* Clone(CGeneric* owner) const override;

    struct Entry
    {
        int32_t emitLeft = 0;
        int32_t pending = 0;
        uint32_t flags = 0;
    };
    static constexpr uint32_t EntryEndless = 0x1;
    static constexpr uint32_t EntryStopped = 0x2;
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    static bool IsEmitting(const Entry& entry);
    std::vector<Entry> m_entries;
    uint8_t m_bPause = 0;
};

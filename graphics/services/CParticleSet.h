#pragma once

#include <cstdint>

class CGeneric;
class CMeshInfo;
class CShort3;
class CStream;

// What the game logic holds of a particle emitter instance that draws an object's effect: the object owns it and
// steps it on the ticks that advance animations.
class CParticleSet
{
public:
    CParticleSet() = default;
    virtual ~CParticleSet() = default;
    CParticleSet(const CParticleSet&) = delete;
    CParticleSet& operator=(const CParticleSet&) = delete;

    // One step of the effect; not 0 while it goes on.
    virtual int32_t Step() = 0;
    // Emits no more: the live particles run out.
    virtual void Stop() {}
    // Non-zero: the effect is not stepped (it still counts as running).
    virtual void SetPause(uint8_t pause) { (void)pause; }
    // True while an emitter without end still emits.
    virtual bool IsEndlessRunning() const { return false; }
    // True when the effect goes on while the game is paused (a cursor effect of the interface).
    virtual bool RunsWhilePaused() const { return false; }
    // True when the set keeps a place of its own (it has no owner to stand on), and the move to another place.
    virtual bool HasOwnPlace() const { return false; }
    virtual void MoveTo(const CShort3& position) { (void)position; }
    // The steps until the particles emitted last have died (0: none alive).
    virtual int32_t GetPendingCount() const { return 0; }
    // The stream form the owning object writes and reads; answer 0 on failure.
    virtual int Save(CStream& stream)
    {
        (void)stream;
        return 1;
    }
    virtual int Load(CStream& stream)
    {
        (void)stream;
        return 1;
    }

    // The presence word an owner writes before the stream form (non-zero); the reader passes the word it read to
    // LoadForm, which reads the form that word names.
    static constexpr int32_t FormTicks = 1;
    static constexpr int32_t FormParticles = 2;
    virtual int32_t GetFormWord() const { return FormTicks; }
    virtual int LoadForm(CStream& stream, int32_t form) { return form == FormParticles ? 0 : Load(stream); }
    // After a load: binds what was read to the owner's mesh.
    virtual void Rebind(CMeshInfo* mesh) { (void)mesh; }
    // A copy for another owner; null when the set cannot be copied.
    virtual CParticleSet* Clone(CGeneric* owner) const
    {
        (void)owner;
        return nullptr;
    }
    // Entries and live particles with the bytes they take, for the object-size report.
    virtual void GetMemoryStats(int32_t& entries, int32_t& entryBytes, int32_t& particles, int32_t& particleBytes) const
    {
        entries = entryBytes = particles = particleBytes = 0;
    }

    // The interface tick at which a holder that steps the set once a tick (a placement preview) last stepped it;
    // -1 before the first step. Two holders of one set step it once.
    int64_t m_lastTickStepped = -1;
};

// Makes the particle sets of game objects. The particle system installs its own; this interface's bodies make the
// tick counters of CParticleTimer, which run an effect for as long as its mesh says without particles.
class CParticleService
{
public:
    virtual ~CParticleService() = default;
    // A set running the mesh's effect for owner; null when the mesh is no particle emitter.
    virtual CParticleSet* Setup(CGeneric* owner, CMeshInfo* mesh);
    // An empty set for owner, to load into.
    virtual CParticleSet* CreateEmpty(CGeneric* owner, CMeshInfo* mesh);
};

CParticleService& ParticleService();
// The owner's particle set for a mesh, or null.
CParticleSet* ParticlesSetup(CGeneric* owner, CMeshInfo* mesh);
// Reads the set an owner saved after the presence word form (non-zero) and binds it to the owner's mesh. Answers
// the set (null with ok false when the stream was damaged).
CParticleSet* ParticlesLoad(CGeneric* owner, CMeshInfo* mesh, CStream& stream, int32_t form, bool& ok);
// Writes the particle part of an owner's saved form: the set's form word (0 for none) and the set. A save for a
// player who joins a running game leaves an endless effect out unless keepEndless: the joining side starts it afresh
// from the mesh.
bool WriteOwnedParticles(CStream& stream, CParticleSet* set, bool keepEndless = false);
// Reads what WriteOwnedParticles wrote: set becomes the loaded set, or null when none was saved. False when the
// stream was damaged.
bool ReadOwnedParticles(CGeneric* owner, CMeshInfo* mesh, CStream& stream, CParticleSet*& set);

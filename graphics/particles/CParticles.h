#pragma once

#include "core/CShort3.h"
#include "graphics/services/CParticleSet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CEmiterDef;
class CGeneric;
class CObjectArchive;
class CParticleDef;
class CParticlesEmiter;
class CStream;

// A rotation kept with an entry or a particle: rows 0 to 2, columns 0 to 2 hold R(a, b, c); the other seven floats
// are 0 except element (3, 3), which is 1. Records come from a pool that does not clear them.
struct CParticleMatrix
{
    static constexpr uint32_t PoolOptions = 0x2; // locked, not cleared
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* slot);

    float m[16];

    CParticleMatrix();
    explicit CParticleMatrix(const float (&rows)[3][3]);
    void GetRows(float (&rows)[3][3]) const;
};

class CParticle
{
public:
    static constexpr uint32_t PoolOptions = 0x2; // locked, not cleared: every field is set by its maker
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* slot);

    ~CParticle();

    CParticle* next;
    CParticleDef* particle;
    int16_t life;
    uint8_t localOrientation;
    uint8_t framePeriod;
    int8_t frameSpan;
    CParticleMatrix* rotation;
    float blend[3];
    float colourBlend[3];
    float blend4;
    float blend5;
    float speedFactor;
    float sizeFactor;
    float velocity[3];
    uint8_t meshIndex;
    uint8_t drawn;
    int8_t frame;
    int16_t age;
    float position[3];
    float angles[3];
};

// One running emitter of a particle object: the emitter and particle definition of a pair, its timing and the live
// particles it emitted, oldest first.
class CParticlesEntry
{
public:
    CParticlesEntry() = default;
    ~CParticlesEntry();
    CParticlesEntry(const CParticlesEntry&) = delete;
    CParticlesEntry& operator=(const CParticlesEntry&) = delete;
    CParticlesEntry(CParticlesEntry&& other) noexcept;
    CParticlesEntry& operator=(CParticlesEntry&& other) noexcept;

    // Deletes every particle of the list.
    void FreeParticles();
    // Appends a particle at the end of the list.
    void Append(CParticle* particle);

    int32_t emitterIndex = 0;
    CEmiterDef* emitter = nullptr;
    int32_t particleIndex = 0;
    CParticleDef* particle = nullptr;
    int32_t startStep = 0;
    int32_t period = 0;
    int32_t sampleLimit = 0;
    int32_t loopPause = 0;
    int32_t runs = 0;
    float countFactor = 0.0f;
    float colourFactor = 0.0f;
    CParticleMatrix* rotation = nullptr;
    bool hasFaceWeights = false;
    float faceWeights[6] = {};
    int32_t faceWeightStep = 0;
    float basePosition[3] = {};
    float baseAngles[3] = {};
    float position[3] = {};
    float angles[3] = {};
    int32_t runsDone = 0;
    int32_t stepInRun = 0;
    int32_t sampleIndex = 0;
    uint8_t startPending = 0;
    uint8_t placePending = 0;
    int32_t wait = 0;
    CParticle* first = nullptr;
    CParticle* last = nullptr;
    int32_t particleCount = 0;
    int32_t thinning = 0;
    float emissionRemainder = 0.0f;

private:
    void Free();
};

// The running instance of a particle effect: one entry per usable pair of its emitter mesh. The owner steps it once
// per game tick, saves and loads it with itself and rebinds it to its mesh after a load. Random numbers come from
// the particle streams: with an owner from streams 8 and 10, without one from 9 and 11.
class CParticles : public CParticleSet
{
public:
    static constexpr int32_t EndlessRuns = 2147483647;
    // Particles one entry of a saved game may hold at most.
    static constexpr int32_t MaxSavedParticles = 65536;
    // The least sizes of a saved entry and particle, which bound the counts a stream can hold.
    static constexpr int32_t MinEntryBytes = 130;
    static constexpr int32_t MinParticleBytes = 94;

    CParticles() = default;
    explicit CParticles(CGeneric* owner) : m_owner(owner) {}
    ~CParticles() override;

    // Builds the entries from the mesh's usable pairs; 1 when at least one was made. 0 leaves the entries as they
    // were and holds no mesh and no owner.
    int32_t SetupFromMesh(CGeneric* owner, CParticlesEmiter* mesh);
    // A deep copy of source for another owner; shares no record with it.
    void CopyFrom(CGeneric* owner, const CParticles& source);
    // After a load: holds the mesh and points the entries at its definitions; entries whose indexes the mesh does
    // not have are dropped. A mesh that is not an emitter leaves no entry.
    void RebindMesh(CParticlesEmiter* mesh);
    void StopEmission();
    int32_t HasEndlessEmission() const;
    // The owner's place: its position and direction (the second and third angle bytes stay as the caller set them).
    virtual void GetPlace(CShort3& position, uint8_t (&angles)[3]) const;
    virtual int32_t IsRing() const { return 0; }

    // The stream form: owner reference, step counter, entries, the two flags and the reserved word.
    int SaveArchive(CStream& stream) const;
    // Reads the stream form; a damaged record fails (0) and leaves the object without entries.
    int LoadArchive(CStream& stream);

    // The particle set interface.
    int32_t Step() override;
    void Stop() override { StopEmission(); }
    void SetPause(uint8_t pause) override { m_paused = pause; }
    bool IsEndlessRunning() const override { return HasEndlessEmission() != 0; }
    int32_t GetPendingCount() const override;
    int Save(CStream& stream) override { return SaveArchive(stream); }
    int Load(CStream& stream) override { return LoadArchive(stream); }
    int32_t GetFormWord() const override { return FormParticles; }
    int LoadForm(CStream& stream, int32_t form) override;
    void Rebind(CMeshInfo* mesh) override;
    CParticleSet* Clone(CGeneric* owner) const override;
    void GetMemoryStats(int32_t& entries, int32_t& entryBytes, int32_t& particles,
                        int32_t& particleBytes) const override;

    // One step of one entry, of its particles, and of one particle (1 keep, 0 it ended).
    int32_t StepEntry(CParticlesEntry& entry);
    int32_t StepParticles(CParticlesEntry& entry);
    int32_t UpdateParticle(CParticle& particle, const int32_t (&rect)[4]);
    // The birth of one particle of an entry; 0 when the shape or the budget refuses it.
    int32_t CreateParticle(CParticlesEntry& entry, const CEmiterDef& emitter);
    // Cumulative face weights of a box a x b x c for a face mask (bit i: face i).
    static void ComputeFaceWeights(float (&w)[6], float a, float b, float c, int32_t mask);
    static void ComputeFlatFaceWeights(float (&w)[6], float a, float b, float c, int32_t mask, int32_t i, int32_t j,
                                       const int32_t (&list)[4]);

    CGeneric* GetOwner() const { return m_owner; }
    CParticlesEmiter* GetMesh() const { return m_mesh; }
    int32_t GetStepCounter() const { return m_stepCounter; }
    std::vector<CParticlesEntry>& GetEntries() { return m_entries; }
    const std::vector<CParticlesEntry>& GetEntries() const { return m_entries; }
    uint8_t GetPaused() const { return m_paused; }
    uint8_t GetStopping() const { return m_stopping; }

    // A random draw of this object's 15-bit stream, and a value in [0, 1] from it.
    int32_t Draw() const;
    float Random01() const;
    int32_t Draw31() const;

protected:
    void HoldMesh(CParticlesEmiter* mesh);
    // The texture frames of a particle at its current age.
    static void StepFrames(CParticle& particle);
    // Frame, frame period, span and mesh index of a new particle.
    void InitFrames(CParticle& particle, const CParticleDef& def, bool meshFrame);
    // The drawn flag of a new particle from the entry's thinning counter.
    static uint8_t ThinningDrawn(CParticlesEntry& entry, int32_t count, bool exemptFirst);

    CParticlesEmiter* m_mesh = nullptr;
    CGeneric* m_owner = nullptr;
    int32_t m_stepCounter = 0;
    std::vector<CParticlesEntry> m_entries;
    uint8_t m_paused = 0;
    uint8_t m_stopping = 0;
    int32_t m_reserved = 0;
    // A save of the ticks-only form was read: the next Rebind sets the effect up from the mesh, stopped when every
    // saved entry was.
    uint8_t m_fromTicksForm = 0;
    uint8_t m_ticksFormStopped = 0;
};

// A particle object without an owner that keeps its own place (placement previews, interface buttons).
class CPlacedParticles : public CParticles
{
public:
    void GetPlace(CShort3& position, uint8_t (&angles)[3]) const override;
    void CopyPlaced(CGeneric* owner, const CPlacedParticles& source);
    bool RunsWhilePaused() const override { return runWhilePaused; }
    bool HasOwnPlace() const override { return true; }
    void MoveTo(const CShort3& position) override { placePosition = position; }

    CShort3 placePosition;
    uint8_t placeAngles[3] = {};
    // An interface effect (a cursor preview) that goes on while the game is paused.
    bool runWhilePaused = false;
};

// A ring of particles of a trail emitter round a command target; it never ends by itself.
class CRingParticles : public CParticles
{
public:
    // The ring of a radius (1/256 cell) from the mesh's first entry; 0 when the mesh has no usable pair.
    int32_t Build(CParticlesEmiter* mesh, int32_t radius);
    int32_t Step() override;
    int32_t IsRing() const override { return 1; }
    // Moves the ring to a position and lays the particles inside the rectangle's inner bounds on the ground.
    void FollowGround(const CShort3& position, const int32_t (&rect)[4]);
    void CopyRing(CGeneric* owner, const CRingParticles& source);

    CShort3 ringPosition;
};

// Switches the step of every particle object (1 on, the default).
int32_t& ParticlesStepSwitch();
// Particles updated since the game tick last cleared the count.
int32_t& ParticlesSimulatedCount();
void RegisterParticleConsoleEntries();
void RegisterParticleTimers();

/*
 * Builds, copies, rebinds and stops running particle effects. A CParticles holds a counted
 * reference to its emitter mesh, and its entries point into that mesh's definitions, so the
 * reference must last as long as the entries do. Each entry owns its rotation and a linked list of
 * particles, which in turn own their rotations. Setup turns the mesh's times into steps; after a
 * load, the saved indexes are turned back into pointers by rebinding.
 */
#include "graphics/particles/CParticles.h"

#include "core/GameRandom.h"
#include "graphics/device/ByteAngles.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterDefs.h"
#include "objects/CGeneric.h"
#include "objects/CObjectPool.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{

// Truncates toward zero and clamps to the 32-bit range, since casting an out-of-range double is
// undefined: 49.9 gives 49 and 1e12 gives INT32_MAX. The negated test also catches NaN, which
// gives 0.
int32_t TruncSteps(double value)
{
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Copies the record bytewise, then replaces its two pointers. A shared rotation would be deleted
// twice, and a kept next would tie the copy to the source's list. If no matrix can be had, the
// copy goes on without a rotation.
CParticle* CopyParticle(const CParticle& source)
{
    auto* copy = new CParticle;
    if (copy == nullptr)
        return nullptr;
    std::memcpy(static_cast<void*>(copy), static_cast<const void*>(&source), sizeof(CParticle));
    copy->next = nullptr;
    copy->rotation = nullptr;
    if (source.rotation != nullptr)
    {
        copy->rotation = new CParticleMatrix;
        if (copy->rotation != nullptr)
            std::memcpy(copy->rotation->m, source.rotation->m, sizeof(copy->rotation->m));
    }
    return copy;
}

} // namespace

// Being noexcept, a null from the pool makes the new expression answer null without running the
// constructor, so makers test the result.
void* CParticleMatrix::operator new(size_t size) noexcept
{
    return CObjectPool<CParticleMatrix>::Alloc(size);
}

void CParticleMatrix::operator delete(void* slot)
{
    CObjectPool<CParticleMatrix>::Free(slot);
}

CParticleMatrix::CParticleMatrix()
{
    for (float& value : m)
        value = 0.0f;
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// The delegated constructor lays down the identity first; only the upper 3 x 3 part is then
// replaced. Row 1, column 2 lands in m[6].
CParticleMatrix::CParticleMatrix(const float (&rows)[3][3]) : CParticleMatrix()
{
    for (int32_t r = 0; r < 3; ++r)
    {
        for (int32_t c = 0; c < 3; ++c)
            m[r * 4 + c] = rows[r][c];
    }
}

void CParticleMatrix::GetRows(float (&rows)[3][3]) const
{
    for (int32_t r = 0; r < 3; ++r)
    {
        for (int32_t c = 0; c < 3; ++c)
            rows[r][c] = m[r * 4 + c];
    }
}

void* CParticle::operator new(size_t size) noexcept
{
    return CObjectPool<CParticle>::Alloc(size);
}

void CParticle::operator delete(void* slot)
{
    CObjectPool<CParticle>::Free(slot);
}

// Does not follow next: the entry that holds the list deletes the other particles.
CParticle::~CParticle()
{
    delete rotation;
}

CParticlesEntry::~CParticlesEntry()
{
    Free();
}

// The members' default initialisers run first, so the Free inside the assignment finds null
// pointers.
CParticlesEntry::CParticlesEntry(CParticlesEntry&& other) noexcept
{
    *this = std::move(other);
}

CParticlesEntry& CParticlesEntry::operator=(CParticlesEntry&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old records must go before the copy overwrites the pointers to them. Afterwards the
    // source gives up its rotation and list, or its destructor would free what this entry now
    // owns.
    Free();
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(CParticlesEntry));
    other.rotation = nullptr;
    other.first = other.last = nullptr;
    other.particleCount = 0;
    return *this;
}

void CParticlesEntry::FreeParticles()
{
    CParticle* particle = first;
    while (particle != nullptr)
    {
        // The link is read before the particle is deleted, as it lies in the record being freed.
        CParticle* next = particle->next;
        delete particle;
        particle = next;
    }
    first = last = nullptr;
    particleCount = 0;
}

// Takes ownership of the particle, which must not be null or already in a list. Adding at the end
// keeps the oldest first and the count in step.
void CParticlesEntry::Append(CParticle* particle)
{
    particle->next = nullptr;
    if (last != nullptr)
        last->next = particle;
    else
        first = particle;
    last = particle;
    ++particleCount;
}

void CParticlesEntry::Free()
{
    delete rotation;
    rotation = nullptr;
    FreeParticles();
}

CParticles::~CParticles()
{
    // The entries go before the mesh is released, because they point at its definitions.
    m_entries.clear();
    HoldMesh(nullptr);
}

void CParticles::HoldMesh(CParticlesEmiter* mesh)
{
    // The new reference is counted before the old one is released, so holding the same mesh again
    // does not give up its last reference in between.
    if (mesh != nullptr)
        ++mesh->m_nRefCount;
    CParticlesEmiter* old = m_mesh;
    m_mesh = mesh;
    if (old != nullptr)
        CMeshCache::Release(old);
}

int32_t CParticles::Draw() const
{
    return m_owner != nullptr ? GraphRand() : GraphRand2();
}

float CParticles::Random01() const
{
    // The remainder runs from 0 to 999, so both ends can occur: 0 gives 0 and 999 gives about 1.
    return static_cast<float>(Draw() % 1000) * (1.0f / 999.0f);
}

int32_t CParticles::Draw31() const
{
    return m_owner != nullptr ? GraphRand31() : GraphRand31b();
}

int32_t CParticles::SetupFromMesh(CGeneric* owner, CParticlesEmiter* mesh)
{
    m_stepCounter = 0;
    // Usable pairs are counted before the entries are touched, so a failed setup can leave them as
    // they were; the count then sizes the vector exactly.
    int32_t usable = 0;
    if (mesh != nullptr)
    {
        for (const TRefHolder<CPairParticleEmiter>& pair : mesh->pairs)
        {
            if (mesh->IsUsable(*pair))
                ++usable;
        }
    }
    if (usable == 0)
    {
        m_owner = nullptr;
        HoldMesh(nullptr);
        return 0;
    }
    // The owner must be set before the draws below, because Draw picks its stream by whether there
    // is one.
    m_owner = owner;
    HoldMesh(mesh);
    m_paused = 0;
    m_stopping = 0;
    m_reserved = 0;
    m_fromTicksForm = 0;
    m_entries.clear();
    m_entries.resize(static_cast<size_t>(usable));
    const double rate = mesh->gameRate;
    size_t k = 0;
    for (const TRefHolder<CPairParticleEmiter>& pair : mesh->pairs)
    {
        if (!mesh->IsUsable(*pair))
            continue;
        CParticlesEntry& entry = m_entries[k++];
        entry.emitterIndex = pair->EmiterIndex;
        entry.particleIndex = pair->ParticleIndex;
        // The indexes are not checked here; this relies on IsUsable having accepted the pair.
        entry.emitter = mesh->emitters[static_cast<size_t>(pair->EmiterIndex)].Get();
        entry.particle = mesh->particles[static_cast<size_t>(pair->ParticleIndex)].Get();
        const CEmiterDef& e = *entry.emitter;
        entry.startStep = TruncSteps(rate * pair->time);
        entry.period = TruncSteps(rate * e.time);
        const float wrap = e.scales[CEmiterDef::ScaleCount - 1];
        // With rate 20, time 2 and wrap 4, the period is 40 steps and the sample limit 0.5 * 20 =
        // 10. A wrap of 0 would divide by zero and instead makes the limit equal to the period.
        entry.sampleLimit = wrap == 0.0f ? entry.period : TruncSteps(static_cast<double>(e.time / wrap) * rate);
        entry.loopPause = TruncSteps(rate * pair->loopPause);
        // Counts the repeats after the first run: a loopCount of 3 gives 2, and a mode that is
        // neither counted nor endless gives 0.
        if (pair->loopMode == CPairParticleEmiter::LoopCounted)
            entry.runs = pair->loopCount - 1;
        else if (pair->loopMode == CPairParticleEmiter::LoopEndless)
            entry.runs = EndlessRuns;
        else
            entry.runs = 0;
        // Draws come from a shared stream, so adding, dropping or reordering one shifts the values
        // that later draws get. The colour factor takes a number only for type 2.
        entry.countFactor = Random01();
        entry.colourFactor = entry.particle->colorRandType == 2 ? Random01() : 0.0f;
        if (e.surface[0] == CEmiterDef::SurfaceCubic)
        {
            entry.hasFaceWeights = true;
            // The box sides are the first samples of the three scale curves, made positive so that
            // a negative scale cannot yield a negative side.
            const auto first = [&e](int32_t slot)
            {
                return std::fabs(SampleAtStep(e.curves.samples[slot], 0, 0));
            };
            ComputeFaceWeights(entry.faceWeights, first(EmiterSurfaceScaleX), first(EmiterSurfaceScaleY),
                               first(EmiterSurfaceScaleZ), e.cubicFaces);
            entry.faceWeightStep = 0;
        }
        if (pair->randomPhase != 0)
        {
            // Starts the entry somewhere inside its run; a period below 1 would make the remainder
            // invalid and starts at 0.
            entry.stepInRun = entry.period >= 1 ? Draw() % entry.period : 0;
            if (entry.period == entry.sampleLimit)
                entry.sampleIndex = entry.stepInRun;
            else if (entry.period < 1)
                entry.sampleIndex = 0;
            else
                entry.sampleIndex = static_cast<int32_t>(static_cast<int64_t>(entry.sampleLimit) * entry.stepInRun /
                                                         entry.period);
        }
        // An entry that begins in mid-run has no start pending; a random phase that happens to
        // draw 0 still has one.
        entry.startPending = entry.stepInRun == 0 ? 1 : 0;
        entry.placePending = 1;
    }
    return 1;
}

void CParticles::CopyFrom(CGeneric* owner, const CParticles& source)
{
    // Copying onto itself would clear the very entries it is about to read.
    if (&source == this)
        return;
    HoldMesh(source.m_mesh);
    m_owner = owner;
    m_stepCounter = source.m_stepCounter;
    m_entries.clear();
    m_entries.resize(source.m_entries.size());
    for (size_t i = 0; i < source.m_entries.size(); ++i)
    {
        const CParticlesEntry& from = source.m_entries[i];
        CParticlesEntry& to = m_entries[i];
        // The bytewise copy brings over the timing and definition pointers, but also the source's
        // rotation and list. These are reset at once, before anything can free them through the
        // copy, and the count returns to 0 because Append counts again.
        std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(CParticlesEntry));
        to.rotation = nullptr;
        to.first = to.last = nullptr;
        to.particleCount = 0;
        if (from.rotation != nullptr)
        {
            to.rotation = new CParticleMatrix;
            if (to.rotation != nullptr)
                std::memcpy(to.rotation->m, from.rotation->m, sizeof(to.rotation->m));
        }
        for (const CParticle* p = from.first; p != nullptr; p = p->next)
        {
            // A particle that cannot be allocated is left out, and the count still matches the
            // list.
            if (CParticle* copy = CopyParticle(*p))
                to.Append(copy);
        }
    }
    m_paused = source.m_paused;
    m_stopping = source.m_stopping;
    m_reserved = source.m_reserved;
    m_fromTicksForm = source.m_fromTicksForm;
    m_ticksFormStopped = source.m_ticksFormStopped;
}

void CParticles::RebindMesh(CParticlesEmiter* mesh)
{
    if (m_fromTicksForm != 0)
    {
        // A save of the form without particles: the effect starts again from the mesh.
        m_fromTicksForm = 0;
        // SetupFromMesh keeps old entries when it fails, so they are cleared first to leave none
        // for an unusable mesh.
        m_entries.clear();
        if (SetupFromMesh(m_owner, mesh) != 0 && m_ticksFormStopped != 0)
            StopEmission();
        return;
    }
    HoldMesh(mesh);
    if (mesh == nullptr)
    {
        m_entries.clear();
        return;
    }
    const auto emitterCount = static_cast<int32_t>(mesh->emitters.size());
    const auto particleCount = static_cast<int32_t>(mesh->particles.size());
    size_t i = 0;
    // The index advances only past a kept entry: erasing entry 1 moves entry 2 into its place,
    // which must be examined next.
    while (i < m_entries.size())
    {
        CParticlesEntry& entry = m_entries[i];
        if (entry.emitterIndex >= 0 && entry.emitterIndex < emitterCount && entry.particleIndex >= 0 &&
            entry.particleIndex < particleCount)
        {
            entry.emitter = mesh->emitters[static_cast<size_t>(entry.emitterIndex)].Get();
            entry.particle = mesh->particles[static_cast<size_t>(entry.particleIndex)].Get();
            // Particles carry their own definition pointer, so it has to be renewed along with the
            // entry's.
            for (CParticle* p = entry.first; p != nullptr; p = p->next)
                p->particle = entry.particle;
            ++i;
        }
        else
        {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Anything but an emitter mesh becomes null, which makes RebindMesh drop the entries.
void CParticles::Rebind(CMeshInfo* mesh)
{
    auto* info = dynamic_cast<CMesh::CInfo*>(mesh);
    CMesh* graphMesh = info != nullptr ? info->GetMesh() : nullptr;
    RebindMesh(graphMesh != nullptr && graphMesh->GetKind() == CMesh::KindEmitter
                   ? static_cast<CParticlesEmiter*>(graphMesh)
                   : nullptr);
}

CParticleSet* CParticles::Clone(CGeneric* owner) const
{
    auto* copy = new CParticles(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

// Moves each entry to the end of its last run; the live particles stay in their lists. Setting
// runsDone to runs also makes HasEndlessEmission answer 0 for endless entries.
void CParticles::StopEmission()
{
    for (CParticlesEntry& entry : m_entries)
    {
        entry.stepInRun = entry.period;
        entry.sampleIndex = entry.sampleLimit;
        entry.runsDone = entry.runs;
    }
    m_stopping = 1;
}

int32_t CParticles::HasEndlessEmission() const
{
    for (const CParticlesEntry& entry : m_entries)
    {
        if (entry.runs == EndlessRuns && entry.runsDone != EndlessRuns)
            return 1;
    }
    return 0;
}

// Answers the longest remaining life in steps, not a number of particles: lives of 40 and 25 at
// ages 10 and 5 give 30. No particles give 0.
int32_t CParticles::GetPendingCount() const
{
    int32_t pending = 0;
    for (const CParticlesEntry& entry : m_entries)
    {
        for (const CParticle* p = entry.first; p != nullptr; p = p->next)
        {
            const int32_t left = p->life - p->age;
            pending = left > pending ? left : pending;
        }
    }
    return pending;
}

void CParticles::GetPlace(CShort3& position, uint8_t (&angles)[3]) const
{
    // Without an owner the outputs stay untouched, so the caller must have set them.
    if (m_owner == nullptr)
        return;
    m_owner->GetWorldPosition(position, angles[0]);
}

void CParticles::GetMemoryStats(int32_t& entries, int32_t& entryBytes, int32_t& particles,
                                int32_t& particleBytes) const
{
    entries = static_cast<int32_t>(m_entries.size());
    entryBytes = 0;
    particles = 0;
    particleBytes = 0;
    for (const CParticlesEntry& entry : m_entries)
    {
        // Optional parts are charged only when present: an entry with neither rotation nor face
        // weights counts 148 bytes, and a particle without rotation 108.
        entryBytes += 240 - (entry.rotation == nullptr ? 68 : 0) - (entry.hasFaceWeights ? 0 : 24);
        for (const CParticle* p = entry.first; p != nullptr; p = p->next)
        {
            ++particles;
            particleBytes += 176 - (p->rotation == nullptr ? 68 : 0);
        }
    }
}

void CPlacedParticles::GetPlace(CShort3& position, uint8_t (&angles)[3]) const
{
    position = placePosition;
    for (int32_t i = 0; i < 3; ++i)
        angles[i] = placeAngles[i];
}

void CPlacedParticles::CopyPlaced(CGeneric* owner, const CPlacedParticles& source)
{
    // The base copy covers the shared state only; a field added to this class must be copied here
    // as well.
    CopyFrom(owner, source);
    placePosition = source.placePosition;
    for (int32_t i = 0; i < 3; ++i)
        placeAngles[i] = source.placeAngles[i];
    runWhilePaused = source.runWhilePaused;
}

void CRingParticles::CopyRing(CGeneric* owner, const CRingParticles& source)
{
    CopyFrom(owner, source);
    ringPosition = source.ringPosition;
}

int32_t CRingParticles::Build(CParticlesEmiter* mesh, int32_t radius)
{
    // Having no owner, the ring draws from the ownerless streams. Only the first entry receives
    // particles, though setup makes one for each usable pair.
    if (SetupFromMesh(nullptr, mesh) == 0)
        return 0;
    CParticlesEntry& entry = m_entries.front();
    const CParticleDef& def = *entry.particle;
    // The radius is cut to whole cells, and 2 * 5 pi per cell gives five particles per cell of
    // circumference. A radius of 512 is 2 cells, so n is 62 and the loop makes 63 particles.
    const auto n = static_cast<int32_t>(static_cast<double>(radius >> 8) * 2.0 * 15.707963267948966);
    const int32_t life = TruncSteps(static_cast<double>(mesh->gameRate) * def.time);
    for (int32_t i = 0; i <= n; ++i)
    {
        auto* p = new CParticle;
        if (p == nullptr)
            break;
        // The pool does not clear its records, so each field must be written here, by InitFrames
        // or by ThinningDrawn. The rotation matters most, since the destructor deletes it.
        p->next = nullptr;
        p->particle = entry.particle;
        p->life = static_cast<int16_t>(life);
        p->localOrientation = 0;
        p->age = 0;
        p->rotation = nullptr;
        for (int32_t k = 0; k < 3; ++k)
        {
            p->blend[k] = 0.0f;
            p->colourBlend[k] = 0.0f;
            p->velocity[k] = 0.0f;
        }
        p->blend4 = p->blend5 = 0.0f;
        p->speedFactor = 1.0f;
        p->sizeFactor = 1.0f;
        InitFrames(*p, def, false);
        p->drawn = ThinningDrawn(entry, entry.particleCount, false);
        // A ring under one cell has a single particle, at angle 0.
        const double g = n == 0 ? 0.0 : i * 6.283185307179586 / n;
        // Positions are offsets from the ring's centre: angle 0 lies at (0, -radius) and a quarter
        // turn at (radius, 0).
        p->position[0] = static_cast<float>(radius * std::sin(g));
        p->position[1] = static_cast<float>(-(radius * std::cos(g)));
        p->position[2] = 0.0f;
        // The factor is 256 / (2 pi), turning radians into 256ths of a turn: particle 10 of n = 62
        // gets 41. The remainder keeps a full turn inside 0 to 255.
        p->angles[0] = static_cast<float>(static_cast<int32_t>(g * 40.74366543152521) % 256);
        p->angles[1] = 0.0f;
        p->angles[2] = 0.0f;
        entry.Append(p);
    }
    ringPosition = CShort3(0, 0, 0);
    return 1;
}

/*
 * Checks particle objects built over small emitter meshes through setup, stepping, stopping,
 * copying, saving and loading. Most tests take a mesh from the fixture, change its definitions
 * before setup, step the object and compare entries, particle counts or saved bytes. Loading has
 * two stages: LoadBytes reads the records, then RebindMesh or Rebind ties the entries to a mesh.
 * Some tests index or patch bytes at fixed offsets, so a change to the field order of the saved
 * form must be followed here.
 */
#include "graphics/particles/CParticleSystem.h"
#include "objects/effects/CParticleTimer.h"
#include "tests/graphics/particles/ParticleFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{

using ParticleObjects = ParticleFixture;

// Each case changes a fresh default mesh before setup, because the expected numbers are those an
// entry holds before its first step.
TEST_F(ParticleObjects, SetupBuildsOneEntryPerUsablePair)
{
    struct Case
    {
        const char* name;
        std::function<void(CParticlesEmiter&)> change;
        int32_t result;
        size_t entries;
        int32_t runs;
        // Counted in steps at 20 a second, so the pair time of 0.25 seconds gives 0.25 * 20 = 5.
        int32_t startStep;
        int32_t stepInRun;
        uint8_t startPending;
    };
    const Case cases[] = {
        {"a pair without emitter is left out",
         [](CParticlesEmiter& m) { ParticleFixture::AddPair(m, -1, 0); }, 1, 1, 0, 0, 0, 1},
        {"only pairs without emitter", [](CParticlesEmiter& m) { m.pairs.front()->EmiterIndex = -1; }, 0, 0, 0, 0, 0,
         0},
        {"endless loop", [](CParticlesEmiter& m) { m.pairs.front()->loopMode = 2; }, 1, 1, 2147483647, 0, 0, 1},
        {"three runs",
         [](CParticlesEmiter& m)
         {
             m.pairs.front()->loopMode = 1;
             // The entry stores the repeats after the first run, so a loopCount of 3 is expected
             // as runs == 2, while a pair that does not loop has 0.
             m.pairs.front()->loopCount = 3;
         },
         1, 1, 2, 0, 0, 1},
        {"start after a quarter second", [](CParticlesEmiter& m) { m.pairs.front()->time = 0.25f; }, 1, 1, 0, 5, 0, 1},
        {"random phase with a run of no steps",
         [](CParticlesEmiter& m)
         {
             // A zero emitter time leaves no steps to pick a random phase from; setup must still
             // succeed and start at step 0 of the run.
             m.emitters.front()->time = 0.0f;
             m.pairs.front()->randomPhase = 1;
         },
         1, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CParticlesEmiter* mesh = MakeMesh();
        c.change(*mesh);
        CParticles particles;
        EXPECT_EQ(particles.SetupFromMesh(nullptr, mesh), c.result);
        ASSERT_EQ(particles.GetEntries().size(), c.entries);
        // A setup that finds no usable pair returns 0 and must also leave the object without a
        // mesh.
        EXPECT_EQ(particles.GetMesh(), c.result != 0 ? mesh : nullptr);
        if (c.entries == 0)
            continue;
        const CParticlesEntry& entry = particles.GetEntries().front();
        EXPECT_EQ(entry.runs, c.runs);
        EXPECT_EQ(entry.startStep, c.startStep);
        EXPECT_EQ(entry.stepInRun, c.stepInRun);
        EXPECT_EQ(entry.sampleIndex, 0);
        EXPECT_EQ(entry.startPending, c.startPending);
        EXPECT_EQ(entry.placePending, 1);
    }
}

TEST_F(ParticleObjects, EndlessEmissionEndsWithStop)
{
    CParticlesEmiter* mesh = MakeMesh();
    mesh->pairs.front()->loopMode = 2;
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    // The emitter time of one second is 20 steps, so 30 steps reach into the second run and show
    // that the loop really repeats.
    Births(particles, 30);
    EXPECT_EQ(particles.HasEndlessEmission(), 1);
    particles.StopEmission();
    EXPECT_EQ(particles.HasEndlessEmission(), 0);
    // Stopping marks all runs as done: runsDone takes the same 2147483647 that an endless entry
    // has in runs.
    EXPECT_EQ(particles.GetEntries().front().runsDone, 2147483647);
    // Stopped, it emits no more and ends once its particles have died (20 steps of life).
    const int32_t alive = Count(particles);
    EXPECT_GT(alive, 0);
    int32_t steps = 0;
    // The limit of 100 keeps the test from hanging if Step never returns 0. The youngest particle
    // was born at the latest in step 30 and lives 20 steps, hence the bound of 21 below.
    while (particles.Step() != 0 && steps < 100)
        ++steps;
    EXPECT_LE(steps, 21);
    EXPECT_EQ(Count(particles), 0);
}

TEST_F(ParticleObjects, RingsCloseOnTheirFirstParticle)
{
    CParticlesEmiter* mesh = MakeMesh();
    struct Case
    {
        int32_t radius;
        // Includes the closing particle that lies on top of the first one, so 63 particles leave
        // 62 gaps around the ring and 32 leave 31.
        int32_t particles;
    };
    // Under one cell the ring is a single particle at angle 0.
    for (const Case c : {Case{512, 63}, Case{256, 32}, Case{100, 1}})
    {
        SCOPED_TRACE(c.radius);
        CRingParticles ring;
        ASSERT_EQ(ring.Build(mesh, c.radius), 1);
        const CParticlesEntry& entry = ring.GetEntries().front();
        ASSERT_EQ(entry.particleCount, c.particles);
        EXPECT_FLOAT_EQ(entry.first->position[0], 0.0f);
        // Angle 0 points along negative y, so a radius of 512 starts the ring at (0, -512).
        EXPECT_FLOAT_EQ(entry.first->position[1], static_cast<float>(-c.radius));
        EXPECT_EQ(entry.first->angles[0], 0.0f);
        // For the ring of one particle, first and last are the same record and these two checks
        // hold trivially.
        EXPECT_NEAR(entry.last->position[0], entry.first->position[0], 0.01f);
        EXPECT_NEAR(entry.last->position[1], entry.first->position[1], 0.01f);
        for (const CParticle* p = entry.first; p != nullptr; p = p->next)
        {
            EXPECT_NEAR(std::hypot(p->position[0], p->position[1]), c.radius, 0.01);
            EXPECT_EQ(p->age, 0);
        }
        EXPECT_EQ(ring.Step(), 1);
    }
}

TEST_F(ParticleObjects, CopiesShareNothingWithTheirSource)
{
    CParticlesEmiter* mesh = MakeMesh();
    // The settings from here to the surface scales give the source entry a rotation of its own, so
    // the copy has more than the particle list to duplicate.
    mesh->emitters.front()->coordinates = 1;
    mesh->particles.front()->trajectory = 1;
    mesh->emitters.front()->surface[0] = CEmiterDef::SurfaceCubic;
    mesh->emitters.front()->cubicFaces = 63;
    SetCurve(mesh->emitters.front()->curves, EmiterSurfaceScaleX, {256.0f});
    SetCurve(mesh->emitters.front()->curves, EmiterSurfaceScaleY, {256.0f});
    SetCurve(mesh->emitters.front()->curves, EmiterSurfaceScaleZ, {256.0f});
    auto source = std::make_unique<CParticles>();
    ASSERT_EQ(source->SetupFromMesh(nullptr, mesh), 1);
    Births(*source, 10);
    const std::vector<uint8_t> before = SaveBytes(*source);
    CParticles copy;
    copy.CopyFrom(nullptr, *source);
    ASSERT_NE(copy.GetEntries().front().first, nullptr);
    EXPECT_NE(copy.GetEntries().front().first, source->GetEntries().front().first);
    // Two null pointers would compare equal and fail here, so this also proves that at least one
    // of the entries has a rotation.
    EXPECT_NE(copy.GetEntries().front().rotation, source->GetEntries().front().rotation);
    // The source is destroyed before the copy is saved and stepped; a pointer still shared between
    // them would then refer to freed memory. That is why its bytes were taken beforehand.
    source.reset();
    EXPECT_EQ(SaveBytes(copy), before);
    EXPECT_EQ(copy.Step(), 1);
}

TEST_F(ParticleObjects, TheStreamFormRoundTripsToTheSameBytes)
{
    CParticlesEmiter* fire = LoadFire();
    ASSERT_NE(fire, nullptr);
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, fire), 1);
    Births(particles, 40);
    ASSERT_GT(Count(particles), 0);
    const std::vector<uint8_t> bytes = SaveBytes(particles);
    CParticles loaded;
    ASSERT_EQ(LoadBytes(loaded, bytes), 1);
    // The saved form refers to definitions by index, so a loaded object needs its mesh again
    // before its entries can point at particle definitions, as the last check confirms.
    loaded.RebindMesh(fire);
    EXPECT_EQ(SaveBytes(loaded), bytes);
    EXPECT_EQ(Count(loaded), Count(particles));
    EXPECT_EQ(loaded.GetEntries().front().first->particle, fire->particles.front().Get());
}

TEST_F(ParticleObjects, AnEntryWithoutParticlesEndsItsListWithAZeroWord)
{
    CParticlesEmiter* mesh = MakeMesh();
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    const std::vector<uint8_t> bytes = SaveBytes(particles);
    // owner, step counter, count, one entry of 130 bytes without records, the two flags and the reserved word.
    ASSERT_EQ(bytes.size(), 12u + CParticles::MinEntryBytes + 6u);
    // The 12 leading bytes plus the entry fields ahead of the list add up to 126, so the word
    // checked is bytes 126 to 129. The entry itself runs from 12 to 141 and the 6 closing bytes
    // follow.
    const size_t listWord = 12 + 4 + 4 + 28 + 4 + 4 + 64 + 1 + 1 + 4;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + listWord, bytes.begin() + listWord + 4),
              (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(ParticleObjects, DamagedSavesFailCleanly)
{
    CParticlesEmiter* mesh = MakeMesh();
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    // One particle is born in each step, which gives the three records that the last damage case
    // counts on.
    Births(particles, 3);
    const std::vector<uint8_t> good = SaveBytes(particles);
    // Four bytes past the list word of the entry, at 130, where the first particle record begins.
    constexpr size_t FirstParticle = 12 + 4 + 4 + 28 + 4 + 4 + 64 + 1 + 1 + 4 + 4;
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The entry count is a little-endian word at bytes 8 to 11. Setting byte 8 to 0x40 claims 64
    // entries, which need at least 64 * 130 = 8320 bytes, and 0x80 in byte 11 sets the sign bit.
    // Cutting 7 bytes removes the 6 closing ones and the last byte of the entry. The final case
    // sets the first byte of the third record, which tells whether another one follows.
    const Case cases[] = {
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 7); }},
        {"more entries than bytes", [](std::vector<uint8_t>& b) { b[8] = 0x40; }},
        {"a negative entry count", [](std::vector<uint8_t>& b) { b[11] = 0x80; }},
        {"the last particle says more follow",
         [](std::vector<uint8_t>& b) { b[FirstParticle + 2 * CParticles::MinParticleBytes] = 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        CParticles loaded;
        EXPECT_EQ(LoadBytes(loaded, bytes), 0);
        // A failed load must not leave behind entries that were read before the damage was met.
        EXPECT_TRUE(loaded.GetEntries().empty());
    }
}

TEST_F(ParticleObjects, RebindDropsEntriesTheMeshDoesNotHave)
{
    CParticlesEmiter* mesh = MakeMesh();
    // A second pair with the same indices gives two entries, so one can be damaged while the other
    // remains as a check.
    AddPair(*mesh, 0, 0);
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    Births(particles, 2);
    std::vector<uint8_t> bytes = SaveBytes(particles);
    // The first entry's particle index becomes 7.
    bytes[16] = 7;
    CParticles loaded;
    // Loading accepts the index 7 because no mesh is known yet; the range is checked when the mesh
    // is bound.
    ASSERT_EQ(LoadBytes(loaded, bytes), 1);
    ASSERT_EQ(loaded.GetEntries().size(), 2u);
    loaded.RebindMesh(mesh);
    ASSERT_EQ(loaded.GetEntries().size(), 1u);
    EXPECT_EQ(loaded.GetEntries().front().particle, mesh->particles.front().Get());
    EXPECT_EQ(loaded.Step(), 1);
    // A mesh that is not an emitter leaves nothing.
    loaded.RebindMesh(nullptr);
    EXPECT_TRUE(loaded.GetEntries().empty());
    EXPECT_EQ(loaded.GetMesh(), nullptr);
}

TEST_F(ParticleObjects, SavesOfTheTickFormStartTheEffectAgain)
{
    CParticlesEmiter* mesh = MakeMesh();
    CMeshInfo* info = &mesh->GetInfo();
    info->m_kind = CMeshInfo::KindParticleEmitter;
    for (const bool stopped : {false, true})
    {
        SCOPED_TRACE(stopped);
        std::unique_ptr<CParticleTimer> ticks(CParticleTimer::SetupFromMesh(info));
        ASSERT_NE(ticks, nullptr);
        ticks->Step();
        if (stopped)
            ticks->Stop();
        uint8_t* block = nullptr;
        int32_t written = 0;
        {
            // The inner block ends the stream before block and written are used; the buffer then
            // belongs to the test, which deletes it.
            CMemoryStream stream(&block, &written, CStream::ModeWrite);
            ASSERT_EQ(ticks->Save(stream), 1);
        }
        const std::vector<uint8_t> bytes(block, block + written);
        delete[] block;
        CParticles loaded;
        // The form word tells LoadForm that these bytes come from the timer and not from a full
        // particle object.
        ASSERT_EQ(LoadBytes(loaded, bytes, ticks->GetFormWord()), 1);
        loaded.Rebind(info);
        ASSERT_EQ(loaded.GetEntries().size(), 1u);
        // The tick form brings no particles along, so the entry starts empty. The stop request
        // does survive, and with nothing alive a stopped effect ends on its first step.
        EXPECT_EQ(loaded.GetEntries().front().first, nullptr);
        EXPECT_EQ(loaded.GetStopping(), stopped ? 1 : 0);
        EXPECT_EQ(loaded.Step(), stopped ? 0 : 1);
    }
}

TEST_F(ParticleObjects, TheServiceMakesParticlesForEmitterMeshesOnly)
{
    CParticlesEmiter* mesh = MakeMesh();
    CParticleSystemService service;
    std::unique_ptr<CParticleSet> set(service.Setup(nullptr, &mesh->GetInfo()));
    EXPECT_NE(dynamic_cast<CParticles*>(set.get()), nullptr);
    // An info of the emitter kind with no emitter mesh behind it gets a timer instead of
    // particles.
    CMeshInfo placeholder;
    placeholder.m_kind = CMeshInfo::KindParticleEmitter;
    std::unique_ptr<CParticleSet> ticks(service.Setup(nullptr, &placeholder));
    EXPECT_NE(dynamic_cast<CParticleTimer*>(ticks.get()), nullptr);
    // The mesh has one particle definition, so index 3 makes its sole pair unusable. The service
    // then returns null and does not fall back to a timer.
    mesh->pairs.front()->ParticleIndex = 3;
    EXPECT_EQ(service.Setup(nullptr, &mesh->GetInfo()), nullptr);
}

TEST_F(ParticleObjects, MemoryStatsCountRecordsByWhatTheyHold)
{
    CParticlesEmiter* mesh = MakeMesh();
    mesh->emitters.front()->coordinates = 1;
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    Births(particles, 3);
    int32_t entries = 0;
    int32_t entryBytes = 0;
    int32_t count = 0;
    int32_t bytes = 0;
    particles.GetMemoryStats(entries, entryBytes, count, bytes);
    EXPECT_EQ(entries, 1);
    // The expected sizes are 216 bytes for the entry and 3 * 108 = 324 for the particles, so the
    // last value is a total over the records and not the size of one.
    EXPECT_EQ(entryBytes, 240 - 24);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(bytes, 3 * (176 - 68));
}

} // namespace

#pragma once

#include "core/CHashStream.h"
#include "core/CMemoryStream.h"
#include "core/GameRandom.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterDefs.h"
#include "graphics/particles/ParticleQuality.h"
#include "tests/graphics/meshes/MeshFixture.h"
#include "tools/meshtext/EmiterGenerators.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Emitter meshes built in memory (one emitter, one particle and one pair unless a test adds more) and particle
// objects stepped over them, with the particle streams and the budget put back afterwards.
class ParticleFixture : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        std::memcpy(m_seeds, g_gameSeeds, sizeof(m_seeds));
        SeedGameRandom(1234);
        ParticlesResetBudget();
    }
    void TearDown() override
    {
        for (CParticlesEmiter* mesh : m_meshes)
            CMeshCache::Release(mesh);
        ParticlesResetBudget();
        ParticlesStepSwitch() = 1;
        std::memcpy(g_gameSeeds, m_seeds, sizeof(m_seeds));
        MeshFixture::TearDown();
    }

    // A mesh with one point emitter of `time` seconds emitting `count` particles a step (linked, no random mix) and
    // one gravity particle of `life` seconds in emitter coordinates, paired from step 0; the rate is 20 steps a
    // second.
    CParticlesEmiter* MakeMesh(float time = 1.0f, float count = 1.0f, float life = 1.0f)
    {
        auto* mesh = new CParticlesEmiter;
        m_meshes.push_back(mesh);
        TRefHolder<CEmiterDef> e;
        e.Adopt(new CEmiterDef);
        e->time = time;
        e->surface[0] = CEmiterDef::SurfacePoint;
        e->linkedMinMax[0] = e->linkedMinMax[1] = e->linkedMinMax[2] = e->linkedMinMax[3] = 1;
        SetCurve(e->curves, EmiterCountMin, {count});
        SetCurve(e->curves, EmiterSpeedMulMin, {1.0f});
        SetCurve(e->curves, EmiterSizeMulMin, {1.0f});
        SetCurve(e->curves, EmiterTimeMulMin, {1.0f});
        mesh->emitters.push_back(e);
        TRefHolder<CParticleDef> p;
        p.Adopt(new CParticleDef);
        p->time = life;
        p->type = 1;
        mesh->particles.push_back(p);
        AddPair(*mesh, 0, 0);
        return mesh;
    }

    static CPairParticleEmiter& AddPair(CParticlesEmiter& mesh, int32_t emitter, int32_t particle)
    {
        TRefHolder<CPairParticleEmiter> pair;
        pair.Adopt(new CPairParticleEmiter);
        pair->EmiterIndex = emitter;
        pair->ParticleIndex = particle;
        mesh.pairs.push_back(pair);
        return *pair;
    }

    static void SetCurve(CCurveSet& curves, int32_t slot, std::initializer_list<float> samples)
    {
        curves.samples[slot].samples.assign(samples);
    }

    // The demo fire of the development data.
    CParticlesEmiter* LoadFire()
    {
        CParticlesEmiter* fire = LoadEmiterText(MakeEmiterText("fire"), "fire");
        if (fire != nullptr)
            m_meshes.push_back(fire);
        return fire;
    }

public:
    // Particles emitted in each of `steps` steps (of particles that live longer than the steps).
    static std::vector<int32_t> Births(CParticles& particles, int32_t steps)
    {
        std::vector<int32_t> births;
        for (int32_t i = 0; i < steps; ++i)
        {
            const int32_t before = Count(particles);
            particles.Step();
            births.push_back(Count(particles) - before);
        }
        return births;
    }

    static int32_t Count(const CParticles& particles)
    {
        int32_t count = 0;
        for (const CParticlesEntry& entry : particles.GetEntries())
            count += entry.particleCount;
        return count;
    }

    // The stream form as bytes.
    static std::vector<uint8_t> SaveBytes(const CParticles& particles)
    {
        uint8_t* block = nullptr;
        int32_t written = 0;
        {
            CMemoryStream stream(&block, &written, CStream::ModeWrite);
            EXPECT_EQ(particles.SaveArchive(stream), 1);
        }
        std::vector<uint8_t> bytes(block, block + written);
        delete[] block;
        return bytes;
    }

    static int LoadBytes(CParticleSet& particles, const std::vector<uint8_t>& bytes,
                         int32_t form = CParticleSet::FormParticles)
    {
        auto length = static_cast<int32_t>(bytes.size());
        auto* block = new uint8_t[bytes.size() + 1];
        if (!bytes.empty())
            std::memcpy(block, bytes.data(), bytes.size());
        int result = 0;
        {
            CMemoryStream stream(&block, &length, CStream::ModeRead);
            result = particles.LoadForm(stream, form);
        }
        delete[] block;
        return result;
    }

    // A hash of every field of the stream form, and of the seeds, as the state hash writes them when hashing.
    static uint64_t Hash(const CParticles& particles, bool stateHash)
    {
        uint64_t hash = 0;
        {
            CHashStream stream(hash);
            if (stateHash)
            {
                CStateHashScope scope;
                SaveGameSeeds(stream);
                particles.SaveArchive(stream);
            }
            else
            {
                SaveGameSeeds(stream);
                particles.SaveArchive(stream);
            }
        }
        return hash;
    }

protected:
    std::vector<CParticlesEmiter*> m_meshes;
    uint32_t m_seeds[GameSeedCount] = {};
};

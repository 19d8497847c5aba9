// The demo scene's fires and spark fountain: placed without an owner, stepped after each game tick, listed for the
// frame and dropped with their world.
#include "app/DemoParticles.h"

#include "app/DemoPreviews.h"
#include "app/DemoScene.h"
#include "app/state/CGame.h"
#include "graphics/camera/CProjection.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/frame/CPlacementPreviews.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshRegistry.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "tools/meshtext/EmiterGenerators.h"

#include <map>
#include <string>

namespace
{

// The demo emitters loaded from their generated texts; every answer takes one reference as the mesh cache's would.
class DemoEmiters
{
public:
    DemoEmiters()
    {
        Current() = this;
        m_meshes["Fire"] = LoadEmiterText(MakeEmiterText("fire"), "Fire");
        m_meshes["Sparks"] = LoadEmiterText(MakeEmiterText("sparks"), "Sparks");
        // The loader keeps what it loads in the preloaded list too, which a change of game state empties.
        MeshReleasePreloaded();
    }
    ~DemoEmiters()
    {
        Current() = nullptr;
        for (auto& [name, mesh] : m_meshes)
        {
            if (mesh != nullptr)
                CMeshCache::Release(mesh);
        }
    }
    DemoEmiters(const DemoEmiters&) = delete;
    DemoEmiters& operator=(const DemoEmiters&) = delete;

    static CMeshInfo* Get(const char* name)
    {
        DemoEmiters* self = Current();
        auto it = self != nullptr ? self->m_meshes.find(name) : decltype(self->m_meshes.end()){};
        if (self == nullptr || it == self->m_meshes.end() || it->second == nullptr)
            return nullptr;
        ++it->second->m_nRefCount;
        return &it->second->GetInfo();
    }
    int32_t References(const char* name) { return m_meshes[name]->m_nRefCount; }
    bool Loaded() const { return m_meshes.at("Fire") != nullptr && m_meshes.at("Sparks") != nullptr; }

private:
    static DemoEmiters*& Current()
    {
        static DemoEmiters* current = nullptr;
        return current;
    }
    std::map<std::string, CParticlesEmiter*> m_meshes;
};

int32_t LiveParticles(const CParticles& particles)
{
    int32_t count = 0;
    for (const CParticlesEntry& entry : particles.GetEntries())
    {
        for (const CParticle* p = entry.first; p != nullptr; p = p->next)
            ++count;
    }
    return count;
}

using DemoParticlesScene = ShellFixture;

TEST_F(DemoParticlesScene, FiresAndTheFountainBurnUntilTheirWorldGoes)
{
    const testsupport::DefaultTerrain terrain;
    DemoEmiters emiters;
    ASSERT_TRUE(emiters.Loaded());
    const int32_t fireRefs = emiters.References("Fire");
    const int32_t sparkRefs = emiters.References("Sparks");
    CGame::WriteState(CGame::StateStartUp);
    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        ASSERT_EQ(EnterDemoScene(&DemoEmiters::Get), 1);
    }
    ASSERT_EQ(DemoParticleCount(), DemoParticlePlaces);
    ASSERT_EQ(SceneParticles().size(), static_cast<size_t>(DemoParticlePlaces));
    // Each effect holds its mesh once; the scene gave back what it was handed.
    EXPECT_EQ(emiters.References("Fire"), fireRefs + 2);
    EXPECT_EQ(emiters.References("Sparks"), sparkRefs + 1);
    for (const CPlacedParticles* effect : SceneParticles())
    {
        EXPECT_EQ(effect->GetOwner(), nullptr);
        EXPECT_GT(static_cast<uint16_t>(effect->placePosition.x), 60 * 256);
    }
    // Long past the fountain's three bursts: it has started again, and the fires burn on.
    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        for (int32_t tick = 0; tick < 400; ++tick)
            StepDemoParticles();
    }
    for (const CPlacedParticles* effect : SceneParticles())
        EXPECT_GT(LiveParticles(*effect), 0) << effect->GetMesh()->name.c_str();

    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        CGame::CloseGame();
        // A scene left without its world being forgotten drops its effects at the next step.
        StepDemoParticles();
    }
    EXPECT_EQ(DemoParticleCount(), 0);
    EXPECT_TRUE(SceneParticles().empty());
    EXPECT_EQ(emiters.References("Fire"), fireRefs);
    EXPECT_EQ(emiters.References("Sparks"), sparkRefs);
    ResetProjection();
}


// The previews scene's meshes: the fire from the generated emitters, the tower and its turret as plain records.
CMeshInfo* PreviewSceneMesh(const char* name)
{
    if (std::string(name) == "Fire")
        return DemoEmiters::Get(name);
    if (std::string(name) == "Demo\\Tower" || std::string(name) == "Demo\\Turret")
        return CMeshRegistry::Instance().Get(name, -1);
    return nullptr;
}

TEST_F(DemoParticlesScene, ThePreviewsSceneShowsTheTowersTheCursorTurretAndAFire)
{
    const testsupport::DefaultTerrain terrain;
    DemoEmiters emiters;
    ASSERT_TRUE(emiters.Loaded());
    CMeshInfo record;
    record.m_name = "Demo\\Tower";
    CMeshInfo* tower = CMeshRegistry::Instance().Register(record);
    record.m_name = "Demo\\Turret";
    CMeshInfo* turret = CMeshRegistry::Instance().Register(record);
    const int32_t fireRefs = emiters.References("Fire");
    CPlacementPreviews table;
    TServiceInstall<CPreviewTable> install(&table);
    CGame::WriteState(CGame::StateStartUp);
    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        ASSERT_EQ(EnterDemoScene(&PreviewSceneMesh, DemoScenePreviews), 1);
    }
    const std::vector<CPlacementPreview>& records = table.GetRecords();
    ASSERT_EQ(records.size(), static_cast<size_t>(DemoPreviewCount));
    EXPECT_EQ(records[0].kind, 1);
    EXPECT_EQ(records[0].hasSet, 1);
    EXPECT_EQ(records[0].set[0], turret);
    EXPECT_EQ(records[0].set[1], turret);
    EXPECT_EQ(records[1].kind, 2);
    EXPECT_EQ(records[1].meshes[0], tower);
    EXPECT_EQ(records[2].kind, 4);
    EXPECT_EQ(records[2].meshes[0], turret);
    EXPECT_EQ(records[3].kind, 3);
    EXPECT_NE(records[3].particles[0], nullptr);
    // The table holds every mesh three times over (the set's once each); the scene gave back what it was handed.
    EXPECT_EQ(CMeshRegistry::Instance().References("Demo\\Tower"), 6);
    EXPECT_EQ(CMeshRegistry::Instance().References("Demo\\Turret"), 5);

    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        ClearDemoPreviews();
        CGame::CloseGame();
    }
    EXPECT_TRUE(table.GetRecords().empty());
    EXPECT_EQ(CMeshRegistry::Instance().References("Demo\\Tower"), 0);
    EXPECT_EQ(CMeshRegistry::Instance().References("Demo\\Turret"), 0);
    EXPECT_EQ(emiters.References("Fire"), fireRefs) << "the fire's effect is gone with the previews";
    CMeshRegistry::Instance().Unregister("Demo\\Tower");
    CMeshRegistry::Instance().Unregister("Demo\\Turret");
    ResetProjection();
}

} // namespace

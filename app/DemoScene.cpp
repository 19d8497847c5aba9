#include "app/DemoScene.h"

#include "app/DemoEffects.h"
#include "app/DemoParticles.h"
#include "app/DemoPreviews.h"
#include "app/ShellGameView.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/ConsoleParsing.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/terrain/TerrainFeatures.h"
#include "players/CGamePlayer.h"
#include "ui/GameViews.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/DemoWorld.h"

namespace
{

constexpr int32_t DemoSize = 128;
constexpr uint32_t DemoSeed = 7;
constexpr int32_t DemoCloudRadius = 32;

// The demo objects are drawn with the mesh files of the data, which the mesh cache loads; the game logic's mesh
// service hands out other records.
CMeshInfo* CachedMesh(const char* name)
{
    CMesh* mesh = CMeshCache::Get(name, -1);
    return mesh != nullptr ? &mesh->GetInfo() : nullptr;
}

// A cloud that stays over the western half of the scene: the weather's rain or snow at its strongest, its fade-in
// already over (the map shows it before the first world tick).
void AddDemoCloud(CW& world, bool snow)
{
    const int32_t values[7] = {DemoSize / 2 - DemoCloudRadius, DemoSize / 2, DemoCloudRadius, 1, 1000000, 1, 10};
    if (snow)
        world.Snow(values);
    else
        world.Rain(values);
    CCellLayers& cells = CellLayers();
    const int32_t blocks = DemoSize >> CCellLayers::BlockShift;
    for (int32_t by = 0; by < blocks; ++by)
    {
        for (int32_t bx = 0; bx < blocks / 2; ++bx)
            cells.cloudDensity[BlockIndex(bx, by)] = 255;
    }
}

} // namespace

int32_t EnterDemoScene(DemoMeshSource meshFor, const char* scene)
{
    const bool tunnels = scene != nullptr && CompareNoCase(scene, DemoSceneTunnels) == 0;
    const bool rain = scene != nullptr && CompareNoCase(scene, DemoSceneRain) == 0;
    const bool snow = scene != nullptr && CompareNoCase(scene, DemoSceneSnow) == 0;
    const bool previews = scene != nullptr && CompareNoCase(scene, DemoScenePreviews) == 0;
    if (scene != nullptr && scene[0] != '\0' && !tunnels && !rain && !snow && !previews)
        return 0;
    ClearDemoPreviews();
    ClearDemoParticles();
    EnterEmptyGame();
    auto* world = new CW();
    if (MakeDemoWorld(*world, DemoSize, DemoSeed) == 0 || AddWorld(world, 0) == 0)
    {
        delete world;
        return 0;
    }
    CGame::SetCurrentWorld(world);
    if (tunnels)
        AddDemoTunnels(*world, DemoSize / 2 - 8, DemoSize / 2 - 4);
    if (rain || snow)
        AddDemoCloud(*world, snow);
    // The terrain's normals, also where no render hooks are installed (tools and benchmarks).
    TerrainResetRect(0, 0, DemoSize, DemoSize, 0);
    AddDemoObjects(*world, meshFor != nullptr ? meshFor : &CachedMesh);
    AddDemoEffects(*world, meshFor != nullptr ? meshFor : &CachedMesh);
    AddDemoParticles(*world, meshFor != nullptr ? meshFor : &CachedMesh);
    if (previews)
        AddDemoPreviews(*world, meshFor != nullptr ? meshFor : &CachedMesh);
    auto* player = new CGamePlayer();
    if (player->Init(1u, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr) == 0)
    {
        delete player;
        return 0;
    }
    AddGamePlayer(player);
    CreateLocalController(player, 0);
    // A new side starts with the map covered; the demo shows it discovered.
    player->MarkWorldArea(world, 0);
    if (tunnels)
        player->MarkWorldArea(world, 1);
    CLevelEnvironment::Instance().LoadEnvironment(DemoSceneTerrain);

    // The interface makes the views of a game when it is there to follow the game; otherwise the shell does.
    if (GetGameView(0) == nullptr)
    {
        ResetProjection();
        MakeWholeScreenView(1, 0, DemoSize / 2, DemoSize / 2);
    }
    // The tunnels scene looks at the tunnel level, the plain one at the surface, whichever the view looked at before.
    CProjection::GetCurrentCamera().tunnel = tunnels ? 1 : 0;
    if (CCamera* camera = CProjection::GetCamera(0))
        camera->tunnel = tunnels ? 1 : 0;
    return 1;
}

void SetFixedTimeOfDay(int32_t timeOfDay)
{
    g_nDayLengthPercent = 0;
    const auto period = static_cast<int64_t>(GetDayLength());
    // The smallest phase whose time of day is the one asked for.
    g_nDayPhase = static_cast<int32_t>((static_cast<int64_t>(timeOfDay & 0xFF) * period + 254) / 255);
}

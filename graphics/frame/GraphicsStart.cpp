// Graphics start and release: the device, then what the frame and its passes keep.
#include "graphics/frame/GraphicsStart.h"

#include "graphics/FrameRenderer.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/FrameOverlays.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/InterfaceLights.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/StatusBars.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/frame/VideoTextures.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainView.h"
#include "graphics/terrain/WaterFoam.h"

#include <algorithm>

namespace
{

constexpr int32_t DrawListSize = 200;
constexpr int32_t MaxFrames = 1024;
constexpr int32_t BannerSize = 32;
constexpr int32_t BannerImages = 16;

// Name i goes into status mesh slot i in FirstStart, so reordering this list changes which mesh
// each slot holds.
constexpr const char* StatusMeshNames[StatusMeshCount] = {"Noise", "Scream", "Disable", "DisableBuilding", "NoPower"};
constexpr const char* ShadowNames[ShadowTextureCount] = {"Textures\\ShadowTree.tex", "Textures\\ShadowRound.tex",
                                                         "Textures\\ShadowEllipse1.tex", "Textures\\ShadowEllipse2.tex",
                                                         "Textures\\ShadowEllipse3.tex"};

void Load(FrameTexture& slot, const char* name)
{
    slot.Adopt(TextureLoad(name, 1, nullptr, MaxFrames));
}

// Fills the slot with a blank texture of 16 images, 32 by 32 each, made through TextureCreate
// rather than Load.
void MakeBanner(FrameTexture& slot)
{
    CTexture* banner = TextureCreate(BannerSize, BannerSize, BannerImages, 0, "Textures\\Banner.tex", -1);
    slot.Adopt(banner);
    if (banner == nullptr)
        return;
    for (int32_t i = 0; i < banner->GetFrameCount(); ++i)
    {
        CTextureFrame* frame = banner->GetFrame(i);
        // A frame without pixels skips the clearing but is still unloaded below. The length counts
        // 32-bit words, since it is added to a uint32_t pointer.
        if (uint32_t* pixels = frame->GetPixels())
            std::fill(pixels, pixels + frame->GetPixelWords(), 0u);
        TextureService().Unload(*frame);
    }
}

// Runs after GraphSetup has succeeded, on the GraphInit path without a display mode. What it puts
// into FrameResources survives a partial GraphDone and goes with ReleaseFrameResources.
void FirstStart()
{
    CProjection::LoadSettings("Interface\\Camera.dat");
    StaticDrawList().SetSize(DrawListSize);
    for (int32_t layer = 0; layer < LayerDrawListCount; ++layer)
        LayerDrawList(layer).SetSize(DrawListSize);

    FrameResources& r = GetFrameResources();
    Load(r.cursor, "Interface\\CursorsMM.tex");
    Load(r.sideColor, "Textures\\sidecolor.tex");
    for (int32_t i = 0; i < StatusMeshCount; ++i)
        r.statusMeshes[i].Adopt(CMeshCache::Get(StatusMeshNames[i], -1));
    Load(r.sideColorOption[0], "Textures\\SideColor.tex");
    Load(r.sideColorOption[1], "Textures\\SideColorB.tex");
    Load(r.leader, "Textures\\Leader.tex");
    Load(r.selection, "Textures\\Selection.tex");
    for (int32_t i = 0; i < ShadowTextureCount; ++i)
        Load(r.shadows[i], ShadowNames[i]);
    MakeBanner(r.banner);
    GraphLoadClickEffects();
    GraphLoadGlobalEffects();

    GetLevelEnvironment().sunLightAngle = 35;
    ResetStatusBarSettings();
    RendererLightState& light = GetLightState();
    // Copies one field from a freshly built state, so the tunnel sun direction returns to its
    // default while the rest of the shared light state is left alone.
    std::copy_n(RendererLightState().tunnelSunDirection, 3, light.tunnelSunDirection);
    light.SetFogColor(0.0f, 0.0f, 0.0f);
    // With no name no file is read: lights 0 and 1 become black and light 2 white, so lit
    // rectangles start evenly lit.
    LoadLights(nullptr);
}

// Empties the slots by hand because the resources live in a function-local static, whose
// destructor runs at program exit, after GraphDone has released the device.
void ReleaseFrameResources()
{
    FrameResources& r = GetFrameResources();
    r.cursor.Clear();
    r.sideColor.Clear();
    r.selection.Clear();
    for (FrameTexture& shadow : r.shadows)
        shadow.Clear();
    r.banner.Clear();
    for (FrameMesh& mesh : r.statusMeshes)
        mesh.Clear();
    r.sideColorOption[0].Clear();
    r.sideColorOption[1].Clear();
    r.leader.Clear();
    ReleaseOverlayResources();
    CLevelEnvironment& env = GetLevelEnvironment();
    // Drops the environment's references to its flares; its colour tables stay filled.
    env.flares.clear();
}

} // namespace

int32_t ReleaseFrameTexture(CTexture* texture)
{
    return TextureRelease(texture);
}

int32_t ReleaseFrameMesh(CMesh* mesh)
{
    return CMeshCache::Release(mesh);
}

FrameResources& GetFrameResources()
{
    static FrameResources resources;
    return resources;
}

// Brings up the device, then either rebuilds device data after a mode change (mode given) or does
// the full first load (mode null). Returns 0 when the device setup fails, before anything else is
// touched.
int32_t GraphInit(int32_t adapterIndex, platform::Window* window, CD3DMode* mode, int32_t flag)
{
    if (GraphSetup(adapterIndex, window, mode, flag) == 0)
        return 0;
    // Textures whose only copy went with the old device are read again.
    TextureReloadFlagged();
    if (mode != nullptr)
    {
        // A change of display mode: what lived on the old device is made again.
        SkyAndWaterInit();
        MeshRestoreAll();
        return 1;
    }
    FirstStart();
    return 1;
}

// Undoes GraphInit. A partial of 0 gives up everything; any other value drops what hangs on the
// device and keeps the frame's slots, ready for a GraphInit with a display mode. The device goes
// last, because the releases before it may still need it.
void GraphDone(int32_t partial)
{
    GraphTextureResetState();
    if (partial == 0)
    {
        ReleaseFrameResources();
        ReleaseVideoTexture();
    }
    else
        MeshReleaseDeviceAll();
    TerrainRenderRelease(partial);
    GraphRelease(partial);
}

int32_t GraphResetDefaults()
{
    RendererLightState& light = GetLightState();
    std::fill_n(light.tunnelAmbient, 3, 0.3f);
    const float rainStart[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // Red, green, blue and alpha: a drop starts mid-grey and opaque and, with the zeros below,
    // ends fully transparent.
    std::copy_n(rainStart, 4, light.rainStart);
    std::fill_n(light.rainEnd, 4, 0.0f);
    ViewRect() = TerrainViewRect();
    ReleaseWaterFoamTexture();
    return 1;
}

int32_t TerrainRenderRelease(int32_t partial)
{
    // A partial release keeps the view rectangle, so the terrain view is the same once the device
    // is back.
    if (partial == 0)
        ViewRect() = TerrainViewRect();
    TerrainReleaseResources(partial);
    return 1;
}

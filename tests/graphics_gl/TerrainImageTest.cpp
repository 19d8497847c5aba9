// The demo scene at time of day 100 from its fixed camera: first its terrain alone (tiles lit by the demo day, fogged
// towards the draw distance, the lake's water over its bed in its four passes at a fixed water clock, and the cell
// under a fixed mouse point picked), then with its objects (buildings, tanks, soldiers and trees at their second
// drawn frame, and the tree under the mouse picked), and last with the cursor's shapes in two of their animation
// frames and the selection frame in its three modes drawn over it; the water's own picture and its reflection probe
// are taken from the same scene.
#include "app/DemoBarUnits.h"
#include "app/DemoScene.h"
#include "app/GraphicsServices.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CSWDFileSystem.h"
#include "core/MathTables.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CGameCameraWorld.h"
#include "graphics/camera/CProjection.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/FrameOverlays.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/RotatedPicture.h"
#include "graphics/frame/ScreenExtras.h"
#include "graphics/frame/SelectionFrame.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/resources/DemoStatusBars.h"
#include "graphics/resources/DemoTerrainTextures.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/resources/TextureFile.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/setup/FrameRate.h"
#include "graphics/terrain/CWaveField.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/SkyAndWater.h"
#include "graphics/terrain/SurfaceBoxes.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/TunnelProfiles.h"
#include "graphics/terrain/WaterDraw.h"
#include "graphics/terrain/WaterFoam.h"
#include "graphics/terrain/WaterSurface.h"
#include "graphics/terrain/WeatherDrops.h"
#include "core/GameRandom.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/CursorParticles.h"
#include "graphics/meshes/CMeshCache.h"
#include "objects/CActive.h"
#include "objects/ClassIds.h"
#include "objects/CMapObject.h"
#include "tests/graphics/DemoSceneMeshes.h"
#include "tests/graphics/DemoTerrainSlots.h"
#include "tests/graphics_gl/DemoSceneFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TextStream.h"
#include "tools/meshtext/DemoEffects.h"
#include "tools/meshtext/EmiterGenerators.h"
#include "tools/meshtext/MeshPack.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The mouse point in pixels.
int32_t g_mouseX = 320;
int32_t g_mouseY = 240;

// The mean colour (0..255 each) of the lake's part of the picture, which the camera sees at the top right.
struct LakeColour
{
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
};

// The water clock, fixed.
uint32_t FixedWaterTick()
{
    return 37;
}

// The mean colour of a 7 x 7 block around a pixel.
LakeColour MeanAround(const std::vector<uint32_t>& pixels, int32_t cx, int32_t cy)
{
    int64_t sum[3] = {};
    for (int32_t y = cy - 3; y <= cy + 3; ++y)
    {
        for (int32_t x = cx - 3; x <= cx + 3; ++x)
        {
            for (int32_t k = 0; k < 3; ++k)
                sum[k] += pixels[static_cast<size_t>(y * 640 + x)] >> (8 * k) & 0xFF;
        }
    }
    return {static_cast<int32_t>(sum[0] / 49), static_cast<int32_t>(sum[1] / 49), static_cast<int32_t>(sum[2] / 49)};
}

// Writes the six sky pictures, each made by the function of its face.
void WriteSky(std::vector<uint32_t> (*face)(int32_t))
{
    for (int32_t i = 0; i < 6; ++i)
    {
        const std::vector<uint32_t> pixels = face(i);
        ASSERT_TRUE(CBmpCodec::Save(SkyFaceFiles[i], pixels.data(), DemoSkySide, DemoSkySide, 24));
    }
}

std::vector<uint32_t> MarkerFace(int32_t face)
{
    return std::vector<uint32_t>(static_cast<size_t>(DemoSkySide) * DemoSkySide, DemoSkyMarker(face));
}

std::vector<uint32_t> GreyFace(int32_t /*face*/)
{
    return std::vector<uint32_t>(static_cast<size_t>(DemoSkySide) * DemoSkySide, 0xFF808080u);
}

// The cube face a reflection off flat water at a point shows, as the water's program finds it: the eye's direction
// and the up normal in camera space, reflected, then turned by the view's rotation; the face of its largest axis.
int32_t ExpectedSkyFace(float x, float y, float z)
{
    const Mat4& v = CProjection::GetViewMatrix();
    const auto times = [&v](const float* p, float w, float* out)
    {
        for (int32_t c = 0; c < 3; ++c)
            out[c] = p[0] * v.m[0][c] + p[1] * v.m[1][c] + p[2] * v.m[2][c] + w * v.m[3][c];
    };
    const float point[3] = {x, y, z};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float e[3];
    float n[3];
    times(point, 1.0f, e);
    times(up, 0.0f, n);
    const float el = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int32_t k = 0; k < 3; ++k)
    {
        e[k] /= el;
        n[k] /= nl;
    }
    const float d = e[0] * n[0] + e[1] * n[1] + e[2] * n[2];
    const float r[3] = {e[0] - 2.0f * d * n[0], e[1] - 2.0f * d * n[1], e[2] - 2.0f * d * n[2]};
    float t[3];
    times(r, 0.0f, t);
    int32_t axis = 0;
    for (int32_t k = 1; k < 3; ++k)
    {
        if (std::fabs(t[k]) > std::fabs(t[axis]))
            axis = k;
    }
    return axis * 2 + (t[axis] < 0.0f ? 1 : 0);
}

LakeColour MeanLakeColour(const std::vector<uint32_t>& pixels)
{
    int64_t sum[3] = {};
    int64_t count = 0;
    for (int32_t y = 20; y < 110; ++y)
    {
        for (int32_t x = 320; x < 600; ++x)
        {
            const uint32_t p = pixels[static_cast<size_t>(y * 640 + x)];
            for (int32_t k = 0; k < 3; ++k)
                sum[k] += p >> (8 * k) & 0xFF;
            ++count;
        }
    }
    return {static_cast<int32_t>(sum[0] / count), static_cast<int32_t>(sum[1] / count),
            static_cast<int32_t>(sum[2] / count)};
}

// The interface tick the cursor's animation follows.
uint32_t g_tick = 0;

// A cursor sheet of two 64 x 64 shapes, each a 2 x 2 grid of 32 x 32 frames (frame f in the quarter f mod 2,
// f div 2), kept off the quarters' outer texels: shape 0 an arrow whose colour follows the frame (its tip the hot
// spot, a frame a tick), shape 1 a green ring that closes in (the hot spot in its middle). The selection texture is
// plain white.
// A texture file as the texture reader takes it from the game's files, into a frame resource slot.
bool LoadFrameTexture(FrameTexture& slot, const char* name, const TexWriterFile& file)
{
    std::string error;
    const std::vector<uint8_t> bytes = WriteTexFile(file, error);
    testsupport::TextStream stream(std::string(bytes.begin(), bytes.end()));
    auto* texture = new CTexture;
    TextureFileInfo info;
    const bool read = !bytes.empty() && TextureReadStream(*texture, stream, name, info, 1024, 0) != 0;
    texture->SetDimensions(info.frames, info.sideColours, info.levels, info.variants);
    slot.Adopt(texture);
    return read;
}

bool LoadOverlayTextures()
{
    const auto load = &LoadFrameTexture;
    const uint32_t arrowColours[4] = {0xFFFFFFFF, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF00FF};
    TexWriterFile sheet;
    sheet.frames = 2;
    for (int32_t shape = 0; shape < 2; ++shape)
    {
        TexWriterImage image;
        image.width = 64;
        image.height = 64;
        image.flags = CTextureFrame::FlagAlpha;
        image.paramMask = 0xF;
        const uint32_t params[2][4] = {{0, 0, 0, 1}, {16, 16, 1, 1}};
        std::copy(std::begin(params[shape]), std::end(params[shape]), image.params);
        image.pixels.assign(64 * 64, 0);
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
            {
                const int32_t frame = (x / 32) + 2 * (y / 32);
                const int32_t u = x % 32 - 1;
                const int32_t v = y % 32 - 1;
                if (u < 0 || v < 0 || u > 29 || v > 29)
                    continue;
                uint32_t& texel = image.pixels[static_cast<size_t>(y * 64 + x)];
                if (shape == 0)
                {
                    // A triangle from the tip, its rim black.
                    if (v >= u && u + v / 2 <= 24)
                        texel = (v == u || u + v / 2 >= 22) ? 0xFF000000 : arrowColours[frame];
                }
                else
                {
                    const int32_t dx = u - 15;
                    const int32_t dy = v - 15;
                    const int32_t r2 = dx * dx + dy * dy;
                    const int32_t radius = 13 - 3 * frame;
                    if (r2 <= radius * radius && r2 >= (radius - 2) * (radius - 2))
                        texel = 0xFF20E040;
                }
            }
        }
        sheet.images.push_back(std::move(image));
    }
    TexWriterFile white;
    TexWriterImage plain;
    plain.width = 64;
    plain.height = 64;
    plain.pixels.assign(64 * 64, 0xFFFFFFFF);
    white.images.push_back(std::move(plain));
    const bool cursor = load(GetFrameResources().cursor, "Cursors.tex", sheet);
    return load(GetFrameResources().selection, "Selection.tex", white) && cursor;
}

// Drawn as the game's interface: the shapes in two frames each along the top, and three selection frames.
void DrawOverlays()
{
    for (int32_t i = 0; i < 2; ++i)
    {
        g_tick = static_cast<uint32_t>(i);
        const auto x = static_cast<float>(40 + 80 * i);
        GraphDrawCursorImage(x, 40.0f, 60.0f, 60.0f, 0);
        GraphDrawCursorImage(x + 200.0f, 70.0f, 60.0f, 60.0f, 1);
    }
    g_tick = 0;
    GraphDrawSelectionFrameEdges(CInt4(40, 150, 200, 300), 0);
    GraphDrawSelectionFrameEdges(CInt4(240, 180, 400, 330), 1);
    GraphDrawSelectionFrameEdges(CInt4(440, 210, 600, 360), 2);
}

using TerrainImage = gltest::DemoSceneGraphics;

TEST_F(TerrainImage, DemoSceneAtTimeOfDay100WithoutAndWithItsObjects)
{
    const testsupport::DefaultTerrain terrain;
    ASSERT_NO_FATAL_FAILURE(EnterScene(&testsupport::DemoSceneMeshes::Get));
    // The mouse in the middle of the screen (in eighths of a pixel), over the camera's target.
    GraphicsHooks hooks;
    hooks.getMousePosition = [](int32_t& x, int32_t& y)
    {
        x = g_mouseX * 8;
        y = g_mouseY * 8;
        return true;
    };
    hooks.getInterfaceTick = &FixedWaterTick;
    SetGraphicsHooks(hooks);
    // The demo sky and caustics as the development data holds them.
    WriteSky(&DemoSkyFace);
    std::string error;
    ASSERT_TRUE(SaveTexFile("Terrains\\caustic_A.tex", DemoCaustics(), error)) << error;
    SkyAndWaterInit();

    g_mouseX = 320;
    g_mouseY = 240;
    GetFrameSwitches().objects = 0;
    // The lake at the top right: without the water pass only its bed shows, darkened by its depth; with it the
    // water's blue is blended over the bed.
    SetTerrainWaterPass(nullptr);
    GraphDrawFrame(0);
    const LakeColour bed = MeanLakeColour(ReadBack());
    SetTerrainWaterPass(&WaterDraw);
    GraphDrawFrame(0);
    const std::vector<uint32_t> pixels = ReadBack();
    const LakeColour water = MeanLakeColour(pixels);
    EXPECT_LT(bed.b, 16) << bed.r << " " << bed.g << " " << bed.b;
    EXPECT_GT(water.b, bed.b + 40) << water.r << " " << water.g << " " << water.b;
    EXPECT_GT(water.b, water.r + 30) << water.r << " " << water.g << " " << water.b;

    // The camera stands on the ground around its target (64, 64), 13.4 cells up on the hill: the line of sight
    // through the screen's middle meets the ground at the target.
    EXPECT_EQ(TerrainPick().x, 63);
    EXPECT_EQ(TerrainPick().y, 63);
    EXPECT_EQ(TerrainPick().level, 0);
    EXPECT_EQ(TerrainPick().level, 0);
    EXPECT_TRUE(testsupport::MatchesGolden("terrain", 640, 480, pixels));
    // The lake alone: base, caustics, the sky reflected through the waves and the foam along its shore.
    std::vector<uint32_t> lake;
    for (int32_t y = 20; y < 110; ++y)
        lake.insert(lake.end(), pixels.begin() + y * 640 + 320, pixels.begin() + y * 640 + 600);
    EXPECT_TRUE(testsupport::MatchesGolden("water", 280, 90, lake));

    // The reflection probe: a grey sky, then a sky of six plain colours; where the mouse points on the lake the
    // picture moves towards the colour of the face the reflection meets.
    g_mouseX = 470;
    g_mouseY = 60;
    WriteSky(&GreyFace);
    SkyAndWaterInit();
    GraphDrawFrame(0);
    const LakeColour grey = MeanAround(ReadBack(), g_mouseX, g_mouseY);
    const int32_t px = TerrainPick().x;
    const int32_t py = TerrainPick().y;
    WriteSky(&MarkerFace);
    SkyAndWaterInit();
    GraphDrawFrame(0);
    const LakeColour marked = MeanAround(ReadBack(), g_mouseX, g_mouseY);
    const float surface = static_cast<float>(CellLayers().water[CellIndex(px, py)] & 0x1FFF) / 256.0f;
    const int32_t face = ExpectedSkyFace(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f, surface);
    const uint32_t marker = DemoSkyMarker(face);
    const int32_t moved[3] = {marked.r - grey.r, marked.g - grey.g, marked.b - grey.b};
    for (int32_t k = 0; k < 3; ++k)
    {
        const bool full = (marker >> (8 * k) & 0xFF) != 0;
        EXPECT_TRUE(full ? moved[k] > 0 : moved[k] < 0)
            << "face " << face << " at cell " << px << "," << py << ": channel " << k << " moved by " << moved[k];
    }
    g_mouseX = 320;
    g_mouseY = 240;

    // With the objects, the mouse over the tree at the left edge of the picture.
    GetFrameSwitches().objects = 1;
    g_mouseX = 34;
    g_mouseY = 308;
    GraphDrawFrame(0);
    EXPECT_NE(CProjection::GetPickedObject(), nullptr);
    EXPECT_TRUE(testsupport::MatchesGolden("scene", 640, 480, ReadBack()));

    // The cursor and the selection frame over the scene; the frame's own cursor (shape 0) at the mouse point.
    ASSERT_TRUE(LoadOverlayTextures());
    hooks.getInterfaceTick = []
    {
        return g_tick;
    };
    hooks.drawGameInterface = &DrawOverlays;
    SetGraphicsHooks(hooks);
    GraphDrawFrame(0);
    EXPECT_TRUE(testsupport::MatchesGolden("cursor-frame", 640, 480, ReadBack()));
}

// The marks a placement writes into the cell words, drawn over the demo terrain around the camera's target with the
// development data's symbol pictures: a building's 3 x 3 footprint with its entrance (turned 0 and 1 quarter turns),
// a dragged area and a tunnel line.
TEST_F(TerrainImage, PlacementMarksOverTheDemoTerrain)
{
    const testsupport::DefaultTerrain terrain;
    // The terrain's slots show each mark in its own frame.
    ASSERT_NO_FATAL_FAILURE(EnterScene(&testsupport::DemoSceneMeshes::Get));
    GraphicsHooks hooks;
    hooks.getMousePosition = [](int32_t& x, int32_t& y)
    {
        x = 0;
        y = 0;
        return true;
    };
    hooks.getInterfaceTick = &FixedWaterTick;
    SetGraphicsHooks(hooks);
    // The water pass as the game draws it before the marks (the lake lies away from them).
    WriteSky(&DemoSkyFace);
    std::string error;
    ASSERT_TRUE(SaveTexFile("Terrains\\caustic_A.tex", DemoCaustics(), error)) << error;
    SkyAndWaterInit();
    GetFrameSwitches().objects = 0;
    GraphDrawFrame(0);
    const std::vector<uint32_t> plain = ReadBack();

    CCellLayers& cells = CellLayers();
    const auto mark = [&cells](int32_t x, int32_t y, uint32_t value)
    {
        SetTerrainMark(cells.cellWord[CellIndex(x, y)], 0, value);
    };
    for (int32_t y = 62; y <= 64; ++y)
    {
        for (int32_t x = 60; x <= 62; ++x)
            mark(x, y, 1);
    }
    mark(61, 65, 7);
    mark(63, 63, 8);
    for (int32_t y = 59; y <= 61; ++y)
    {
        for (int32_t x = 65; x <= 68; ++x)
            mark(x, y, 2);
    }
    for (int32_t x = 64; x <= 68; ++x)
        mark(x, 66, 17);
    GraphDrawFrame(0);
    const std::vector<uint32_t> marked = ReadBack();
    // The marks change the picture where they lie, and not the ground at the bottom of the screen (the lake's
    // water moves from frame to frame).
    int32_t changed = 0;
    for (size_t i = 240 * 640; i < marked.size(); ++i)
        changed += marked[i] != plain[i] ? 1 : 0;
    EXPECT_GT(changed, 2000);
    for (size_t i = 400 * 640; i < marked.size(); ++i)
        ASSERT_EQ(marked[i], plain[i]) << i % 640 << ", " << i / 640;
    EXPECT_TRUE(testsupport::MatchesGolden("terrain-marks", 640, 480, marked));
}

} // namespace

// Effects over the demo terrain with the clocks fixed: the scene's looping explosion (an atlas frame), bolt and track
// decal, and besides them a laser to a point and a tank drawn at twice its size by a scaled-mesh effect.
namespace effectsimage
{

// An owner halfway through its life, aiming at a point.
class HalfwayOwner : public CMapObject
{
public:
    HalfwayOwner(CMeshInfo* mesh, int32_t x, int32_t y, int32_t tx, int32_t ty)
    {
        m_pMesh = mesh;
        SetLinked();
        SetPlayerMask(0xFFFF);
        const uint16_t ground = CellLayers().height[CellIndex(x, y)];
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>((ground + 200) & 0x1FFF));
        const uint16_t targetGround = CellLayers().height[CellIndex(tx, ty)];
        m_target = CShort3(static_cast<int16_t>(tx * 256 + 128), static_cast<int16_t>(ty * 256 + 128),
                           static_cast<int16_t>((targetGround + 128) & 0x1FFF));
    }
    uint32_t GetClassId() const override { return 0x411; }
    int32_t GetLifeTotal() override { return 40; }
    int32_t GetLifeLeft() override { return 20; }
    void GetTargetPoint(CShort3& out) override { out = m_target; }

private:
    CShort3 m_target;
};

// The demo meshes, and the demo effects read from their definitions with their pictures from the test's files.
CMeshInfo* SceneMesh(const char* name)
{
    for (const DemoEffect& demo : DemoEffects())
    {
        if (demo.name == name)
        {
            CMeshEffect* effect = LoadEffectText(demo.text, name);
            return effect != nullptr ? &effect->GetInfo() : nullptr;
        }
    }
    if (std::strcmp(name, "Test\\Scaled") == 0)
    {
        const std::string text = "Dynamic\n{\n}\nObject\n{\nType ScaleableObject\nMesh Demo\\Tank\nScale 1,3\n}\n";
        CMeshEffect* effect = LoadEffectText(text, name);
        return effect != nullptr ? &effect->GetInfo() : nullptr;
    }
    return testsupport::DemoSceneMeshes::Get(name);
}

} // namespace effectsimage

TEST_F(TerrainImage, EffectsOverTheDemoTerrain)
{
    const testsupport::DefaultTerrain terrain;
    ASSERT_NO_FATAL_FAILURE(WritePictures(DemoEffectPictures()));
    g_nGameTick = 13;
    ASSERT_NO_FATAL_FAILURE(EnterScene(&effectsimage::SceneMesh));
    GraphicsHooks hooks;
    hooks.getInterfaceTick = &FixedWaterTick;
    SetGraphicsHooks(hooks);
    CW* world = CGame::GetCurrentWorld();
    ASSERT_NE(world, nullptr);
    CMeshInfo* laser = effectsimage::SceneMesh("Demo\\Laser");
    CMeshInfo* scaled = effectsimage::SceneMesh("Test\\Scaled");
    ASSERT_NE(laser, nullptr);
    ASSERT_NE(scaled, nullptr);
    auto* beam = new effectsimage::HalfwayOwner(laser, 60, 66, 64, 67);
    auto* big = new effectsimage::HalfwayOwner(scaled, 67, 61, 67, 61);
    world->AddObjectToGrid(beam);
    world->AddObjectToGrid(big);
    beam->Release();
    big->Release();
    GetFrameSwitches().objects = 1;
    GraphDrawFrame(0);
    EXPECT_TRUE(testsupport::MatchesGolden("effects", 640, 480, ReadBack()));
    g_nGameTick = 0;
}

namespace tunnelsimage
{

// Two flat frames a texture (tunnel numbers 0 and 1), so that only the lights shade them.
TexWriterFile FlatFrames(uint32_t first, uint32_t second)
{
    TexWriterFile file;
    file.frames = 2;
    for (const uint32_t rgb : {first, second})
    {
        TexWriterImage image;
        image.width = 8;
        image.height = 8;
        image.levels = MaxMipLevels(8, 8);
        const std::vector<uint32_t> top(64, 0xFF000000u | rgb);
        image.pixels = BuildMipChain(top.data(), 8, 8, image.levels);
        file.images.push_back(std::move(image));
    }
    return file;
}

bool LoadFlat(FrameTexture& slot, uint32_t first, uint32_t second)
{
    std::string error;
    const std::vector<uint8_t> bytes = WriteTexFile(FlatFrames(first, second), error);
    testsupport::TextStream stream(std::string(bytes.begin(), bytes.end()));
    auto* texture = new CTexture;
    TextureFileInfo info;
    const bool read = TextureReadStream(*texture, stream, "Tunnel.tex", info, 1024, 0) != 0;
    slot.Adopt(texture);
    return read;
}

// The summed channels of a pixel.
int32_t Luma(const std::vector<uint32_t>& pixels, int32_t x, int32_t y)
{
    const uint32_t p = pixels[static_cast<size_t>(y * 640 + x)];
    return static_cast<int32_t>((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF));
}

} // namespace tunnelsimage

TEST_F(TerrainImage, TheDemoTunnelLevel)
{
    const testsupport::DefaultTerrain terrain;
    // The cameras look at the surface again for the tests that follow.
    struct SurfaceAgain
    {
        ~SurfaceAgain()
        {
            CProjection::GetCurrentCamera().tunnel = 0;
            if (CCamera* camera = CProjection::GetCamera(0))
                camera->tunnel = 0;
        }
    } surfaceAgain;
    ASSERT_NO_FATAL_FAILURE(EnterScene(&testsupport::DemoSceneMeshes::Get, DemoSceneTunnels));
    ASSERT_TRUE(tunnelsimage::LoadFlat(TerrainTextures().tunnelFloor, 0x907860, 0x708090));
    ASSERT_TRUE(tunnelsimage::LoadFlat(TerrainTextures().tunnelWall, 0xA09080, 0x8090A0));
    // The profiles: tunnel 0 a vault lit warm at the first end of its walls, tunnel 1 a plain shaft.
    testsupport::TextStream profiles("Tunnels\n{\nTunnel 0\n{\nPoint 0,0,0,0,0.6,0.9\nPoint 2,0.1,1,0.5,1,0.7\n"
                                     "Point 5,-0.4,1.85,1,0.7,0.4\nLight1 0,0,1,0.8,0.5\n}\nTunnel 1\n{\n"
                                     "Point 5,-0.1,2,1,0.9,0.8\n}\n}\n");
    ASSERT_EQ(ReadTunnelProfiles(profiles), 1);
    TerrainState().tunnelProfilesLoaded = 1;
    GraphicsHooks hooks;
    hooks.getMousePosition = [](int32_t& x, int32_t& y)
    {
        x = g_mouseX * 8;
        y = g_mouseY * 8;
        return true;
    };
    hooks.getInterfaceTick = &FixedWaterTick;
    SetGraphicsHooks(hooks);
    g_mouseX = 320;
    g_mouseY = 240;
    GetFrameSwitches().objects = 0;
    TerrainState().features[FeatureMovementArrows] = 1;
    TerrainState().features[FeatureTunnelWalls] = 1;
    GraphDrawFrame(0);
    const std::vector<uint32_t> pixels = ReadBack();
    TerrainState().features[FeatureMovementArrows] = 0;
    TerrainState().features[FeatureTunnelWalls] = 0;
    // The mouse in the middle lies over rock east of the junction, picked on the tunnel level.
    EXPECT_EQ(TerrainPick().level, 1);
    EXPECT_EQ(TerrainPick().x, 66);
    EXPECT_EQ(TerrainPick().y, 60);
    EXPECT_EQ(tunnelsimage::Luma(pixels, 320, 240), 0);
    // The floor of the passage, lit by its wall light, against the unlit shaft of tunnel 1.
    const int32_t lit = tunnelsimage::Luma(pixels, 170, 300);
    const int32_t unlit = tunnelsimage::Luma(pixels, 230, 390);
    EXPECT_GT(lit, unlit + 30);
    EXPECT_TRUE(testsupport::MatchesGolden("tunnels", 640, 480, pixels));
}

// The demo scene at time of day 100 under its cloud over the western half, the wind blowing east at 64 and the frame
// rate fixed at 20: rain streaks and then snowflakes after 24 frames of the renderer's own random numbers; then the
// surface boxes where the walkable surface of the plain scene is raised (blue) and lowered (red) around the centre;
// last the status bars of the demo's bar units with the development data's atlas, one rule each.
TEST_F(TerrainImage, RainSnowSurfaceBoxesAndStatusBarsOverTheDemoScene)
{
    const testsupport::DefaultTerrain terrain;
    const float rate = PublishedFrameRate();
    struct Restore
    {
        float rate;
        ~Restore()
        {
            PublishedFrameRate() = rate;
            SurfaceBoxesSwitch() = 0;
            ResetWeatherDropStores();
        }
    } restore{rate};
    const struct
    {
        const char* scene;
        const char* golden;
    } weathers[] = {{DemoSceneRain, "rain"}, {DemoSceneSnow, "snow"}, {"", "boxes"}, {"", "status-bars"}};
    for (const auto& w : weathers)
    {
        ASSERT_NO_FATAL_FAILURE(EnterScene(&testsupport::DemoSceneMeshes::Get, w.scene)) << w.golden;
        DrawDistanceSettings& d = GetDrawDistance();
        GraphicsHooks hooks;
        hooks.getInterfaceTick = &FixedWaterTick;
        SetGraphicsHooks(hooks);
        GetFrameSwitches().objects = 0;
        PublishedFrameRate() = 20.0f;
        CGame::GetCurrentWorld()->SetWindVector(64.0f, 0.0f);
        ResetWeatherDropStores();
        FrameSeedRandom(1);
        int32_t frames = 24;
        if (std::strcmp(w.golden, "status-bars") == 0)
        {
            ASSERT_EQ(AddDemoBarUnits(*CGame::GetCurrentWorld(), &testsupport::DemoSceneMeshes::Get), 4);
            ASSERT_TRUE(LoadFrameTexture(GetFrameResources().selection, "Selection.tex", DemoStatusBarAtlas()));
            GetFrameSwitches().objects = 1;
            frames = 1;
        }
        else if (w.scene[0] == '\0')
        {
            // The demo world keeps no walkable surface of its own: it lies on the ground.
            std::copy(std::begin(CellLayers().height), std::end(CellLayers().height),
                      std::begin(CellLayers().referenceHeight));
            // A 6 x 4 block raised by 2 units north-west of the centre, one 4 x 4 lowered by 1 south-east of it.
            CCellLayers& cells = CellLayers();
            for (int32_t y = 56; y < 60; ++y)
            {
                for (int32_t x = 56; x < 62; ++x)
                    cells.referenceHeight[CellIndex(x, y)] = static_cast<uint16_t>(cells.height[CellIndex(x, y)] + 512);
            }
            for (int32_t y = 66; y < 70; ++y)
            {
                for (int32_t x = 66; x < 70; ++x)
                    cells.referenceHeight[CellIndex(x, y)] = static_cast<uint16_t>(cells.height[CellIndex(x, y)] - 256);
            }
            SurfaceBoxesSwitch() = 1;
            frames = 1;
        }
        // Each frame measures and publishes its own rate (an empty history keeps the one set) and may shorten the
        // draw distance after a slow frame: the weather reads the fixed rate over the fixed visible area.
        for (int32_t f = 0; f < frames; ++f)
        {
            ClearFrameHistory();
            PublishedFrameRate() = 20.0f;
            d.distance = 50.0f;
            GraphDrawFrame(0);
        }
        EXPECT_TRUE(testsupport::MatchesGolden(w.golden, 640, 480, ReadBack())) << w.golden;
        SurfaceBoxesSwitch() = 0;
        CGame::CloseGame();
    }
}

namespace frameeffectsimage
{

int32_t ClickShape()
{
    return 32;
}

// The turned picture of the interface (the arrow sheet, an eighth of a turn) and the banner texture's four first
// images drawn by the frame grid.
void DrawTurnedArrow()
{
    DrawRotatedPicture(480.0f, 320.0f, 580.0f, 420.0f, 32, GetFrameResources().cursor.Get());
}

// A selected unit of the demo's tank: active, flagged as selected, standing in the middle of the scene.
class SelectedTank : public CActive
{
public:
    SelectedTank(int32_t x, int32_t y)
    {
        m_pMesh = testsupport::DemoSceneMeshes::Get("Demo\\Tank");
        SetLinked();
        SetPlayerMask(0xFFFF);
        const uint16_t ground = CellLayers().height[CellIndex(x, y)];
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>(ground & 0x1FFF));
        m_flags |= FlagActive;
    }
    uint32_t GetClassId() const override { return 0x100111; }
};

// Four 32 x 32 banners: a side colour each, with a white square in a different corner.
TexWriterFile BannerFile(int32_t side)
{
    static constexpr uint32_t Colours[4] = {0xFF963C3Cu, 0xFF2828A0u, 0xFF328232u, 0xFF28A0B4u};
    TexWriterFile file;
    TexWriterImage image;
    image.width = 32;
    image.height = 32;
    image.flags = CTextureFrame::FlagFullDetail;
    image.pixels.assign(32 * 32, Colours[side]);
    for (int32_t y = 0; y < 12; ++y)
    {
        for (int32_t x = 0; x < 12; ++x)
            image.pixels[static_cast<size_t>((y + (side / 2) * 20) * 32 + x + (side % 2) * 20)] = 0xFFFFFFFFu;
    }
    file.images.push_back(std::move(image));
    return file;
}

} // namespace frameeffectsimage

// The frame's effects over the demo scene: the select command's click effect at the cursor, the command-selection
// effect over a selected unit, four banners in the frame grid and the interface's turned picture.
TEST_F(TerrainImage, ClickAndSelectionEffectsBannersAndATurnedPicture)
{
    using namespace frameeffectsimage;
    const testsupport::DefaultTerrain terrain;
    uint32_t seeds[GameSeedCount];
    std::copy(std::begin(g_gameSeeds), std::end(g_gameSeeds), seeds);
    SeedGameRandom(7);
    struct Restore
    {
        uint32_t* seeds;
        ~Restore()
        {
            ReleaseFrameEffects();
            FrameGridSwitch() = 0;
            GetFrameResources().banner.Clear();
            std::copy(seeds, seeds + GameSeedCount, g_gameSeeds);
        }
    } restore{seeds};
    ASSERT_NO_FATAL_FAILURE(WritePictures(EmiterPictures()));
    ASSERT_NO_FATAL_FAILURE(EnterScene(&testsupport::DemoSceneMeshes::Get));
    ASSERT_TRUE(LoadOverlayTextures());
    GraphicsHooks hooks;
    hooks.getMousePosition = [](int32_t& x, int32_t& y)
    {
        x = 430 * 8;
        y = 110 * 8;
        return true;
    };
    hooks.getInterfaceTick = &FixedWaterTick;
    hooks.getInterfaceCursor = &ClickShape;
    hooks.drawGameInterface = &DrawTurnedArrow;
    SetGraphicsHooks(hooks);
    GetFrameSwitches().objects = 1;

    // The effects as the graphics start makes them: the fire for both, the click's scaled to the screen.
    FrameEffects& effects = GetFrameEffects();
    CParticlesEmiter* flames = LoadEmiterText(MakeEmiterText("fire"), "Particles\\Cursor32");
    CParticlesEmiter* fire = LoadEmiterText(MakeEmiterText("fire"), "Particles\\COMMAND_SELECTION");
    ASSERT_NE(flames, nullptr);
    ASSERT_NE(fire, nullptr);
    // The click's emitting sphere shrunk to a point's size (its shape scales stay in pixels when it is scaled).
    for (const int32_t slot : {EmiterSurfaceScaleX, EmiterSurfaceScaleY, EmiterSurfaceScaleZ})
    {
        for (float& sample : flames->emitters.front()->curves.samples[slot].samples)
            sample = 0.2f;
    }
    effects.clicks[32].particles = SetupCursorParticles(*flames, 640);
    auto selection = std::make_unique<CParticles>();
    ASSERT_EQ(selection->SetupFromMesh(nullptr, fire), 1);
    effects.globals[GlobalEffectSelection] = std::move(selection);
    CMeshCache::Release(flames);
    CMeshCache::Release(fire);
    ASSERT_NE(effects.clicks[32].particles, nullptr);
    for (int32_t i = 0; i < 30; ++i)
        effects.clicks[32].particles->Step();
    for (int32_t i = 0; i < 30; ++i)
        effects.globals[GlobalEffectSelection]->Step();

    // The banners, loaded from their files into images 0 to 3.
    GetFrameResources().banner.Adopt(TextureCreate(32, 32, 16, 0, "Textures\\Banner.tex", -1));
    for (int32_t i = 0; i < 16; ++i)
        GraphClearBanner(i);
    for (int32_t side = 0; side < 4; ++side)
    {
        const std::string name = "Textures\\Banner" + std::to_string(side) + ".tex";
        std::string error;
        ASSERT_TRUE(SaveTexFile(name.c_str(), BannerFile(side), error)) << error;
        ASSERT_EQ(GraphLoadBanner(name.c_str(), side), 1) << name;
    }
    FrameGridSwitch() = 1;

    // A selected tank near the camera's target.
    CW* world = CGame::GetCurrentWorld();
    ASSERT_NE(world, nullptr);
    auto* unit = new SelectedTank(64, 64);
    unit->SetSelected(1, 0);
    world->AddObjectToGrid(unit);
    unit->Release();
    EXPECT_TRUE(ShowsSelectionEffect(unit));
    GraphDrawFrame(0);
    EXPECT_EQ(effects.clicks[32].life, ClickEffectDrawnLife) << "the cursor pass drew the click effect";
    EXPECT_TRUE(testsupport::MatchesGolden("frame-effects", 640, 480, ReadBack()));
}

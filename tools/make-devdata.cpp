// Makes the development data set: the thirteen archives the installation check looks for (named by the string
// table), with the demo content each kind of file gets in the archive of its kind, and a machine-wide settings file
// whose DataPath mounts them. Every run writes the same bytes: GUIDs are fixed and the archives carry a fixed time
// (SOURCE_DATE_EPOCH when set).

#include "app/state/PlayerBanners.h"
#include "core/CArchiveWriter.h"
#include "core/CLanFile.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/StyleFileWriter.h"
#include "core/StringTable.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/frame/InterfaceLights.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/resources/DemoStatusBars.h"
#include "graphics/resources/DemoTerrainTextures.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CTextureFrame.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "platform/GlyphRasterizer.h"
#include "players/CLocalPlayer.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptNativeCount.h"
#include "sound/WaveFileWriter.h"
#include "sound/WavePackFormat.h"
#include "tools/demolayout/DemoLayouts.h"
#include "tools/demolayout/DemoTexts.h"
#include "tools/leveltext/LevelFileWriter.h"
#include "tools/leveltext/TerrainFileWriter.h"
#include "tools/meshtext/DemoEffects.h"
#include "tools/meshtext/DemoMeshes.h"
#include "tools/meshtext/EmiterGenerators.h"
#include "tools/meshtext/MeshPack.h"
#include "tools/mpegenc/LayerTwoEncoder.h"
#include "tools/mpegenc/TuneSynth.h"
#include "tools/partext/ParText.h"
#include "tools/soundtext/SoundSynth.h"
#include "tools/soundtext/Speech.h"
#include "tools/soundtext/WaveTools.h"
#include "tools/styletext/DemoSetPictures.h"
#include "tools/styletext/DemoSetupPictures.h"
#include "tools/styletext/DemoStylePictures.h"
#include "tools/styletext/StyleText.h"
#include "tools/twvenc/AvCodec.h"
#include "tools/twvenc/TwvFormat.h"
#include "tools/twvenc/Yuv.h"
#include "ui/InterfaceSavedState.h"
#include "ui/InterfaceSet.h"
#include "ui/KeyBindingTable.h"
#include "ui/LayoutFiles.h"
#include "ui/services/CInterfaceService.h"
#include "world/snapshot/CSnapshotArchive.h"
#include "world/snapshot/CWorldSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

// Made by rescomp from resources/alt.rc (AltResources.cpp).
std::span<const uint8_t> AltResourcePack();

namespace
{

// String-table ids of the archives that hold each kind of file, and of the default database's name.
constexpr int32_t StrArchiveParameters = 8195;
constexpr int32_t StrFolderParameters = 5120;
constexpr int32_t StrDefaultParFile = 5123;
constexpr int32_t StrArchiveTextures = 8193;
constexpr int32_t StrArchiveInterface = 8199;
constexpr int32_t StrArchiveMeshes = 8194;
constexpr int32_t StrFolderMeshes = 4608;
constexpr int32_t StrArchiveLanguage = 8197;

// The camera settings the graphics start reads: set 0 for the automatic zoom option, set 1 for the manual zoom.
const char kCameraSettingsName[] = "Interface\\Camera.dat";
const char kCameraSettingsText[] = "// Camera settings: set 0 with automatic zoom, set 1 without.\r\n"
                                   "Camera\r\n"
                                   "{\r\n"
                                   "Friction 0.4\r\n"
                                   "Force 0.12\r\n"
                                   "FrictionH 0.2\r\n"
                                   "ForceH 0.07\r\n"
                                   "ViewAngleMax 1.0\r\n"
                                   "ViewAngleMin 0.34\r\n"
                                   "ZoomMax 30\r\n"
                                   "ZoomMin 7\r\n"
                                   "ViewAngleAuto 1\r\n"
                                   "Perspective 2.5\r\n"
                                   "}\r\n"
                                   "Camera\r\n"
                                   "{\r\n"
                                   "ViewAngleAuto 0\r\n"
                                   "}\r\n";

// The profile script that adjusts the default player settings: each line a settings command. It runs for the game
// defaults, for the sound defaults and once on the running engine; each run takes the keywords it knows.
constexpr int32_t StrArchivePlayers = 8196;
constexpr int32_t StrFolderPlayers = 6912;
constexpr int32_t StrProfileScript = 6913;
const char* const kProfileSettings[] = {
    "TalkTooltips 1",        "ReduceMouseLag 0",
    "GeneralVolume 255",     "TrackVolume 200",
    "FXVolume 200",          "UnitsVolume 200",
    "DialogsVolume 200",     "EnviromentVolume 100",
    "SoundTrackType 1",      "OutputLines 5",
    "OutputTime 5",          "ShowCompass 1",
    "ShowCommandTooltips 1", "ShowCursorObjectTooltips 1",
    "UseAutosave 1",         "AutosaveTime 5",
    "MouseButtonsSwapped 1",
};

// The archives' time without SOURCE_DATE_EPOCH: 2024-01-01 00:00 UTC in seconds since 1970.
constexpr int64_t DefaultEpochSeconds = 1704067200;

const char kDemoParText[] =
#include "DemoParText.inc"
    ;

uint64_t ArchiveTime()
{
    int64_t seconds = DefaultEpochSeconds;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0')
    {
        char* end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        if (end != epoch && *end == '\0' && value >= 0)
            seconds = value;
    }
    return static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
}

// The demo parameter database as an entry of its archive.
bool AddDemoDatabase(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CParFile file;
    std::string error;
    if (!ParseParText(kDemoParText, file, error))
    {
        std::fprintf(stderr, "make-devdata: demo-par.txt: %s\n", error.c_str());
        return false;
    }
    CArchiveWriter::Entry entry;
    entry.name = StrFormat("%s\\%s", GetResourceString(StrFolderParameters), GetResourceString(StrDefaultParFile));
    entry.data = BuildParBody(file);
    entry.compress = true;
    entry.displayName = file.displayName;
    entry.typeWord = ParFileTypeWord | (file.supplementary ? ParSupplementaryBit : 0);
    entry.hasGuid = file.hasGuid;
    const auto guid = file.guid.ToBytes();
    std::copy(guid.begin(), guid.end(), entry.guid);
    archives[StrArchiveParameters].push_back(std::move(entry));
    return true;
}

// Writes a texture file as an entry of an archive.
bool AddTexFile(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives, int32_t archive, const char* name,
                const TexWriterFile& file)
{
    std::string error;
    CArchiveWriter::Entry entry;
    entry.data = WriteTexFile(file, error);
    if (entry.data.empty())
    {
        std::fprintf(stderr, "make-devdata: %s: %s\n", name, error.c_str());
        return false;
    }
    entry.name = name;
    entry.compress = true;
    archives[archive].push_back(std::move(entry));
    return true;
}

// "Textures\Default.tex", what stands in for a texture that cannot be read: a 64 x 64 magenta and black checker of
// 8-pixel squares with its mip chain.
bool AddDefaultTexture(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    constexpr int32_t Side = 64;
    std::vector<uint32_t> checker(Side * Side);
    for (int32_t y = 0; y < Side; ++y)
    {
        for (int32_t x = 0; x < Side; ++x)
            checker[static_cast<size_t>(y * Side + x)] = ((x / 8 + y / 8) % 2 == 0) ? 0xFFFF00FFu : 0xFF000000u;
    }
    TexWriterImage image;
    image.width = Side;
    image.height = Side;
    image.levels = MaxMipLevels(Side, Side);
    image.pixels = BuildMipChain(checker.data(), Side, Side, image.levels);
    TexWriterFile file;
    file.images.push_back(std::move(image));
    return AddTexFile(archives, StrArchiveTextures, "Textures\\Default.tex", file);
}

// The terrain pictures: the demo tile set and lava, the map symbols, the movement arrows and the resource tiles.
bool AddTerrainTextures(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    constexpr int32_t StrArchiveTerrainPictures = 8198;
    const struct
    {
        const char* name;
        int32_t archive;
        TexWriterFile (*make)();
    } pictures[] = {
        {"Terrains\\Demo.tex", StrArchiveTerrainPictures, &DemoTerrainTiles},
        {"Terrains\\Lava.tex", StrArchiveTerrainPictures, &DemoLavaTile},
        {"Terrains\\grass.tex", StrArchiveTerrainPictures, &DemoResourceTiles},
        {"Textures\\Symbolic.tex", StrArchiveTextures, &DemoSymbols},
        {"Textures\\Arrows.tex", StrArchiveTextures, &DemoArrows},
        {"Terrains\\caustic_A.tex", StrArchiveTerrainPictures, &DemoCaustics},
    };
    for (const auto& picture : pictures)
    {
        if (!AddTexFile(archives, picture.archive, picture.name, picture.make()))
            return false;
    }
    CArchiveWriter::Entry environment;
    environment.name = "Terrains\\Demo.col";
    const char* text = DemoEnvironmentText();
    environment.data.assign(text, text + std::strlen(text));
    environment.compress = true;
    archives[StrArchiveTerrainPictures].push_back(std::move(environment));
    // The sky the water reflects, one picture a face of its cube.
    const char* const skyFaces[6] = {"Terrains\\sky_xpos.bmp", "Terrains\\sky_xneg.bmp", "Terrains\\sky_ypos.bmp",
                                     "Terrains\\sky_yneg.bmp", "Terrains\\sky_zneg.bmp", "Terrains\\sky_zpos.bmp"};
    for (int32_t face = 0; face < 6; ++face)
    {
        CArchiveWriter::Entry sky;
        sky.name = skyFaces[face];
        const std::vector<uint32_t> pixels = DemoSkyFace(face);
        sky.data = CBmpCodec::Encode(pixels.data(), DemoSkySide, DemoSkySide, 24);
        sky.compress = true;
        archives[StrArchiveTerrainPictures].push_back(std::move(sky));
    }
    return true;
}

// The pictures the frame and the mesh passes load besides the meshes' own: the plain side colours, the selection
// and leader marks, the side-colour strips, the shadow blobs and the lights. Simple shapes of our own, 32 x 32 with
// their mip chains, the same bytes on every run.
constexpr int32_t MarkSide = 32;

// Coverage 0..1 of a pixel by a shape around the picture's middle, from its distance d (0 middle, 1 edge).
using Coverage = float (*)(float d);

// The shape is squeezed by stretch along its own y axis, which lies turn radians from the picture's rows toward its
// columns.
std::vector<uint32_t> ShapePixels(uint32_t rgb, Coverage coverage, float stretch, double turn = 0.0)
{
    const auto sine = static_cast<float>(std::sin(turn));
    const auto cosine = static_cast<float>(std::cos(turn));
    std::vector<uint32_t> pixels(static_cast<size_t>(MarkSide * MarkSide));
    for (int32_t y = 0; y < MarkSide; ++y)
    {
        for (int32_t x = 0; x < MarkSide; ++x)
        {
            const float px = (static_cast<float>(x) + 0.5f - MarkSide / 2.0f) / (MarkSide / 2.0f);
            const float py = (static_cast<float>(y) + 0.5f - MarkSide / 2.0f) / (MarkSide / 2.0f);
            const float dx = px * cosine - py * sine;
            const float dy = (px * sine + py * cosine) * stretch;
            const float c = std::clamp(coverage(std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
            pixels[static_cast<size_t>(y * MarkSide + x)] = static_cast<uint32_t>(c * 255.0f + 0.5f) << 24 | rgb;
        }
    }
    return pixels;
}

float Solid(float)
{
    return 1.0f;
}
float Ring(float d)
{
    return d > 0.8f && d < 0.95f ? 1.0f : 0.0f;
}
float Blob(float d)
{
    return (1.0f - d) * 0.8f;
}
float Glow(float d)
{
    return (1.0f - d) * (1.0f - d);
}

// One image per side colour, or with asFrames one per animation frame.
bool AddTexture(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives, int32_t archive, const char* name,
                const std::vector<std::vector<uint32_t>>& sideImages, uint32_t flags = 0, bool asFrames = false)
{
    TexWriterFile file;
    (asFrames ? file.frames : file.sideColours) = static_cast<uint32_t>(sideImages.size());
    for (const std::vector<uint32_t>& top : sideImages)
    {
        TexWriterImage image;
        image.flags = flags;
        image.width = MarkSide;
        image.height = MarkSide;
        image.levels = MaxMipLevels(MarkSide, MarkSide);
        image.pixels = BuildMipChain(top.data(), MarkSide, MarkSide, image.levels);
        file.images.push_back(std::move(image));
    }
    return AddTexFile(archives, archive, name, file);
}

// The ellipse shadows: eight frames over half a turn, frame k for the units facing 16 k steps back from direction 0
// (modulo 128). The long axis follows the unit's facing, which at direction d lies along (sin, -cos) of d on the
// ground; the picture's columns run along the ground's x and its rows against its y.
std::vector<std::vector<uint32_t>> EllipseFrames(float stretch)
{
    constexpr int32_t Frames = 8;
    constexpr double Pi = 3.14159265358979;
    std::vector<std::vector<uint32_t>> frames;
    // The squeezed axis lies across the facing, a quarter turn on from it.
    for (int32_t k = 0; k < Frames; ++k)
        frames.push_back(ShapePixels(0, &Blob, stretch, -static_cast<double>(k) * Pi / Frames + Pi / 2.0));
    return frames;
}

// Red lowest, as the texture writer takes its words.
uint32_t SideRgb(const SideColour& c)
{
    return static_cast<uint32_t>(c.b) << 16 | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.r);
}

bool AddStatusBarAtlas(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    return AddTexFile(archives, StrArchiveTextures, "Textures\\Selection.tex", DemoStatusBarAtlas());
}

// The banners of the skirmish's four sides, "Textures\Banner0.tex" to "Banner3.tex" (the names the player table gives
// them): the side's colour with a white ring and a white bar of the side's number of stripes.
bool AddSkirmishBanners(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    bool ok = true;
    for (int32_t side = 0; side < DemoBannerCount; ++side)
    {
        std::vector<uint32_t> pixels = ShapePixels(SideRgb(SideColours[side]), &Solid, 1.0f);
        const std::vector<uint32_t> ring = ShapePixels(0xFFFFFF, &Ring, 1.0f);
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            const auto x = static_cast<int32_t>(i % MarkSide);
            const auto y = static_cast<int32_t>(i / MarkSide);
            const bool stripe = y >= 14 && y < 18 && x >= 8 && x < 8 + 4 * (side + 1) && (x - 8) % 4 < 3;
            if ((ring[i] >> 24) > 127 || stripe)
                pixels[i] = 0xFFFFFFFFu;
        }
        const CStr name = StrFormat("Textures\\%s", DemoBannerName(side).c_str());
        ok = ok && AddTexture(archives, StrArchiveTextures, name.c_str(), {pixels}, CTextureFrame::FlagFullDetail);
    }
    return ok;
}

bool AddFramePictures(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    constexpr uint32_t White = 0xFFFFFF;
    constexpr uint32_t Black = 0x000000;
    constexpr uint32_t Gold = 0x30C8F0;
    std::vector<std::vector<uint32_t>> sides;
    for (const SideColour& c : SideColours)
        sides.push_back(ShapePixels(SideRgb(c), &Solid, 1.0f));
    bool ok = true;
    for (size_t i = 0; i < sides.size(); ++i)
    {
        const CStr name = StrFormat("Textures\\SideCol%02d.tex", static_cast<int32_t>(i));
        ok = ok && AddTexture(archives, StrArchiveTextures, name.c_str(), {sides[i]});
    }
    const struct
    {
        const char* name;
        uint32_t rgb;
        Coverage coverage;
        float stretch;
    } marks[] = {
        {"Textures\\Leader.tex", Gold, &Ring, 1.0f},          {"Textures\\ShadowTree.tex", Black, &Blob, 1.0f},
        {"Textures\\ShadowRound.tex", Black, &Blob, 1.0f},    {"Textures\\HeadLight.tex", White, &Glow, 1.0f},
        {"Textures\\HeadLightAlpha.tex", White, &Glow, 2.0f}, {"Textures\\Light.tex", White, &Glow, 1.0f},
        {"Textures\\Light2.tex", 0xC0E0FF, &Glow, 1.0f},      {"Textures\\Snow.tex", White, &Glow, 1.0f},
        {"Textures\\Flare.tex", 0xC0F0FF, &Glow, 1.0f},
    };
    // The shadows are laid over the ground with their alpha: their frames say so.
    for (const auto& mark : marks)
    {
        const bool shadow = std::strncmp(mark.name, "Textures\\Shadow", 15) == 0;
        ok = ok &&
             AddTexture(archives, StrArchiveTextures, mark.name, {ShapePixels(mark.rgb, mark.coverage, mark.stretch)},
                        shadow ? CTextureFrame::FlagAlpha : 0u);
    }
    const struct
    {
        const char* name;
        float stretch;
    } ellipses[] = {{"Textures\\ShadowEllipse1.tex", 1.5f},
                    {"Textures\\ShadowEllipse2.tex", 2.0f},
                    {"Textures\\ShadowEllipse3.tex", 3.0f}};
    for (const auto& ellipse : ellipses)
        ok = ok && AddTexture(archives, StrArchiveTextures, ellipse.name, EllipseFrames(ellipse.stretch),
                              CTextureFrame::FlagAlpha, true);
    ok = ok && AddStatusBarAtlas(archives);
    // The side-colour strips: one image per side colour.
    for (const char* name : {"Textures\\sidecolor.tex", "Textures\\SideColor.tex", "Textures\\SideColorB.tex"})
        ok = ok && AddTexture(archives, StrArchiveTextures, name, sides);
    // The three logos (a coloured square each) and the white mouse's sprite (four frames of its run).
    const uint32_t logoColours[] = {0xC06030, 0x30A060, 0x3060C0};
    for (int32_t i = 0; i < 3; ++i)
    {
        const CStr name = StrFormat("Textures\\logo%d.tex", i + 1);
        ok = ok && AddTexture(archives, StrArchiveTextures, name.c_str(), {ShapePixels(logoColours[i], &Solid, 1.0f)});
    }
    std::vector<std::vector<uint32_t>> mouseFrames;
    for (int32_t k = 0; k < 4; ++k)
        mouseFrames.push_back(ShapePixels(White, &Blob, 1.5f + 0.25f * static_cast<float>(k % 2)));
    ok = ok && AddTexture(archives, StrArchiveTextures, "Textures\\WhiteMouse.tex", mouseFrames,
                          CTextureFrame::FlagAlpha, true);
    return ok;
}

// The software cursor's sheet "Interface\CursorsMM.tex": one image per cursor shape, each a 2 x 2 grid of
// 32 x 32 animation frames (frame f in the quarter f mod 2, f div 2; the frame renderer insets its texture
// coordinates by one texel, so the pictures keep off the outer row and column of their quarter). The first four
// parameter words of an image are the hot spot x and y in 1/32 of the drawn cursor (0 the quarter's first drawn
// texel, 16 its middle), the loop kind (0 frames 0 1 2 3, 1 frames 0 1 2 3 2 1) and the interface ticks a frame
// shows. Shapes 0 to 50 are the ones the action codes name.
constexpr int32_t CursorShapes = 51;
constexpr int32_t CursorCell = 32;

enum class CursorLook
{
    Arrow,  // a white arrow with a black rim, its tip the hot spot
    Target, // a green ring closing in on its middle (moving somewhere)
    Attack, // a red cross hair that pulses (attacking)
};

CursorLook CursorLookOf(int32_t shape)
{
    switch (shape)
    {
        case 10:
        case 43:
        case 44:
            return CursorLook::Target;
        case 14:
        case 18:
        case 20:
        case 21:
            return CursorLook::Attack;
        default:
            return CursorLook::Arrow;
    }
}

// Even-odd test of a point against a closed polygon of (x, y) pairs.
bool InsidePolygon(const float* xy, int32_t points, float x, float y)
{
    bool inside = false;
    for (int32_t i = 0, j = points - 1; i < points; j = i++)
    {
        const float xi = xy[2 * i];
        const float yi = xy[2 * i + 1];
        const float xj = xy[2 * j];
        const float yj = xy[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// One 32 x 32 frame of a shape as 0xAABBGGRR words (red lowest).
std::vector<uint32_t> CursorFrame(int32_t shape, int32_t frame)
{
    constexpr uint32_t Clear = 0x00000000;
    constexpr uint32_t Black = 0xFF000000;
    constexpr uint32_t White = 0xFFFFFFFF;
    std::vector<uint32_t> pixels(static_cast<size_t>(CursorCell * CursorCell), Clear);
    const auto at = [&pixels](int32_t x, int32_t y) -> uint32_t&
    {
        return pixels[static_cast<size_t>(y * CursorCell + x)];
    };
    switch (CursorLookOf(shape))
    {
        case CursorLook::Arrow:
        {
            // The tip covers texel (1, 1), the first one drawn.
            static const float Arrow[] = {0.5f, 0.5f, 0.5f, 24, 6.5f, 19, 10.5f, 28, 14.5f, 26, 10.5f, 18, 18, 17};
            const auto in = [](int32_t x, int32_t y)
            {
                return x >= 1 && y >= 1 &&
                       InsidePolygon(Arrow, 7, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            };
            for (int32_t y = 1; y < CursorCell - 1; ++y)
            {
                for (int32_t x = 1; x < CursorCell - 1; ++x)
                {
                    if (!in(x, y))
                        continue;
                    const bool rim = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
                    at(x, y) = rim ? Black : White;
                }
            }
            // Shapes other than the plain pointers carry a badge of their own colour at the lower right.
            if (shape != 0 && shape != 4)
            {
                const uint32_t rgb = SideRgb(SideColours[static_cast<size_t>(shape % 16)]);
                const int32_t size = 4 + shape / 16;
                for (int32_t y = 28 - size; y < 28; ++y)
                {
                    for (int32_t x = 28 - size; x < 28; ++x)
                    {
                        const bool rim = x == 28 - size || y == 28 - size || x == 27 || y == 27;
                        at(x, y) = rim ? Black : (0xFF000000u | rgb);
                    }
                }
            }
            break;
        }
        case CursorLook::Target:
        {
            const float radius = 13.0f - 2.5f * static_cast<float>(frame);
            for (int32_t y = 1; y < CursorCell - 1; ++y)
            {
                for (int32_t x = 1; x < CursorCell - 1; ++x)
                {
                    const float dx = static_cast<float>(x) - 16.0f;
                    const float dy = static_cast<float>(y) - 16.0f;
                    const float d = std::sqrt(dx * dx + dy * dy);
                    if (std::fabs(d - radius) < 1.0f)
                        at(x, y) = 0xFF40FF40;
                    else if (std::fabs(d - radius) < 2.0f)
                        at(x, y) = Black;
                    else if (d < 1.5f)
                        at(x, y) = White;
                }
            }
            break;
        }
        case CursorLook::Attack:
        {
            const int32_t gap = 3 + frame;
            const uint32_t red = 0xFF2020FF;
            for (int32_t i = 2; i < CursorCell - 2; ++i)
            {
                const int32_t off = i - 16;
                if (off > -gap && off < gap)
                    continue;
                for (int32_t w = -1; w <= 1; ++w)
                {
                    at(i, 16 + w) = w == 0 ? red : Black;
                    at(16 + w, i) = w == 0 ? red : Black;
                }
            }
            for (int32_t y = 1; y < CursorCell - 1; ++y)
            {
                for (int32_t x = 1; x < CursorCell - 1; ++x)
                {
                    const float dx = static_cast<float>(x) - 16.0f;
                    const float dy = static_cast<float>(y) - 16.0f;
                    if (std::fabs(std::sqrt(dx * dx + dy * dy) - 9.0f) < 0.8f)
                        at(x, y) = red;
                }
            }
            break;
        }
    }
    return pixels;
}

TexWriterFile CursorSheet()
{
    TexWriterFile file;
    file.frames = CursorShapes;
    for (int32_t shape = 0; shape < CursorShapes; ++shape)
    {
        TexWriterImage image;
        image.flags = CTextureFrame::FlagAlpha;
        image.width = 2 * CursorCell;
        image.height = 2 * CursorCell;
        image.pixels.assign(static_cast<size_t>(image.width * image.height), 0);
        for (int32_t frame = 0; frame < 4; ++frame)
        {
            const std::vector<uint32_t> cell = CursorFrame(shape, frame);
            const int32_t left = frame % 2 * CursorCell;
            const int32_t top = frame / 2 * CursorCell;
            for (int32_t y = 0; y < CursorCell; ++y)
                std::copy_n(&cell[static_cast<size_t>(y * CursorCell)], CursorCell,
                            &image.pixels[static_cast<size_t>((top + y) * image.width + left)]);
        }
        const CursorLook look = CursorLookOf(shape);
        const uint32_t hotSpot = look == CursorLook::Arrow ? 0 : 16;
        image.params[0] = hotSpot;
        image.params[1] = hotSpot;
        image.params[2] = look == CursorLook::Target ? 1 : 0;
        image.params[3] = look == CursorLook::Arrow ? 0 : 2;
        image.paramMask = 0xF;
        file.images.push_back(std::move(image));
    }
    return file;
}

// The tunnel level's pictures: "Textures\TunnelFloor.tex" and "Textures\TunnelWall.tex" with one frame per tunnel
// number (0 to 63; eight looks, the later numbers repeat them), the floor trodden earth and the wall rough courses
// of stone (the wall's v runs down its cross-section), and the two placement marks "Textures\TunnelAllowed.tex"
// (green) and "Textures\TunnelForbidden.tex" (red), framed translucent cells.
constexpr int32_t TunnelNumbers = 64;
constexpr int32_t TunnelLooks = 8;
constexpr int32_t TunnelSide = 32;

TexWriterFile TunnelPictures(bool wall)
{
    TexWriterFile file;
    file.frames = TunnelNumbers;
    for (int32_t n = 0; n < TunnelNumbers; ++n)
    {
        TexWriterImage image;
        image.width = TunnelSide;
        image.height = TunnelSide;
        image.levels = MaxMipLevels(TunnelSide, TunnelSide);
        if (n >= TunnelLooks)
        {
            image.repeatOf = n % TunnelLooks;
            file.images.push_back(std::move(image));
            continue;
        }
        // Each look a little warmer or cooler than the last.
        const int32_t r = wall ? 120 + 6 * n : 100 + 5 * n;
        const int32_t g = wall ? 110 + 2 * n : 80 + 3 * n;
        const int32_t b = wall ? 100 - 3 * n : 60;
        std::vector<uint32_t> top(static_cast<size_t>(TunnelSide * TunnelSide));
        for (int32_t y = 0; y < TunnelSide; ++y)
        {
            for (int32_t x = 0; x < TunnelSide; ++x)
            {
                int32_t delta = static_cast<int32_t>(Grain(x, y, static_cast<uint32_t>(n)) & 0xFF) / 8 - 16;
                if (wall)
                {
                    // Courses of 8 texels, every other one shifted by half a stone.
                    const int32_t course = y / 8;
                    const int32_t along = (x + (course % 2) * 8) % 16;
                    if (y % 8 == 0 || along == 0)
                        delta -= 45;
                }
                else if ((Grain(x / 4, y / 4, static_cast<uint32_t>(n + 100)) & 0xFF) < 40)
                {
                    delta -= 25; // pebbles
                }
                top[static_cast<size_t>(y * TunnelSide + x)] = Rgb(r + delta, g + delta, b + delta);
            }
        }
        image.pixels = BuildMipChain(top.data(), TunnelSide, TunnelSide, image.levels);
        file.images.push_back(std::move(image));
    }
    return file;
}

TexWriterFile TunnelMark(uint32_t rgb)
{
    std::vector<uint32_t> top(static_cast<size_t>(TunnelSide * TunnelSide));
    for (int32_t y = 0; y < TunnelSide; ++y)
    {
        for (int32_t x = 0; x < TunnelSide; ++x)
        {
            const bool rim = x < 2 || y < 2 || x >= TunnelSide - 2 || y >= TunnelSide - 2;
            top[static_cast<size_t>(y * TunnelSide + x)] = (rim ? 0xE0000000u : 0x60000000u) | rgb;
        }
    }
    TexWriterFile file;
    TexWriterImage image;
    image.flags = CTextureFrame::FlagAlpha;
    image.width = TunnelSide;
    image.height = TunnelSide;
    image.levels = MaxMipLevels(TunnelSide, TunnelSide);
    image.pixels = BuildMipChain(top.data(), TunnelSide, TunnelSide, image.levels);
    file.images.push_back(std::move(image));
    return file;
}

bool AddCursorAndTunnelPictures(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    return AddTexFile(archives, StrArchiveInterface, "Interface\\CursorsMM.tex", CursorSheet()) &&
           AddTexFile(archives, StrArchiveTextures, "Textures\\TunnelFloor.tex", TunnelPictures(false)) &&
           AddTexFile(archives, StrArchiveTextures, "Textures\\TunnelWall.tex", TunnelPictures(true)) &&
           AddTexFile(archives, StrArchiveTextures, "Textures\\TunnelAllowed.tex", TunnelMark(0x40FF40)) &&
           AddTexFile(archives, StrArchiveTextures, "Textures\\TunnelForbidden.tex", TunnelMark(0x2020FF));
}

// "Interface\Alt.rpk": the demo resource pack that rescomp made from resources/alt.rc while this program was built,
// for trying "Interface.LoadResources Alt".
void AddDemoResourcePack(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    const std::span<const uint8_t> pack = AltResourcePack();
    CArchiveWriter::Entry entry;
    entry.name = "Interface\\Alt.rpk";
    entry.data.assign(pack.begin(), pack.end());
    archives[StrArchiveInterface].push_back(std::move(entry));
}

// The minimap's colour tables. "Interface\Legend.tex": 32 x 32 terrain colours read as one row of 1024 entries
// (relief shades of two palettes for ground above and below the base height and for water depth, resources, cell
// types, tunnels, background, the game rectangle's frame, the default and liquid colours, surface kinds).
// "Interface\SideCols.tex": 4 x 32 mark colours, a row per colour side and a column per kind of mark.
uint32_t OpaqueRgb(int32_t r, int32_t g, int32_t b)
{
    const auto byte = [](int32_t v)
    {
        return static_cast<uint32_t>(std::clamp(v, 0, 255));
    };
    return 0xFF000000u | byte(b) << 16 | byte(g) << 8 | byte(r);
}

TexWriterFile MiniMapLegend()
{
    std::vector<uint32_t> legend(1024, OpaqueRgb(0, 0, 0));
    for (int32_t s = 0; s < 128; ++s)
    {
        // Palette 1: green lowlands rising to brown hills and pale peaks; hollows darken; water deepens.
        legend[static_cast<size_t>(s)] = OpaqueRgb(60 + s * 3 / 2, 110 + s / 2, 40 + s);
        legend[static_cast<size_t>(128 + s)] = OpaqueRgb(60 - s / 3, 110 - s / 2, 40 - s / 4);
        legend[static_cast<size_t>(256 + s)] = OpaqueRgb(40 - s / 4, 90 - s / 2, 200 - s / 2);
        // Palette 2: the same heights in greys, water in slate blue.
        legend[static_cast<size_t>(384 + s)] = OpaqueRgb(100 + s, 100 + s, 100 + s);
        legend[static_cast<size_t>(512 + s)] = OpaqueRgb(100 - s / 2, 100 - s / 2, 100 - s / 2);
        legend[static_cast<size_t>(640 + s)] = OpaqueRgb(70 - s / 4, 80 - s / 4, 140 - s / 3);
    }
    for (int32_t r = 0; r < 64; ++r)
        legend[static_cast<size_t>(768 + r)] = OpaqueRgb(170 + r, 140 + r, 20);
    const uint32_t cellTypes[16] = {
        OpaqueRgb(90, 140, 60),   OpaqueRgb(120, 120, 120), OpaqueRgb(150, 130, 90), OpaqueRgb(70, 100, 50),
        OpaqueRgb(200, 190, 140), OpaqueRgb(110, 80, 60),   OpaqueRgb(60, 60, 60),   OpaqueRgb(40, 90, 40),
        OpaqueRgb(40, 80, 200),   OpaqueRgb(230, 230, 240), OpaqueRgb(160, 60, 40),  OpaqueRgb(100, 60, 140),
        OpaqueRgb(180, 160, 60),  OpaqueRgb(60, 140, 140),  OpaqueRgb(140, 140, 60), OpaqueRgb(200, 100, 160)};
    for (int32_t t = 0; t < 16; ++t)
        legend[static_cast<size_t>(896 + t)] = cellTypes[t];
    legend[912] = OpaqueRgb(150, 110, 70); // tunnel
    legend[913] = OpaqueRgb(40, 36, 32);   // no tunnel
    legend[914] = OpaqueRgb(0, 0, 0);      // background
    legend[1011] = OpaqueRgb(255, 255, 255);
    legend[1012] = OpaqueRgb(50, 90, 40);
    legend[1013] = OpaqueRgb(32, 64, 112);  // water, also the terrain colour map's
    legend[1014] = OpaqueRgb(60, 120, 110); // the terrain picture's colour, liquid kind 1
    legend[1015] = OpaqueRgb(230, 90, 20);  // lava
    const uint32_t surfaces[8] = {OpaqueRgb(90, 140, 60),   OpaqueRgb(200, 190, 140), OpaqueRgb(120, 120, 120),
                                  OpaqueRgb(230, 230, 240), OpaqueRgb(110, 80, 60),   OpaqueRgb(170, 150, 40),
                                  OpaqueRgb(60, 100, 60),   OpaqueRgb(140, 110, 150)};
    for (int32_t k = 0; k < 8; ++k)
        legend[static_cast<size_t>(1016 + k)] = surfaces[k];
    TexWriterImage image;
    image.width = 32;
    image.height = 32;
    image.pixels = std::move(legend);
    TexWriterFile file;
    file.images.push_back(std::move(image));
    return file;
}

TexWriterFile MiniMapSideColours()
{
    // Eight hues for the sides, repeated; side 16 (objects without owner) grey. The columns: units, small
    // kinds, buildings and special marks, each a little lighter.
    const int32_t hues[8][3] = {{230, 40, 40},  {40, 90, 230},  {40, 200, 60},  {230, 210, 40},
                                {200, 60, 200}, {40, 210, 210}, {240, 140, 30}, {150, 150, 150}};
    std::vector<uint32_t> pixels;
    for (int32_t side = 0; side < 32; ++side)
    {
        const int32_t* hue = side == 16 ? hues[7] : hues[side % 8];
        for (int32_t column = 0; column < 4; ++column)
        {
            const int32_t lift = column * 20;
            pixels.push_back(OpaqueRgb(hue[0] + lift, hue[1] + lift, hue[2] + lift));
        }
    }
    TexWriterImage image;
    image.width = 4;
    image.height = 32;
    image.pixels = std::move(pixels);
    TexWriterFile file;
    file.images.push_back(std::move(image));
    return file;
}

bool AddMiniMapColours(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    return AddTexFile(archives, StrArchiveInterface, "Interface\\Legend.tex", MiniMapLegend()) &&
           AddTexFile(archives, StrArchiveInterface, "Interface\\SideCols.tex", MiniMapSideColours());
}

void AddCameraSettings(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CArchiveWriter::Entry entry;
    entry.name = kCameraSettingsName;
    entry.data.assign(kCameraSettingsText, kCameraSettingsText + sizeof(kCameraSettingsText) - 1);
    archives[StrArchiveInterface].push_back(std::move(entry));
}

// The demo meshes, read by the game's own loader from their definitions and written as .msh files (type word 0,
// static meshes), and the pictures they name.
bool AddDemoMeshes(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CSWDFileSystem noData;
    CSWDFileSystem::SetInstance(&noData);
    NamedTextures textures;
    TServiceInstall<CTextureService> install(&textures);
    CMeshCache::SetPreload(0);
    bool ok = true;
    for (const DemoMesh& demo : DemoMeshes())
    {
        const PackedMesh mesh = LoadAodText(WriteAod(demo.model), demo.name.c_str());
        std::vector<uint8_t> bytes;
        if (mesh != nullptr)
            bytes = SaveMsh(*mesh);
        if (bytes.empty())
        {
            std::fprintf(stderr, "make-devdata: the demo mesh %s does not load\n", demo.name.c_str());
            ok = false;
            break;
        }
        CArchiveWriter::Entry entry;
        entry.name = StrFormat("%s\\%s.msh", GetResourceString(StrFolderMeshes), demo.name.c_str());
        entry.data = std::move(bytes);
        entry.compress = true;
        entry.typeWord = StaticMeshTypeWord;
        archives[StrArchiveMeshes].push_back(std::move(entry));
    }
    CSWDFileSystem::SetInstance(nullptr);
    for (DemoTexture& texture : DemoTextures())
    {
        CArchiveWriter::Entry entry;
        entry.name = texture.path.c_str();
        entry.data = std::move(texture.bytes);
        entry.compress = true;
        archives[StrArchiveTextures].push_back(std::move(entry));
    }
    return ok;
}

// "Terrains\TEREN1.dat", the terrain an empty map takes: every pattern of at most two of the eight surfaces. Its
// environment is the demo tile set ("Terrains\Demo.tex" and "Terrains\Demo.col"), so every development level draws
// with it.
constexpr int32_t StrArchiveTerrains = 8198;
const char kDemoTerrainName[] = "TEREN1";
const char kDemoEnvironmentName[] = "Demo";
const char kDemoTerrainGuid[] = "5445524e-0001-4000-8000-746572656e31";

// The demo mission and its level file, on the terrain above.
constexpr int32_t StrArchiveLevels = 8201;
constexpr int32_t DemoSize = 96;
// The demo level's tunnel stub: cells 30 to 33 of rows 60 and 61.
constexpr int32_t DemoTunnelX = 30;
constexpr int32_t DemoTunnelY = 60;
constexpr int32_t DemoTunnelLength = 4;
const char kDemoLandGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a01";
const char kDemoMissionGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a02";

template <class Write>
std::vector<uint8_t> StreamBytes(const Write& write)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    std::vector<uint8_t> bytes;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        write(stream);
        stream.Close();
    }
    bytes.assign(block, block + size);
    delete[] block;
    return bytes;
}

CArchiveWriter::Entry DemoEntry(const char* name, const char* guidText, uint32_t typeWord, std::vector<uint8_t> data)
{
    CArchiveWriter::Entry entry;
    entry.name = name;
    entry.data = std::move(data);
    entry.compress = true;
    entry.typeWord = typeWord;
    entry.hasGuid = true;
    const auto guid = CGuid::FromText(guidText).ToBytes();
    std::copy(guid.begin(), guid.end(), entry.guid);
    return entry;
}

// The buttons a selected building offers, the lines describing artefacts and their set pieces, and the titles of
// the use list; every carried artefact of the demo types is named after its record without its "Dev".
void AddBuildingButtonAndArtefactTexts(const CParFile& file,
                                       const std::function<void(const char*, const std::string&)>& addText)
{
    const std::pair<const char*, const char*> texts[] = {
        {"translateCommandCancelSellBuilding", "Stop selling (%d s)"},
        {"translateCommandSoldBuilding", "Sell the building"},
        {"translateCommandSetDestination", "Set the assembly point"},
        {"translateCommandShowDestination", "Show the assembly point"},
        {"translateCommandShowResearchUpdateDialog", "Research"},
        {"translateCommandBuildingGateModeAuto", "Gate: opens for friends"},
        {"translateCommandBuildingGateModeOpen", "Gate: stays open"},
        {"translateCommandBuildingGateModeClosed", "Gate: stays closed"},
        {"translateCommandMoveTowerUnitOutside", "Send the guard down"},
        {"translateRPGUniqueArtefact", "Unique"},
        {"translateRPGRegenerateHP", "Heals %d hit points"},
        {"translateRPGRegenerateHPCurePoisson", "Cures poison"},
        {"translateRPGRegenerateMagic", "Restores %d magic"},
        {"translateRPGGiveMoney", "Money: %d"},
        {"translateRPGGiveRPGMoney", "Gold: %d"},
        {"translateRPGArtefactWeight", "Weight: %d"},
        {"translateRPGMinExperienceLevel", "Needs level %d"},
        {"translateRPGMinMagic", "Needs %d magic"},
        {"translateRPGMinStrength", "Needs %d strength"},
        {"translateRPGEquipmentSetTooltip", "Part of a set:"},
        {"translateRPGEquipmentSetTooltipOther", "  %s"},
    };
    for (const auto& [key, text] : texts)
        addText(key, text);
    static constexpr const char* kUses[] = {"Use", "Drink", "Eat", "Read"};
    static constexpr const char* kUpgrades[] = {"Upgrade", "Improve", "Strengthen", "Learn"};
    for (int32_t i = 0; i < 4; ++i)
    {
        addText(StrFormat("translateUse%d", i).c_str(), kUses[i]);
        addText(StrFormat("translateUpgrade%d", i).c_str(), kUpgrades[i]);
    }
    constexpr uint32_t CarriedArtefactClass = 0x14040211;
    for (int32_t c = 0; c < file.categories.GetSize(); ++c)
    {
        const CParCategory& category = file.categories[c];
        for (int32_t n = 0; n < category.GetCount(); ++n)
        {
            const CParRecord* record = category.GetRecord(n);
            const auto classId = static_cast<uint32_t>(record->GetIntOr(0, 0));
            if ((classId & CarriedArtefactClass) != CarriedArtefactClass || record->GetName() == nullptr)
                continue;
            std::string text = record->GetName();
            if (text.rfind("Dev", 0) == 0 && text.size() > 3)
                text.erase(0, 3);
            addText((std::string("translate") + record->GetName()).c_str(), text);
        }
    }
}

// The descriptions the map's tooltips and the role-playing screens show for the demo's units and buildings
// ("translateDescription" + record name), in English, and the separator of buy parameters.
void AddDescriptionTexts(const CParFile& file, const std::function<void(const char*, const std::string&)>& addText)
{
    for (int32_t c = 0; c < file.categories.GetSize(); ++c)
    {
        const CParCategory& category = file.categories[c];
        for (int32_t n = 0; n < category.GetCount(); ++n)
        {
            const CParRecord* record = category.GetRecord(n);
            const char* name = record->GetName();
            if (name == nullptr)
                continue;
            const auto classId = static_cast<uint32_t>(record->GetInt(0));
            std::string shown = name;
            if (shown.rfind("Dev", 0) == 0 && shown.size() > 3)
                shown.erase(0, 3);
            std::string text;
            if (IsA(classId, ClassIds::Building))
                text = shown + ": a building of the development data. Select it to see where its units gather.";
            else if (IsA(classId, ClassIds::Harvester))
                text = shown + ": gathers resources and carries them to a refinery.";
            else if (IsA(classId, ClassIds::Builder))
                text = shown + ": builds, repairs and takes over buildings.";
            else if (IsA(classId, ClassIds::Moveable))
                text = shown + ": a unit of the development data.";
            else
                continue;
            addText(StrFormat("translateDescription%s", name).c_str(), text);
        }
    }
    addText("translateRPGBuyParamsComma", ", ");
}

// "Language\Demo.lan": the text of every name the names check asks for (research entries, object types of
// categories of types 1, 2, 4 and 6), of the races and of the database itself, each the name without its "Dev".
bool AddDemoLanguage(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CParFile file;
    std::string error;
    if (!ParseParText(kDemoParText, file, error))
        return false;
    CRecordArray<CLanEntry> entries;
    const auto add = [&entries](const std::string& prefix, const char* name)
    {
        if (name == nullptr)
            return;
        std::string text = name;
        if (text.rfind("Dev", 0) == 0 && text.size() > 3)
            text.erase(0, 3);
        entries.Add(CLanEntry{CStr((prefix + name).c_str()), CWStr(std::u16string(text.begin(), text.end()).c_str())});
    };
    if (!file.displayName.IsEmpty())
        entries.Add(CLanEntry{file.displayName, CWStr(u"Development data")});
    const auto addText = [&entries](const char* key, const std::string& text)
    {
        entries.Add(CLanEntry{CStr(key), CWStr(std::u16string(text.begin(), text.end()).c_str())});
    };
    // The keys' names and the shortcuts' names of the options dialog and the tooltips.
    for (int32_t i = 0; i < KeyNameCount; ++i)
    {
        const char* key = GetKeyNameEntry(i, nullptr);
        addText(key, KeyDisplayName(key + std::strlen("translateKey")));
    }
    const KeyBinding* rows = GetKeyBindingTable();
    for (int32_t row = 0; row < KeyBindingCount; ++row)
    {
        if (rows[row].nameKey != nullptr)
            addText(rows[row].nameKey, ShortcutDisplayName(rows[row].nameKey));
    }
    addText("translateShortcutKeyPrefix", "Key:");
    addText("translateLastMagicCommandPrefix", "Last spell:");
    // The command panel's own buttons of the local player: formations, turning, giving units away and the
    // role-playing screens of a character selected alone.
    addText("translateCommandFormationKeepFormation", "Keep formation");
    addText("translateCommandFormationSquare", "Square formation");
    addText("translateCommandFormationLine", "Line formation");
    addText("translateCommandFormationNone", "No formation");
    addText("translateCommandRotateFormation", "Turn the formation");
    addText("translateCommandRotateFormationOrBuilding", "Turn the formation or the building");
    addText("translateCommandGiveUnits", "Give the units to an ally");
    addText("translateShowSkillsDialog", "Skills");
    addText("translateShowInventoryDialog", "Inventory");
    // The use count in the corner of a role-playing command button.
    addText("translateRPGUseCountFormat", "%d");
    // The lines of item descriptions (tooltips and the role-playing screens) and the drop buttons.
    static constexpr const char* kDamageKinds[] = {"Cutting", "Piercing", "Crushing", "Fire", "Magic"};
    static constexpr const char* kClassModifiers[] = {"against infantry", "against riders", "against buildings",
                                                      "against monsters"};
    for (int32_t i = 0; i < 5; ++i)
    {
        addText(StrFormat("translateRPGAddDamage%d", i).c_str(), std::string(kDamageKinds[i]) + " damage: %d");
        addText(StrFormat("translateRPGAddArmour%d", i).c_str(), std::string(kDamageKinds[i]) + " armour: +%d");
        addText(StrFormat("translateRPGAddExtraDamage%d", i).c_str(), std::string(kDamageKinds[i]) + " damage: +%d");
    }
    for (int32_t i = 0; i < 4; ++i)
        addText(StrFormat("translateRPGAddDamageClassModifier%d", i).c_str(),
                std::string("Damage ") + kClassModifiers[i] + ": %d%%");
    addText("translateRPGPoissonHPSec", "Poison: %d hit points for %d s");
    addText("translateRPGPoissonHPMinSec", "Poison: %d hit points for %d min %d s");
    addText("translateRPGRange", "Range: %d");
    addText("translateRPGFightSpeed", "Attack speed: %d");
    addText("translateRPGAddHPRegeneration", "Healing: +%d");
    addText("translateRPGAddMagicRegeneration", "Magic recovery: +%d");
    addText("translateRPGAddMaxMagicPercent", "Magic: +%d%%");
    addText("translateRPGAddMaxMagicVal", "Magic: +%d");
    addText("translateRPGAddMaxHP", "Hit points: +%d");
    addText("translateRPGAddTimedSec", "Lasts %d s");
    addText("translateRPGAddTimedMinSec", "Lasts %d min %d s");
    addText("translateDrop0", "Drop");
    AddBuildingButtonAndArtefactTexts(file, addText);
    for (int32_t i = 0; i < file.research.GetSize(); ++i)
        add("translate", file.research[i].GetName());
    for (int32_t c = 0; c < file.categories.GetSize(); ++c)
    {
        const CParCategory& category = file.categories[c];
        const int32_t type = category.GetType();
        for (int32_t n = 0; n < category.GetCount(); ++n)
        {
            const CParRecord* record = category.GetRecord(n);
            if (type == 1 || type == 2 || type == 4 || type == 6)
                add("translate", record->GetName());
            else if (type == 10)
                add("translateRace", record->GetText(0));
        }
    }
    // The loading screens' texts (their templates name these keys).
    addText("translateLoading", "Loading...");
    addText("translateLoadingMainMenu", "Loading, please wait...");
    addText("translateLoadingTooLongNameDots", "...");
    // Role-playing texts: the merchant's name and the over-weight line.
    addText("translateDevShopUnit", "Merchant");
    addText("translateRPGOverMaxWeightMessage", "You carry too much: you move at half speed.");
    // The quest's goods by name, with the line their buttons and the role-playing screens show under it, and the
    // hero's switchable skills as their panel buttons name them, on and off.
    static constexpr const char* kQuestGoods[][3] = {
        {"DevGold", "Gold", "Money to trade and hire with."},
        {"DevHealingPotion", "Healing potion", "Heals 60 hit points."},
        {"DevRestoringPotion", "Restoring potion", "Heals every wound."},
        {"DevSatchel", "Satchel", "A snare to lay on the ground."},
        {"DevGem", "Gem", "Worth something to a merchant."},
        {"DevLongswordLesson", "Longsword lesson", "Teaches the longsword."},
        {"DevDepot", "Depot", "Keeps what you leave in it, from level to level."},
        {"DevGuardHelmForm", "Guard's helm", "Wear it with the mail and the boots."},
        {"DevGuardMailForm", "Guard's mail", "Wear it with the helm and the boots."},
        {"DevGuardBootsForm", "Guard's boots", "Wear them with the helm and the mail."},
    };
    for (const auto& [name, text, description] : kQuestGoods)
    {
        addText(StrFormat("translate%s", name).c_str(), text);
        addText(StrFormat("translateDescription%s", name).c_str(), description);
    }
    static constexpr const char* kHeroSkills[][3] = {
        {"DevHeroSwordSkill0", "Swordplay: on", "Swordplay: off"},
        {"DevHeroCleave0", "Cleave: on", "Cleave: off"},
        {"DevHeroStealth0", "Stealth: on", "Stealth: off"},
    };
    for (const auto& [name, on, off] : kHeroSkills)
    {
        addText(StrFormat("translate%s_ON", name).c_str(), on);
        addText(StrFormat("translate%s_OFF", name).c_str(), off);
    }
    // The menu screens: the player menu, the main menu, the network information, the exit question and the slide
    // show with the texts of its two pages (a first line "x,y,style" in dialog units, then the text); the popup
    // menus.
    const std::pair<const char*, const char*> menuTexts[] = {
        {"translatePlayerMenuPlayersList", "Players"},
        {"translatePlayerMenuNewPlayer", "New player"},
        {"translatePlayerMenuEnterTheGame", "Enter the game"},
        {"translatePlayerMenuDeletePlayer", "Delete"},
        {"translatePlayerMenuBack", "Back"},
        {"translatePlayerDeletionQuestion", "Delete this player with all of the player's saved games?"},
        {"translateInvalidCharactersInName", "A player's name cannot start with #, $, % or @ nor hold a <."},
        {"translateSelectCampaignTitleCampaign", "Choose a campaign"},
        {"translateSelectCampaignTitleTutorial", "Choose a tutorial"},
        {"translateSelectCampaignEnabledNamePrefix", ""},
        {"translateSelectCampaignDisabledNamePrefix", "(closed) "},
        {"translateSelectCampaignSelectDifficulty", "Difficulty:"},
        {"translateSelectCampaignDifficultyNone", "Standard"},
        {"translateSelectCampaignOK", "Start"},
        {"translateMainMenuCampaigns1", "Campaigns"},
        {"translateMainMenuSkirmish", "Skirmish"},
        {"translateMainMenuSingleRPG", "Adventure"},
        {"translateMainMenuMultiplayer", "Multiplayer"},
        {"translateMainMenuLoad", "Load game"},
        {"translateMainMenuEditor", "Level editor"},
        {"translateMainMenuOptions", "Options"},
        {"translateMainMenuExit", "Exit"},
        {"translateExitQuestion", "Do you really want to leave the game?"},
        {"translateLockedOption", "This part of the game is not available yet."},
        {"translateVersionPrefix", "Version "},
        {"translateEnterNetworkInfo", "Network games need every player on the same version of the game."},
        {"translateNetworkInfoDoNotShowAgain", "Do not show this again"},
        {"translateNetworkInfoGoOn", "Go on"},
        // The network screens: the way to the other players, the sessions, connecting and its results.
        {"translateNetworkInitialize", "Go on"},
        {"translateNetworkBack", "Back"},
        {"translateNetworkIPAddress", "Host address (host or host:port)"},
        {"translateListenForConnection", "Sessions of the local network"},
        {"translateNetwork2AvailableSessions", "Sessions"},
        {"translateNetwork2NewSession", "New session"},
        {"translateNetwork2Password", "Password"},
        {"translateNetwork2CreateNewSession", "Create"},
        {"translateNetwork2CreateNewSessionRPG", "Create adventure"},
        {"translateNetwork2Join", "Join"},
        {"translateNetwork2Back", "Back"},
        {"translateConnecting", "Connecting"},
        {"translateInvalidPassword", "The password is wrong."},
        {"translateConnectionFailed", "The connection failed."},
        {"translateDynamicConnectionSessionFull", "The session is full."},
        {"translateDynamicConnectionMissingLandFile", "This computer does not have the level of the running game."},
        {"translateDynamicConnectionRefused", "The host did not let you join the running game."},
        {"translateDynamicConnectionCanceled", "Joining the running game was cancelled."},
        {"translateDynamicConnectionStatusReceivingGame", "Receiving the game"},
        // The set-up pages of a network session.
        {"translateNetwork3StartSession", "Start session"},
        {"translateNetwork3Back", "Back"},
        {"translateNetwork4Back", "Back"},
        {"translateNetworkReady", "Ready"},
        {"translateMultiplayerLevelName", "Level"},
        {"translateMultiplayerDynamicConnect", "Players may join the running game"},
        {"translateMultiplayerUpdate", "Update"},
        {"translateMultiplayerStartSession", "The game starts!"},
        {"translateNetworkSaveLoadingSaveTitle", "The host loads the saved game:"},
        {"translateNetworkSaveMessageNoSavePlayer", "You do not have the saved game \"%s\" the host loads."},
        {"translateSlideShowExit", "Exit"},
        {"translateSlideShowPrev", "Back"},
        {"translateSlideShowNext", "Next"},
        {"translateSlideShow_14_1", "20,20,*\r\nThe development data"},
        {"translateSlideShow_14_2", "20,40,2\r\nA page of the slide show"},
        {"translateSlideShow_114_1", "20,20,*\r\nThe second page"},
        // The game's and the editor's menus, and the console's save.
        {"translateMenuGameMain", "Game"},
        {"translateMenuEditorMain", "Editor"},
        {"translateMenuEditorNew", "New"},
        {"translateMenuOpen", "Open"},
        {"translateMenuSave", "Save"},
        {"translateMenuEditorSaveAs", "Save as"},
        {"translateMenuEditorProperties", "Properties"},
        {"translateMenuLoad", "Load"},
        {"translateMenuGameRestart", "Restart"},
        {"translateMenuOptions", "Options"},
        {"translateMenuEnd", "End"},
        {"translateMenuQuit", "Quit"},
        {"translateMenuBackToGame", "Back to the game"},
        {"translateMenuBackToEditor", "Back to the editor"},
        {"translateConsoleSaveMessage", "Game saved."},
        // The chat line's targets.
        {"translateChatToAll", "To all:"},
        {"translateChatToAllies", "To allies:"},
        {"translateChatToNeutral", "To allies and neutrals:"},
        {"translateChatToUser", "To %s:"},
        {"translateChatAndNetVoiceToAll", "To all (voice):"},
        {"translateChatAndNetVoiceToAllies", "To allies (voice):"},
        {"translateChatAndNetVoiceToNeutral", "To allies and neutrals (voice):"},
        {"translateChatAndNetVoiceToUser", "To %s (voice):"},
        // The game set-up screen.
        {"translateMultiplayerGameType", "Game type"},
        {"translateMultiplayerPlayers", "Players"},
        {"translateMultiplayerRaces", "Races"},
        {"translateMultiplayerRandomPositions", "Random start positions"},
        {"translateMultiplayerStartGame", "Start"},
        // The slot rows of the network set-up: a closed slot, and the colours of a short and a long round trip.
        {"translateMultiplayerSlotClosed", "Closed"},
        {"translateLowLatencyColor", "<0xFF40FF40>"},
        {"translateBigLatencyColor", "<0xFFFF4040>"},
        {"translateMultiplayerCreateHero", "Heroes"},
        {"translateMultiplayerLoad", "Load game"},
        {"translateMultiplayerBack", "Back"},
        {"translateInterfacePlayerNone", "Nobody"},
        {"translateChooseRaceRandom", "Random"},
        {"translateChooseRaceNo", "Not "},
        {"translateUserGameTypeFormat", "%s (own)"},
        {"translateScriptSelectHero", "Hero"},
        {"translateRPGSelectCharacterFormat", "%s (level %d)"},
        {"translateUnitTowerExpLevelFormat", "Level %d"},
        {"translateUnitTowerExpPointsFormat", "Experience %d of %d"},
        {"translateEditorNewSmall", "Small"},
        {"translateEditorNewMedium", "Medium"},
        {"translateEditorNewLarge", "Large"},
        {"translateEditorNewCustomFormat", "%d x %d"},
        {"translateGameTypeSkirmish", "Skirmish"},
        {"translateAIPlayerIdle", "Idle computer"},
        {"translateAIPlayerDemo", "Demo computer"},
        {"translateAIPlayerAggressive", "Aggressive computer"},
        {"translateAIPlayerBuilder", "Builder computer"},
        {"translateAIPlayerBridges", "Bridge-building computer"},
        {"translateDefeatMessage", "You have been defeated."},
        {"translateVictoryMessage", "You are victorious!"},
        {"translateEliminatedMessage", "<%0> is out of the game."},
        {"translateEliminatedRPGMessage", "<%0> has fallen."},
        {"translateSkirmishStartMoney", "Start money"},
        {"translateSkirmishMoneyLow", "Little"},
        {"translateSkirmishMoneyHigh", "Plenty"},
        {"translateSkirmishPace", "Pace"},
        {"translateSkirmishPaceCalm", "Calm"},
        {"translateSkirmishPaceBrisk", "Brisk"},
        // The network set-up pages: the skirmish's option, files on their way, the largest level size.
        {"translateGameTypeStartMoney", "Start money"},
        {"translateGameTypeMoneyLow", "Little"},
        {"translateGameTypeMoneyMedium", "Some"},
        {"translateGameTypeMoneyHigh", "Plenty"},
        {"translateDownloadingFile", "Downloading..."},
        {"translateDownoading", "Downloading..."},
        {"translateEditorNewExtraLarge", "Extra large"},
        {"translateGameStartFailed", "The game could not be started."},
        {"translateRPGLevelFinishPrevLevel", "Finish \"%s\" first."},
        // The interface bar's tooltips and the end questions.
        {"translateInterfaceBarMenu", "Menu"},
        {"translateInterfaceBarPanel", "Panels"},
        {"translateInterfaceBarTunnels", "Tunnels"},
        {"translateInterfaceBarSwitchSimpleAdvMode", "Simple or advanced commands"},
        {"translateInterfaceBarGiveMoney", "Give money to an ally"},
        {"translateInterfaceBarAlliance", "Alliances"},
        {"translateInterfaceBarObjectives", "Objectives"},
        {"translateInterfaceBarSwitchLockedCameraMode", "Locked camera"},
        {"translateInterfaceBarSwitchHelpMode", "Help"},
        {"translateMenuEndMissionQuestion", "End the mission?"},
        {"translateMenuEndEditorQuestion", "Leave the level editor?"},
    };
    for (const auto& [key, text] : menuTexts)
        addText(key, text);
    // The settings menu and its option pages.
    for (const auto& [key, words] : DemoOptionTexts())
        addText(key, words);
    // What the player is told: announcements, messages, the pause line, diplomacy, the talk choice tip and the
    // demo talk that "Game.PlayTalk Demo" plays (four lines).
    const std::pair<const char*, const char*> toldTexts[] = {
        {"translateTalkDescriptionBuildingUnderAttack", "A building is under attack."},
        {"translateTalkDescriptionWallUnderAttack", "A wall is under attack."},
        {"translateTalkDescriptionBuildingComplete", "A building is complete."},
        {"translateTalkDescriptionWallComplete", "A wall is complete."},
        {"translateTalkDescriptionUnitReady", "A unit is ready."},
        {"translateTalkDescriptionCowReady", "A cow is ready."},
        {"translateTalkDescriptionBuildingDestroyed", "A building was destroyed."},
        {"translateTalkDescriptionWallDestroyed", "A wall was destroyed."},
        {"translateTalkDescriptionUnitLost", "A unit was lost."},
        {"translateTalkDescriptionCowLost", "A cow was lost."},
        {"translateTalkDescriptionArtefactLocated", "An artefact was found."},
        {"translateTalkDescriptionResearchComplete", "Research is complete."},
        {"translateTalkDescriptionFullInventoryForArtefact", "No room in the inventory for the artefact."},
        {"translateTalkDescriptionFullInventoryForTrap", "No room in the inventory for the trap."},
        {"translateGoalListUpdated", "The objectives have changed."},
        // The demo game type's briefing, goals and console texts.
        {"translateDemoBriefingIntro", "Four sides meet where the river bends."},
        {"translateDemoBriefingGoals", "Keep your factory standing and hold the middle of the map."},
        {"translateDemoBriefingHint", "Engineers repair what the enemy breaks."},
        {"translateDemoGoalFactory", "Keep your factory standing"},
        {"translateDemoCampaignMission1", "The first mission"},
        {"translateDemoCampaignMission2", "The second mission"},
        {"translateDemoCampaignBriefing", "Mission <%0>: hold the ford until the second mission calls"},
        {"translateDemoCampaign", "The ford"},
        {"translateDemoCampaignEnabledDescription", "Two missions at the ford of the development level."},
        {"translateDemoCampaignDisabledDescription", "Not open yet."},
        {"translateDemoRiverCampaign", "Down the river"},
        {"translateDemoRiverCampaignEnabledDescription", "The ford once more, for a player who opened it."},
        {"translateDemoRiverCampaignDisabledDescription", "Finish the ford first to open this campaign."},
        {"translateDemoDifficulty", "Difficulty"},
        {"translateDemoDifficultyEasy", "Easy"},
        {"translateDemoDifficultyNormal", "Normal"},
        {"translateDemoDifficultyHard", "Hard"},
        {"translateDemoBriefingStart", "Start"},
        {"translateDemoBriefingQuit", "Back to the menu"},
        {"translateDemoGoalUnits", "Keep <%0> units alive"},
        {"translateDemoConsoleStart", "The skirmish has begun."},
        {"translateDemoConsoleTime", "Mission time: <%0> ticks"},
        // The computer players' battle: its briefing, goals and statistics tab.
        {"translateAIBattleBriefingBattle", "Three computer players fight over the valley."},
        {"translateAIBattleBriefingSides",
         "The north-eastern and south-eastern sides attack; the south-western side builds first."},
        {"translateAIBattleBriefingHint", "They spare you: your headquarters in the north-west only has to stand."},
        {"translateAIBattleGoalHold", "Hold your headquarters until tick <%0>"},
        {"translateAIBattleGoalRaid", "Raid the north-eastern base"},
        {"translateAIBattleStatistics", "Battle"},
        // The statistics window's default tab titles and the demo's column.
        {"translateStatisticsTabSummary", "Summary"},
        {"translateStatisticsTabMoney", "Money"},
        {"translateStatisticsTabUnitsStat", "Units"},
        {"translateStatisticsTabUnits", "Units by type"},
        {"translateStatisticsTabBuildings", "Buildings"},
        {"translateStatisticsUnitsLost", "Units lost"},
        {"translateCantMakeAttack", "These units cannot attack that."},
        {"translatePauseMode", "Pause"},
        {"translateServerPausePrefix", "Server: "},
        {"translateDialogPlayerBecomeAlly", "<%0> is now your ally."},
        {"translateDialogPlayerBecomeNeutral", "<%0> is now neutral towards you."},
        {"translateDialogPlayerBecomeEnemy", "<%0> is now your enemy."},
        {"translateDialogAllianceRequest", "<%0> offers you an alliance."},
        {"translateDialogAllianceRejected", "<%0> refused the alliance."},
        {"translateDialog2PlayersAllies", "<%0> and <%1> are now allies."},
        {"translateDialog2PlayersNeutral", "<%0> and <%1> are now neutral."},
        {"translateDialog2PlayersEnemies", "<%0> and <%1> are now enemies."},
        {"translateTalkChoiceTip", "Click an answer to choose it."},
        {"translateTalkChoicePoint", "- "},
        {"translateCursorObjectTooltipNameFormat", "%s"},
        {"translateUnitsHPFormat", "Hit points: %d/%d"},
        {"translateUnitsMagicFormat", "Magic: %d/%d"},
        {"translateUnitMilkFormat", "Milk: %d/%d"},
        {"translateTalkDemo1", "Welcome to the valley."},
        {"translateTalkDemo2", "The river floods in spring; build on the hills."},
        {"translateTalkDemo3", "Our scouts saw smoke in the east."},
        {"translateTalkDemo4", "Then we keep watch tonight."},
        {"translateAssistantBuildCowshed", "Place the cowshed where the cows can reach the meadows."},
        {"translateAssistantBuildNearRoad", "Place buildings by a road, so carriers reach them."},
        {"translateAssistantBuildTower", "Place towers where they watch the paths into your base."},
        {"translateAssistantBuildGate", "Place a gate in a wall line."},
        {"translateAssistantBuildBridgeGate", "Place the bridge gate across the water."},
        {"translateAssistantBuildRoad", "Drag from road to road to lay the road."},
        {"translateAssistantBuildBuildings", "Build more buildings from the builders' panel."},
        {"translateAssistantMoreCowshed", "More cowsheds bring more milk and money."},
        {"translateAssistantDoubleClick", "Double-click a unit to select every unit of its kind on screen."},
        {"translateAssistantGroup", "Ctrl and a number make the selection a group."},
        {"translateAssistantRecordCommand", "Record commands to repeat them."},
        {"translateAssistantAddToGroup", "Shift and a group's number add the selection to it."},
        {"translateAssistantSpacebar", "Space jumps to the last event."},
        {"translateAssistantCenterGroup", "Press a group's number twice to look at it."},
        {"translateAssistantShepherd", "A shepherd needs a crook to herd cows."},
        {"translateAssistantDiplomat", "A diplomat needs a scroll to talk to others."},
        {"tranlsataAssistantWoodcutter", "Woodcutters bring wood for building."},
        {"translateAssistantHealth", "Wounded units heal near a healer."},
        {"translateAssistantCow", "Lead cows to a cowshed to milk them."},
        {"translateAssistantHoldPosition", "Units told to hold their position stay where they are."},
        {"translateAssistantEmptyTower", "A tower stands empty: send a unit up."},
        {"translateAssistantEmptyGate", "A gate stands empty: send a unit in."},
    };
    for (const auto& [key, text] : toldTexts)
        addText(key, text);
    // The goals and the console line of the player-texts probe ("Scripts\Probes\PlayerTexts.kco").
    const std::pair<const char*, const char*> playerTextsProbeTexts[] = {
        {"translateProbeGoalScout", "<%0>: scout the ford"},
        {"translateProbeGoalUnits", "Train <%0> archers"},
        {"translateProbeGoalHold", "Hold the hill"},
        {"translateProbeConsoleGoals", "<%0> has <%1> new goals in view"},
    };
    for (const auto& [key, text] : playerTextsProbeTexts)
        addText(key, text);
    // The talk of the scene probe ("Scripts\Probes\Interface.kco") and the lines the dialogs screen records of it.
    const std::pair<const char*, const char*> sceneProbeTexts[] = {
        {"translateProbeTalkHello", "Halt, who goes there?"},
        {"translateProbeTalkCount", "We are <%0> at the gate."},
        {"translateProbeTalkTitle", "At the gate"},
    };
    for (const auto& [key, text] : sceneProbeTexts)
        addText(key, text);
    // The game dialogs of the controller, the checks before a command goes out, observers and joining players.
    const std::pair<const char*, const char*> dialogTexts[] = {
        {"translateCantMakeMagicObject", "No selected unit can cast that spell on it."},
        {"translateCantMakeMagicPoint", "No selected unit can cast that spell there."},
        {"translateDialogPlayerBecomeObserver", "<%0> now watches the game."},
        {"translateObserverEndOfGame", "No other player is left in the game. The game is over."},
        {"translateDynamicConnectionRequestMessage", "%s wants to join the game. Let them in?"},
        {"translateDynamicConnectionMessageJoinReady", "%s has joined the game."},
        {"translateDynamicConnectionMessageJoinRequest", "%s is joining the game."},
        {"translateConsoleQuickSaveMessage", "Game saved."},
        {"translateQuickSaveNamePrefix", "Quick save "},
        {"translateRPGLevel", "Level"},
        {"translateRPGExperience", "Experience"},
        {"translateRPGGoldLeft", "Gold left"},
        {"translateRPGInventoryWeight", "Weight"},
        {"translateRPGInventory", "Inventory"},
        {"translateRPGDepotToInventory", "Take into the inventory"},
        {"translateRPGHireCharacter", "Hire this character?"},
        {"translateRPGHireYes", "Hire"},
        {"translateRPGHireNo", "Not now"},
        {"translateRPGHireClose", "Close"},
        {"translateRPGCharacterKilled", "Your character was killed."},
        {"translateRPGCharacterKilledNetwork", "Your character was killed. Make a new one, or watch the game."},
        {"translateRecreateRPGCharacter", "New character"},
        {"translateRPGLoad", "Load a game"},
        {"translateRPGEndGame", "End the game"},
        {"translateRPGStayObserver", "Watch the game"},
        {"translateDialogGoals", "Objectives"},
        {"translateDialogTalkDialogs", "Talks"},
        {"translateDialogTalkDialogsPlay", "Play the talk"},
        {"translateResearchUpdates", "Research"},
        {"translateResearchUpdate", "Research this"},
        {"translateCancelResearchUpdate", "Stop the research"},
    };
    for (const auto& [key, text] : dialogTexts)
        addText(key, text);
    // Saved games: the load and save dialog with its questions and messages, its tabs, a network save's players, the
    // played time of a new save's description, the game menu's end and the defeat dialog.
    const std::pair<const char*, const char*> saveDialogTexts[] = {
        {"translateSaveLoadSaveTitle", "Save the game"},
        {"translateSaveLoadLoadTitle", "Load a game"},
        {"translateSaveLoadSave", "Save"},
        {"translateSaveLoadLoad", "Load"},
        {"translateSaveLoadCancel", "Cancel"},
        {"translateSaveLoadQuitGame", "Quit the game"},
        {"translatePlayerMenuDeleteSave", "Delete"},
        {"translateSaveLoadOverwriteMessage", "Save over \"%s\"?"},
        {"translateSaveLoadDeleteMessage", "Delete \"%s\"?"},
        {"translateSaveLoadWarningLandChanged", "A level of \"%s\" has changed since it was saved. Load it anyway?"},
        {"translateSaveLoadErrorVersionMessage", "This saved game cannot be loaded: it comes from another version."},
        {"translateSaveLoadErrorMissingFileMessage", "This saved game needs a file that is missing: %s"},
        {"translateSaveLoadMinSecFormat", "<%0>:<%1>"},
        {"translateSaveLoadHourMinSecFormat", "<%0>:<%1>:<%2>"},
        {"translateNetworkSaveMessageNotAvailablePlayer", "Not every player of \"%s\" is here to load it."},
        {"translateNetworkSaveMessageClientsNotReady", "The other players are not ready to load \"%s\"."},
        {"translateNetworkDisabledSaveFormat", "(%s)"},
        {"translateNetworkSaveDatePrefix", "Saved "},
        {"translateNetworkSavePlayersListTitle", "Players:"},
        {"translateNetworkSaveAvailablePlayerFormat", "%s"},
        {"translateNetworkSaveNotAvailablePlayerFormat", "%s (not here)"},
        {"translateNetworkSaveAvailablePlayerFormatRPG", "%s with %s"},
        {"translateNetworkSaveNotAvailablePlayerFormatRPG", "%s with %s (not here)"},
        {"translateLoadTabRPG", "Adventures"},
        {"translateLoadTabSkirmish", "Skirmishes"},
        {"translateStayObserver", "Watch the game"},
    };
    for (const auto& [key, text] : saveDialogTexts)
        addText(key, text);
    for (int32_t group = 1; group <= 9; ++group)
        addText(StrFormat("translateLoadTabCampaigns%d", group).c_str(), StrFormat("Campaign %d", group).c_str());
    AddDescriptionTexts(file, addText);
    CArchiveWriter::Entry entry;
    entry.name = "Language\\Demo.lan";
    entry.data = StreamBytes([&entries](CStream& stream) { CLanFile::Write(stream, entries); });
    entry.compress = true;
    archives[StrArchiveLanguage].push_back(std::move(entry));
    return true;
}

// "Levels\Demo.lnd" and "Levels\Demo.mis" through the game's own writers: 96 x 96 cells with a border of 16 on the
// standard tile set, a resource field in the middle, two start points and a short tunnel, two cells wide, that the
// level editor's tunnel digging ("World.DigTunnel") can go on from.
bool AddDemoLevel(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    SLevelSpec level;
    level.name = "Demo";
    level.width = DemoSize;
    level.height = DemoSize;
    level.border = 16;
    level.resources.push_back({44, 44, 8, 8, 10});
    level.tunnels.push_back({DemoTunnelX, DemoTunnelY, DemoTunnelLength, 2, 0});
    level.guid = CGuid::FromText(kDemoLandGuid);
    SMissionSpec mission;
    mission.name = "Demo";
    mission.players = {{0, 24, 24}, {1, 72, 72}};
    mission.guid = CGuid::FromText(kDemoMissionGuid);
    SWrittenFile land;
    SWrittenFile missionFile;
    std::string error;
    if (!WriteLevelFile(level, StandardTerrain(), land, error) ||
        !WriteMissionFile(mission, land.whole, missionFile, error))
    {
        std::fprintf(stderr, "make-devdata: the demo level cannot be written: %s\n", error.c_str());
        return false;
    }
    archives[StrArchiveLevels].push_back(DemoEntry("Levels\\Demo.lnd", kDemoLandGuid, land.typeWord, land.body));
    archives[StrArchiveLevels].push_back(
        DemoEntry("Levels\\Demo.mis", kDemoMissionGuid, missionFile.typeWord, missionFile.body));
    return true;
}

// Level and mission identities made from the file name: two FNV-1a hashes of it, marked as a name-based GUID, so
// every run (and every machine) gives the same one.
CGuid GuidFromFileName(const char* fileName)
{
    uint64_t first = 14695981039346656037ULL;
    uint64_t second = 1099511628211ULL * 31;
    for (const char* c = fileName; *c != '\0'; ++c)
    {
        first = (first ^ static_cast<uint8_t>(*c)) * 1099511628211ULL;
        second = (second ^ static_cast<uint8_t>(*c)) * 1099511628211ULL + 0x9E3779B97F4A7C15ULL;
    }
    uint8_t bytes[16];
    for (int32_t i = 0; i < 8; ++i)
    {
        bytes[i] = static_cast<uint8_t>(first >> (8 * i));
        bytes[8 + i] = static_cast<uint8_t>(second >> (8 * i));
    }
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x50);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return CGuid::FromBytes(bytes);
}

// The four-side skirmish: "Levels\Skirmish4.lnd" and "Levels\Skirmish4.mis", 128 x 128 cells with a border of 16.
// A rock ridge along row 64 keeps the northern sides from the southern ones but for three gaps (cells 31-33, 63-65
// and 95-97) and a raised walkway between two ramparts that crosses it at column 48; two resource fields and 60 trees
// lie away from the gaps. Each side starts near a corner of the
// playable area with eight Swordsmen (the first carries the side's Banner) and four Bowmen in a block, a factory and
// a Mason (its build worker) beside them.
constexpr int32_t SkirmishSize = 128;
constexpr int32_t SkirmishBorder = 16;
constexpr int32_t SkirmishRidgeRow = 64;
constexpr int32_t SkirmishGapWidth = 3;
constexpr int32_t SkirmishGaps[] = {31, 63, 95};
constexpr int32_t SkirmishTrees = 60;
// The walkway over the ridge: a ramp up from the north, decks across rows 62 to 66 and a ramp down to the south, on
// the flat ground (height 2048), lined by rampart pieces on the columns beside it.
constexpr int32_t SkirmishWalkwayX = 48;
constexpr int32_t SkirmishWalkwayFirstDeck = SkirmishRidgeRow - 2;
constexpr int32_t SkirmishWalkwayLastDeck = SkirmishRidgeRow + 2;
constexpr int32_t SkirmishGround = 2048;
struct SkirmishStart
{
    int32_t x;
    int32_t y;
    int32_t heading;
};
constexpr SkirmishStart SkirmishStarts[] = {{24, 24, 96}, {100, 24, 160}, {24, 100, 32}, {100, 100, 224}};

SLevelSpec SkirmishLevel()
{
    SLevelSpec level;
    level.name = "Skirmish4";
    level.width = SkirmishSize;
    level.height = SkirmishSize;
    level.border = SkirmishBorder;
    level.resources.push_back({28, 76, 6, 6, 10});
    level.resources.push_back({94, 46, 6, 6, 10});
    int32_t from = SkirmishBorder + 1;
    for (const int32_t gap : SkirmishGaps)
    {
        level.rock.push_back({from, SkirmishRidgeRow, gap - from, 1});
        from = gap + SkirmishGapWidth;
    }
    level.rock.push_back({from, SkirmishRidgeRow, SkirmishSize - SkirmishBorder - 1 - from, 1});
    level.guid = GuidFromFileName("Levels\\Skirmish4.lnd");
    return level;
}

SMissionSpec SkirmishMission()
{
    SMissionSpec mission;
    mission.name = "Skirmish4";
    mission.gameType = "Demo";
    // The middle of the map, which the game type's script marks when the mission starts.
    mission.points.push_back({"Centre", 0, SkirmishSize / 2, SkirmishSize / 2, 0, 0});
    for (int32_t side = 0; side < 4; ++side)
    {
        const SkirmishStart& start = SkirmishStarts[side];
        mission.players.push_back({side, start.x, start.y});
        // Twelve units four abreast, towards the middle of the map: Swordsmen in front, Bowmen behind.
        const int32_t stepX = start.x < SkirmishSize / 2 ? 1 : -1;
        const int32_t stepY = start.y < SkirmishSize / 2 ? 1 : -1;
        for (int32_t n = 0; n < 12; ++n)
        {
            const int32_t row = 2 - n / 4;
            const int32_t x = start.x + stepX * (n % 4);
            const int32_t y = start.y + stepY * row;
            // The first Swordsman carries the side's Banner.
            mission.objects.push_back(StrFormat("%d, %d, 0, %d, %d, 100 %s", x, y, start.heading, side,
                                                n == 0  ? "Swordsman # Banner"
                                                : n < 8 ? "Swordsman"
                                                        : "Bowman")
                                          .c_str());
        }
        // The factory beside the block (away from the middle), the worker between them.
        const int32_t factoryX = start.x - stepX * 4;
        const int32_t factoryY = start.y + stepY;
        mission.objects.push_back(
            StrFormat("Building %d, %d, 0, 0, -1, -1, -1, %d, 100 DevFactory", factoryX, factoryY, side).c_str());
        mission.objects.push_back(
            StrFormat("%d, %d, 0, %d, %d, 100 Mason", start.x - stepX * 2, start.y - stepY * 2, start.heading, side)
                .c_str());
        // The Engineer beside the Mason: it repairs the side's buildings.
        mission.objects.push_back(
            StrFormat("%d, %d, 0, %d, %d, 100 Engineer", start.x - stepX * 3, start.y - stepY * 2, start.heading, side)
                .c_str());
    }
    // The walkway across the ridge: its ramps face the way they rise (south at the northern end, north at the
    // southern one).
    mission.objects.push_back(StrFormat("bridge DevWalkwayRamp %d, %d, 128, %d, -1", SkirmishWalkwayX,
                                        SkirmishWalkwayFirstDeck - 1, SkirmishGround)
                                  .c_str());
    for (int32_t y = SkirmishWalkwayFirstDeck; y <= SkirmishWalkwayLastDeck; ++y)
        mission.objects.push_back(
            StrFormat("bridge DevWalkway %d, %d, 0, %d, -1", SkirmishWalkwayX, y, SkirmishGround).c_str());
    mission.objects.push_back(StrFormat("bridge DevWalkwayRamp %d, %d, 0, %d, -1", SkirmishWalkwayX,
                                        SkirmishWalkwayLastDeck + 1, SkirmishGround)
                                  .c_str());
    // The ramparts from south to north: each piece that joins a placed one makes it a straight piece.
    for (int32_t y = SkirmishWalkwayLastDeck; y >= SkirmishWalkwayFirstDeck; --y)
    {
        for (const int32_t x : {SkirmishWalkwayX - 1, SkirmishWalkwayX + 1})
            mission.objects.push_back(StrFormat("bridge DevRampart0 %d, %d, 0, %d, -1", x, y, SkirmishGround).c_str());
    }
    // Trees in four groves along the east and west edges, clear of the gaps and the starting blocks.
    for (int32_t n = 0; n < SkirmishTrees; ++n)
    {
        const int32_t grove = n % 4;
        const int32_t i = n / 4;
        const int32_t x = (grove % 2 == 0 ? 18 : 106) + (i % 3) * 2 - (i / 3) % 2;
        const int32_t y = (grove < 2 ? 40 : 74) + (i / 3) * 2;
        mission.objects.push_back(StrFormat("%d, %d, 0, %d, 0, 100 DevTree", x, y, (n * 37) % 256).c_str());
    }
    mission.guid = GuidFromFileName("Levels\\Skirmish4.mis");
    return mission;
}

// The skirmish's harvest: each side gets a resource field of 5 x 5 cells between its corner and the ridge, a
// refinery north of it and two harvesters (the type "Harvester") at the field's northern corners.
constexpr int32_t HarvestFieldOffset = 8;
constexpr int32_t HarvestFieldSize = 5;
// The north-western cell of a side's resource field.
void SkirmishHarvestField(int32_t side, int32_t& fieldX, int32_t& fieldY)
{
    const SkirmishStart& start = SkirmishStarts[side];
    const int32_t beforeStart = HarvestFieldOffset + HarvestFieldSize - 1;
    fieldX = start.x < SkirmishSize / 2 ? start.x + HarvestFieldOffset : start.x - beforeStart;
    fieldY = start.y < SkirmishSize / 2 ? start.y + HarvestFieldOffset : start.y - beforeStart;
}
void AddSkirmishHarvest(SLevelSpec& level, SMissionSpec& mission)
{
    for (int32_t side = 0; side < 4; ++side)
    {
        const SkirmishStart& start = SkirmishStarts[side];
        int32_t fieldX = 0;
        int32_t fieldY = 0;
        SkirmishHarvestField(side, fieldX, fieldY);
        level.resources.push_back({fieldX, fieldY, HarvestFieldSize, HarvestFieldSize, 10});
        mission.objects.push_back(
            StrFormat("Building %d, %d, 0, 0, -1, -1, -1, %d, 100 Refinery", fieldX + 2, fieldY - 4, side).c_str());
        for (const int32_t x : {fieldX, fieldX + HarvestFieldSize - 1})
            mission.objects.push_back(
                StrFormat("%d, %d, 0, %d, %d, 100 Harvester", x, fieldY - 1, start.heading, side).c_str());
    }
}

// Each skirmish side gets a watchtower (2 x 2 cells) six cells ahead of its block's first column and two rows
// behind it, clear of the units, the factory and the harvest.
constexpr int32_t WatchtowerAhead = 6;
constexpr int32_t WatchtowerBehind = 2;
void AddSkirmishTowers(SMissionSpec& mission)
{
    for (int32_t side = 0; side < 4; ++side)
    {
        const SkirmishStart& start = SkirmishStarts[side];
        const int32_t stepX = start.x < SkirmishSize / 2 ? 1 : -1;
        const int32_t stepY = start.y < SkirmishSize / 2 ? 1 : -1;
        mission.objects.push_back(StrFormat("Building %d, %d, 0, 0, -1, -1, -1, %d, 100 Watchtower",
                                            start.x + stepX * WatchtowerAhead, start.y - stepY * WatchtowerBehind, side)
                                      .c_str());
    }
}

// The skirmish's living scenery and pick-ups, clear of the starts, the harvest fields and the groves: two windmills
// north and south of the ridge, a campfire, money and healing herbs by the middle where the sides meet, a shrine
// that tells the mission it was touched, a chest holding a sword, two pairs of birds and a grazing animal.
struct SSceneryPlace
{
    int32_t x;
    int32_t y;
    const char* type;
};
constexpr SSceneryPlace SkirmishScenery[] = {
    {64, 40, "DevWindmill"},    {64, 88, "DevWindmill"}, {40, 76, "DevCampfire"},   {56, 56, "DevCoins"},
    {72, 56, "DevCoins"},       {56, 72, "DevCoins"},    {72, 72, "DevCoins"},      {60, 50, "DevHealingHerb"},
    {68, 78, "DevHealingHerb"}, {80, 40, "DevShrine"},   {64, 58, "DevSwordChest"}, {40, 44, "DevBird"},
    {44, 44, "DevBird"},        {84, 84, "DevBird"},     {88, 84, "DevBird"},       {44, 56, "DevGrazer"},
};
void AddSkirmishScenery(SMissionSpec& mission)
{
    for (const SSceneryPlace& place : SkirmishScenery)
        mission.objects.push_back(StrFormat("%d, %d, 0, 0, 0, 100 %s", place.x, place.y, place.type).c_str());
}

// Units of one type for every skirmish side, in a row the given number of rows behind the side's block, at the
// given columns, facing the side's heading.
void AddSkirmishRowBehind(SMissionSpec& mission, const char* type, std::span<const int32_t> columns, int32_t behind)
{
    for (int32_t side = 0; side < 4; ++side)
    {
        const SkirmishStart& start = SkirmishStarts[side];
        const int32_t stepX = start.x < SkirmishSize / 2 ? 1 : -1;
        const int32_t stepY = start.y < SkirmishSize / 2 ? 1 : -1;
        for (const int32_t column : columns)
            mission.objects.push_back(StrFormat("%d, %d, 0, %d, %d, 100 %s", start.x + stepX * column,
                                                start.y - stepY * behind, start.heading, side, type)
                                          .c_str());
    }
}

// Each skirmish side gets two Catapults in the row behind its block, clear of the worker and the watchtower.
constexpr int32_t CatapultColumns[] = {1, 3};
constexpr int32_t CatapultsBehind = 2;
void AddSkirmishCatapults(SMissionSpec& mission)
{
    AddSkirmishRowBehind(mission, "Catapult", CatapultColumns, CatapultsBehind);
}

// Each skirmish side gets two Gyrocopters two rows behind its Catapults, clear of the watchtower and the factory.
constexpr int32_t GyrocopterColumns[] = {0, 2};
constexpr int32_t GyrocoptersBehind = 4;
void AddSkirmishGyrocopters(SMissionSpec& mission)
{
    AddSkirmishRowBehind(mission, "Gyrocopter", GyrocopterColumns, GyrocoptersBehind);
}

// Each skirmish side gets one Mage in the Catapults' row, between the Mason and the first Catapult.
constexpr int32_t MageColumns[] = {0};
constexpr int32_t MagesBehind = 2;
void AddSkirmishMages(SMissionSpec& mission)
{
    AddSkirmishRowBehind(mission, "Mage", MageColumns, MagesBehind);
}

// The skirmish's river in the south-west quarter: six cells wide (its banks in columns 50 and 55) from the ridge to
// the southern border, east of the walkway, so that the south-western side meets it on its way to the middle. Its
// bed rises to the ground at one ford, rows 104 to 106. The headless runs have the south-western side lay ferry decks
// two wide across it at rows 75 and 76 (command 345 from (50, 76) to (55, 76)).
constexpr int32_t SkirmishRiverX = 50;
constexpr int32_t SkirmishRiverWidth = 6;
constexpr int32_t SkirmishFordFirstRow = 104;
constexpr int32_t SkirmishFordRows = 3;
// The bed lies as deep as a bank cell may fall and still be walked (a height span of 179); the water over it is
// shallow.
constexpr int32_t SkirmishRiverSurface = SkirmishGround - 60;
constexpr int32_t SkirmishRiverBed = SkirmishGround - 170;
void AddSkirmishRiver(SLevelSpec& level)
{
    const int32_t south = SkirmishSize - SkirmishBorder;
    const int32_t belowFord = SkirmishFordFirstRow + SkirmishFordRows;
    level.rivers.push_back({SkirmishRiverX, SkirmishRidgeRow, SkirmishRiverWidth,
                            SkirmishFordFirstRow - SkirmishRidgeRow, SkirmishRiverBed, SkirmishRiverSurface});
    level.rivers.push_back(
        {SkirmishRiverX, belowFord, SkirmishRiverWidth, south - belowFord, SkirmishRiverBed, SkirmishRiverSurface});
}

// The skirmish's passages and special places, in the eastern half clear of the gaps, the harvest fields and the
// starting blocks. A tunnel under the ridge at column 80: a surface entrance on each side (row 59 facing north, row 69
// facing south), each with its twin on the tunnel level, which digs the cells round itself; the corridor between
// them (rows 61 to 67, three cells wide) is dug in the level. A unit walks into an entrance's cell and comes out a
// cell beyond its twin, on the other level. A teleport pair across the ridge at column 88 (linked by a mission or
// the level editor), a healing well north of the ridge and a conversion shrine south of it.
constexpr int32_t SkirmishTunnelX = 80;
constexpr int32_t SkirmishTunnelNorthY = SkirmishRidgeRow - 5;
constexpr int32_t SkirmishTunnelSouthY = SkirmishRidgeRow + 5;
constexpr int32_t SkirmishTeleportX = 88;
constexpr int32_t SkirmishTunnelTile = 0;
void AddSkirmishPassages(SLevelSpec& level, SMissionSpec& mission)
{
    level.tunnels.push_back({SkirmishTunnelX - 1, SkirmishTunnelNorthY + 2, 3,
                             SkirmishTunnelSouthY - SkirmishTunnelNorthY - 3, SkirmishTunnelTile});
    mission.objects.push_back(
        StrFormat("%d, %d, 0, 0, 0, 100 DevTunnel", SkirmishTunnelX, SkirmishTunnelNorthY).c_str());
    mission.objects.push_back(
        StrFormat("%d, %d, 0, 128, 0, 100 DevTunnel", SkirmishTunnelX, SkirmishTunnelSouthY).c_str());
    mission.objects.push_back(
        StrFormat("%d, %d, 0, 0, 0, 100 DevTeleport", SkirmishTeleportX, SkirmishTunnelNorthY).c_str());
    mission.objects.push_back(
        StrFormat("%d, %d, 0, 128, 0, 100 DevTeleport", SkirmishTeleportX, SkirmishTunnelSouthY).c_str());
    mission.objects.push_back("56, 44, 0, 0, 0, 100 DevWell");
    mission.objects.push_back("76, 96, 0, 0, 0, 100 DevConversionShrine");
}

// The computer players' battle on the skirmish's land: "Levels\AIBattle.mis", played with the game type "AIBattle"
// (Scripts\GameTypes\Single\AIBattle.kco). Each side starts in its corner with a headquarters where the skirmish's
// refinery stands (its harvesters deliver there, beside the side's resource field), two workers (a Carpenter, the
// headquarters' build worker, and a harvester at the field) and six fighters towards the middle of the map: four
// Swordsmen in front, two Bowmen behind. Two rows of road lead from the start towards the headquarters, where the
// computer players lay the roads their buildings stand beside. Nothing else of the skirmish's mission is placed: no
// walkway over the ridge, so armies cross it through its three gaps.
constexpr int32_t BattleSwordsmen = 4;
constexpr int32_t BattleBowmen = 2;
// The road: from this many cells beyond the start (towards the headquarters' column) for its length, in the two rows
// behind the fighters.
constexpr int32_t BattleRoadFrom = 4;
constexpr int32_t BattleRoadLength = 6;
SMissionSpec BattleMission()
{
    SMissionSpec mission;
    mission.name = "AIBattle";
    mission.gameType = "AIBattle";
    for (int32_t side = 0; side < 4; ++side)
    {
        const SkirmishStart& start = SkirmishStarts[side];
        mission.players.push_back({side, start.x, start.y});
        const int32_t stepX = start.x < SkirmishSize / 2 ? 1 : -1;
        const int32_t stepY = start.y < SkirmishSize / 2 ? 1 : -1;
        for (int32_t n = 0; n < BattleSwordsmen + BattleBowmen; ++n)
        {
            const int32_t x = start.x + stepX * (n % BattleSwordsmen);
            const int32_t y = start.y + stepY * (1 - n / BattleSwordsmen);
            mission.objects.push_back(StrFormat("%d, %d, 0, %d, %d, 100 %s", x, y, start.heading, side,
                                                n < BattleSwordsmen ? "Swordsman" : "Bowman")
                                          .c_str());
        }
        int32_t fieldX = 0;
        int32_t fieldY = 0;
        SkirmishHarvestField(side, fieldX, fieldY);
        mission.objects.push_back(
            StrFormat("Building %d, %d, 0, 0, -1, -1, -1, %d, 100 DevHeadquarters", fieldX + 2, fieldY - 4, side)
                .c_str());
        mission.objects.push_back(
            StrFormat("%d, %d, 0, %d, %d, 100 Harvester", fieldX, fieldY - 1, start.heading, side).c_str());
        mission.objects.push_back(
            StrFormat("%d, %d, 0, %d, %d, 100 Carpenter", start.x - stepX * 2, start.y - stepY * 2, start.heading, side)
                .c_str());
        const int32_t roadNear = start.x + stepX * BattleRoadFrom;
        const int32_t roadFar = start.x + stepX * (BattleRoadFrom + BattleRoadLength - 1);
        mission.roads.push_back(
            {std::min(roadNear, roadFar), std::min(start.y - stepY * 2, start.y - stepY), BattleRoadLength, 2});
    }
    mission.guid = GuidFromFileName("Levels\\AIBattle.mis");
    return mission;
}

bool AddSkirmishLevel(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    SLevelSpec level = SkirmishLevel();
    SMissionSpec mission = SkirmishMission();
    AddSkirmishHarvest(level, mission);
    AddSkirmishTowers(mission);
    AddSkirmishScenery(mission);
    AddSkirmishCatapults(mission);
    AddSkirmishGyrocopters(mission);
    AddSkirmishMages(mission);
    AddSkirmishRiver(level);
    AddSkirmishPassages(level, mission);
    const SMissionSpec battle = BattleMission();
    SWrittenFile land;
    SWrittenFile missionFile;
    SWrittenFile battleFile;
    std::string error;
    if (!WriteLevelFile(level, StandardTerrain(), land, error) ||
        !WriteMissionFile(mission, land.whole, missionFile, error) ||
        !WriteMissionFile(battle, land.whole, battleFile, error))
    {
        std::fprintf(stderr, "make-devdata: the skirmish level cannot be written: %s\n", error.c_str());
        return false;
    }
    const std::string landGuid = level.guid.ToText().data();
    const std::string missionGuid = mission.guid.ToText().data();
    const std::string battleGuid = battle.guid.ToText().data();
    archives[StrArchiveLevels].push_back(
        DemoEntry("Levels\\Skirmish4.lnd", landGuid.c_str(), land.typeWord, land.body));
    archives[StrArchiveLevels].push_back(
        DemoEntry("Levels\\Skirmish4.mis", missionGuid.c_str(), missionFile.typeWord, missionFile.body));
    archives[StrArchiveLevels].push_back(
        DemoEntry("Levels\\AIBattle.mis", battleGuid.c_str(), battleFile.typeWord, battleFile.body));
    return true;
}

// The small role-playing level "Levels\Quest1.lnd" / ".mis": 64 x 64 cells with a border of 16; side 0 has the
// hero, a merchant (three healing potions, a restoring potion and a satchel) and a depot by its start, side 1 three
// raiders across the middle. West of the hero lie a purse of gold, a lesson of the longsword and a gem, away from
// where the raiders meet the hero; north-east of it waits a mercenary of the neutral side 13, which no one fights and
// the hero may hire.
constexpr int32_t QuestNeutralSide = 13;
bool AddQuestLevel(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    SLevelSpec level;
    level.name = "Quest1";
    level.width = 64;
    level.height = 64;
    level.border = 16;
    level.guid = GuidFromFileName("Levels\\Quest1.lnd");
    SMissionSpec mission;
    mission.name = "Quest1";
    mission.players.push_back({0, 22, 22});
    mission.players.push_back({1, 42, 42});
    mission.objects.push_back("22, 24, 0, 96, 0, 100 DevHero");
    mission.objects.push_back("18, 20, 0, 64, 0, 100 DevShopUnit # DevHealingPotion DevHealingPotion DevHealingPotion "
                              "DevRestoringPotion DevSatchel");
    for (const int32_t x : {30, 32, 34})
        mission.objects.push_back(StrFormat("%d, 32, 0, 224, 1, 100 DevRaider", x).c_str());
    mission.players.push_back({QuestNeutralSide, 28, 18});
    mission.objects.push_back("21, 20, 0, 0, 0, 100 DevDepot");
    mission.objects.push_back("18, 24, 0, 0, 0, 100 DevGold");
    mission.objects.push_back("18, 26, 0, 0, 0, 100 DevLongswordLesson");
    mission.objects.push_back("18, 28, 0, 0, 0, 100 DevGem");
    mission.objects.push_back(StrFormat("28, 20, 0, 160, %d, 100 DevMercenary", QuestNeutralSide).c_str());
    mission.guid = GuidFromFileName("Levels\\Quest1.mis");
    SWrittenFile land;
    SWrittenFile missionFile;
    std::string error;
    if (!WriteLevelFile(level, StandardTerrain(), land, error) ||
        !WriteMissionFile(mission, land.whole, missionFile, error))
    {
        std::fprintf(stderr, "make-devdata: the quest level cannot be written: %s\n", error.c_str());
        return false;
    }
    const std::string landGuid = level.guid.ToText().data();
    const std::string missionGuid = mission.guid.ToText().data();
    archives[StrArchiveLevels].push_back(DemoEntry("Levels\\Quest1.lnd", landGuid.c_str(), land.typeWord, land.body));
    archives[StrArchiveLevels].push_back(
        DemoEntry("Levels\\Quest1.mis", missionGuid.c_str(), missionFile.typeWord, missionFile.body));
    return true;
}

// "Scripts\Demo\hello.kco", assembled from tools/data/hello.kas: traces a line with the game tick every ten ticks.
constexpr int32_t StrArchiveScripts = 8203;
const char kDemoScriptText[] =
#include "DemoScriptText.inc"
    ;
const char kDemoScriptGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a10";

bool AddDemoScript(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    // The assembler finds natives by name in the registered script classes.
    RegisterScriptClasses();
    CCompiledScriptBody body;
    CStr problem;
    if (!CKasAssembler().Assemble(kDemoScriptText, "hello.kas", body, &problem) ||
        !(problem = body.Validate(kScriptNativeCount)).IsEmpty())
    {
        std::fprintf(stderr, "make-devdata: the demo script cannot be assembled: %s\n", problem.c_str());
        return false;
    }
    archives[StrArchiveScripts].push_back(DemoEntry("Scripts\\Demo\\hello.kco", kDemoScriptGuid, 0,
                                                    StreamBytes([&body](CStream& stream) { body.WriteBody(stream); })));
    return true;
}

// "Scripts\GameTypes\Single\Demo.kco", the game-type script of the console's skirmish start, assembled from
// tools/data/scripts/GameTypes/Single/Demo.kas. It answers none of the set-up screen's questions (no level would fit
// it, no computer player could join), so its entry goes without the game-type word that the set-up screen lists
// by: the screen offers the Skirmish game type, and "Game.StartMission" still finds this one by name.
const char kDemoGameTypeText[] =
#include "DemoGameTypeText.inc"
    ;
const char kDemoGameTypeGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a11";
constexpr uint32_t GameTypeScriptWord = 10;

bool AddGameTypeScripts(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    // The script classes are registered by the demo script before.
    CCompiledScriptBody body;
    CStr problem;
    if (!CKasAssembler().Assemble(kDemoGameTypeText, "Demo.kas", body, &problem) ||
        !(problem = body.Validate(kScriptNativeCount)).IsEmpty())
    {
        std::fprintf(stderr, "make-devdata: the demo game-type script cannot be assembled: %s\n", problem.c_str());
        return false;
    }
    archives[StrArchiveScripts].push_back(DemoEntry("Scripts\\GameTypes\\Single\\Demo.kco", kDemoGameTypeGuid, 0,
                                                    StreamBytes([&body](CStream& stream) { body.WriteBody(stream); })));
    return true;
}

// "Scripts\Campaigns\Demo.kco" (type word 11), the demo campaign assembled from tools/data/DemoCampaign.kas, and
// its missions' script "Scripts\Campaigns\DemoMission.kco", the demo game type's text assembled once more where
// campaign missions find their scripts. The front end's campaign group 1 holds the demo campaign with its display
// name, and a second one that is switched off until a profile switches it on (its name ends in "Disabled").
const char kDemoCampaignText[] =
#include "DemoCampaignText.inc"
    ;
constexpr uint32_t CampaignScriptWord = 11;

bool AddDemoCampaign(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    const struct
    {
        const char* text;
        const char* source;
        const char* name;
        uint32_t typeWord;
        const char* displayName;
    } scripts[] = {
        {kDemoCampaignText, "DemoCampaign.kas", "Scripts\\Campaigns\\Demo.kco", CampaignScriptWord, nullptr},
        {kDemoGameTypeText, "Demo.kas", "Scripts\\Campaigns\\DemoMission.kco", 0, nullptr},
        {kDemoCampaignText, "DemoCampaign.kas", "Scripts\\Campaigns\\Campaigns1\\Demo.kco", CampaignScriptWord,
         "translateDemoCampaign"},
        {kDemoCampaignText, "DemoCampaign.kas", "Scripts\\Campaigns\\Campaigns1\\RiverDisabled.kco",
         CampaignScriptWord, "translateDemoRiverCampaign"},
    };
    for (const auto& script : scripts)
    {
        CCompiledScriptBody body;
        CStr problem;
        if (!CKasAssembler().Assemble(script.text, script.source, body, &problem) ||
            !(problem = body.Validate(kScriptNativeCount)).IsEmpty())
        {
            std::fprintf(stderr, "make-devdata: %s cannot be assembled: %s\n", script.source, problem.c_str());
            return false;
        }
        const std::string guid = GuidFromFileName(script.name).ToText().data();
        CArchiveWriter::Entry entry = DemoEntry(script.name, guid.c_str(), script.typeWord,
                                                StreamBytes([&body](CStream& stream) { body.WriteBody(stream); }));
        if (script.displayName != nullptr)
            entry.displayName = script.displayName;
        archives[StrArchiveScripts].push_back(std::move(entry));
    }
    return true;
}

// The outpost: "Levels\AIOutpost.lnd" / ".mis", 64 x 64 cells with a border of 8, and its computer player
// "Scripts\AIPlayers\Outpost.kco" (tools/data/scripts/AIPlayers/Outpost.kas), which "Game.Slot 1 computer 1 Outpost"
// gives side 1. Side 1 holds the north-west: its headquarters and factory, an empty watchtower south of them, two
// Bowmen beside the tower, two Engineers (converting), two Sappers (capturing) and a Mage who carries a storm besides
// the spells of its type. Side 0, a player who does nothing, has a factory and a harvester in the south-east corner,
// so that its factory lies well away from side 1's base.
const char kOutpostAIPlayerText[] =
#include "OutpostAIPlayerText.inc"
    ;
constexpr int32_t OutpostSize = 64;
constexpr int32_t OutpostBorder = 8;
constexpr const char* OutpostObjects[] = {
    "Building 14, 14, 0, 0, -1, -1, -1, 1, 100 DevHeadquarters",
    "Building 22, 14, 0, 0, -1, -1, -1, 1, 100 DevFactory",
    "Building 18, 24, 0, 0, -1, -1, -1, 1, 100 Watchtower",
    "16, 22, 0, 96, 1, 100 Bowman",
    "20, 22, 0, 96, 1, 100 Bowman",
    "16, 19, 0, 96, 1, 100 Engineer",
    "17, 19, 0, 96, 1, 100 Engineer",
    "19, 19, 0, 96, 1, 100 Sapper",
    "20, 19, 0, 96, 1, 100 Sapper",
    "18, 20, 0, 96, 1, 100 Mage # DevMagicStorm",
    "Building 46, 42, 0, 0, -1, -1, -1, 0, 100 DevFactory",
    "42, 46, 0, 224, 0, 100 Harvester",
};

bool AddOutpostMission(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    SLevelSpec level;
    level.name = "AIOutpost";
    level.width = OutpostSize;
    level.height = OutpostSize;
    level.border = OutpostBorder;
    level.guid = GuidFromFileName("Levels\\AIOutpost.lnd");
    SMissionSpec mission;
    mission.name = "AIOutpost";
    mission.players = {{0, 46, 46}, {1, 18, 18}};
    mission.objects.assign(std::begin(OutpostObjects), std::end(OutpostObjects));
    mission.guid = GuidFromFileName("Levels\\AIOutpost.mis");
    SWrittenFile land;
    SWrittenFile missionFile;
    std::string error;
    if (!WriteLevelFile(level, StandardTerrain(), land, error) ||
        !WriteMissionFile(mission, land.whole, missionFile, error))
    {
        std::fprintf(stderr, "make-devdata: the outpost level cannot be written: %s\n", error.c_str());
        return false;
    }
    const std::string landGuid = level.guid.ToText().data();
    const std::string missionGuid = mission.guid.ToText().data();
    archives[StrArchiveLevels].push_back(
        DemoEntry("Levels\\AIOutpost.lnd", landGuid.c_str(), land.typeWord, land.body));
    archives[StrArchiveLevels].push_back(
        DemoEntry("Levels\\AIOutpost.mis", missionGuid.c_str(), missionFile.typeWord, missionFile.body));

    CCompiledScriptBody body;
    CStr problem;
    if (!CKasAssembler().Assemble(kOutpostAIPlayerText, "Outpost.kas", body, &problem) ||
        !(problem = body.Validate(kScriptNativeCount)).IsEmpty())
    {
        std::fprintf(stderr, "make-devdata: Outpost.kas cannot be assembled: %s\n", problem.c_str());
        return false;
    }
    const char* const scriptName = "Scripts\\AIPlayers\\Outpost.kco";
    const std::string scriptGuid = GuidFromFileName(scriptName).ToText().data();
    archives[StrArchiveScripts].push_back(DemoEntry(scriptName, scriptGuid.c_str(), 0,
                                                    StreamBytes([&body](CStream& stream) { body.WriteBody(stream); })));
    return true;
}

// The set-up screen's pictures: "Interface\LNTSigns.tex", the start signs, and a map picture beside each
// development level ("Levels\NAME.bmp").
bool AddSetupPictures(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    if (!AddTexFile(archives, StrArchiveInterface, "Interface\\LNTSigns.tex", DemoStartSigns()))
        return false;
    for (const DemoMapPicture& picture : DemoMapPictures())
    {
        const std::vector<uint32_t> pixels = DemoMapPicturePixels(picture);
        CArchiveWriter::Entry entry;
        entry.name = picture.name.c_str();
        entry.data = CBmpCodec::Encode(pixels.data(), picture.width, picture.height, 24);
        entry.compress = true;
        archives[StrArchiveLevels].push_back(std::move(entry));
    }
    return true;
}

// The set-up screen's scripts: "Scripts\GameTypes\Single\Skirmish.kco" (the skirmish game type with two options and
// the screen's questions answered) and "Scripts\AIPlayers\Idle.kco" (a computer player that waits), with their
// display names, "Scripts\gamescripts.txt", which names the skirmish as an official game type, and
// "Scripts\Units\Bowman.kco", a unit script the game gives no unit by itself.
const char kSkirmishGameTypeText[] =
#include "SetupSkirmishText.inc"
    ;
const char kIdleAIPlayerText[] =
#include "SetupIdleText.inc"
    ;
const char kBowmanScriptText[] =
#include "SetupBowmanText.inc"
    ;
// The computer player of the headless skirmish ("Game.Slot SIDE computer RACE Demo", tools/data/scripts/AIPlayers).
const char kDemoAIPlayerText[] =
#include "SetupDemoText.inc"
    ;
const char kDemoAIPlayerGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8b07";
// The computer players' battle (Levels\AIBattle.mis): its game type "Scripts\GameTypes\Single\AIBattle.kco", which
// the console's "Game.StartMission AIBattle" plays (no game-type word: the set-up screen does not offer it), and its
// two computer players "Scripts\AIPlayers\Aggressive.kco" and "Scripts\AIPlayers\Builder.kco".
const char kAIBattleGameTypeText[] =
#include "SetupAIBattleText.inc"
    ;
const char kAggressiveAIPlayerText[] =
#include "SetupAggressiveText.inc"
    ;
const char kBuilderAIPlayerText[] =
#include "SetupBuilderText.inc"
    ;
const char kAIBattleGameTypeGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9401";
const char kAggressiveAIPlayerGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9402";
const char kBuilderAIPlayerGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9403";
// The computer player of the river mission ("Levels\\AIRiver.mis"), which bridges the water on its way to its enemy.
const char kBridgesAIPlayerText[] =
#include "SetupBridgesText.inc"
    ;
const char kBridgesAIPlayerGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8b16";
// The network set-up pages' skirmish: "Scripts\GameTypes\Skirmish.kco" (tools/data/scripts/GameTypes/Skirmish.kas),
// an official game type.
const char kNetSkirmishGameTypeText[] =
#include "NetSkirmishText.inc"
    ;
const char kNetSkirmishGameTypeGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a18";
const char kSkirmishGameTypeGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a12";
const char kIdleAIPlayerGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a13";
// The unit script that "Game.AttachScript SIDE Bowman Bowman" gives a side's Bowmen (tools/data/scripts/Units).
const char kBowmanScriptGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a14";
constexpr uint32_t UnitScriptWord = 1;

// The native probes "Scripts\Probes\NAME.kco" (tools/data/probes): "Script.Run Scripts\Probes\NAME.kco 1 unit 0 0"
// runs one on an object and it writes the answers of the natives it calls to the trace log, between "probe NAME
// begin" and "probe NAME end".
const char kEchoProbeText[] =
#include "ProbeEchoText.inc"
    ;
const char kClass7ProbeText[] =
#include "ProbeClass7Text.inc"
    ;
const char kGameObjectProbeText[] =
#include "ProbeGameObjectText.inc"
    ;
const char kPlayerAIProbeText[] =
#include "ProbePlayerAIText.inc"
    ;
const char kPlayerTextsProbeText[] =
#include "ProbePlayerTextsText.inc"
    ;
const char kGlobalProbeText[] =
#include "ProbeGlobalText.inc"
    ;
const char kExitCodeProbeText[] =
#include "ProbeExitCodeText.inc"
    ;
const char kPlatoonProbeText[] =
#include "ProbePlatoonText.inc"
    ;
const char kUnitsProbeText[] =
#include "ProbeUnitsText.inc"
    ;
// The scene probe: cameras, letterbox bars and a talk of the player it runs on.
const char kInterfaceProbeText[] =
#include "ProbeInterfaceText.inc"
    ;
const char kSavedUnitsProbeText[] =
#include "ProbeSavedUnitsText.inc"
    ;
// The objects file the saved-units probe places ("Scripts\GameTypes\DemoCamp"): a shop unit, a rock, a tree and a
// Swordsman around its centre, as "Objects.SaveArea" writes them.
const char kDemoCampObjects[] = "DevShopUnit 4, 0, 0, 0\n"
                                "DevRock 0, 4, 0, 0\n"
                                "DevTree -3, -3, 32, 0\n"
                                "Swordsman 2, 2, 64, 0\n";
const char kAITuningProbeText[] =
#include "ProbeAITuningText.inc"
    ;
const char kPlayerMiscProbeText[] =
#include "ProbePlayerMiscText.inc"
    ;
// The merchant probe: a shop unit's stock, modifiers and parameters, and equipment given by name.
const char kShopProbeText[] =
#include "ProbeShopText.inc"
    ;

bool AddProbeScripts(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    const struct
    {
        const char* text;
        const char* source;
        const char* name;
        const char* guid;
    } probes[] = {
        {kEchoProbeText, "Echo.kas", "Scripts\\Probes\\Echo.kco", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a15"},
        {kClass7ProbeText, "Class7.kas", "Scripts\\Probes\\Class7.kco", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a16"},
        {kGameObjectProbeText, "GameObject.kas", "Scripts\\Probes\\GameObject.kco",
         "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a17"},
        {kPlayerAIProbeText, "PlayerAI.kas", "Scripts\\Probes\\PlayerAI.kco", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8b08"},
        {kPlayerTextsProbeText, "PlayerTexts.kas", "Scripts\\Probes\\PlayerTexts.kco",
         "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8c05"},
        {kGlobalProbeText, "Global.kas", "Scripts\\Probes\\Global.kco", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8c10"},
        {kExitCodeProbeText, "ExitCode.kas", "Scripts\\Probes\\ExitCode.kco", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8c11"},
        {kPlatoonProbeText, "Platoon.kas", "Scripts\\Probes\\Platoon.kco", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9130"},
        {kUnitsProbeText, "Units.kas", "Scripts\\Probes\\Units.kco", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9140"},
        {kInterfaceProbeText, "Interface.kas", "Scripts\\Probes\\Interface.kco",
         "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9148"},
        {kSavedUnitsProbeText, "SavedUnits.kas", "Scripts\\Probes\\SavedUnits.kco",
         "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9144"},
        {kAITuningProbeText, "AITuning.kas", "Scripts\\Probes\\AITuning.kco", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8d31"},
        {kPlayerMiscProbeText, "PlayerMisc.kas", "Scripts\\Probes\\PlayerMisc.kco",
         "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9306"},
        {kShopProbeText, "Shop.kas", "Scripts\\Probes\\Shop.kco", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9141"},
    };
    for (const auto& probe : probes)
    {
        CCompiledScriptBody body;
        CStr problem;
        if (!CKasAssembler().Assemble(probe.text, probe.source, body, &problem) ||
            !(problem = body.Validate(kScriptNativeCount)).IsEmpty())
        {
            std::fprintf(stderr, "make-devdata: %s cannot be assembled: %s\n", probe.source, problem.c_str());
            return false;
        }
        archives[StrArchiveScripts].push_back(
            DemoEntry(probe.name, probe.guid, 0, StreamBytes([&body](CStream& stream) { body.WriteBody(stream); })));
    }
    archives[StrArchiveScripts].push_back(
        DemoEntry("Scripts\\GameTypes\\DemoCamp", "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f9145", 0,
                  std::vector<uint8_t>(kDemoCampObjects, kDemoCampObjects + sizeof kDemoCampObjects - 1)));
    return true;
}

bool AddSetupScripts(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    const struct
    {
        const char* text;
        const char* source;
        const char* name;
        const char* guid;
        uint32_t typeWord;
        const char* displayName;
    } scripts[] = {
        {kSkirmishGameTypeText, "Skirmish.kas", "Scripts\\GameTypes\\Single\\Skirmish.kco", kSkirmishGameTypeGuid,
         GameTypeScriptWord, "translateGameTypeSkirmish"},
        {kIdleAIPlayerText, "Idle.kas", "Scripts\\AIPlayers\\Idle.kco", kIdleAIPlayerGuid, 0, "translateAIPlayerIdle"},
        {kDemoAIPlayerText, "Demo.kas", "Scripts\\AIPlayers\\Demo.kco", kDemoAIPlayerGuid, 0, "translateAIPlayerDemo"},
        {kBridgesAIPlayerText, "Bridges.kas", "Scripts\\AIPlayers\\Bridges.kco", kBridgesAIPlayerGuid, 0,
         "translateAIPlayerBridges"},
        {kBowmanScriptText, "Bowman.kas", "Scripts\\Units\\Bowman.kco", kBowmanScriptGuid, UnitScriptWord, nullptr},
        {kNetSkirmishGameTypeText, "Skirmish.kas", "Scripts\\GameTypes\\Skirmish.kco", kNetSkirmishGameTypeGuid,
         GameTypeScriptWord, "translateGameTypeSkirmish"},
        {kAIBattleGameTypeText, "AIBattle.kas", "Scripts\\GameTypes\\Single\\AIBattle.kco", kAIBattleGameTypeGuid, 0,
         nullptr},
        {kAggressiveAIPlayerText, "Aggressive.kas", "Scripts\\AIPlayers\\Aggressive.kco", kAggressiveAIPlayerGuid, 0,
         "translateAIPlayerAggressive"},
        {kBuilderAIPlayerText, "Builder.kas", "Scripts\\AIPlayers\\Builder.kco", kBuilderAIPlayerGuid, 0,
         "translateAIPlayerBuilder"},
    };
    for (const auto& script : scripts)
    {
        CCompiledScriptBody body;
        CStr problem;
        if (!CKasAssembler().Assemble(script.text, script.source, body, &problem) ||
            !(problem = body.Validate(kScriptNativeCount)).IsEmpty())
        {
            std::fprintf(stderr, "make-devdata: %s cannot be assembled: %s\n", script.source, problem.c_str());
            return false;
        }
        CArchiveWriter::Entry entry = DemoEntry(script.name, script.guid, script.typeWord,
                                                StreamBytes([&body](CStream& stream) { body.WriteBody(stream); }));
        if (script.displayName != nullptr)
            entry.displayName = script.displayName;
        archives[StrArchiveScripts].push_back(std::move(entry));
    }
    CArchiveWriter::Entry list;
    list.name = "Scripts\\gamescripts.txt";
    const std::string text = std::string("// The official game types.\r\n") + kSkirmishGameTypeGuid + "\r\n" +
                             kNetSkirmishGameTypeGuid + "\r\n";
    list.data.assign(text.begin(), text.end());
    list.text = true;
    archives[StrArchiveScripts].push_back(std::move(list));
    // The development data play the real-time strategy game: the console script the program runs at its start
    // shows the main menu's Skirmish button.
    CArchiveWriter::Entry autoexec;
    autoexec.name = "autoexec.con";
    const std::string lines = StrFormat("%s 0\r\n", ConsoleNames::InterfaceHideRealTimeGame).c_str();
    autoexec.data.assign(lines.begin(), lines.end());
    autoexec.text = true;
    archives[StrArchiveScripts].push_back(std::move(autoexec));
    // "NetConfig.cfg": network play's local port. The demo line is commented out, so a session binds any port.
    CArchiveWriter::Entry netConfig;
    netConfig.name = "NetConfig.cfg";
    const std::string netLines = "; The UDP port a joining computer uses (1024 to 65534):\r\n; LocalPort = 2300\r\n";
    netConfig.data.assign(netLines.begin(), netLines.end());
    netConfig.text = true;
    archives[StrArchiveScripts].push_back(std::move(netConfig));
    return true;
}

// "Scripts\Units\Builder*.kco": the unit scripts of the two builder roles (2 and 3), for human and computer owners,
// which the built-in unit scripts leave to the data. They declare no command, so every order goes to the builder's
// own handling; state 0 looks again every second.
void AddProfileScript(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    std::string text;
    for (const char* line : kProfileSettings)
        text += StrFormat("%s %s\r\n", ConsoleNames::ProfileSetting, line).c_str();
    CArchiveWriter::Entry entry;
    entry.name = StrFormat("%s\\%s", GetResourceString(StrFolderPlayers), GetResourceString(StrProfileScript));
    entry.data.assign(text.begin(), text.end());
    archives[StrArchivePlayers].push_back(std::move(entry));
}

bool AddDemoTerrain(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    STerrainFile file;
    file.environment = kDemoEnvironmentName;
    file.keys = TerrainPatternKeys({0, 1, 2, 3, 4, 5, 6, 7});
    CArchiveWriter::Entry entry;
    uint8_t* data = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&data, &size, CStream::ModeWrite);
        const bool written = CTerrainData::Write(stream, file) != 0;
        stream.Close();
        if (written)
            entry.data.assign(data, data + size);
    }
    delete[] data;
    if (entry.data.empty())
    {
        std::fputs("make-devdata: the demo terrain cannot be written\n", stderr);
        return false;
    }
    entry.name = StrFormat("Terrains\\%s.dat", kDemoTerrainName);
    entry.typeWord = CTerrainData::TypeWord;
    entry.hasGuid = true;
    const auto guid = CGuid::FromText(kDemoTerrainGuid).ToBytes();
    std::copy(guid.begin(), guid.end(), entry.guid);
    archives[StrArchiveTerrains].push_back(std::move(entry));
    return true;
}

// A stored dialog scene of 32 x 32 cells in the default profile's "Dialogs" folder, written by the game's own
// writer: flat ground, a named point and the level description; no objects. The human player's controller adds its
// talk part: one line without a speaker, the first playing.
const char kDemoTalkGuid[] = "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a7d";

// The demo talk carries the interface's block as the game writes it (the interface as it starts).
class TalkInterface : public CInterfaceService
{
public:
    int32_t SaveInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex) override
    {
        auto* archive = dynamic_cast<CObjectArchive*>(&stream);
        return archive != nullptr ? SaveInterfaceBlock(*archive, flags, worldIndex) : 0;
    }
};

void AddDemoTalk(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CWorldSnapshot talk;
    talk.m_wsTitle = CWStr(u"Demo talk");
    talk.m_guid = CGuid::FromText(kDemoTalkGuid);
    talk.m_rc = CInt4(0, 0, 32, 32);
    talk.m_nTick = 300;
    talk.Allocate();
    std::fill(talk.m_height.begin(), talk.m_height.end(), static_cast<uint16_t>(2048));
    std::fill(talk.m_referenceHeight.begin(), talk.m_referenceHeight.end(), static_cast<uint16_t>(2048));
    talk.m_view = {16.0f, 16.0f, 40.0f, 0.5f, 0.0f};
    talk.m_sWorldName = "Demo";
    talk.m_wsWorldName = CWStr(u"Demo");
    talk.m_LevelInfo.m_wWidth = 32;
    talk.m_LevelInfo.m_wHeight = 32;
    talk.m_aNamedPoints.Set("Speaker", 0, 16, 16, 0, 64);
    talk.m_byMaxResources = 10;
    talk.m_nSRGS = 400;
    talk.m_fSMPR = 0.4f;
    talk.m_nCommandCounter = 1;
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        TalkInterface service;
        const TServiceInstall<CInterfaceService> install(&service);
        CLocalPlayer controller;
        controller.m_talk.SetSize(1, -1, 1);
        controller.m_talk[0].text = CWStr(u"Demo talk line");
        controller.m_nTalkLine = 0;
        CSnapshotArchive archive;
        archive.Attach(new CMemoryStream(&block, &size, CStream::ModeWrite));
        talk.SaveBody(archive, 0, &controller);
        archive.Close();
    }
    CArchiveWriter::Entry entry =
        DemoEntry(StrFormat("Players\\Default\\Skirmish\\Dialogs\\%s.tds", kDemoTalkGuid).c_str(), kDemoTalkGuid,
                  CWorldSnapshot::FileTypeWord, std::vector<uint8_t>(block, block + size));
    entry.displayName = "Demo talk";
    delete[] block;
    archives[StrArchivePlayers].push_back(std::move(entry));
}

// The demo interface styles, compiled from tools/data/interface/ as stylec does.
const char kDemoMenuStyleText[] =
#include "DemoMenuStyle.inc"
    ;
const char kDemoGameStyleText[] =
#include "DemoGameStyle.inc"
    ;

bool AddStyleTexture(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives, const char* name,
                     const std::vector<std::vector<uint32_t>>& frames, int32_t side)
{
    TexWriterFile file;
    file.frames = static_cast<uint32_t>(frames.size());
    for (const std::vector<uint32_t>& pixels : frames)
    {
        TexWriterImage image;
        image.width = side;
        image.height = side;
        image.pixels = pixels;
        file.images.push_back(std::move(image));
    }
    return AddTexFile(archives, StrArchiveInterface, name, file);
}

// "Interface\DemoMenu.dat" and "Interface\DemoGame.dat" (version 2 style files) and their textures
// "Interface\Frame.tex", "Interface\Button.tex" (normal, pressed, checked, disabled) and "Interface\Plain.tex".
bool AddDemoStyles(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    for (const DemoStylePicture& picture : DemoStylePictures())
    {
        if (!AddStyleTexture(archives, ("Interface\\" + picture.name + ".tex").c_str(), picture.frames, picture.side))
            return false;
    }
    const std::pair<const char*, const char*> styles[] = {{"Interface\\DemoMenu.dat", kDemoMenuStyleText},
                                                          {"Interface\\DemoGame.dat", kDemoGameStyleText}};
    for (const auto& [name, text] : styles)
    {
        StyleFileSource source;
        std::string error;
        CArchiveWriter::Entry entry;
        if (ParseStyleText(text, source, error))
            entry.data = WriteStyleFile(source, StyleFileVersion2, error);
        if (entry.data.empty())
        {
            std::fprintf(stderr, "make-devdata: %s: %s\n", name, error.c_str());
            return false;
        }
        entry.name = name;
        entry.compress = true;
        entry.typeWord = StyleFileVersion2;
        archives[StrArchiveInterface].push_back(std::move(entry));
    }
    return true;
}

// "Fonts\": the DejaVu faces the interface's fonts stand on and their licence, copied from the system's fonts
// (fonts-dejavu-core and fonts-dejavu-extra). A face missing there is left out with a warning: the game then reads
// it from the system's folder itself.
bool AddFonts(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    const std::filesystem::path folder =
        std::filesystem::path(platform::GlyphRasterizer::DefaultFontPath).parent_path();
    const std::pair<std::filesystem::path, std::string> files[] = {
        {folder / "DejaVuSans.ttf", "DejaVuSans.ttf"},
        {folder / "DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf"},
        {folder / "DejaVuSans-Oblique.ttf", "DejaVuSans-Oblique.ttf"},
        {folder / "DejaVuSans-BoldOblique.ttf", "DejaVuSans-BoldOblique.ttf"},
        {folder / "DejaVuSansMono.ttf", "DejaVuSansMono.ttf"},
        {folder / "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Bold.ttf"},
        {folder / "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-Oblique.ttf"},
        {folder / "DejaVuSansMono-BoldOblique.ttf", "DejaVuSansMono-BoldOblique.ttf"},
        {"/usr/share/doc/fonts-dejavu-core/copyright", "DejaVu-LICENSE.txt"},
    };
    for (const auto& [path, name] : files)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "make-devdata: warning: %s is missing; the game reads it from the system\n",
                         path.c_str());
            continue;
        }
        CArchiveWriter::Entry entry;
        entry.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        entry.name = ("Fonts\\" + name).c_str();
        entry.compress = true;
        archives[StrArchiveInterface].push_back(std::move(entry));
    }
    return true;
}

// Particle emitters: "Meshes\Fire", "Meshes\Sparks", the trail "Meshes\Ribbon" and the ground marks
// "Meshes\Scorch" (type word 2) from the generated definition texts, read and
// written by the game's own reader and writer, and their particle pictures: a soft round sprite and a 4 x 4 atlas of
// flame frames.
bool AddDemoEmitters(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CSWDFileSystem noData;
    CSWDFileSystem::SetInstance(&noData);
    NamedTextures textures;
    TServiceInstall<CTextureService> install(&textures);
    CMeshCache::SetPreload(0);
    bool ok = true;
    // The frame's effects: the click effects of the select, move, attack and other commands (cursor shapes 32 to
    // 35, bursts scaled to the screen by the game) and the four effects over objects, which run without end.
    for (const auto& [kind, name] : {std::pair<const char*, const char*>{"fire", "Fire"},
                                     {"sparks", "Sparks"},
                                     {"ribbon", "Ribbon"},
                                     {"scorch", "Scorch"},
                                     {"sparks", "Particles\\Cursor32"},
                                     {"sparks", "Particles\\Cursor33"},
                                     {"sparks", "Particles\\Cursor34"},
                                     {"sparks", "Particles\\Cursor35"},
                                     {"fire", "Particles\\COMMAND_SELECTION"},
                                     {"fire", "Particles\\COMMAND_SELECTION_BRIDGE"},
                                     {"fire", "Particles\\COMMAND_SELL"},
                                     {"fire", "Particles\\MAGICMIRROR_MARKER"}})
    {
        std::vector<uint8_t> bytes;
        if (CParticlesEmiter* mesh = LoadEmiterText(MakeEmiterText(kind), name))
        {
            bytes = SaveEmiterMsh(*mesh);
            CMeshCache::Release(mesh);
        }
        if (bytes.empty())
        {
            std::fprintf(stderr, "make-devdata: the demo emitter %s does not load\n", name);
            ok = false;
            break;
        }
        CArchiveWriter::Entry entry;
        entry.name = StrFormat("%s\\%s.msh", GetResourceString(StrFolderMeshes), name);
        entry.data = std::move(bytes);
        entry.compress = true;
        entry.typeWord = EmiterMeshTypeWord;
        archives[StrArchiveMeshes].push_back(std::move(entry));
    }
    CSWDFileSystem::SetInstance(nullptr);
    for (const DemoEffectPicture& picture : EmiterPictures())
        ok = ok && AddTexFile(archives, StrArchiveTextures, picture.path.c_str(), picture.file);
    return ok;
}

// The demo effects: their "Dynamic" definitions read by the game's own loader and written as .msh files (type word
// 1), and their pictures.
bool AddDemoEffects(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CSWDFileSystem noData;
    CSWDFileSystem::SetInstance(&noData);
    NamedTextures textures;
    TServiceInstall<CTextureService> install(&textures);
    CMeshCache::SetPreload(0);
    bool ok = true;
    for (const DemoEffect& demo : DemoEffects())
    {
        CMeshEffect* effect = LoadEffectText(demo.text, demo.name.c_str());
        std::vector<uint8_t> bytes;
        if (effect != nullptr)
        {
            bytes = SaveEffectMsh(*effect);
            CMeshCache::Release(effect);
        }
        if (bytes.empty())
        {
            std::fprintf(stderr, "make-devdata: the demo effect %s does not load\n", demo.name.c_str());
            ok = false;
            break;
        }
        CArchiveWriter::Entry entry;
        entry.name = StrFormat("%s\\%s.msh", GetResourceString(StrFolderMeshes), demo.name.c_str());
        entry.data = std::move(bytes);
        entry.compress = true;
        entry.typeWord = EffectMeshTypeWord;
        archives[StrArchiveMeshes].push_back(std::move(entry));
    }
    CSWDFileSystem::SetInstance(nullptr);
    for (DemoTexture& texture : DemoEffectTextures())
    {
        ok = ok && !texture.bytes.empty();
        CArchiveWriter::Entry entry;
        entry.name = texture.path.c_str();
        entry.data = std::move(texture.bytes);
        entry.compress = true;
        archives[StrArchiveTextures].push_back(std::move(entry));
    }
    return ok;
}

} // namespace

// ---- Interface sets -------------------------------------------------------------------------------------------------
// "Interface\InterfaceMAINMENU.int", "InterfaceINGAME.int" and "InterfaceINGAME2.int" for the 640 x 480 design of the
// demo styles, with their compass, lights, panel, bar and dialog layouts and generated pictures (flat colours and
// gradients, the frame a distinct colour per piece), the menu backgrounds "Bkg0000.tex" and "Bkg0100.tex" with a
// link from screen 0x0101 to the first, the main menu's "Bkg0001.tex", the slide-show pages' "Bkg0014.tex" and
// "Bkg0114.tex", the campaign selection's "Bkg0112.tex", and the English captions of the message-box buttons.

bool AddSetTextEntry(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives, const char* name,
                     const std::string& text)
{
    CArchiveWriter::Entry entry;
    entry.name = name;
    entry.data.assign(text.begin(), text.end());
    entry.compress = true;
    archives[StrArchiveInterface].push_back(std::move(entry));
    return true;
}

// The dialog pictures, the main menu's graphical buttons (ids 1001 to 1004 in push-button looks, captions where the
// buttons put them), the message-box frame and the background.
DialogLayout DemoDialogLayout()
{
    DialogLayout layout;
    layout.dialogs.resize(LayoutEntry::NamedCount);
    for (int32_t k = 0; k < LayoutEntry::NamedCount; ++k)
        layout.dialogs[static_cast<size_t>(k)] = {-1, "Interface\\SetDialog.tex", 256, 256, {8, 8, 8, 8}, {}, {}};
    LayoutDialog menu{0x1, "Interface\\SetMenu.tex", 256, 256, {16, 16, 16, 16}, {}, {}};
    for (int32_t id = 1001; id <= 1004; ++id)
    {
        menu.buttons.emplace_back(id, 3);
        menu.points.emplace_back(0, 0);
    }
    layout.dialogs.push_back(menu);
    layout.background = "Interface\\SetScreen.tex";
    layout.frameTexture = "Interface\\SetFrame.tex";
    layout.frameTextureWidth = 256;
    layout.frameTextureHeight = 256;
    // The pieces 16 texels inside their cells of 64 (see DemoSetPictures).
    for (int32_t piece = 0; piece < 9; ++piece)
    {
        const int32_t x = (piece % 4) * 64 + 16;
        const int32_t y = (piece / 4) * 64 + 16;
        const int32_t side = piece == 0 ? 32 : 16;
        layout.frameSource[static_cast<size_t>(piece)] = {x, y, x + side, y + side};
    }
    return layout;
}

bool AddDemoInterfaceSets(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    for (const DemoSetPicture& picture : DemoSetPictures())
    {
        if (!AddTexFile(archives, StrArchiveInterface, ("Interface\\" + picture.name + ".tex").c_str(), picture.file))
            return false;
    }

    InterfaceLightTables lights;
    for (int32_t row = 0; row < InterfaceLightTables::Rows; ++row)
    {
        const float c0[3] = {0.9f, 0.8f, 0.6f};
        const float p0[3] = {0.2f, 0.9f, 0.4f};
        const float c1[3] = {0.4f, 0.5f, 0.8f};
        const float p1[3] = {0.8f, 0.9f, 0.4f};
        for (int32_t k = 0; k < 3; ++k)
        {
            lights.color0[row][k] = c0[k];
            lights.position0[row][k] = p0[k];
            lights.color1[row][k] = c1[k];
            lights.position1[row][k] = p1[k];
            lights.color2[row][k] = 0.3f;
        }
    }
    AddSetTextEntry(archives, "Interface\\SetLights.ild", WriteLightsText(lights));
    AddSetTextEntry(archives, "Interface\\SetGamePanels.dat", WritePanelLayoutText(DemoPanelLayout(false), 640, 480));
    AddSetTextEntry(archives, "Interface\\SetEditorPanels.dat", WritePanelLayoutText(DemoPanelLayout(true), 640, 480));
    AddSetTextEntry(archives, "Interface\\SetBarLayout.dat", WritePanelLayoutText(DemoBarLayout(), 640, 480));
    AddSetTextEntry(archives, "Interface\\SetDialogs.dat", WriteDialogLayoutText(DemoDialogLayout()));
    AddSetTextEntry(archives, "Interface\\BkgLinks.dat",
                    "// screen 0x0101 shows the first menu background\r\n"
                    "Interface\\Bkg0101.tex Interface\\Bkg0000.tex\r\n");
    // The in-game sets carry the texts the game options page shows for them; the main menu's set carries an extra
    // value, which keeps it off that page's list.
    struct SSetFile
    {
        const char* file;
        const char* style;
        const char* text;
        uint32_t extra;
    };
    constexpr SSetFile sets[] = {{"Interface\\InterfaceMAINMENU.int", "DemoMenu", "", 1},
                                 {"Interface\\InterfaceINGAME.int", "DemoGame", "translateInterfaceSetStrategy", 0},
                                 {"Interface\\InterfaceINGAME2.int", "DemoGame", "translateInterfaceSetAdventure", 0}};
    for (const SSetFile& set : sets)
    {
        const InterfaceSetNames names = {set.style,      "CursorsMM",     "SetCompass",
                                         "SetLights",    "SetGamePanels", "SetEditorPanels",
                                         "SetBarLayout", "SetBarLayout",  "SetDialogs"};
        AddSetTextEntry(archives, set.file, WriteInterfaceSetText(names));
        archives[StrArchiveInterface].back().displayName = set.text;
        archives[StrArchiveInterface].back().typeWord = set.extra;
    }

    CRecordArray<CLanEntry> entries;
    entries.Add(CLanEntry{CStr("translateInterfaceStandardButtons"), CWStr(u"OK;Cancel;Yes;No;Retry;Abort;Ignore")});
    CArchiveWriter::Entry language;
    language.name = "Language\\DemoInterface.lan";
    language.data = StreamBytes([&entries](CStream& stream) { CLanFile::Write(stream, entries); });
    language.compress = true;
    archives[StrArchiveLanguage].push_back(std::move(language));
    return true;
}

namespace
{

// The demo sounds of "Sounds.wd", under both rate folders and made at each folder's rate: the fallback wave, the
// ambient rain (filtered noise) and wind (an Ogg file), and two interface sounds.
constexpr int32_t StrArchiveSounds = 8200;

// Adds a file to "Sounds.wd" under its name, with the GUID its name gives.
void AddSoundFile(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives, const std::string& name,
                  std::vector<uint8_t> bytes, bool compress)
{
    CArchiveWriter::Entry entry;
    entry.name = name.c_str();
    entry.data = std::move(bytes);
    entry.compress = compress;
    entry.hasGuid = true;
    const auto guid = GuidFromFileName(name.c_str()).ToBytes();
    std::copy(guid.begin(), guid.end(), entry.guid);
    archives[StrArchiveSounds].push_back(std::move(entry));
}

bool AddDemoSounds(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    using soundtext::SSynthSpec;
    struct DemoSound
    {
        const char* name;
        bool ogg;
        SSynthSpec spec;
    };
    const auto spec = [](SSynthSpec::Shape shape, double seconds, double frequency, double amplitude, uint32_t seed,
                         double attack, double release, double lowPass)
    {
        SSynthSpec s;
        s.shape = shape;
        s.seconds = seconds;
        s.frequency = frequency;
        s.amplitude = amplitude;
        s.seed = seed;
        s.attack = attack;
        s.release = release;
        s.lowPass = lowPass;
        return s;
    };
    const DemoSound sounds[] = {
        {"Default\\Default.wav", false, spec(SSynthSpec::Shape::Sine, 0.25, 440.0, 0.4, 1, 0.01, 0.05, 0.0)},
        {"special\\rain.wav", false, spec(SSynthSpec::Shape::Noise, 2.0, 0.0, 0.3, 17, 0.0, 0.0, 1800.0)},
        {"special\\wind.ogg", true, spec(SSynthSpec::Shape::Noise, 3.0, 0.0, 0.4, 23, 0.0, 0.0, 300.0)},
        {"Interface\\Click.wav", false, spec(SSynthSpec::Shape::Square, 0.04, 1500.0, 0.3, 1, 0.0, 0.03, 6000.0)},
        {"Interface\\Countdown.wav", false, spec(SSynthSpec::Shape::Sine, 0.3, 880.0, 0.5, 1, 0.005, 0.2, 0.0)},
    };
    for (const auto& [folder, rate] : {std::pair{"Wave22KH", 22050u}, std::pair{"Wave44KH", 44100u}})
    {
        for (const DemoSound& sound : sounds)
        {
            SSynthSpec at = sound.spec;
            at.rate = rate;
            const std::vector<int16_t> samples = soundtext::Synthesise(at);
            std::vector<uint8_t> bytes;
            if (sound.ogg)
                bytes = soundtext::EncodeOggVorbis(samples, rate, 1);
            else
            {
                SWaveFileFormat format;
                format.rate = rate;
                bytes = WriteWaveBytes(format, samples.data(), samples.size());
            }
            if (bytes.empty())
            {
                std::fprintf(stderr, "make-devdata: cannot make %s\\%s\n", folder, sound.name);
                return false;
            }
            AddSoundFile(archives, std::string(folder) + "\\" + sound.name, std::move(bytes), !sound.ogg);
        }
    }
    return true;
}

// The demo music of "Sounds.wd": a 30-second tune of every race for each mood ("Music\\SettlersDay.tws"), Layer II
// at 44.1 kHz and 112 kbit/s, synthesised from a seed of its own so every run writes the same bytes.
bool AddDemoMusic(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    const char* const races[] = {"Settlers", "Nomads"};
    const std::vector<std::string>& moods = mpegenc::TuneMoods();
    for (uint32_t r = 0; r < 2; ++r)
    {
        for (uint32_t m = 0; m < moods.size(); ++m)
        {
            const std::vector<int16_t> samples = mpegenc::SynthesiseTune(100 + r * 16 + m, moods[m], 30.0, 44100);
            mpegenc::SEncodeOptions options;
            options.bitRate = 112000;
            std::vector<uint8_t> bytes;
            std::string problem;
            std::string mood = moods[m];
            mood[0] = static_cast<char>(mood[0] - 'a' + 'A');
            const std::string name = std::string("Music\\") + races[r] + mood + ".tws";
            if (!mpegenc::EncodeLayerTwo(samples.data(), samples.size() / 2, 44100, 2, options, bytes, problem))
            {
                std::fprintf(stderr, "make-devdata: cannot make %s: %s\n", name.c_str(), problem.c_str());
                return false;
            }
            AddSoundFile(archives, name, std::move(bytes), false);
        }
    }
    return true;
}

// The intro video "video\intro0.twv" (5 seconds of the test animation at 25 pictures per second, 640 x 256, encoded
// by libavcodec with a fixed quantiser, one thread and bit-exact output) and its sound track "video\intro0.tws".
bool AddDemoVideo(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    const twv::SYuvVideo video = twv::SynthesiseVideo(640, 256, 125, 11);
    twv::SEncodeOptions options;
    options.quantiser = 8;
    std::vector<uint8_t> m1v;
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!twv::EncodeMpeg1(video, options, m1v, problem) || !twv::RewriteToTwv(m1v, video.frameRate, bytes, problem))
    {
        std::fprintf(stderr, "make-devdata: cannot make video\\intro0.twv: %s\n", problem.c_str());
        return false;
    }
    AddSoundFile(archives, "video\\intro0.twv", std::move(bytes), false);
    const std::vector<int16_t> samples = mpegenc::SynthesiseTune(140, "menu", 5.0, 44100);
    mpegenc::SEncodeOptions sound;
    sound.bitRate = 112000;
    std::vector<uint8_t> track;
    if (!mpegenc::EncodeLayerTwo(samples.data(), samples.size() / 2, 44100, 2, sound, track, problem))
    {
        std::fprintf(stderr, "make-devdata: cannot make video\\intro0.tws: %s\n", problem.c_str());
        return false;
    }
    AddSoundFile(archives, "video\\intro0.tws", std::move(track), false);
    return true;
}

// The demo wave packs of "Sounds.wd" ("sounds\NAME.wpk") and the waves only they name, under both rate folders:
// the fallback pack, an interface click, three variants of a weapon shot, two impacts (one of them for damaged
// units, group 1), a building's hum that loops in pair mode, and the skirmish units' own: a sword's two swings, a
// bow's twang, a mason's hammer, a catapult's throw and a gyrocopter's rotor loop.
bool AddDemoWavePacks(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    using soundtext::SSynthSpec;
    const auto synth = [](SSynthSpec::Shape shape, double seconds, double frequency, uint32_t seed, double lowPass)
    {
        SSynthSpec s;
        s.shape = shape;
        s.seconds = seconds;
        s.frequency = frequency;
        s.amplitude = 0.4;
        s.seed = seed;
        s.attack = 0.005;
        s.release = seconds / 2;
        s.lowPass = lowPass;
        return s;
    };
    const std::pair<const char*, SSynthSpec> waves[] = {
        {"Dev\\shot1.wav", synth(SSynthSpec::Shape::Noise, 0.15, 0.0, 31, 3000.0)},
        {"Dev\\shot2.wav", synth(SSynthSpec::Shape::Noise, 0.18, 0.0, 32, 2500.0)},
        {"Dev\\shot3.wav", synth(SSynthSpec::Shape::Noise, 0.12, 0.0, 33, 3500.0)},
        {"Dev\\impact1.wav", synth(SSynthSpec::Shape::Noise, 0.3, 0.0, 41, 600.0)},
        {"Dev\\impact2.wav", synth(SSynthSpec::Shape::Square, 0.3, 90.0, 42, 800.0)},
        {"Dev\\hum.wav", synth(SSynthSpec::Shape::Sine, 1.0, 110.0, 1, 0.0)},
        {"Dev\\swing1.wav", synth(SSynthSpec::Shape::Noise, 0.12, 0.0, 51, 5000.0)},
        {"Dev\\swing2.wav", synth(SSynthSpec::Shape::Noise, 0.14, 0.0, 52, 4200.0)},
        {"Dev\\twang.wav", synth(SSynthSpec::Shape::Square, 0.2, 220.0, 53, 1500.0)},
        {"Dev\\hammer.wav", synth(SSynthSpec::Shape::Noise, 0.08, 0.0, 54, 1200.0)},
        {"Dev\\throw.wav", synth(SSynthSpec::Shape::Square, 0.35, 70.0, 55, 600.0)},
        {"Dev\\rotor.wav", synth(SSynthSpec::Shape::Square, 1.0, 30.0, 56, 400.0)},
    };
    const auto add = [&archives](const std::string& name, std::vector<uint8_t> bytes)
    {
        AddSoundFile(archives, name, std::move(bytes), true);
    };
    for (const auto& [folder, rate] : {std::pair{"Wave22KH", 22050u}, std::pair{"Wave44KH", 44100u}})
    {
        for (const auto& [name, spec] : waves)
        {
            SSynthSpec at = spec;
            at.rate = rate;
            const std::vector<int16_t> samples = soundtext::Synthesise(at);
            SWaveFileFormat format;
            format.rate = rate;
            add(std::string(folder) + "\\" + name, WriteWaveBytes(format, samples.data(), samples.size()));
        }
    }
    const char* packs[][2] = {
        {"SND_DEFAULT", "version 1\n100 0 0 100 0 0x0 0x0 0 Default\\Default.wav\n"},
        {"InterfaceClick", "version 1\n100 0 0 255 0 0x0 0x0 0 Interface\\Click.wav\n"},
        {"DevWeaponShot", "version 1\n100 0 0 120 0 0x1 0x0 0 Dev\\shot1.wav\n"
                          "90 0 0 120 0 0x1 0x0 0 Dev\\shot2.wav\n100 0 0 120 0 0x1 0x1 0 Dev\\shot3.wav\n"},
        {"DevImpact", "version 0\n100 2 24 100 0 0x0 0x0 0 Dev\\impact1.wav\ngroup 1\n"
                      "100 2 24 100 0 0x0 0x0 0 Dev\\impact2.wav\n"},
        {"DevBuildingHum", "version 1\n60 0 0 80 0 0x2 0x0 0 Dev\\hum.wav\n"},
        {"DevSwordSwing", "version 1\n100 0 0 110 0 0x1 0x0 0 Dev\\swing1.wav\n"
                          "90 0 0 110 0 0x1 0x0 0 Dev\\swing2.wav\n"},
        {"DevBowTwang", "version 1\n100 0 0 110 0 0x1 0x0 0 Dev\\twang.wav\n"},
        {"DevMasonHammer", "version 1\n80 0 0 90 0 0x0 0x0 0 Dev\\hammer.wav\n"},
        {"DevCatapultThrow", "version 1\n100 0 0 130 0 0x1 0x0 0 Dev\\throw.wav\n"},
        {"DevRotor", "version 1\n70 0 0 100 0 0x0 0x0 0 Dev\\rotor.wav\n"},
    };
    for (const auto& [name, text] : packs)
    {
        SWavePackFile pack;
        if (!ParseWavePackText(text, pack))
        {
            std::fprintf(stderr, "make-devdata: the demo pack %s is not valid\n", name);
            return false;
        }
        add(std::string("sounds\\") + name + ".wpk", WriteWavePack(pack));
    }
    return true;
}

// The skirmish units' spoken replies in "Sounds.wd": each unit type answers when it is selected, when it takes a
// command and when it is sent to attack, in a voice of its own. The words are spoken by espeak-ng at 22050 Hz
// (mono, 16-bit), kept as they are in "Wave22KH\" and resampled for "Wave44KH\"; a pack per reply
// ("sounds\DevReply<Type><Reply>.wpk") names the wave. espeak-ng 1.51 repeats its output byte for byte, so every
// run still writes the same archive; without it (or with another version) make-devdata stops, so that the demo
// data is the same everywhere.
struct DemoReplies
{
    const char* type;
    const char* voice;
    int32_t speed;
    const char* select;
    const char* move;
    const char* attack;
};
constexpr DemoReplies kDemoReplies[] = {
    {"Swordsman", "en+m1", 150, "Yes?", "Moving out.", "Charge!"},
    {"Bowman", "en+m3", 160, "Ready.", "On my way.", "Loose!"},
    {"Mason", "en+m5", 150, "At your service.", "Right away.", "If I must."},
    {"Catapult", "en+m7", 140, "Loaded.", "Rolling out.", "Fire!"},
    {"Gyrocopter", "en+f3", 170, "Airborne.", "Flying there.", "Attack run!"},
    {"Harvester", "en+m2", 150, "Yes?", "Off to work.", "I would rather not."},
};

bool AddDemoReplies(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    std::string problem;
    if (!soundtext::CheckSpeechProgram(problem))
    {
        std::fprintf(stderr, "make-devdata: cannot speak the units' replies: %s\n", problem.c_str());
        return false;
    }
    const auto add = [&archives](const std::string& name, std::vector<uint8_t> bytes)
    {
        AddSoundFile(archives, name, std::move(bytes), true);
    };
    for (const DemoReplies& unit : kDemoReplies)
    {
        for (const auto& [reply, text] :
             {std::pair{"Select", unit.select}, std::pair{"Move", unit.move}, std::pair{"Attack", unit.attack}})
        {
            soundtext::SPcmWave spoken;
            if (!soundtext::Speak(unit.voice, unit.speed, text, spoken, problem))
            {
                std::fprintf(stderr, "make-devdata: %s\n", problem.c_str());
                return false;
            }
            const std::string wave = std::string("Reply\\") + unit.type + reply + ".wav";
            for (const auto& [folder, rate] : {std::pair{"Wave22KH", 22050u}, std::pair{"Wave44KH", 44100u}})
            {
                const std::vector<int16_t> samples =
                    soundtext::Resample(spoken.samples, spoken.channels, spoken.rate, rate);
                SWaveFileFormat format;
                format.rate = rate;
                format.channels = spoken.channels;
                add(std::string(folder) + "\\" + wave, WriteWaveBytes(format, samples.data(), samples.size()));
            }
            // One variant at priority 200, neither positioned nor looped.
            const std::string packText = "version 1\n100 0 0 200 0 0x0 0x0 0 " + wave + "\n";
            SWavePackFile pack;
            if (!ParseWavePackText(packText, pack))
            {
                std::fprintf(stderr, "make-devdata: the reply pack of %s is not valid\n", wave.c_str());
                return false;
            }
            add(std::string("sounds\\DevReply") + unit.type + reply + ".wpk", WriteWavePack(pack));
        }
    }
    return true;
}

} // namespace

// "Terrains\Tunnels.atd": the tunnel profiles, from the template tools/data/Tunnels.atd (a vaulted passage with two
// lights as tunnel 0, a narrow shaft as tunnel 1 and the numbers above).
const char kDemoTunnelsText[] =
#include "DemoTunnelsText.inc"
    ;

void AddDemoTunnels(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CArchiveWriter::Entry tunnels;
    tunnels.name = "Terrains\\Tunnels.atd";
    tunnels.data.assign(kDemoTunnelsText, kDemoTunnelsText + std::strlen(kDemoTunnelsText));
    tunnels.compress = true;
    constexpr int32_t StrArchiveTerrainPictures = 8198; // the terrain archive, beside "Terrains\\Demo.col"
    archives[StrArchiveTerrainPictures].push_back(std::move(tunnels));
}

// The river mission "Levels\AIRiver.lnd" / ".mis", 64 x 64 cells with a border of 8: deep water five cells wide
// runs from the north to the south of the map (columns 30 to 34) with no ford, between banks that slope down to it
// (columns 29 and 35). Side 1, a computer player of "Scripts\AIPlayers\Bridges.kco" (tools/data/scripts/AIPlayers/
// Bridges.kas), has its headquarters and two Masons on the west bank; side 0, the human side that only watches, has
// its headquarters on the east bank. The computer player bridges the river with pontoons to reach it.
constexpr int32_t RiverSize = 64;
constexpr int32_t RiverBorder = 8;
constexpr int32_t RiverWestBank = 29;
constexpr int32_t RiverWidth = 5;
// The banks fall 150 below the ground to the river's edge and as much again to its bed, each within what a cell may
// fall and still be walked; the water stands 262 above the bed, deep water.
constexpr int32_t RiverGround = 2048;
constexpr int32_t RiverBankHeight = RiverGround - 150;
constexpr int32_t RiverBed = RiverBankHeight - 150;
constexpr int32_t RiverSurface = RiverBed + 262;

bool AddRiverMission(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    SLevelSpec level;
    level.name = "AIRiver";
    level.width = RiverSize;
    level.height = RiverSize;
    level.border = RiverBorder;
    // The outer rectangle's inner corners make the sloping banks, the inner one's the bed; both reach past the
    // map's north and south edges so that every corner between them is under water.
    level.rivers.push_back({RiverWestBank, -1, RiverWidth + 2, RiverSize + 2, RiverBankHeight, RiverSurface});
    level.rivers.push_back({RiverWestBank + 1, -1, RiverWidth, RiverSize + 2, RiverBed, RiverSurface});
    level.guid = GuidFromFileName("Levels\\AIRiver.lnd");
    SMissionSpec mission;
    mission.name = "AIRiver";
    mission.players.push_back({0, 44, 32});
    mission.players.push_back({1, 18, 32});
    mission.objects.push_back("Building 42, 31, 0, 0, -1, -1, -1, 0, 100 DevHeadquarters");
    mission.objects.push_back("Building 16, 31, 0, 0, -1, -1, -1, 1, 100 DevHeadquarters");
    mission.objects.push_back("21, 29, 0, 64, 1, 100 Mason");
    mission.objects.push_back("21, 35, 0, 64, 1, 100 Mason");
    mission.guid = GuidFromFileName("Levels\\AIRiver.mis");
    SWrittenFile land;
    SWrittenFile missionFile;
    std::string error;
    if (!WriteLevelFile(level, StandardTerrain(), land, error) ||
        !WriteMissionFile(mission, land.whole, missionFile, error))
    {
        std::fprintf(stderr, "make-devdata: the river level cannot be written: %s\n", error.c_str());
        return false;
    }
    archives[StrArchiveLevels].push_back(
        DemoEntry("Levels\\AIRiver.lnd", level.guid.ToText().data(), land.typeWord, land.body));
    archives[StrArchiveLevels].push_back(
        DemoEntry("Levels\\AIRiver.mis", mission.guid.ToText().data(), missionFile.typeWord, missionFile.body));
    return true;
}

int main(int argc, char** argv)
{
    TraceLogToStandardError();
    // An option is never taken for a folder: "--help" asks for the usage, anything else starting with '-' is wrong.
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc != 2 || argv[1][0] == '-')
    {
        std::fputs("usage: make-devdata DIR\n"
                   "Writes DIR/WDFiles/*.wd and DIR/machine-settings.ini (point TARNHELVE_MACHINE_SETTINGS at it).\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::absolute(argv[1], error);
    const std::filesystem::path folder = root / GetResourceString(kStrFolderArchives);
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "make-devdata: cannot create %s\n", folder.c_str());
        return 1;
    }

    std::map<int32_t, std::vector<CArchiveWriter::Entry>> contents;
    if (!AddDemoDatabase(contents) || !AddDemoMeshes(contents) || !AddDefaultTexture(contents) ||
        !AddDemoTerrain(contents) || !AddTerrainTextures(contents) || !AddFramePictures(contents) ||
        !AddSkirmishBanners(contents) || !AddCursorAndTunnelPictures(contents) || !AddMiniMapColours(contents) ||
        !AddDemoStyles(contents) || !AddFonts(contents))
        return 1;
    if (!AddDemoEmitters(contents))
        return 1;
    AddCameraSettings(contents);
    AddDemoResourcePack(contents);
    AddProfileScript(contents);
    AddDemoTalk(contents);
    if (!AddDemoLevel(contents) || !AddSkirmishLevel(contents))
        return 1;
    if (!AddQuestLevel(contents))
        return 1;
    if (!AddDemoEffects(contents))
        return 1;
    if (!AddDemoSounds(contents))
        return 1;
    if (!AddDemoVideo(contents))
        return 1;
    if (!AddDemoMusic(contents))
        return 1;
    if (!AddDemoWavePacks(contents))
        return 1;
    if (!AddDemoReplies(contents))
        return 1;
    AddDemoTunnels(contents);
    if (!AddDemoLanguage(contents) || !AddDemoScript(contents) || !AddGameTypeScripts(contents) ||
        !AddSetupScripts(contents) || !AddProbeScripts(contents) || !AddSetupPictures(contents))
        return 1;
    if (!AddDemoCampaign(contents))
        return 1;
    if (!AddOutpostMission(contents))
        return 1;
    if (!AddRiverMission(contents))
        return 1;
    if (!AddDemoInterfaceSets(contents))
        return 1;
    for (int32_t id = kStrFirstArchive; id <= kStrLastArchive; ++id)
    {
        const char* name = GetResourceString(id);
        if (name == nullptr)
            continue;
        CArchiveWriter archive;
        archive.time = ArchiveTime();
        archive.entries = std::move(contents[id]);
        CStr problem;
        const std::string path = (folder / name).string();
        if (!archive.Write(path.c_str(), &problem))
        {
            std::fprintf(stderr, "make-devdata: %s: %s\n", path.c_str(), problem.c_str());
            return 1;
        }
    }

    const std::filesystem::path settings = root / "machine-settings.ini";
    std::ofstream out(settings, std::ios::trunc);
    out << "; Machine-wide settings of a development installation, written by make-devdata.\n"
        << "[" << GetResourceString(kStrSettingsRootKey) << "\\" << GetResourceString(kStrFileSystemKey) << "]\n"
        << GetResourceString(kStrDataPathValue) << " = sz:" << root.string() << "|"
        << GetResourceString(kStrFolderArchives)
        << "/*.wd\n"
        // No intro videos at the start (runs of tests and checks; ./setup.sh lets a player's game show them), no
        // credits at the end and no scene behind the main menu.
        << "[" << GetResourceString(kStrSettingsRootKey) << "\\Intro]\nShowOnStart = dword:0\nShowOnEnd = dword:0\n"
        << "[" << GetResourceString(kStrSettingsRootKey) << "\\Interface]\nMainMenuCutscene = dword:0\n";
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make-devdata: cannot write %s\n", settings.c_str());
        return 1;
    }
    std::printf("%s\n", settings.c_str());
    return 0;
}

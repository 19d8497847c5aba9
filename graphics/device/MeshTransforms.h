#pragma once

#include "graphics/device/GraphDriver.h"
#include "graphics/device/Math3D.h"

#include <cstdint>

struct CMeshVertex;
struct CMeshFace;
struct TerrainVertexLight;

// What a mesh transform reads of the mesh object being drawn: the vertices of its current level of detail and the
// flags of its texture; the effect transform also takes a colour (0..255 each, alpha last) and a fog override.
struct MeshTransformDesc
{
    const CMeshVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    uint32_t textureFlags = 0;
    float color[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    float fogOverride = 0.0f;
};

// A skin: the vertices of the skinned object's level of detail, the bone's matrix and the weighted vertices it moves.
struct MeshBonesDesc
{
    const CMeshVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    Mat4 bone;
    const int32_t* indices = nullptr;
    const float* weights = nullptr;
    int32_t count = 0;
};

// The faces of a level of detail.
struct MeshFaceList
{
    const CMeshFace* faces = nullptr;
    int32_t count = 0;
};

// A face range of the mesh just transformed, with its texture: faces first .. end - 1 (end -1: to the list's end)
// whose flags share a bit with the pass mask.
struct MeshDrawDesc
{
    CTexture* texture = nullptr;
    MeshFaceList faces;
    uint32_t passMask = 1;
    int32_t first = 0;
    int32_t end = -1;
};

// Texture flags the mesh transforms and the mesh drawing read.
enum : uint32_t
{
    MeshTextureScroll4 = 0x08,
    MeshTextureScroll64 = 0x20,
    MeshTextureFlat = 0x40,
    MeshTextureBlended = 0x80,
};

// The state the mesh transforms share: the animation counter the mesh drawer stores before it calls (it drives
// texture scrolling), the appearance word, the vertex count of the mesh last transformed, the flat-lighting multiplier, the weight of the
// terrain light map's colour and the depth of the last triangle pick.
struct MeshTransformState
{
    uint32_t currentFrame = 0;
    // The appearance word of the object being drawn (colour byte, player, damage level): the texture selector of
    // every texture its meshes draw.
    uint32_t appearance = 0;
    int32_t vertexCount = 0;
    float flatBrightness = 1.0f;
    float lightMapWeight = 0.5f;
    float pickedDepth = 0.0f;
    uint64_t bonesTimer = 0;
};

MeshTransformState& MeshTransforms();

// The terrain light map at a world point: colour, brightness and fog (each 0..255), interpolated by the mode of the
// cell at or below the point; a point off the map takes the border cell on each axis. Without a light map: no
// colour, full brightness, no fog.
struct LightMapSample
{
    float color[3] = {};
    float brightness = 255.0f;
    float fog = 255.0f;
};
LightMapSample SampleLightMap(float wx, float wy);
// The interpolation mode of a light-map record (kept in the bits of its edge value): 1 towards the next row, 2
// towards the next column, 3 constant, other values bilinear.
int32_t LightMapMode(const TerrainVertexLight& light);

// The lights of the game view's vertex colour, lanes red, green, blue (the fourth lane is not read): the scene's
// sun and ambient colours and the ones meshes take under the ground.
struct MeshLightChannels
{
    alignas(16) float sun[4] = {};
    alignas(16) float ambient[4] = {};
    alignas(16) float deepSun[4] = {};
    alignas(16) float deepAmbient[4] = {};
};
// The game view's colour word of a vertex (0xFFRRGGBB): the sun by the diffuse factor f plus the ambient colour (both
// moving towards the under-ground ones by the depth t when t > 0) plus the owner's light-map colour, each clamped to
// 0..1 and scaled by the owner's brightness. owner: the light-map colour r, g, b, then the brightness (0..255). Not a
// number gives 0.
uint32_t MeshVertexColor(const MeshLightChannels& c, const float* owner, float f, float t);
// The same, one channel at a time: the form the four-lane one must match to the bit.
uint32_t MeshVertexColorOneLane(const MeshLightChannels& c, const float* owner, float f, float t);
// The colour words of four vertices at once (vertex k: owners[k], f[k], t[k]), each the word MeshVertexColor gives.
void MeshVertexColors(const MeshLightChannels& c, const float* const owners[4], const float f[4], const float t[4],
                      uint32_t words[4]);

// The terrain's corner height (cells) below the rounded point; points off the map read the border corner.
float MeshGroundHeight(float x, float y);

// Console entries of the mesh transforms (the light-map weight) and the skin transform's timer.
void RegisterMeshTransformConsoleEntries();
void RegisterMeshTransformTimers();

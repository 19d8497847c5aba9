#pragma once

#include "platform/GfxDevice.h"

#include <cstdint>
#include <map>
#include <string>

// How texture stage 0 combines its arguments, as the engine sets it.
enum class StageOp : uint8_t
{
    Disable,
    SelectArg1,
    SelectArg2,
    Modulate,
    Add,
};

enum class StageArg : uint8_t
{
    Texture,
    Diffuse,
    Current,
    // The texture factor (a program constant).
    Factor,
};

struct StageState
{
    StageOp colorOp = StageOp::Modulate;
    StageArg colorArg1 = StageArg::Texture;
    StageArg colorArg2 = StageArg::Current;
    StageOp alphaOp = StageOp::SelectArg1;
    StageArg alphaArg1 = StageArg::Texture;
    StageArg alphaArg2 = StageArg::Current;
    bool operator==(const StageState&) const = default;
};

// Stage 1: off, or the alpha of the texture on unit 1 masks the result. The water's stage 1: the factor times the
// colour (alpha kept); the sky cube on unit 2, looked up with the reflection vector, times colour and alpha; the
// texture on unit 1 added to the colour and times the alpha; or only its alpha times the alpha.
enum class Stage1 : uint8_t
{
    Disable,
    AlphaMask,
    FactorModulate,
    CubeModulate,
    TextureAdd,
    TextureAlpha,
};

// Everything a drawing program depends on: the vertex path, stage 0's operations, stage 1, the alpha test, fog from
// the specular alpha and the added specular colour.
struct ShaderKey
{
    platform::GfxVertexFormat format = platform::GfxVertexFormat::Screen;
    StageState stage0;
    Stage1 stage1 = Stage1::Disable;
    platform::GfxCompare alphaFunc = platform::GfxCompare::Always;
    bool fog = false;
    bool specular = false;
    // The texture pairs of world-space vertices that stage 0 and stage 1 read (0..2).
    uint8_t texCoord0 = 0;
    uint8_t texCoord1 = 1;

    // The key as one number (for the cache).
    uint32_t Packed() const;
};

// The program text for a key: GLSL 330 with the attribute locations the device binds (0 position, 1 diffuse,
// 2 specular, 3 texture coordinates; world-space vertices also 4 normal, 5 and 6 the second and third texture
// pairs) and the uniforms it sets (screenSize, fogColor, alphaRef, picture, mask, sky, and for world-space
// vertices viewProjection, view, reflection, viewportMap, depthMap, textureFactor). The mesh and skin layouts take
// their own locations (see the two programs below) and the constant registers c.
std::string BuildVertexShader(const ShaderKey& key);
std::string BuildFragmentShader(const ShaderKey& key);
// The skinning vertex program: bones from the constant registers c[96].
std::string BuildSkinningVertexShader();
// The lit model program of the mesh layout, from the constant registers: c0..c3 the transposed world x view x
// projection, c4..c6 the first three columns of the world matrix, c8 the eye, c9 the unit direction towards the light,
// c10 the light's colour (diffuse and highlight), c11 the ambient colour, c12 (fog on, fog end, highlight on, its
// power).
std::string BuildLitMeshVertexShader();

// Programs made on first use and kept per key until the device goes.
class ShaderCache
{
public:
    static ShaderCache& Instance();
    // The program of the key on the device (0 when it does not build: the device's own program is used).
    platform::GfxId Get(platform::GfxDevice& device, const ShaderKey& key);
    // Forgets every program (the device that held them is gone, or is about to go).
    void Clear(platform::GfxDevice* device);
    int32_t GetCount() const { return static_cast<int32_t>(m_programs.size()); }

private:
    std::map<uint32_t, platform::GfxId> m_programs;
};

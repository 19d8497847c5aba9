#include "graphics/device/ShaderGenerator.h"

#include "core/TraceLog.h"

namespace
{

// Screen vertices: pixel centres lie on whole numbers, so 0.5 is added before the conversion to clip space. The back
// buffer keeps screen row 0 in its first row (the device turns it over when it presents), so y is not flipped here
// and the rasteriser's rules for shared edges fall on the top and left edges, as on the screen. Clip w = 1 / rhw so
// that texture coordinates and colours are interpolated with perspective.
constexpr const char* ScreenVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec4 specular;
layout(location = 3) in vec2 uv;
uniform vec2 screenSize;
out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vUv;
void main()
{
    float w = position.w > 0.0 ? 1.0 / position.w : 1.0;
    vec2 ndc = (position.xy + 0.5) / screenSize * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (position.z * 2.0 - 1.0) * w, w);
    vDiffuse = diffuse;
    vSpecular = specular;
    vUv = uv;
}
)";

// World-space vertices: the position through the view-projection matrix, then as a screen vertex of the same point
// would go (pixels and depth through the viewport's mapping), so that the water meets the terrain drawn from screen
// vertices exactly; clip w is kept for clipping and perspective. The reflection vector is taken in camera space
// (view matrix) and turned by the reflection matrix into cube coordinates.
constexpr const char* WorldVertexShaderHead = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec4 specular;
layout(location = 3) in vec2 uv0;
layout(location = 4) in vec3 normal;
layout(location = 5) in vec2 uv1;
layout(location = 6) in vec2 uv2;
uniform vec2 screenSize;
uniform mat4 viewProjection;
uniform mat4 view;
uniform mat4 reflection;
uniform vec4 viewportMap;
uniform vec2 depthMap;
out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vUv;
out vec2 vUv1;
out vec3 vReflect;
void main()
{
    vec4 clip = viewProjection * vec4(position, 1.0);
    float w = clip.w;
    vec2 screen = clip.xy / w * viewportMap.xy + viewportMap.zw;
    float depth = clip.z / w * depthMap.x + depthMap.y;
    vec2 ndc = (screen + 0.5) / screenSize * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (depth * 2.0 - 1.0) * w, w);
    vDiffuse = diffuse;
    vSpecular = specular;
    vec3 eye = normalize((view * vec4(position, 1.0)).xyz);
    vec3 n = normalize((view * vec4(normal, 0.0)).xyz);
    vReflect = (reflection * vec4(eye - 2.0 * dot(n, eye) * n, 0.0)).xyz;
)";

const char* UvName(uint8_t set)
{
    return set == 0 ? "uv0" : (set == 1 ? "uv1" : "uv2");
}

const char* ArgText(StageArg arg)
{
    switch (arg)
    {
    case StageArg::Texture:
        return "tex";
    case StageArg::Factor:
        return "fac";
    case StageArg::Diffuse:
    case StageArg::Current:
        break;
    }
    return "dif";
}

std::string OpText(StageOp op, StageArg arg1, StageArg arg2, const char* part)
{
    const std::string a = std::string(ArgText(arg1)) + part;
    const std::string b = std::string(ArgText(arg2)) + part;
    switch (op)
    {
    case StageOp::SelectArg1:
        return a;
    case StageOp::SelectArg2:
        return b;
    case StageOp::Modulate:
        return a + " * " + b;
    case StageOp::Add:
        return "min(" + a + " + " + b + ", 1.0)";
    case StageOp::Disable:
        break;
    }
    return std::string("dif") + part;
}

const char* CompareText(platform::GfxCompare compare)
{
    switch (compare)
    {
    case platform::GfxCompare::Never:
        return "false";
    case platform::GfxCompare::Less:
        return "a8 < alphaRef";
    case platform::GfxCompare::Equal:
        return "a8 == alphaRef";
    case platform::GfxCompare::LessEqual:
        return "a8 <= alphaRef";
    case platform::GfxCompare::Greater:
        return "a8 > alphaRef";
    case platform::GfxCompare::NotEqual:
        return "a8 != alphaRef";
    case platform::GfxCompare::GreaterEqual:
        return "a8 >= alphaRef";
    case platform::GfxCompare::Always:
        break;
    }
    return "true";
}

} // namespace

uint32_t ShaderKey::Packed() const
{
    const auto n = [](auto value) { return static_cast<uint32_t>(value); };
    // Every field has bits of its own: format 3, stage 0 (colour op 3, arguments 2 + 2, alpha op 3, arguments 2 + 2),
    // stage 1 3, alpha test 3, fog 1, specular 1, the two texture pairs 2 + 2; 29 bits in all.
    return n(format) | n(stage0.colorOp) << 3 | n(stage0.colorArg1) << 6 | n(stage0.colorArg2) << 8 |
           n(stage0.alphaOp) << 10 | n(stage0.alphaArg1) << 13 | n(stage0.alphaArg2) << 15 | n(stage1) << 17 |
           n(alphaFunc) << 20 | n(fog) << 23 | n(specular) << 24 | n(texCoord0 & 3) << 25 | n(texCoord1 & 3) << 27;
}

std::string BuildVertexShader(const ShaderKey& key)
{
    if (key.format == platform::GfxVertexFormat::Water)
        return std::string(WorldVertexShaderHead) + "    vUv = " + UvName(key.texCoord0) + ";\n    vUv1 = " +
               UvName(key.texCoord1) + ";\n}\n";
    if (key.format == platform::GfxVertexFormat::Mesh)
        return BuildLitMeshVertexShader();
    if (key.format == platform::GfxVertexFormat::Skin)
        return BuildSkinningVertexShader();
    // Both screen layouts feed the same inputs; the particle layout has no specular colour (black, no fog).
    return ScreenVertexShader;
}

std::string BuildLitMeshVertexShader()
{
    // One directional light with a white material: the ambient colour plus the sun by the normal's angle, and the
    // sun's highlight seen from the eye (each vertex's own view direction). Normals are taken as the world matrix
    // turns them, not made unit length again, so a scaled object is lit more brightly. The fog factor falls
    // linearly from 1 at the eye to 0 at the fog end.
    return R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec3 normal;
uniform vec4 c[96];
out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vUv;
void main()
{
    vec4 p = vec4(position, 1.0);
    vec4 clip = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
    // Screen row 0 is the back buffer's first row: clip y is turned over.
    gl_Position = vec4(clip.x, -clip.y, clip.z * 2.0 - clip.w, clip.w);
    vec3 world = vec3(dot(p, c[4]), dot(p, c[5]), dot(p, c[6]));
    vec3 n = vec3(dot(normal, c[4].xyz), dot(normal, c[5].xyz), dot(normal, c[6].xyz));
    vec3 toLight = c[9].xyz;
    float nl = dot(n, toLight);
    vDiffuse = vec4(clamp(c[11].rgb + c[10].rgb * max(nl, 0.0), 0.0, 1.0), 1.0);
    vec3 toEye = c[8].xyz - world;
    float distance = length(toEye);
    vec3 highlight = vec3(0.0);
    if (c[12].z > 0.5 && nl > 0.0)
    {
        vec3 h = normalize(normalize(toEye) + toLight);
        highlight = c[10].rgb * pow(max(dot(n, h), 0.0), c[12].w);
    }
    float fog = c[12].x > 0.5 ? clamp((c[12].y - distance) / c[12].y, 0.0, 1.0) : 1.0;
    vSpecular = vec4(clamp(highlight, 0.0, 1.0), fog);
    vUv = uv;
}
)";
}

std::string BuildFragmentShader(const ShaderKey& key)
{
    const bool world = key.format == platform::GfxVertexFormat::Water;
    std::string text = "#version 330 core\n"
                       "in vec4 vDiffuse;\nin vec4 vSpecular;\nin vec2 vUv;\n"
                       "uniform sampler2D picture;\nuniform sampler2D mask;\n"
                       "uniform vec3 fogColor;\nuniform float alphaRef;\nuniform vec4 textureFactor;\n";
    if (world)
        text += "in vec2 vUv1;\nin vec3 vReflect;\nuniform samplerCube sky;\n";
    text += "out vec4 color;\n"
            "void main()\n{\n"
            "    vec4 tex = texture(picture, vUv);\n"
            "    vec4 dif = vDiffuse;\n"
            "    vec4 fac = textureFactor;\n";
    text += "    vec3 c = " + OpText(key.stage0.colorOp, key.stage0.colorArg1, key.stage0.colorArg2, ".rgb") + ";\n";
    text += "    float a = " + OpText(key.stage0.alphaOp, key.stage0.alphaArg1, key.stage0.alphaArg2, ".a") + ";\n";
    switch (key.stage1)
    {
    case Stage1::AlphaMask:
        text += "    a *= texture(mask, vUv).a;\n";
        break;
    case Stage1::FactorModulate:
        text += "    c *= fac.rgb;\n";
        break;
    case Stage1::CubeModulate:
        if (world)
            text += "    vec4 cube = texture(sky, vReflect);\n    c *= cube.rgb;\n    a *= cube.a;\n";
        break;
    case Stage1::TextureAdd:
        if (world)
            text += "    vec4 tex1 = texture(mask, vUv1);\n    c = min(c + tex1.rgb, 1.0);\n    a *= tex1.a;\n";
        break;
    case Stage1::TextureAlpha:
        if (world)
            text += "    a *= texture(mask, vUv1).a;\n";
        break;
    case Stage1::Disable:
        break;
    }
    if (key.specular)
        text += "    c = min(c + vSpecular.rgb, 1.0);\n";
    if (key.alphaFunc != platform::GfxCompare::Always)
        text += std::string("    float a8 = floor(a * 255.0 + 0.5);\n    if (!(") + CompareText(key.alphaFunc) +
                "))\n        discard;\n";
    if (key.fog)
        text += "    c = mix(fogColor, c, vSpecular.a);\n";
    text += "    color = vec4(c, a);\n}\n";
    return text;
}

std::string BuildSkinningVertexShader()
{
    return R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec2 weights;
layout(location = 3) in vec2 bones;
layout(location = 4) in vec3 normal;
uniform vec4 c[96];
out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vUv;
vec3 Bone(int r, vec4 p)
{
    return vec3(dot(c[r], p), dot(c[r + 1], p), dot(c[r + 2], p));
}
void main()
{
    int b0 = int(bones.x);
    int b1 = int(bones.y);
    vec4 p = vec4(position, 1.0);
    vec4 s = vec4(Bone(b0, p) * weights.x + Bone(b1, p) * weights.y, 1.0);
    vec4 clip = vec4(dot(s, c[0]), dot(s, c[1]), dot(s, c[2]), dot(s, c[3]));
    // Screen row 0 is the back buffer's first row: clip y is turned over.
    gl_Position = vec4(clip.x, -clip.y, clip.z * 2.0 - clip.w, clip.w);
    vec4 n = vec4(normal, 0.0);
    vec3 blended = normalize(Bone(b0, n) * weights.x + Bone(b1, n) * weights.y);
    float d = max(dot(blended, c[92].xyz), c[91].x);
    vDiffuse = c[93] * d + c[94];
    vSpecular = vec4(0.0, 0.0, 0.0, c[88].x);
    vUv = uv;
}
)";
}

ShaderCache& ShaderCache::Instance()
{
    static ShaderCache cache;
    return cache;
}

platform::GfxId ShaderCache::Get(platform::GfxDevice& device, const ShaderKey& key)
{
    const uint32_t packed = key.Packed();
    const auto found = m_programs.find(packed);
    if (found != m_programs.end())
        return found->second;
    std::string error;
    const platform::GfxId program = device.CreateProgram(BuildVertexShader(key), BuildFragmentShader(key), error);
    if (program == 0)
        TraceLog("Graphics: drawing program %08X does not build: %s\n", packed, error.c_str());
    m_programs[packed] = program;
    return program;
}

void ShaderCache::Clear(platform::GfxDevice* device)
{
    if (device != nullptr)
    {
        for (const auto& [key, program] : m_programs)
        {
            if (program != 0)
                device->ReleaseProgram(program);
        }
    }
    m_programs.clear();
}

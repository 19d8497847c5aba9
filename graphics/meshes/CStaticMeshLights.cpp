/*
 * Draws the beams and glows of a mesh's lights and adds the pools they throw on the ground. The
 * object's effect switches choose the lights, bits 0 to 3 for spot lights and 4 to 7 for omni
 * lights, and a light also needs its slot in use. The pool methods turn a light's mesh position
 * into map coordinates for replaceable adder functions, while beams and glows are projected
 * through the current world transform and drawn as screen triangles. A mesh with a base mesh hands
 * the work to it. Strengths come from one shared tuning record that console variables change in
 * place.
 */
#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshEffectTextures.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/TerrainLights.h"
#include "objects/CGeneric.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace
{

// Light i of a kind uses the slot first + i, so spot lights take 24 to 27 and omni lights 28 to
// 31.
constexpr int32_t FirstSpotLightSlot = 24;
constexpr int32_t FirstOmniLightSlot = 28;
constexpr int32_t LightsPerKind = 4;
// The texture coordinates' scale of the device layer.
constexpr float TexScale = 1.0f;
// The depth of one step of the depth buffer as the glows are moved towards the eye by it.
constexpr float GlowDepthUnit = 1.0f / 1024.0f;

int32_t g_forceSoftwarePath = 0;
// A null member stands for the default terrain function. The choice is made at each call, so
// SetMeshLightAdders takes effect from the next pool on.
MeshLightAdders g_lightAdders;

void AddWidePool(int32_t x, int32_t y, const float* colour, float intensity)
{
    (g_lightAdders.wide != nullptr ? g_lightAdders.wide : &AddNearLight)(x, y, colour, intensity);
}

void AddNarrowPool(int32_t x, int32_t y, const float* colour, float intensity)
{
    (g_lightAdders.narrow != nullptr ? g_lightAdders.narrow : &AddNearLightSmall)(x, y, colour, intensity);
}

// Light records are arrays of 32-bit words. This reads the same bits as a float without converting
// the value, so 0x3F800000 gives 1.0. Word 7 of a spot light is an integer angle and must not go
// through here.
float Word(uint32_t word)
{
    return std::bit_cast<float>(word);
}

struct LightScreenPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Uses whatever world transform is current, so callers set it up first. The depth z gets the
// division by w but no viewport scaling.
LightScreenPoint ProjectLightPoint(const float p[3])
{
    const Mat4& m = WorldTransform.GetWorldViewProjection();
    const Vec4 c = TransformPoint({p[0], p[1], p[2]}, m);
    const ViewportTransform& viewport = CProjection::GetViewportTransform();
    // Replacing a w of 0 by 1 avoids a division by zero.
    const float w = c.w != 0.0f ? c.w : 1.0f;
    return {c.x / w * viewport.scaleX + viewport.centreX, c.y / w * viewport.scaleY + viewport.centreY, c.z / w};
}

GraphTriangleVertex Corner(const LightScreenPoint& p, const float colour[3], float u, float v)
{
    GraphTriangleVertex corner;
    corner.x = p.x;
    corner.y = p.y;
    corner.z = p.z;
    corner.r = colour[0];
    corner.g = colour[1];
    corner.b = colour[2];
    corner.u = u;
    corner.v = v;
    return corner;
}

// All three corners get the same colour, so differences across the triangle come from the texture
// alone.
void DrawLightTriangle(const LightScreenPoint& a, float ua, float va, const LightScreenPoint& b, float ub, float vb,
                       const LightScreenPoint& c, float uc, float vc, const float colour[3])
{
    const GraphTriangleVertex corners[3] = {Corner(a, colour, ua, va), Corner(b, colour, ub, vb),
                                            Corner(c, colour, uc, vc)};
    GraphDriver.GraphDrawTriangle(corners);
}

bool Underground()
{
    return CProjection::GetCurrentCamera().tunnel != 0;
}

// Where a light of the mesh lies on the map (1/256 cell), turned by the object's direction.
void LightOnMap(CGeneric* object, const uint32_t* words, int32_t& x, int32_t& y)
{
    // At direction 64, a quarter turn, the sine is 1 and the cosine 0: the mesh axes fall on the
    // map axes, and lx = 0.5 adds 128 to x. The object must not be null, which callers ensure by
    // returning on an empty mask.
    const int32_t theta = object->GetDirection().x & 255;
    const float s = SinTable[theta];
    const float c = CosTable[theta];
    const float lx = Word(words[0]);
    const float ly = Word(words[1]);
    x = object->GetPosition().x + static_cast<int32_t>(256.0f * (lx * s)) + static_cast<int32_t>(256.0f * (ly * c));
    y = object->GetPosition().y + static_cast<int32_t>(256.0f * (ly * s)) - static_cast<int32_t>(256.0f * (lx * c));
}

// The root's translation key at track 1's frame lifts the lights with the mesh (its height only).
void LiftByRootKey(const CMeshObject& root, int32_t frame)
{
    if (root.m_aTranslationIndex.IsEmpty() || root.m_aTranslations.IsEmpty())
        return;
    // The frame picks an entry of the index, and that entry picks the key. Frames past the end use
    // the last entry: frame 12 of a 10-entry index reads entry 9.
    const int32_t at = std::clamp(frame, 0, root.m_aTranslationIndex.GetSize() - 1);
    const int32_t key = std::min<int32_t>(root.m_aTranslationIndex[at], root.m_aTranslations.GetSize() - 1);
    const float z = root.m_aTranslations[key].z;
    Mat4 m = WorldTransform.GetWorld();
    // Row 2 is the mesh's own z axis, so the lights of a tilted mesh move along the tilt. This
    // changes the current transform, hence the Push and Pop around it in the callers.
    for (int32_t j = 0; j < 3; ++j)
        m.m[3][j] += z * m.m[2][j];
    WorldTransform.SetWorld(m);
}

} // namespace

// Returns the variable itself, so it can be written through the reference. The console entry works
// on the same integer.
int32_t& MeshForceSoftwarePath()
{
    return g_forceSoftwarePath;
}

void SetMeshLightAdders(const MeshLightAdders& adders)
{
    g_lightAdders = adders;
}

// The record is static because the console entries hold pointers to its fields, which must stay
// valid after registration.
MeshLightTuning& GetMeshLightTuning()
{
    static MeshLightTuning tuning;
    return tuning;
}

void RegisterMeshDeviceConsoleEntries()
{
    CConsoleVar force;
    force.InitInt(ConsoleNames::MeshForceSoftwarePath, &g_forceSoftwarePath)
        .SetHelp("1: every mesh is transformed and lit on the processor (to compare with the device path).");
    RegisterConsoleVar(force);
    MeshLightTuning& t = GetMeshLightTuning();
    const struct
    {
        const char* name;
        float* value;
        const char* help;
    } values[] = {
        {ConsoleNames::MeshSpotPoolIntensity, &t.spotPool, "How strongly head lights light the ground."},
        {ConsoleNames::MeshOmniPoolIntensity, &t.omniPool, "How strongly lamps light the ground."},
        {ConsoleNames::MeshBeamColour, &t.beamColour, "How bright head-light beams are drawn."},
        {ConsoleNames::MeshGlowColour, &t.glowColour, "How bright the glows of lights are drawn."},
        {ConsoleNames::MeshGlowDepthBias, &t.glowDepthBias, "How far glows are drawn in front of their lights."},
    };
    for (const auto& v : values)
    {
        CConsoleVar entry;
        entry.InitFloat(v.name, v.value).SetHelp(v.help);
        RegisterConsoleVar(entry);
    }
}

void CStaticMesh::AddLights(CGeneric* object)
{
    AddSpotLights(object);
    AddOmniLights(object);
}

void CStaticMesh::AddOmniLights(CGeneric* object)
{
    if (m_pBaseMesh != nullptr)
    {
        // The base mesh works with its own frame fields, so it gets this mesh's four frames before
        // the call. They stay there afterwards.
        std::copy(m_awCurrentFrames, m_awCurrentFrames + 4, m_pBaseMesh->m_awCurrentFrames);
        m_pBaseMesh->AddOmniLights(object);
        return;
    }
    // A null object gives a mask of 0 and leaves at the next test, so the code below can use the
    // object freely.
    const uint32_t mask = object != nullptr ? object->GetEffectSwitches() : 0u;
    if ((mask & 0xF0) == 0)
        return;
    for (int32_t i = 0; i < LightsPerKind; ++i)
    {
        // Lamp 2, for example, needs bit 6 (0x40) and slot 30.
        if ((mask & (0x10u << i)) == 0 || !m_aSlots[FirstOmniLightSlot + i].IsUsed())
            continue;
        const uint32_t* words = m_adwOmniLights[i];
        int32_t x = 0;
        int32_t y = 0;
        LightOnMap(object, words, x, y);
        const float colour[3] = {Word(words[3]), Word(words[4]), Word(words[5])};
        AddWidePool(x, y, colour, GetMeshLightTuning().omniPool * Word(words[6]));
    }
}

// Unlike a lamp's pool, which lies at the lamp itself, a spot light's pool is moved ahead along
// the beam.
void CStaticMesh::AddSpotLights(CGeneric* object)
{
    if (m_pBaseMesh != nullptr)
    {
        std::copy(m_awCurrentFrames, m_awCurrentFrames + 4, m_pBaseMesh->m_awCurrentFrames);
        m_pBaseMesh->AddSpotLights(object);
        return;
    }
    const uint32_t mask = object != nullptr ? object->GetEffectSwitches() : 0u;
    if ((mask & 0x0F) == 0)
        return;
    const bool underground = Underground();
    const int32_t theta = object->GetDirection().x & 255;
    for (int32_t i = 0; i < LightsPerKind; ++i)
    {
        if ((mask & (1u << i)) == 0 || !m_aSlots[FirstSpotLightSlot + i].IsUsed())
            continue;
        const uint32_t* words = m_adwSpotLights[i];
        int32_t x = 0;
        int32_t y = 0;
        LightOnMap(object, words, x, y);
        // Word 6 is the beam's length, brought here to 1/256 cells: 3.0 gives 768, or 384
        // underground.
        float reach = Word(words[6]) * 256.0f;
        if (underground)
            reach *= 0.5f;
        // The object's direction less the light's own angle; the 64 is the quarter turn that
        // LightOnMap has between table angle and mesh x axis. Direction 64 with light angle 0
        // gives 0, so the pool moves along map x. The mask wraps negative results: -64 becomes
        // 192.
        const int32_t beta = (theta - static_cast<int32_t>(words[7] & 255) - 64) & 255;
        x += static_cast<int32_t>(reach * CosTable[beta]);
        y += static_cast<int32_t>(reach * SinTable[beta]);
        const float colour[3] = {Word(words[3]), Word(words[4]), Word(words[5])};
        const float intensity = GetMeshLightTuning().spotPool * Word(words[11]);
        if (underground)
            AddNarrowPool(x, y, colour, intensity);
        else
            AddWidePool(x, y, colour, intensity);
    }
}

// Draws a small square turned to the camera. Its corners are projected while the turned transform
// is in place; after the Pop they are plain screen points, so the drawing no longer depends on the
// transform.
void CStaticMesh::DrawGlow(const float position[3], const float colour[3])
{
    const CCamera& camera = CProjection::GetCurrentCamera();
    WorldTransform.Push();
    Mat4 m = WorldTransform.GetWorld();
    // Moves the origin to the light along the mesh's axes, so that the square turns about its own
    // centre.
    for (int32_t j = 0; j < 3; ++j)
        m.m[3][j] += position[0] * m.m[0][j] + position[1] * m.m[1][j] + position[2] * m.m[2][j];
    constexpr double Step = 2.0 * std::numbers::pi / 256.0;
    // The yaw is taken relative to the mesh's direction because e is applied before m, and m then
    // adds the mesh's own placement.
    const double psi =
        static_cast<double>(static_cast<int32_t>(camera.yawByte) - MeshModel().direction - 64) * Step;
    const double theta = static_cast<double>(static_cast<int32_t>(camera.pitchByte) - 64) * Step;
    const float sPsi = static_cast<float>(std::sin(psi));
    const float cPsi = static_cast<float>(std::cos(psi));
    const float sTheta = static_cast<float>(std::sin(theta));
    const float cTheta = static_cast<float>(std::cos(theta));
    // Rows 1 and 2 span the square and row 0 stands at right angles to both, which is why the
    // corners have 0 as their first coordinate.
    Mat4 e = MatrixIdentity();
    e.m[0][0] = cTheta * sPsi;
    e.m[0][1] = -cTheta * cPsi;
    e.m[0][2] = -sTheta;
    e.m[1][0] = cPsi;
    e.m[1][1] = sPsi;
    e.m[1][2] = 0.0f;
    e.m[2][0] = sTheta * sPsi;
    e.m[2][1] = -sTheta * cPsi;
    e.m[2][2] = cTheta;
    WorldTransform.SetWorld(MatrixMultiply(e, m));
    // Half the side, so the square is 1/8 of a mesh unit wide.
    constexpr float h = 1.0f / 16.0f;
    const float corners[4][3] = {{0.0f, -h, -h}, {0.0f, -h, h}, {0.0f, h, -h}, {0.0f, h, h}};
    LightScreenPoint p[4];
    for (int32_t k = 0; k < 4; ++k)
        p[k] = ProjectLightPoint(corners[k]);
    WorldTransform.Pop();
    // A smaller z is nearer to the eye. A tuning value of 2 takes 2/1024, about 0.002, off each
    // corner, which keeps the glow from sinking into the surface around its light.
    const float bias = GlowDepthUnit * GetMeshLightTuning().glowDepthBias;
    for (LightScreenPoint& q : p)
        q.z -= bias;
    GraphDriver.GraphZWrite(0);
    const float k = GetMeshLightTuning().glowColour * 255.0f;
    const float tinted[3] = {colour[0] * k, colour[1] * k, colour[2] * k};
    const float white[3] = {255.0f, 255.0f, 255.0f};
    const CTexture* textures[2] = {GetEffectTexture(EffectTexture::Light), GetEffectTexture(EffectTexture::Light2)};
    // The first texture carries the light's colour, the second is laid over it in white. With a
    // tuning value of 1, a colour part of 0.5 becomes 127.5.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        TextureSelect(const_cast<CTexture*>(textures[pass]), 0, 4096);
        const float* c = pass == 0 ? tinted : white;
        // Corners (-,-), (-,+), (+,-), (+,+) of the sprite's second and third coordinates.
        DrawLightTriangle(p[0], 0.0f, TexScale, p[2], TexScale, TexScale, p[1], 0.0f, 0.0f, c);
        // The two triangles share the edge from p[1] to p[2]. Over the square u grows with the
        // second coordinate and v falls as the third grows.
        DrawLightTriangle(p[1], 0.0f, 0.0f, p[2], TexScale, TexScale, p[3], TexScale, 0.0f, c);
    }
    GraphDriver.GraphZWrite(1);
}

// Each beam is one triangle, with its tip at the light and the other two corners on either side of
// the far end's centre.
void CStaticMesh::DrawSpotBeams(CGeneric* object)
{
    if (m_pBaseMesh != nullptr)
    {
        std::copy(m_awCurrentFrames, m_awCurrentFrames + 4, m_pBaseMesh->m_awCurrentFrames);
        m_pBaseMesh->DrawSpotBeams(object);
        return;
    }
    const uint32_t mask = object != nullptr ? object->GetEffectSwitches() : 0u;
    if ((mask & 0x0F) == 0)
        return;
    // The lift below holds for all lights of this call and is undone by the Pop at the end, so the
    // loop must not return early.
    WorldTransform.Push();
    LiftByRootKey(m_root, m_awCurrentFrames[1]);
    const bool underground = Underground();
    const int32_t yaw = static_cast<int32_t>(CProjection::GetCurrentCamera().yawByte);
    const int32_t direction = MeshModel().direction;
    const bool additive = GraphDevice().additiveBlending != 0;
    for (int32_t i = 0; i < LightsPerKind; ++i)
    {
        if ((mask & (1u << i)) == 0 || !m_aSlots[FirstSpotLightSlot + i].IsUsed())
            continue;
        const uint32_t* words = m_adwSpotLights[i];
        const float p0[3] = {Word(words[0]), Word(words[1]), Word(words[2])};
        // Underground the drawn beam shrinks to a quarter, while AddSpotLights only halves the
        // pool's distance.
        const float L = Word(words[6]) * (underground ? 0.25f : 1.0f);
        const float t = Word(words[8]);
        const int32_t a = static_cast<int32_t>(words[7] & 255);
        const float k = Word(words[10]);
        const float ca = CosTable[a];
        const float sa = SinTable[a];
        // In this branch k is the change of height per unit of length. At 1 or more in size the
        // beam counts as steep and is built differently.
        const bool tilted = k * k < 1.0f;
        float p1[3];
        float p2[3];
        if (tilted)
        {
            // With angle 0, L = 4, t = 0.25 and k = -0.5 the far end lies at p0 + (4, 0, -2) and
            // side is (0, 1, 0), so the beam is 2 wide there.
            const float centre[3] = {p0[0] + L * ca, p0[1] - L * sa, p0[2] + L * k};
            const float side[3] = {L * t * sa, L * t * ca, 0.0f};
            for (int32_t j = 0; j < 3; ++j)
            {
                p1[j] = centre[j] + side[j];
                p2[j] = centre[j] - side[j];
            }
        }
        else
        {
            // The camera's yaw enters here, so the width of a steep beam turns with the view
            // instead of staying fixed to the mesh.
            const int32_t g = (direction - a - yaw) & 255;
            // The drop is L and the horizontal way L / k: k = -2 with L = 4 goes 2 forward and 4
            // down. Since k is at least 1 in size, the division cannot meet zero. At k = -1 both
            // branches give the same centre.
            const float centre[3] = {p0[0] - L / k * ca, p0[1] + L / k * sa, p0[2] - L};
            const float side[3] = {L * t * CosTable[g], -L * t * SinTable[g], 0.0f};
            for (int32_t j = 0; j < 3; ++j)
            {
                p1[j] = centre[j] + side[j];
                p2[j] = centre[j] - side[j];
            }
        }
        const LightScreenPoint s0 = ProjectLightPoint(p0);
        const LightScreenPoint s1 = ProjectLightPoint(p1);
        const LightScreenPoint s2 = ProjectLightPoint(p2);
        const float lightColour[3] = {Word(words[3]), Word(words[4]), Word(words[5])};
        float colour[3] = {255.0f, 255.0f, 255.0f};
        CTexture* texture = GetEffectTexture(EffectTexture::HeadLightAlpha);
        // With additive blending the beam takes the light's colour; otherwise it stays white and
        // uses another texture.
        if (additive)
        {
            const float f = GetMeshLightTuning().beamColour * 255.0f;
            for (int32_t j = 0; j < 3; ++j)
                colour[j] = lightColour[j] * f;
            texture = GetEffectTexture(EffectTexture::HeadLight);
        }
        TextureSelect(texture, 0, 4096);
        GraphDriver.GraphBlendAdd();
        GraphDriver.GraphZWrite(0);
        // The texture coordinates below run from -0.25 to 1.25, and with wrapping on the image
        // would repeat beyond its edges.
        GraphDriver.GraphTextureWrap(0);
        DrawLightTriangle(s0, TexScale, 0.0f, s1, -TexScale / 4.0f, TexScale / 4.0f, s2, 3.0f * TexScale / 4.0f,
                          5.0f * TexScale / 4.0f, colour);
        GraphDriver.GraphTextureWrap(1);
        GraphDriver.GraphZWrite(1);
        GraphDriver.GraphBlendOff();
        // The result is 0 when direction - a and the camera's yaw are half a turn apart, and the
        // glow is drawn up to a quarter turn to either side. For direction - a = 0, yaw 128 gives
        // 0 and draws, while yaw 0 gives 128 and does not. Steep lights get no glow.
        const int32_t d = (direction - a - yaw - 128) & 255;
        if (tilted && (d <= 64 || d >= 192))
            DrawGlow(p0, lightColour);
    }
    WorldTransform.Pop();
}

// Follows the same steps as DrawSpotBeams but without a facing test, so a lamp's glow is drawn
// from whichever side it is seen.
void CStaticMesh::DrawLampGlows(CGeneric* object)
{
    if (m_pBaseMesh != nullptr)
    {
        std::copy(m_awCurrentFrames, m_awCurrentFrames + 4, m_pBaseMesh->m_awCurrentFrames);
        m_pBaseMesh->DrawLampGlows(object);
        return;
    }
    const uint32_t mask = object != nullptr ? object->GetEffectSwitches() : 0u;
    if ((mask & 0xF0) == 0)
        return;
    WorldTransform.Push();
    LiftByRootKey(m_root, m_awCurrentFrames[1]);
    for (int32_t i = 0; i < LightsPerKind; ++i)
    {
        if ((mask & (0x10u << i)) == 0 || !m_aSlots[FirstOmniLightSlot + i].IsUsed())
            continue;
        const uint32_t* words = m_adwOmniLights[i];
        const float position[3] = {Word(words[0]), Word(words[1]), Word(words[2])};
        const float colour[3] = {Word(words[3]), Word(words[4]), Word(words[5])};
        DrawGlow(position, colour);
    }
    WorldTransform.Pop();
}

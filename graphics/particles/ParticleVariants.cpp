// The particle variants: camera-facing and flat faces, faces on the screen, mesh particles and ground particles.
#include "core/CTimerTable.h"
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/TerrainDecals.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterDefs.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace ParticleGeometry;

namespace
{

int32_t VariantTrunc(float v)
{
    return static_cast<int32_t>(v);
}

// The angles of the common step 4.
void VariantAngles(const CParticleDef& def, const CParticle& p, bool mesh, int32_t& yaw, int32_t& pitch,
                   int32_t& roll)
{
    // Mask value 2 switches off the rotation curves. The start angles in p.angles still apply,
    // except in the motion branch, which does not read them here.
    const bool noRotation = (def.allTeselateZeroMask & 2) != 0;
    if (def.orientFlag != 0 && def.trajectory == 1 && (def.allTeselateZeroMask & 1) == 0)
    {
        // Yaw and pitch come from MotionAngles, and roll comes from the beta curve alone, without
        // the start angle that the next branch adds.
        MotionAngles(def, p, mesh, yaw, pitch);
        roll = noRotation ? 0 : VariantTrunc(AtAge(def, ParticleRotationBeta, p));
        return;
    }
    if (!noRotation && def.trajectory == 1)
    {
        yaw = VariantTrunc(AtAge(def, ParticleRotationAlpha, p) + p.angles[0]);
        pitch = VariantTrunc(AtAge(def, ParticleRotationBeta, p) + p.angles[1]);
        roll = VariantTrunc(AtAge(def, ParticleRotationPhi, p) + p.angles[2]);
        return;
    }
    yaw = VariantTrunc(p.angles[0]);
    pitch = VariantTrunc(p.angles[1]);
    roll = VariantTrunc(p.angles[2]);
}

// Mask value 2 gives 0 here, which leaves out the start angle as well as the curve.
int32_t Spin(const CParticleDef& def, const CParticle& p)
{
    return (def.allTeselateZeroMask & 2) != 0 ? 0 : VariantTrunc(AtAge(def, ParticleRotationBeta, p) + p.angles[1]);
}

// Texture coordinates and the batch call of a face of 3 or 4 projected vertices.
void QueueFace(const CParticleDef& def, const CParticle& p, int32_t count, const float (&vertices)[4][4],
               const float (&colour)[4])
{
    // The arrays have room for four vertices; a triangle fills the first 12 of the 16 position
    // floats. A count other than 3 is handled as a quad, so it must then be 4.
    float uv[4];
    float positions[16];
    {
        CTimerScope timer(GetParticleDrawTimers().texture);
        FrameRect(p.frame, def.texAnim[1], def.texAnim[2], uv);
        for (int32_t i = 0; i < count; ++i)
        {
            for (int32_t j = 0; j < 4; ++j)
                positions[i * 4 + j] = vertices[i][j];
        }
    }
    // Row counts of zero or less are taken as 1, because the triangle branch divides by this
    // value.
    const int32_t rows = def.texAnim[2] > 0 ? def.texAnim[2] : 1;
    const int32_t blend = def.texAnim[6];
    CTimerScope batch(GetDeviceTimers().particlesDrawDX);
    if (count == 3)
    {
        // The base runs along uv[3] and the apex sits midway between uv[0] and uv[1]. Its height
        // is 0.866 of one row, the proportion of an equilateral triangle, so the picture is not
        // stretched. With 4 rows the apex lies 0.2165 from the base.
        const float uvs[6] = {uv[0], uv[3], uv[1], uv[3], (uv[0] + uv[1]) / 2.0f,
                              uv[3] - (std::sqrt(3.0f) / 2.0f) / static_cast<float>(rows)};
        GraphDriver.GraphAddParticleTriangle(positions, colour, uvs, 255, def.particleTexture, blend, def.layer);
        return;
    }
    const float rect[4] = {uv[0], uv[3], uv[1], uv[2]};
    GraphDriver.GraphAddParticleQuad(positions, colour, colour, rect, 255, def.particleTexture, blend, def.layer);
}

} // namespace

// Queues one face in the world and returns 1, or returns 0 when faces are switched off or Colour
// refuses the particle. The type picks the orientation: 1 turns to the camera, 2 uses all three
// angles, and other types use yaw alone.
int32_t CParticlesEmiter::DrawFaceParticle(const CParticlesEntry& entry, const CParticle& p, const CParticleDef& def,
                                           int32_t flags, const float (&tint)[3], float gradient)
{
    if (ParticleSwitches().faces == 0)
        return 0;
    ParticleDrawTimers& timers = GetParticleDrawTimers();
    const int32_t type = def.type;
    float colour[4];
    Vec3 position;
    Vec3 local[4];
    int32_t count = 0;
    int32_t yaw = 0;
    int32_t pitch = 0;
    int32_t roll = 0;
    {
        CTimerScope values(timers.values);
        // This return comes before Place, so the transform stack needs no clean-up here.
        if (!Colour(def, p, (flags & ParticleDrawFlush) == 0, tint, colour))
            return 0;
        position = Position(entry, p, def, true);
        float sx = 0.0f;
        float sy = 0.0f;
        Size(def, p, sx, sy);
        // For type 1 the spin is already worked into the local vertices, since its frame is set by
        // the camera and takes no particle angles.
        count = FaceVertices(def, type, sx, sy, type == 1 ? Spin(def, p) : 0, local);
        if (type != 1)
            VariantAngles(def, p, false, yaw, pitch, roll);
    }
    float vertices[4][4];
    {
        CTimerScope placing(timers.placing);
        if (type == 1)
        {
            Place(def, position, 64, 0, 0);
            FaceCameraRotation();
        }
        else if (type == 2)
        {
            Place(def, position, yaw, pitch, roll);
        }
        else
        {
            Place(def, position, yaw, 0, 0);
        }
        for (int32_t i = 0; i < count; ++i)
            Project(local[i], vertices[i]);
        // Balances the transform that Place leaves on the stack. A return added between the two
        // would have to pop as well.
        WorldTransform.Pop();
    }
    // The shift is added after projection, so it changes depth but not the place on the screen. A
    // gradient of 0.001 with face[0] equal to 2 moves z by 0.002.
    if (type != 3 && def.face[0] != 0.0f)
    {
        CTimerScope offsets(timers.texture);
        for (int32_t i = 0; i < count; ++i)
            vertices[i][2] += gradient * def.face[0];
    }
    QueueFace(def, p, count, vertices, colour);
    return 1;
}

// Builds the face directly in screen units: the corners are offsets from a base point and are not
// passed through Project. Returns 1 once the face is queued, and 0 when faces are off or Colour
// returns false.
int32_t CParticlesEmiter::DrawScreenFaceParticle(const CParticlesEntry& entry, const CParticle& p,
                                                 const CParticleDef& def, const float (&tint)[3])
{
    if (ParticleSwitches().faces == 0)
        return 0;
    CTimerScope values(GetParticleDrawTimers().values);
    float colour[4];
    if (!Colour(def, p, true, tint, colour))
        return 0;
    const Vec3 position = Position(entry, p, def, false);
    float sx = 0.0f;
    float sy = 0.0f;
    Size(def, p, sx, sy);
    // Screen faces lie in the screen's plane with y downwards: the camera-facing layout, mirrored.
    Vec3 local[4];
    // Type 1 is passed whatever def.type holds, because the loop below reads the horizontal offset
    // from y and the vertical one from z.
    const int32_t count = FaceVertices(def, 1, sx, sy, Spin(def, p), local);
    float baseX = 0.0f;
    float baseY = 0.0f;
    if (def.coordinates == 1)
    {
        baseX = position.x;
        baseY = position.y;
    }
    else
    {
        // The position is composed with the parent just to read back the resulting translation.
        // The axes are swapped as for trail nodes, but without the division by 256, since the
        // result is used as screen units.
        WorldTransform.Push();
        Mat4 local4 = MatrixIdentity();
        local4.m[3][0] = -position.y;
        local4.m[3][1] = position.x;
        local4.m[3][2] = position.z;
        WorldTransform.ComposeWithParent(local4);
        baseX = WorldTransform.GetWorld().m[3][0];
        baseY = WorldTransform.GetWorld().m[3][1];
        WorldTransform.Pop();
    }
    const float ox = def.face[1];
    const float oy = def.face[2];
    float vertices[4][4];
    for (int32_t i = 0; i < count; ++i)
    {
        // The face offsets mirrored in y (screen rows grow downwards) and in x for the winding.
        const float u = -(local[i].y - ox);
        const float v = -(local[i].z - oy);
        // Adding the offset back makes this a reflection about it: with ox 3 and a local y of 5, u
        // is -2 and the corner lands at baseX + 1.
        vertices[i][0] = ox + u + baseX;
        vertices[i][1] = oy + v + baseY;
        // All corners share one small depth and a fourth component of 1, so the face is flat to
        // the screen and has no perspective.
        vertices[i][2] = 0.0005f;
        vertices[i][3] = 1.0f;
    }
    QueueFace(def, p, count, vertices, colour);
    return 1;
}

// Draws one of the definition's meshes at the particle. The return value says that a mesh was
// drawn, while whatever the mesh's own Draw reports is collected separately in result.
int32_t CParticlesEmiter::DrawMeshParticle(CGeneric* object, const CParticlesEntry& entry, const CParticle& p,
                                           const CParticleDef& def, int32_t argument, int32_t flags,
                                           int32_t& result)
{
    if (ParticleSwitches().meshes == 0)
        return 0;
    // With mask value 8 clear, a particle whose alpha has reached exactly 0 is skipped. With the
    // bit set the curve is not evaluated and the mesh is drawn.
    if ((def.allTeselateZeroMask & 8) == 0 && Pair(def, ParticleColorAMin, 6, p.blend4, p) == 0.0f)
        return 0;
    // The index is checked against the list before it is used, and an empty slot means there is
    // nothing to draw.
    if (p.meshIndex >= def.meshes.size() || def.meshes[p.meshIndex] == nullptr)
        return 0;
    CMesh* mesh = def.meshes[p.meshIndex];
    Vec3 position;
    int32_t yaw = 0;
    int32_t pitch = 0;
    int32_t roll = 0;
    {
        CTimerScope values(GetParticleDrawTimers().values);
        position = Position(entry, p, def, true);
        VariantAngles(def, p, true, yaw, pitch, roll);
    }
    CTimerScope timer(GetParticleDrawTimers().meshes);
    Place(def, position, yaw, pitch, roll);
    // The frame is stored in the mesh itself, and several particles may point to the same mesh. It
    // must therefore be set before each Draw, or the mesh would show the frame of the particle
    // drawn before.
    mesh->m_awCurrentFrames[0] = static_cast<uint16_t>(MeshFrame(p.age, p.frame, mesh->m_awFrameCounts[0]));
    mesh->m_awCurrentFrames[1] = mesh->m_awCurrentFrames[2] = mesh->m_awCurrentFrames[3] = 0;
    // The bits are ORed in so that results from meshes drawn earlier are kept.
    result |= mesh->Draw(object, argument, static_cast<uint32_t>(flags));
    WorldTransform.Pop();
    return 1;
}

// Lays a particle on the ground, turned by g. In a tunnel it is drawn as two projected triangles
// and the result is 0; elsewhere it goes out as a mapped texture over a world rectangle and the
// result is 1.
int32_t CParticlesEmiter::DrawGroundParticle(const CParticlesEntry& entry, const CParticle& p,
                                             const CParticleDef& def, int32_t g, int32_t flags,
                                             const float (&tint)[3])
{
    if (ParticleSwitches().ground == 0 || (flags & (ParticleDrawNothing | ParticleDrawLimited)) != 0)
        return 0;
    ParticleDrawTimers& timers = GetParticleDrawTimers();
    // One phase timed at a time: values, then placing and projecting.
    std::optional<CTimerScope> phase;
    phase.emplace(timers.values);
    float colour[4];
    if (!Colour(def, p, (flags & ParticleDrawFlush) == 0, tint, colour))
        return 0;
    float x = p.position[0];
    float y = p.position[1];
    if (def.coordinates == 2)
    {
        // Turns the offset about the origin by g in steps of 256 to the circle: with g 64, (10, 0)
        // becomes (0, 10). tx holds the new x because the line for y still needs the old one.
        const float c = CosTable[g & 255];
        const float s = SinTable[g & 255];
        const float tx = x * c - y * s;
        y = x * s + y * c;
        x = tx;
    }
    // A default entry is passed to Position, so the real entry's values do not affect the
    // placement.
    CParticlesEntry unturned;
    (void)entry;
    Vec3 position = Position(unturned, p, def, false);
    // Replaces the raw offset inside the position by the turned one. In the example above this
    // adds -10 to x and 10 to y; when coordinates is not 2 it adds nothing.
    position.x += x - p.position[0];
    position.y += y - p.position[1];
    float sx = 0.0f;
    float sy = 0.0f;
    Size(def, p, sx, sy);
    const bool triangle = def.faceKind == 0;
    // hw and hh are distances from the middle to the sides. For a triangle hh is the full height
    // of an equilateral one: faceSize 2 with both sizes 1 gives hw 1 and hh 1.732.
    const float hw = sx * (triangle ? def.faceSize : def.faceWidth) * 0.5f;
    const float hh = triangle ? (std::sqrt(3.0f) / 2.0f) * def.faceSize * sy : sy * def.faceHeight * 0.5f;
    const float ox = def.face[1];
    const float oy = def.face[2];
    int32_t yaw = 0;
    int32_t pitch = 0;
    int32_t roll = 0;
    // All three angles are computed, but just yaw is used below, which keeps the face level.
    VariantAngles(def, p, false, yaw, pitch, roll);
    phase.emplace(timers.placing);
    if (def.coordinates == 1)
        Place(def, position, yaw, 0, 0);
    else
        Place(def, position, yaw + g, 0, 0);
    const int32_t blend = def.texAnim[6];
    CTexture* texture = def.particleTexture;
    // Negative frames are replaced by 0, since the cast to unsigned would turn them into huge
    // indices.
    const auto select = [&]() { TextureSelect(texture, p.frame > 0 ? static_cast<uint32_t>(p.frame) : 0u, 4096); };
    // For blend 0 the colour is scaled by alpha beforehand: a channel of 200 with alpha 127.5
    // becomes 100. Both drawing paths below use the scaled values.
    if (blend == 0)
    {
        for (int32_t i = 0; i < 3; ++i)
            colour[i] *= colour[3] / 255.0f;
    }
    if (CProjection::GetCurrentCamera().tunnel != 0)
    {
        // The corners sit 0.01 off the local plane z = 0. They are listed left to right within
        // each row, which the uv and order tables below rely on.
        const Vec3 corners[4] = {{-ox - hw, oy - hh, 0.01f}, {-ox + hw, oy - hh, 0.01f},
                                 {-ox - hw, oy + hh, 0.01f}, {-ox + hw, oy + hh, 0.01f}};
        float screen[4][4];
        for (int32_t i = 0; i < 4; ++i)
            Project(corners[i], screen[i]);
        WorldTransform.Pop();
        phase.reset();
        select();
        if (blend == 0)
            GraphDriver.GraphBlendAddTexAlpha();
        // Depth writing is off just for these triangles and is switched on again before the
        // return, as is the blend state if it was changed.
        GraphDriver.GraphZWrite(0);
        const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
        // The two triangles share the edge between corners 1 and 2 and have the same winding, so
        // together they cover the rectangle once.
        const int32_t order[2][3] = {{0, 1, 2}, {2, 1, 3}};
        for (const auto& tri : order)
        {
            GraphTriangleVertex v[3];
            for (int32_t k = 0; k < 3; ++k)
            {
                const int32_t i = tri[k];
                v[k].x = screen[i][0];
                v[k].y = screen[i][1];
                v[k].z = screen[i][2];
                v[k].r = colour[0];
                v[k].g = colour[1];
                v[k].b = colour[2];
                v[k].a = colour[3];
                v[k].u = uv[i][0];
                v[k].v = uv[i][1];
            }
            GraphDriver.GraphDrawTrianglePerspective(v, 1);
        }
        GraphDriver.GraphZWrite(1);
        if (blend == 0)
            GraphDriver.GraphBlendOff();
        return 0;
    }
    const float local[4][2] = {{oy + hh, -ox - hw}, {oy - hh, -ox - hw}, {oy + hh, -ox + hw}, {oy - hh, -ox + hw}};
    // The world matrix has to be read before the Pop below, because after it the particle's frame
    // is gone. Only x and y are worked out, as the mapping takes no height from here.
    const Mat4& m = WorldTransform.GetWorld();
    float wx[4];
    float wy[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        wx[i] = local[i][0] * m.m[0][0] + local[i][1] * m.m[1][0] + m.m[3][0];
        wy[i] = local[i][0] * m.m[0][1] + local[i][1] * m.m[1][1] + m.m[3][1];
    }
    WorldTransform.Pop();
    phase.reset();
    CTimerScope timer(timers.ground);
    MeshTransforms().flatBrightness = 1.0f;
    select();
    if (blend == 0)
        GraphDriver.GraphBlendAddTexAlpha();
    GraphDriver.GraphZWrite(0);
    MappedTexture mapped;
    // The texture has already been chosen by select(), so the mapping names none.
    mapped.mapping.texture = nullptr;
    // The rectangle is widened to whole units so that partly covered ones are included: for
    // positive coordinates, a minimum of 3.8 gives 3 and a maximum of 7.2 gives 8.
    mapped.mapping.x0 = VariantTrunc(*std::min_element(wx, wx + 4));
    mapped.mapping.y0 = VariantTrunc(*std::min_element(wy, wy + 4));
    mapped.mapping.x1 = VariantTrunc(*std::max_element(wx, wx + 4) + 1.0f);
    mapped.mapping.y1 = VariantTrunc(*std::max_element(wy, wy + 4) + 1.0f);
    // The anchor is corner 0, whose local coordinates are extents[2] and extents[3]. Changing the
    // corner order above would break that match.
    mapped.mapping.cx = wx[0];
    mapped.mapping.cy = wy[0];
    // This must be the same turn that was given to Place, or the picture would not line up with
    // the rectangle. The direction runs the other way round from 64: a turn of 100 gives -36,
    // which wraps to 220.
    const int32_t turned = def.coordinates == 1 ? yaw : yaw + g;
    mapped.mapping.direction = (64 - turned) & 255;
    mapped.mapping.extents[0] = oy - hh;
    mapped.mapping.extents[1] = -ox + hw;
    mapped.mapping.extents[2] = oy + hh;
    mapped.mapping.extents[3] = -ox - hw;
    for (int32_t i = 0; i < 4; ++i)
        mapped.color[i] = colour[i];
    mapped.fog = blend;
    GraphDriver.GraphDrawMappedTexture(&mapped);
    GraphDriver.GraphZWrite(1);
    if (blend == 0)
        GraphDriver.GraphBlendOff();
    return 1;
}

// Particle trails: ribbons in the world (one band, or two crossed) and strips laid out on the screen.
#include "core/CTimerTable.h"
#include "core/MathTables.h"
#include "graphics/device/ByteAngles.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterDefs.h"
#include "graphics/particles/ParticleDraw.h"

#include <cmath>
#include <cstdlib>
#include <optional>

using namespace ParticleGeometry;

namespace
{

// The cast drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. The value must fit in
// 32 bits, because converting a larger float is undefined in C++.
int32_t TrailTrunc(float v)
{
    return static_cast<int32_t>(v);
}

// The colour of a trail node; alpha 0 does not end a trail.
void NodeColour(const CParticleDef& def, const CParticle& p, int32_t flags, const float (&tint)[3],
                float (&out)[4])
{
    // When Colour returns false the node becomes black with zero alpha instead of being skipped.
    // The segment keeps both ends, and the trail fades towards that node rather than breaking
    // there.
    if (!Colour(def, p, (flags & ParticleDrawFlush) == 0, tint, out))
    {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
    }
}

float NodeWidth(const CParticleDef& def, const CParticle& p)
{
    // Mask value 4 leaves out the scale curve, as if it were 1. With sizeFactor 2, trail 3 and a
    // curve value of 0.5 the result is 6 with the bit and 3 without it. RibbonEdges applies the
    // width on both sides, so a band is twice as wide as this.
    if ((def.allTeselateZeroMask & 4) != 0)
        return p.sizeFactor * def.trail;
    return AtAge(def, ParticleScaleX, p) * p.sizeFactor * def.trail;
}

int32_t NodeRoll(const CParticleDef& def, const CParticle& p)
{
    // Mask value 2 leaves out the rotation curve but keeps the particle's own angle. Otherwise the
    // sum is truncated once: 1.6 + 1.6 gives 3, where truncating each part would give 2.
    if ((def.allTeselateZeroMask & 2) != 0)
        return TrailTrunc(p.angles[1]);
    return TrailTrunc(AtAge(def, ParticleRotationBeta, p) + p.angles[1]);
}

// Sets the world transform to a node's frame (translation only; the rotation is R(0, 0, 0) or the identity).
void NodeFrame(const CParticleDef& def, const Vec3& at, bool strip)
{
    // Drops the previous node's frame and saves the parent again, so each node starts from the
    // same parent. The caller must have pushed once beforehand and must pop once after the last
    // node, however many nodes it places.
    WorldTransform.Pop();
    WorldTransform.Push();
    if (def.coordinates == 1)
    {
        WorldTransform.SetTranslation(at.x / 256.0f, at.y / 256.0f, LevelZ(at.z) / 256.0f);
        WorldTransform.SetRotation(0, 0, 0);
        return;
    }
    float rows[3][3];
    RotationFromAngles(strip ? 64 : 0, 0, 0, rows);
    Mat4 local;
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            local.m[i][j] = rows[i][j];
    }
    // The axes are swapped here: y goes negated into the first component and x into the second. A
    // node at (256, 512, 0) gets the translation (-2, 1, 0).
    local.m[3][0] = -at.y / 256.0f;
    local.m[3][1] = at.x / 256.0f;
    local.m[3][2] = at.z / 256.0f;
    local.m[3][3] = 1.0f;
    WorldTransform.ComposeWithParent(local);
}

// The two edge points of a ribbon node, projected: plus and minus w along row 1 of R(yaw - 64, pitch, roll).
void RibbonEdges(const CParticleDef& def, const Vec3& at, float w, int32_t yaw, int32_t pitch, int32_t roll,
                 float (&plus)[4], float (&minus)[4])
{
    float rows[3][3];
    RotationFromAngles(yaw - 64, pitch, roll, rows);
    NodeFrame(def, at, false);
    Project(Vec3{rows[1][0] * w, rows[1][1] * w, rows[1][2] * w}, plus);
    Project(Vec3{-rows[1][0] * w, -rows[1][1] * w, -rows[1][2] * w}, minus);
}

// Both callers pass the vertices as start plus, end plus, start minus, end minus. So v0 and v2
// belong to the start node and v1 and v3 to the end node, and a new caller must keep that order.
// The texture frame comes from p, the start particle.
void QueueTrailQuad(const CParticleDef& def, const CParticle& p, const float* v0, const float* v1, const float* v2,
                    const float* v3, const float (&colourA)[4], const float (&colourB)[4])
{
    float uv[4];
    float positions[16];
    {
        // The block ends this timer before the batch timer starts, so the two times do not
        // overlap.
        CTimerScope timer(GetParticleDrawTimers().texture);
        FrameRect(p.frame, def.texAnim[1], def.texAnim[2], uv);
        const float* vertices[4] = {v0, v1, v2, v3};
        for (int32_t i = 0; i < 4; ++i)
        {
            for (int32_t j = 0; j < 4; ++j)
                positions[i * 4 + j] = vertices[i][j];
        }
    }
    const float rect[4] = {uv[0], uv[3], uv[1], uv[2]};
    CTimerScope batch(GetDeviceTimers().particlesDrawDX);
    GraphDriver.GraphAddParticleQuad(positions, colourA, colourB, rect, 255, def.particleTexture, def.texAnim[6],
                                     def.layer);
}

void CopyQuad(const float (&from)[4], float (&to)[4])
{
    for (int32_t i = 0; i < 4; ++i)
        to[i] = from[i];
}

} // namespace

// Draws the segment from a to b. The end node's colour, position, roll and projected edges stay in
// kept and become the start of the next call, so segments must be drawn in trail order with the
// same kept, and a nonzero first must open each trail. Returns 1 when quads were queued and 0 when
// trails are switched off, in which case kept is left alone.
int32_t CParticlesEmiter::DrawTrailRibbon(ParticleTrailContext& kept, const CParticlesEntry& entry,
                                          const CParticle& a, const CParticle& b, const CParticleDef& def,
                                          int32_t first, int32_t flags, const float (&tint)[3])
{
    if (ParticleSwitches().trails == 0)
        return 0;
    ParticleDrawTimers& timers = GetParticleDrawTimers();
    // One phase timed at a time: values, then placing and projecting.
    std::optional<CTimerScope> phase;
    // Calling emplace destroys the running scope before it builds the next one, which is what
    // keeps the phases apart.
    phase.emplace(timers.values);
    const bool second = def.trailKind == 2;
    float colourA[4];
    if (first != 0)
        NodeColour(def, a, flags, tint, colourA);
    else
        CopyQuad(kept.ribbonColour, colourA);
    float colourB[4];
    NodeColour(def, b, flags, tint, colourB);
    // The kept colour may be replaced only now, after colourA has been read from it.
    CopyQuad(colourB, kept.ribbonColour);
    const Vec3 posA = first != 0 ? Position(entry, a, def, false) : kept.ribbonPosition;
    const Vec3 posB = Position(entry, b, def, false);
    kept.ribbonPosition = posB;

    // Scaling by 1000 before truncation keeps three decimals for the integer angle functions: a
    // step of 0.25 becomes 250 instead of 0.
    const int32_t ax = TrailTrunc(posA.x * 1000.0f);
    const int32_t ay = TrailTrunc(posA.y * 1000.0f);
    const int32_t bx = TrailTrunc(posB.x * 1000.0f);
    const int32_t by = TrailTrunc(posB.y * 1000.0f);
    // The mask wraps the angle into 0 to 255, where 256 steps make a full turn; -64 becomes 192.
    const int32_t yaw = DirectionAngle(bx - ax, by - ay) & 255;
    const int32_t length = HorizontalLength(TrailTrunc(posA.x * 1000.0f - posB.x * 1000.0f),
                                            TrailTrunc(posA.y * 1000.0f - posB.y * 1000.0f));
    const int32_t pitch = ElevationAngle(TrailTrunc(posA.z * 1000.0f - posB.z * 1000.0f), length) & 255;
    const int32_t rollA = first != 0 ? NodeRoll(def, a) : kept.ribbonRoll;
    const int32_t rollB = NodeRoll(def, b);
    kept.ribbonYaw = yaw;
    kept.ribbonPitch = pitch;
    kept.ribbonRoll = rollB;

    phase.emplace(timers.placing);
    // NodeFrame begins with a Pop, so this Push must come before the first RibbonEdges call.
    WorldTransform.Push();
    float edgesA[4][4];
    if (first != 0)
    {
        const float w = NodeWidth(def, a);
        RibbonEdges(def, posA, w, yaw, pitch, rollA, edgesA[0], edgesA[1]);
        // A roll of 64 more is a quarter turn, which sets the second band at right angles to the
        // first.
        if (second)
            RibbonEdges(def, posA, w, yaw, pitch, rollA + 64, edgesA[2], edgesA[3]);
    }
    else
    {
        // Reusing the projected end edges of the previous segment makes both segments share the
        // same vertices, so no gap opens where the trail bends. They have to be copied before the
        // calls below overwrite them.
        for (int32_t i = 0; i < 4; ++i)
            CopyQuad(kept.ribbonEdges[i], edgesA[i]);
    }
    const float wB = NodeWidth(def, b);
    RibbonEdges(def, posB, wB, yaw, pitch, rollB, kept.ribbonEdges[0], kept.ribbonEdges[1]);
    if (second)
        RibbonEdges(def, posB, wB, yaw, pitch, rollB + 64, kept.ribbonEdges[2], kept.ribbonEdges[3]);
    WorldTransform.Pop();
    phase.reset();

    QueueTrailQuad(def, a, edgesA[0], kept.ribbonEdges[0], edgesA[1], kept.ribbonEdges[1], colourA, colourB);
    if (second)
        QueueTrailQuad(def, a, edgesA[2], kept.ribbonEdges[2], edgesA[3], kept.ribbonEdges[3], colourA, colourB);
    return 1;
}

namespace
{

// Screen centre and half-width of a strip node.
void StripNode(const CParticleDef& def, const CParticle& p, const Vec3& at, float (&centre)[4], float& radius)
{
    // The centre is the frame's origin, so it can be projected before the camera rotation. The
    // edge point lies off the origin and needs that rotation first.
    NodeFrame(def, at, true);
    Project(Vec3{0.0f, 0.0f, 0.0f}, centre);
    FaceCameraRotation();
    float edge[4];
    Project(Vec3{0.0f, NodeWidth(def, p), 0.0f}, edge);
    // Just the horizontal screen distance counts: a centre at x 100 and an edge at x 92 give a
    // radius of 8.
    radius = std::fabs(edge[0] - centre[0]);
}

// Angle 0 moves the point by the radius towards smaller y, and angle 64 towards larger x. Depth
// and the fourth component are copied, so an edge point keeps its centre's depth.
void Offset(const float (&centre)[4], float radius, int32_t angle, float (&out)[4])
{
    const int32_t e = angle & 255;
    out[0] = centre[0] + radius * SinTable[e];
    out[1] = centre[1] - radius * CosTable[e];
    out[2] = centre[2];
    out[3] = centre[3];
}

} // namespace

// Draws the segment from p0 to p1 and looks ahead to p2 to shape the joint at p1. A null p2 marks
// the end of the trail. Projected centres, radii, edges and the end colour pass to the next call
// through kept, so calls must follow the trail's order and begin with a nonzero first.
int32_t CParticlesEmiter::DrawTrailStrip(ParticleTrailContext& kept, const CParticlesEntry& entry,
                                         const CParticle& p0, const CParticle& p1, const CParticle* p2,
                                         const CParticleDef& def, int32_t first, int32_t flags,
                                         const float (&tint)[3])
{
    if (ParticleSwitches().trails == 0)
        return 0;
    ParticleDrawTimers& timers = GetParticleDrawTimers();
    // One phase timed at a time: values, placing and projecting, then the edges.
    std::optional<CTimerScope> phase;
    phase.emplace(timers.values);
    float colour0[4];
    if (first != 0)
        NodeColour(def, p0, flags, tint, colour0);
    else
        CopyQuad(kept.stripColour, colour0);
    float colour1[4];
    NodeColour(def, p1, flags, tint, colour1);
    CopyQuad(colour1, kept.stripColour);

    float centre0[4];
    float radius0 = 0.0f;
    float centre1[4];
    float radius1 = 0.0f;
    phase.emplace(timers.placing);
    WorldTransform.Push();
    if (first != 0)
    {
        StripNode(def, p0, Position(entry, p0, def, false), centre0, radius0);
        StripNode(def, p1, Position(entry, p1, def, false), centre1, radius1);
    }
    else
    {
        // The previous call stored its p1 and p2 here, which are now p0 and p1, so just the new p2
        // has to be projected.
        CopyQuad(kept.stripCentres[0], centre0);
        radius0 = kept.stripRadii[0];
        CopyQuad(kept.stripCentres[1], centre1);
        radius1 = kept.stripRadii[1];
    }
    // Without p2 these zeros go into kept as the next centre, so the call after a null p2 must
    // start a new trail.
    float centre2[4] = {};
    float radius2 = 0.0f;
    if (p2 != nullptr)
        StripNode(def, *p2, Position(entry, *p2, def, false), centre2, radius2);
    WorldTransform.Pop();
    phase.emplace(timers.texture);
    // The next segment starts at P1 and P2.
    float edgesBefore[2][4];
    // The old end edges are saved because kept.stripEdges is overwritten further down, before the
    // quad is queued.
    CopyQuad(kept.stripEdges[0], edgesBefore[0]);
    CopyQuad(kept.stripEdges[1], edgesBefore[1]);
    CopyQuad(centre1, kept.stripCentres[0]);
    kept.stripRadii[0] = radius1;
    CopyQuad(centre2, kept.stripCentres[1]);
    kept.stripRadii[1] = radius2;

    const int32_t a = DirectionAngle(TrailTrunc(1000.0f * centre0[0]) - TrailTrunc(1000.0f * centre1[0]),
                                     TrailTrunc(1000.0f * centre0[1]) - TrailTrunc(1000.0f * centre1[1])) &
                      255;
    float edge0[2][4];
    if (first != 0)
    {
        // The edge points lie a quarter turn to either side of the segment's direction, so the
        // strip starts square to it.
        Offset(centre0, radius0, a + 64, edge0[0]);
        Offset(centre0, radius0, a - 64, edge0[1]);
    }
    else
    {
        CopyQuad(edgesBefore[0], edge0[0]);
        CopyQuad(edgesBefore[1], edge0[1]);
    }
    if (p2 == nullptr)
    {
        Offset(centre1, radius1, a + 64, kept.stripEdges[0]);
        Offset(centre1, radius1, a - 64, kept.stripEdges[1]);
    }
    else
    {
        // The factor -1000 reverses the difference: x values of 10 and 13 give -10000 + 13000 =
        // 3000, which is p2 minus p1. Both a and b are thus measured outwards from p1, and the
        // edge at the joint runs along their mean. On a straight trail with a 0 and b 128 the
        // midpoint is 64, equal to a + 64.
        const int32_t b = DirectionAngle(TrailTrunc(-1000.0f * centre1[0]) - TrailTrunc(-1000.0f * centre2[0]),
                                         TrailTrunc(-1000.0f * centre1[1]) - TrailTrunc(-1000.0f * centre2[1])) &
                          255;
        const int32_t m = MeanAngle(a, b);
        Offset(centre1, radius1, m, kept.stripEdges[0]);
        Offset(centre1, radius1, m + 128, kept.stripEdges[1]);
    }
    phase.reset();
    // The test comes after kept has been updated, so an invisible segment still hands its end to
    // the next one. With one visible end the quad is drawn as a fade.
    if (colour0[3] == 0.0f && colour1[3] == 0.0f)
        return 0;
    QueueTrailQuad(def, p0, edge0[0], kept.stripEdges[0], edge0[1], kept.stripEdges[1], colour0, colour1);
    return 1;
}

// The values every particle variant computes: colour, position, size, angles, placement and projection.
#include "core/CTimerTable.h"
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/ByteAngles.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/EmiterDefs.h"
#include "graphics/particles/ParticleDraw.h"

#include <cmath>
#include <cstdlib>

namespace ParticleGeometry
{

namespace
{

int32_t TruncInt(float v)
{
    return static_cast<int32_t>(v);
}

} // namespace

// The test uses the whole part: 8191.5 stays as it is, while 8192 becomes 1.
float LevelZ(float z)
{
    return TruncInt(z) > 8191 ? z - 8191.0f : z;
}

void FrameRect(int32_t frame, int32_t columns, int32_t rows, float (&uv)[4])
{
    const int32_t c = columns > 0 ? columns : 1;
    const int32_t r = rows > 0 ? rows : 1;
    // Frames run along a row first: frame 5 of a 4 x 2 grid is column 1, row 1, giving u 0.25 to
    // 0.5 and v 0.5 to 1. Columns wrap but rows do not, so frame 8 of that grid would start at v
    // 1.
    const int32_t f = frame > 0 ? frame : 0;
    uv[0] = static_cast<float>(f % c) / static_cast<float>(c);
    uv[1] = uv[0] + 1.0f / static_cast<float>(c);
    uv[2] = static_cast<float>(f / c) / static_cast<float>(r);
    uv[3] = uv[2] + 1.0f / static_cast<float>(r);
}

// Type 1 stands in the local y-z plane and can spin; the other types lie in a plane of constant z
// and ignore spin. The triangle leaves out[3] untouched, so callers must go by the returned count.
int32_t FaceVertices(const CParticleDef& def, int32_t type, float sx, float sy, int32_t spin, Vec3 (&out)[4])
{
    // Distances from the centre of an equilateral triangle of side 1 to its tip (0.577) and to its
    // base (0.289); together they make the height 0.866. The face is thus centred on its centroid.
    static const float k1 = std::sqrt(3.0f) / 3.0f;
    static const float k2 = std::sqrt(3.0f) / 6.0f;
    const float ox = def.face[1];
    const float oy = def.face[2];
    const bool triangle = def.faceKind == 0;
    const float hw = triangle ? sx * def.faceSize * 0.5f : sx * def.faceWidth * 0.5f;
    const float h = sy * def.faceSize;
    const float hh = sy * def.faceHeight * 0.5f;
    const int32_t count = triangle ? 3 : 4;
    if (type == 1)
    {
        // The fourth row only fills the array for a triangle, whose count of 3 keeps it from being
        // used.
        float u[4][2] = {{hw, -h * k2}, {-hw, -h * k2}, {0.0f, h * k1}, {0.0f, 0.0f}};
        if (!triangle)
        {
            // Corners go in zigzag order, so triangles 0 1 2 and 1 2 3 cover the rectangle; the
            // flat quad below also zigzags.
            const float quad[4][2] = {{hw, hh}, {hw, -hh}, {-hw, hh}, {-hw, -hh}};
            for (int32_t i = 0; i < 4; ++i)
            {
                u[i][0] = quad[i][0];
                u[i][1] = quad[i][1];
            }
        }
        // The mask wraps any spin into the tables' 256 steps, negative ones included: -64 becomes
        // 192.
        const int32_t s = spin & 255;
        for (int32_t i = 0; i < count; ++i)
        {
            float a = u[i][0];
            float b = u[i][1];
            if (s != 0)
            {
                const float cs = CosTable[s];
                const float sn = SinTable[s];
                const float ta = a * cs - b * sn;
                b = a * sn + b * cs;
                a = ta;
            }
            // The offset is added after the spin, so the face turns about its own centre and the
            // offset itself does not swing round.
            out[i] = Vec3{0.0f, ox + a, oy + b};
        }
        return count;
    }
    // Only type 3 is raised by face[0]; the flat type 2 stays at height 0.
    const float z0 = type == 3 ? def.face[0] : 0.0f;
    if (triangle)
    {
        // Lying flat, the face's height runs along local x and its width along local y, which is
        // why the two offsets change places and ox is subtracted.
        out[0] = Vec3{oy - h * k2, -hw - ox, z0};
        out[1] = Vec3{oy - h * k2, hw - ox, z0};
        out[2] = Vec3{oy + h * k1, -ox, z0};
    }
    else
    {
        out[0] = Vec3{oy + hh, -hw - ox, z0};
        out[1] = Vec3{oy - hh, -hw - ox, z0};
        out[2] = Vec3{oy + hh, hw - ox, z0};
        out[3] = Vec3{oy - hh, hw - ox, z0};
    }
    return count;
}

int32_t MeshFrame(int32_t age, int32_t frame, int32_t frameCount)
{
    const int32_t n = frameCount > 0 ? frameCount : 1;
    // Age 7 with frame 3 of 4 gives 10 % 4 = 2. A negative sum keeps its sign under %, hence the
    // clamp to 0 below.
    const int32_t f = (age + frame) % n;
    return f < 0 ? 0 : f;
}

float AtAge(const CParticleDef& def, int32_t slot, const CParticle& p)
{
    return SampleAtAge(def.curves.samples[slot], def.curves.sampleFlags[slot], p.age, p.life);
}

namespace
{

// Takes the age apart from the particle so that a trajectory can also be sampled at a neighbouring
// age. The Max curve must sit in the slot right after its Min, and it is a spread added on top:
// Min 2, Max 4 and blend 0.5 give 4, or 2 when linked.
float PairAt(const CParticleDef& def, int32_t minSlot, int32_t linked, float blend, int32_t age, int32_t life)
{
    float v = SampleAtAge(def.curves.samples[minSlot], def.curves.sampleFlags[minSlot], age, life);
    if (def.linkedMinMax[linked] == 0)
        v += blend * SampleAtAge(def.curves.samples[minSlot + 1], def.curves.sampleFlags[minSlot + 1], age, life);
    return v;
}

} // namespace

float Pair(const CParticleDef& def, int32_t minSlot, int32_t linked, float blend, const CParticle& p)
{
    return PairAt(def, minSlot, linked, blend, p.age, p.life);
}

// When it answers false, only out[3] has been written, so the caller must not use the other
// channels.
bool Colour(const CParticleDef& def, const CParticle& p, bool tinted, const float (&tint)[3], float (&out)[4])
{
    if ((def.allTeselateZeroMask & 8) == 0)
    {
        // Alpha comes first so that an invisible particle costs no further curve sampling.
        out[3] = Pair(def, ParticleColorAMin, 6, p.blend4, p);
        if (out[3] == 0.0f)
            return false;
        out[0] = Pair(def, ParticleColorRMin, 3, p.colourBlend[0], p);
        out[1] = Pair(def, ParticleColorGMin, 4, p.colourBlend[1], p);
        out[2] = Pair(def, ParticleColorBMin, 5, p.colourBlend[2], p);
    }
    else
    {
        // With bit 8 of the mask set, the colour curves are not read and the particle starts as
        // opaque white.
        out[0] = out[1] = out[2] = out[3] = 1.0f;
    }
    // The tint touches red, green and blue but not alpha, and a nonzero texAnim[7] exempts the
    // definition from it.
    if (tinted && def.texAnim[7] == 0)
    {
        for (int32_t i = 0; i < 3; ++i)
            out[i] *= tint[i];
    }
    // Nothing is clamped here: 0.5 becomes 127.5, and a tinted channel above 1 ends above 255.
    for (float& c : out)
        c *= ParticleColourScale;
    return true;
}

Vec3 TrajectoryAt(const CParticleDef& def, const CParticle& p, int32_t age)
{
    return Vec3{PairAt(def, ParticleTrajectoryXMin, 0, p.blend[0], age, p.life),
                PairAt(def, ParticleTrajectoryYMin, 1, p.blend[1], age, p.life),
                PairAt(def, ParticleTrajectoryZMin, 2, p.blend[2], age, p.life)};
}

Vec3 Position(const CParticlesEntry& entry, const CParticle& p, const CParticleDef& def, bool entryTurn)
{
    float x = p.position[0];
    float y = p.position[1];
    const int32_t alpha = TruncInt(entry.angles[0]);
    // Turns only the stored start position, before the trajectory is added; alpha 64 takes (x, y)
    // to (-y, x). An angle of 0 would change nothing and is skipped.
    if (entryTurn && entry.emitter != nullptr && entry.emitter->surface[1] != 0 && alpha != 0)
    {
        const float c = CosTable[alpha & 255];
        const float s = SinTable[alpha & 255];
        const float tx = x * c - y * s;
        y = x * s + y * c;
        x = tx;
    }
    Vec3 at{x, y, p.position[2]};
    if (def.trajectory == 1 && (def.allTeselateZeroMask & 1) == 0)
    {
        Vec3 t = TrajectoryAt(def, p, p.age);
        t = Vec3{t.x * p.speedFactor, t.y * p.speedFactor, t.z * p.speedFactor};
        // The trajectory is turned by the particle's own rotation when it does not live in the
        // entry's frame or asks for local orientation. Without a rotation object it keeps its
        // axes.
        if ((def.coordinates != 0 || p.localOrientation != 0) && p.rotation != nullptr)
        {
            CTimerScope timer(GetParticleDrawTimers().turns);
            float rows[3][3];
            p.rotation->GetRows(rows);
            t = TurnVector(rows, t);
        }
        at = Vec3{at.x + t.x, at.y + t.y, at.z + t.z};
    }
    return at;
}

void Size(const CParticleDef& def, const CParticle& p, float& sx, float& sy)
{
    // With bit 4 set the scale curves are not read and both sides take the plain size factor.
    if ((def.allTeselateZeroMask & 4) == 0)
    {
        sx = AtAge(def, ParticleScaleX, p) * p.sizeFactor;
        sy = AtAge(def, ParticleScaleY, p) * p.sizeFactor;
    }
    else
    {
        sx = sy = p.sizeFactor;
    }
}

void MotionAngles(const CParticleDef& def, const CParticle& p, bool mesh, int32_t& yaw, int32_t& pitch)
{
    const int32_t age = p.age;
    // Takes the age before, or the one after when age is below 1: age 5 pairs with 4, age 0 with
    // 1. The samples are then sorted by age, so the direction points forwards in both cases.
    const int32_t other = age < 1 ? age + 1 : age - 1;
    Vec3 e = TrajectoryAt(def, p, age < other ? age : other);
    Vec3 n = TrajectoryAt(def, p, age < other ? other : age);
    // The angle helpers get whole numbers; without the factor a step of 0.004 would truncate to 0
    // instead of 4.
    e = Vec3{e.x * 1000.0f, e.y * 1000.0f, e.z * 1000.0f};
    n = Vec3{n.x * 1000.0f, n.y * 1000.0f, n.z * 1000.0f};
    yaw = DirectionAngle(TruncInt(n.x) - TruncInt(e.x), TruncInt(n.y) - TruncInt(e.y)) & 255;
    const int32_t length = HorizontalLength(TruncInt(e.x - n.x), TruncInt(e.y - n.y));
    // A mesh uses the climb from the earlier to the later sample; a face uses the opposite
    // difference and a quarter turn less.
    if (mesh)
        pitch = ElevationAngle(TruncInt(n.z - e.z), length) & 255;
    else
        pitch = (ElevationAngle(TruncInt(e.z - n.z), length) - 64) & 255;
}

// The order of the arguments matters: 10 and 30 give 20, but 30 and 10 give 148, half a turn
// further. Callers must pass the two particles in a consistent order.
int32_t MeanAngle(int32_t a, int32_t b)
{
    int32_t m = 0;
    if (a < 128)
    {
        if (b < 128)
            m = a < b ? (a + b) / 2 : (a + b) / 2 + 128;
        else
            m = b + (a - b) / 2;
    }
    else if (b >= 128)
    {
        // Both angles lose 128 before halving, so 200 and 220 give 164 / 2 + 128 = 210.
        m = a < b ? (a + b - 256) / 2 + 128 : (a + b - 256) / 2;
    }
    else
    {
        m = b + (a - b) / 2 + 128;
    }
    return m & 255;
}

// Pushes on both paths, including the early return, so each call needs one Pop after the particle
// has been drawn.
void Place(const CParticleDef& def, const Vec3& position, int32_t a, int32_t b, int32_t c)
{
    WorldTransform.Push();
    if (def.coordinates == 1)
    {
        WorldTransform.SetTranslation(position.x / 256.0f, position.y / 256.0f, LevelZ(position.z) / 256.0f);
        WorldTransform.SetRotation(a, b, c);
        return;
    }
    float rows[3][3];
    RotationFromAngles(a + 64, b, c, rows);
    Mat4 local;
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            local.m[i][j] = rows[i][j];
    }
    // Same quarter-turn convention as for entries; LevelZ is applied only on the world path above,
    // not to this offset within the frame.
    local.m[3][0] = -position.y / 256.0f;
    local.m[3][1] = position.x / 256.0f;
    local.m[3][2] = position.z / 256.0f;
    local.m[3][3] = 1.0f;
    WorldTransform.ComposeWithParent(local);
}

void Project(const Vec3& point, float (&out)[4])
{
    CTimerScope timer(GetParticleDrawTimers().gradient);
    const Vec4 c = WorldTransform.Transform(point);
    const ViewportTransform& viewport = CProjection::GetViewportTransform();
    // The division falls back to 1, while out[3] receives the real W, so a caller can still
    // recognise a W of 0.
    const float w = c.w != 0.0f ? c.w : 1.0f;
    out[0] = c.x / w * viewport.scaleX + viewport.centreX;
    out[1] = c.y / w * viewport.scaleY + viewport.centreY;
    out[2] = c.z / w;
    out[3] = c.w;
}

void FaceCameraRotation()
{
    WorldTransform.SetRotation(0, 0, 0);
    const CCamera& camera = CProjection::GetCurrentCamera();
    // Converts 256 steps to radians (2 pi / 256 each) and takes off a quarter turn: byte 64 gives
    // an angle of about 0.
    const float a = static_cast<float>(camera.yawByte & 255) * 0.024543673f - 1.570795f;
    const float b = static_cast<float>(camera.pitchByte & 255) * 0.024543673f - 1.570795f;
    // R(a, b, 0) as the byte rotation builds it, with real sines and cosines.
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    const float sb = std::sin(-b);
    const float cb = std::cos(-b);
    Mat4 turn;
    const float rows[3][3] = {{cb * sa, -cb * ca, -sb}, {ca, sa, 0.0f}, {sa * sb, -sb * ca, cb}};
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            turn.m[i][j] = rows[i][j];
    }
    // Only the rotation block and this cell are filled in, so the rest of the matrix has to start
    // at zero. Multiplying with turn on the left applies it before the world matrix, which keeps
    // the world's translation.
    turn.m[3][3] = 1.0f;
    WorldTransform.SetWorld(MatrixMultiply(turn, WorldTransform.GetWorld()));
}

} // namespace ParticleGeometry

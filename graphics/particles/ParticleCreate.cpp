/*
 * Creates single particles for an entry of a running effect. CreateParticle first checks whether
 * there is room, then draws the random factors, picks a point and direction on the emitter's
 * surface, moves both into the coordinates the particle definition asks for, and appends the
 * result to the entry's list. InitFrames and ThinningDrawn fill in the animation and visibility of
 * the new particle, and the face weight functions decide how often each side of a box emits. The
 * entry carries state from one call to the next: the particle list and count, the thinning counter
 * and the cached face weights.
 */
#include "core/MathTables.h"
#include "graphics/device/ByteAngles.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterDefs.h"
#include "graphics/particles/ParticleQuality.h"

#include <cmath>
#include <cstring>

namespace
{

// This is 128 / pi: angles count 256 steps to a full turn, so asin(1), a quarter turn, becomes 64.
constexpr double RadiansToByteAngle = 40.74366543152521;

// Converting a double that does not fit an int32_t is undefined in C++, so the value is clamped
// first. The negated test also catches NaN, which fails every comparison and comes out as 0.
int32_t CreateTrunc(double value)
{
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    return value >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(value);
}

// Rows of the rotation that turns first by inner and then by outer.
void Compose(const float (&outer)[3][3], const float (&inner)[3][3], float (&out)[3][3])
{
    // The outer rows are read again on each pass, so out must not be the same array as outer.
    for (int32_t k = 0; k < 3; ++k)
    {
        const Vec3 row = TurnVector(outer, Vec3{inner[k][0], inner[k][1], inner[k][2]});
        out[k][0] = row.x;
        out[k][1] = row.y;
        out[k][2] = row.z;
    }
}

// Fractions of an angle step are dropped towards zero, so 10.9 turns the matrix by 10 steps.
void AnglesRotation(const float (&angles)[3], float (&rows)[3][3])
{
    RotationFromAngles(CreateTrunc(angles[0]), CreateTrunc(angles[1]), CreateTrunc(angles[2]), rows);
}

} // namespace

// Returns 1 if the particle is to be drawn and 0 if it is skipped to save work. With exemptFirst,
// counts 0 to 4 are drawn without touching the counter.
uint8_t CParticles::ThinningDrawn(CParticlesEntry& entry, int32_t count, bool exemptFirst)
{
    if (exemptFirst && count <= 4)
        return 1;
    // A counter read from a damaged save may hold any value: only a positive one counts down.
    if (entry.thinning > 0)
    {
        --entry.thinning;
        return 0;
    }
    const int32_t q = ParticlesGetSkipFactor();
    // Sets how many of the following particles are skipped after this drawn one. A factor of 5
    // gives 3, so one in four is drawn; a factor of 2 skips every other particle, but not until
    // the count reaches 50; 1 or less skips none.
    entry.thinning = q <= 1 ? 0 : q == 2 ? (count > 49 ? 1 : 0) : q - 2;
    return 1;
}

void CParticles::InitFrames(CParticle& particle, const CParticleDef& def, bool meshFrame)
{
    const int32_t first = def.texAnim[3];
    const int32_t last = def.texAnim[4];
    if (meshFrame && def.type == CParticleDef::TypeMesh && !def.meshes.empty())
    {
        const int32_t k = def.meshes.front()->m_awFrameCounts[0];
        // A mesh without frames would make the modulo divide by zero, so it starts at frame 0.
        particle.frame = static_cast<int8_t>(k == 0 ? 0 : Draw() % k);
        particle.framePeriod = 0;
    }
    else if (def.texAnim[5] == 1)
    {
        int32_t frame = first;
        // The range may run either way, and both ends can be drawn. From 3 to 7 the start is 3
        // plus 0 to 4; from 7 to 3 it is 7 minus 0 to 4.
        if (def.texAnim[8] != 0 && first != last)
        {
            if (first < last)
                frame = first + Draw() % (last - first + 1);
            else
                frame = first - Draw() % (first - last + 1);
        }
        particle.frame = static_cast<int8_t>(frame);
        const int32_t perSecond = def.texAnim[9];
        const int32_t rate = m_mesh != nullptr ? m_mesh->gameRate : CParticlesEmiter::DefaultGameRate;
        // Less than one frame per second gives period 0, which also keeps zero out of the division
        // below.
        if (perSecond < 1)
            particle.framePeriod = 0;
        else
        {
            // The period is in game steps: a rate of 30 with 10 frames per second gives 3. When
            // more frames than steps are asked for, the quotient is 0 and is raised to 1, as 0
            // already stands for the case above.
            const auto period = static_cast<uint8_t>(rate / perSecond);
            particle.framePeriod = period == 0 ? 1 : period;
        }
    }
    else
    {
        particle.frame = static_cast<int8_t>(first);
        particle.framePeriod = 1;
    }
    // The span keeps its sign, so it is negative when the animation runs from a higher frame to a
    // lower one.
    particle.frameSpan = static_cast<int8_t>(last - first);
    particle.meshIndex = 0;
    if (def.type == CParticleDef::TypeMesh && !def.meshes.empty())
        particle.meshIndex = static_cast<uint8_t>(Draw() % static_cast<int32_t>(def.meshes.size()));
}

// Returns 0 when the entry cannot take a particle now and 1 otherwise. A result of 1 does not
// prove that one was made, since a lifetime below one step also returns 1.
int32_t CParticles::CreateParticle(CParticlesEntry& entry, const CEmiterDef& e)
{
    const CParticleDef& def = *entry.particle;
    const int32_t t = entry.stepInRun;
    const auto curve = [&e, t](int32_t slot)
    {
        return SampleAtStep(e.curves.samples[slot], e.curves.sampleFlags[slot], t);
    };
    const int32_t kind = e.surface[0];
    const int32_t mask = e.allTeselateZeroMask;

    // The weights are running totals, so the last one is 0 exactly when no enabled face has any
    // size and there is nothing to pick from.
    if (kind == CEmiterDef::SurfaceCubic && (e.cubicFaces == 0 || !entry.hasFaceWeights || entry.faceWeights[5] == 0.0f))
        return 0;

    if (e.budgetType != 0)
    {
        const int32_t budget = CreateTrunc(curve(EmiterBudget));
        if (entry.particleCount >= budget)
        {
            // At the budget, type 1 refuses the new particle. Type 2 gives up the head of the list
            // and other types a random member, but an empty list has nothing to give up, so a
            // budget of 0 refuses there too.
            if (e.budgetType == 1 || entry.particleCount == 0)
                return 0;
            const int32_t index = e.budgetType == 2 ? 0 : Draw() % entry.particleCount;
            // The list is linked one way, so the walk remembers the node before the victim to be
            // able to close the gap.
            CParticle* previous = nullptr;
            CParticle* victim = entry.first;
            for (int32_t i = 0; i < index && victim != nullptr; ++i)
            {
                previous = victim;
                victim = victim->next;
            }
            if (victim != nullptr)
            {
                if (previous != nullptr)
                    previous->next = victim->next;
                else
                    entry.first = victim->next;
                // Without this, last would point to freed memory after the tail was removed. If
                // the victim was the sole particle, previous is null and both ends become null.
                if (entry.last == victim)
                    entry.last = previous;
                delete victim;
                --entry.particleCount;
            }
        }
    }

    // A saved game carries at most this many particles of an entry.
    if (entry.particleCount >= MaxSavedParticles)
        return 0;
    const int32_t rate = m_mesh != nullptr ? m_mesh->gameRate : CParticlesEmiter::DefaultGameRate;
    // The Max curve is a span added on top of Min, not an upper limit: Min 0.5, Max 0.4 and a draw
    // of 0.5 give 0.7. A nonzero linkedMinMax value leaves the random part out; speed and size
    // below work the same way.
    float lifeFactor = curve(EmiterTimeMulMin);
    if (e.linkedMinMax[3] == 0)
        lifeFactor += Random01() * curve(EmiterTimeMulMax);
    // The lifetime is in game steps: factor 0.5, rate 20 and time 3 give 30. It is checked before
    // the allocation, so nothing has to be freed on the early return.
    const auto life = static_cast<int16_t>(CreateTrunc(static_cast<double>(lifeFactor) * (rate * def.time)));
    if (life < 1)
        return 1;

    auto* p = new CParticle;
    if (p == nullptr)
        return 0;
    p->next = nullptr;
    p->particle = entry.particle;
    p->life = life;
    for (float& blend : p->blend)
        blend = Random01();
    // Type 1 shares one draw among the first three blends, and type 2 takes the factor stored in
    // the entry so that its particles match. Any other type draws each blend separately.
    if (def.colorRandType == 1)
        p->colourBlend[0] = p->colourBlend[1] = p->colourBlend[2] = Random01();
    else if (def.colorRandType == 2)
        p->colourBlend[0] = p->colourBlend[1] = p->colourBlend[2] = entry.colourFactor;
    else
    {
        for (float& blend : p->colourBlend)
            blend = Random01();
    }
    p->blend4 = Random01();
    p->blend5 = Random01();
    p->speedFactor = curve(EmiterSpeedMulMin);
    if (e.linkedMinMax[1] == 0)
        p->speedFactor += Random01() * curve(EmiterSpeedMulMax);
    p->sizeFactor = curve(EmiterSizeMulMin);
    if (e.linkedMinMax[2] == 0)
        p->sizeFactor += Random01() * curve(EmiterSizeMulMax);
    p->localOrientation = 0;
    p->age = -1;
    p->rotation = nullptr;
    for (float& v : p->velocity)
        v = 0.0f;
    InitFrames(*p, def, true);

    // The emission point p, direction u, frame F and local angles A in the emitter's own frame.
    Vec3 point{0.0f, 0.0f, 0.0f};
    // Surfaces that set no frame, such as the plane, keep this direction and emit along their own
    // Z axis.
    Vec3 dir{0.0f, 0.0f, 1.0f};
    float frameRows[3][3];
    bool hasFrame = false;
    float local[3] = {0.0f, 0.0f, 0.0f};
    if (kind == CEmiterDef::SurfaceSphere)
    {
        const float oMin = curve(EmiterSphereScaleOMin);
        const float oMax = curve(EmiterSphereScaleOMax);
        const float wMin = curve(EmiterSphereScaleWMin);
        const float wMax = curve(EmiterSphereScaleWMax);
        const float o = oMin + Random01() * (oMax - oMin);
        const float r = Random01();
        float w = 0.0f;
        // For the full sphere and the two half spheres, the arcsine spreads points evenly over the
        // area; an even spread of the angle would crowd them at the poles. A draw of 0.5 gives
        // about 21.3 of 64, so half the points lie within that band around the equator. Other
        // limits are simply interpolated.
        if (wMin == -64.0f && wMax == 64.0f)
        {
            w = static_cast<float>(std::asin(r) * RadiansToByteAngle);
            if ((Draw() & 1) != 0)
                w = -w;
        }
        else if (wMin == -64.0f && wMax == 0.0f)
            w = static_cast<float>(-std::asin(r) * RadiansToByteAngle);
        else if (wMin == 0.0f && wMax == 64.0f)
            w = static_cast<float>(std::asin(r) * RadiansToByteAngle);
        else
            w = wMin + r * (wMax - wMin);
        RotationFromAngles(CreateTrunc(o), CreateTrunc(w), 0, frameRows);
        hasFrame = true;
        dir = Vec3{frameRows[0][0], frameRows[0][1], frameRows[0][2]};
        const float radius = e.sphere[0];
        point = Vec3{radius * dir.x, radius * dir.y, radius * dir.z};
        // Scaling moves the point but not dir, so on a stretched sphere the particle still leaves
        // along the direction of the unscaled one.
        if ((mask & 8) == 0)
        {
            point.x *= curve(EmiterSurfaceScaleX);
            point.y *= curve(EmiterSurfaceScaleY);
            point.z *= curve(EmiterSurfaceScaleZ);
        }
        // The stored angle runs a quarter turn ahead of w: w from -64 to 64 becomes 0 to 128.
        local[0] = o;
        local[1] = w + 64.0f;
    }
    else if (kind == CEmiterDef::SurfaceCubic)
    {
        const float sx = curve(EmiterSurfaceScaleX);
        const float sy = curve(EmiterSurfaceScaleY);
        const float sz = curve(EmiterSurfaceScaleZ);
        // Weights depend on the scales at step t, so they are worked out once per step and reused
        // by further particles of that step. Absolute values keep a negative scale from giving a
        // negative area.
        if ((mask & 4) == 0 && entry.faceWeightStep != t)
        {
            entry.faceWeightStep = t;
            ComputeFaceWeights(entry.faceWeights, std::fabs(sx), std::fabs(sy), std::fabs(sz), e.cubicFaces);
        }
        const float r = Random01();
        int32_t face = 5;
        // Takes the first running total that reaches r: with totals 0, 0.25, 0.25, 0.75, 1, 1 a
        // draw of 0.5 picks face 3. A disabled face repeats the total before it and is passed
        // over; the test for above 0 does the same for leading ones when r is 0.
        for (int32_t i = 0; i < 5; ++i)
        {
            if (r <= entry.faceWeights[i] && entry.faceWeights[i] > 0.0f)
            {
                face = i;
                break;
            }
        }
        const float r1 = Random01();
        const float r2 = Random01();
        int32_t fa = 0;
        int32_t fb = 0;
        // The box is centred on X and Y but stands on Z = 0. Faces 0 and 1 are top and bottom, 2
        // and 4 the -Y and +Y sides, 3 and 5 the +X and -X sides; ComputeFaceWeights uses the same
        // numbering. The angles turn the upward axis to face out of the chosen side.
        switch (face)
        {
            case 0:
                point = Vec3{(r1 - 0.5f) * sx, (r2 - 0.5f) * sy, sz};
                break;
            case 1:
                point = Vec3{(r1 - 0.5f) * sx, (r2 - 0.5f) * sy, 0.0f};
                fa = 128;
                break;
            case 2:
                point = Vec3{(r1 - 0.5f) * sx, -0.5f * sy, r2 * sz};
                fa = 192;
                break;
            case 3:
                point = Vec3{0.5f * sx, (r1 - 0.5f) * sy, r2 * sz};
                fb = 64;
                break;
            case 4:
                point = Vec3{(r1 - 0.5f) * sx, 0.5f * sy, r2 * sz};
                fa = 64;
                break;
            default:
                point = Vec3{-0.5f * sx, (r1 - 0.5f) * sy, r2 * sz};
                fb = 192;
                break;
        }
        RotationFromAngles(0, fa, fb, frameRows);
        hasFrame = true;
        dir = Vec3{frameRows[2][0], frameRows[2][1], frameRows[2][2]};
        local[1] = static_cast<float>(fa);
        local[2] = static_cast<float>(fb);
    }
    else if (kind == CEmiterDef::SurfacePlane)
    {
        const float sx = curve(EmiterSurfaceScaleX);
        const float sy = curve(EmiterSurfaceScaleY);
        if (!e.planeMaskPoints.empty() && e.maskWidth > 0 && e.maskHeight > 0)
        {
            const int32_t picked = Draw31() % static_cast<int32_t>(e.planeMaskPoints.size());
            const int32_t packed = e.planeMaskPoints[static_cast<size_t>(picked)];
            // A mask point packs the column in the low 16 bits and the row in the high 16. The
            // unsigned cast stops a row of 32768 or more from turning negative in the shift.
            const auto column = static_cast<float>(packed & 0xFFFF);
            const auto row = static_cast<float>(static_cast<uint32_t>(packed) >> 16);
            // Maps the column to the plane's width and centres it: column 16 of 64 with sx 8 gives
            // 2 - 4 = -2.
            point.x = column * sx / static_cast<float>(e.maskWidth) - sx / 2.0f;
            point.y = row * sy / static_cast<float>(e.maskHeight) - sy / 2.0f;
        }
        else
        {
            const float r1 = Random01();
            const float r2 = Random01();
            point.x = sx * (r1 - 0.5f);
            point.y = (r2 - 0.5f) * sy;
        }
    }

    // Placement in the frame the particle definition asks for.
    const float s = def.gravity[1] * p->speedFactor;
    float emitRows[3][3];
    AnglesRotation(entry.angles, emitRows);
    const Vec3 emitPos{entry.position[0], entry.position[1], entry.position[2]};
    const bool curveTrajectory = def.trajectory == 1;
    float rotRows[3][3];
    bool makeRotation = false;
    const auto plus = [](const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; };
    const auto scaled = [](float k, const Vec3& v) { return Vec3{k * v.x, k * v.y, k * v.z}; };
    Vec3 pos{};
    Vec3 vel{};
    float ang[3] = {};
    // Applies the surface frame first and the emitter's turn after it; without a surface frame the
    // emitter's turn stands alone.
    const auto frameThenEmitter = [&]()
    {
        if (hasFrame)
            Compose(emitRows, frameRows, rotRows);
        else
            std::memcpy(rotRows, emitRows, sizeof(rotRows));
    };
    if (def.coordinates == 1 || def.coordinates == 2)
    {
        CShort3 ownerPos;
        uint8_t ownerAngles[3] = {0, 0, 0};
        // The owner's place matters when just one of the two definitions uses coordinates 1. These
        // are exactly the first two branches below; the third never reads the owner values.
        const bool needsOwner = (def.coordinates == 1) != (e.coordinates == 1);
        if (needsOwner)
            GetPlace(ownerPos, ownerAngles);
        // Owner coordinates are stored as signed shorts but mean 0 to 65535, so a stored -25536
        // must be read as 40000.
        const Vec3 ownerVec{static_cast<float>(static_cast<uint16_t>(ownerPos.x)),
                            static_cast<float>(static_cast<uint16_t>(ownerPos.y)),
                            static_cast<float>(static_cast<uint16_t>(ownerPos.z))};
        const Vec3 turned = TurnVector(emitRows, point);
        const Vec3 emitDir = TurnVector(emitRows, dir);
        makeRotation = curveTrajectory;
        frameThenEmitter();
        if (def.coordinates == 1 && e.coordinates != 1)
        {
            float ownerRows[3][3];
            RotationFromAngles(ownerAngles[0], ownerAngles[1], ownerAngles[2], ownerRows);
            // The emitter is placed relative to the owner, so its offset and direction are turned
            // by the owner before the owner's position is added. The angles are summed one by one
            // instead.
            pos = plus(ownerVec, TurnVector(ownerRows, plus(emitPos, turned)));
            vel = scaled(s, TurnVector(ownerRows, emitDir));
            for (int32_t i = 0; i < 3; ++i)
                ang[i] = static_cast<float>(ownerAngles[i]) + entry.angles[i] + local[i];
            if (makeRotation)
            {
                float inner[3][3];
                std::memcpy(inner, rotRows, sizeof(inner));
                Compose(ownerRows, inner, rotRows);
            }
        }
        else if (def.coordinates == 2 && e.coordinates == 1)
        {
            // The opposite change: the emitter's place already includes the owner's, so the
            // owner's position and angles are taken off. The offset itself is not turned.
            pos = plus(Vec3{emitPos.x - ownerVec.x, emitPos.y - ownerVec.y, emitPos.z - ownerVec.z}, turned);
            vel = scaled(s, emitDir);
            for (int32_t i = 0; i < 3; ++i)
                ang[i] = entry.angles[i] - static_cast<float>(ownerAngles[i]) + local[i];
        }
        else
        {
            pos = plus(emitPos, turned);
            vel = scaled(s, emitDir);
            for (int32_t i = 0; i < 3; ++i)
                ang[i] = entry.angles[i] + local[i];
        }
    }
    else
    {
        // For other coordinates values the particle stays in the emitter's own frame, and the
        // entry's position and angles are not applied here. rotRows is filled only if there is a
        // surface frame, which is also the one case here where makeRotation can become true.
        pos = point;
        vel = scaled(s, dir);
        for (int32_t i = 0; i < 3; ++i)
            ang[i] = local[i];
        if (hasFrame)
        {
            p->localOrientation = 1;
            makeRotation = curveTrajectory;
            std::memcpy(rotRows, frameRows, sizeof(rotRows));
        }
    }
    p->position[0] = pos.x;
    p->position[1] = pos.y;
    p->position[2] = pos.z;
    for (int32_t i = 0; i < 3; ++i)
        p->angles[i] = ang[i];
    if (curveTrajectory)
    {
        // The rotation stays null for a local particle without a surface frame. Velocity stays
        // zero on this path, as the curves supply the motion.
        if (makeRotation)
            p->rotation = new CParticleMatrix(rotRows);
    }
    else if (def.trajectory == 0)
    {
        p->velocity[0] = vel.x + def.gravity[3];
        p->velocity[1] = vel.y + def.gravity[4];
        p->velocity[2] = vel.z + def.gravity[5];
        // Trajectory 0 uses these two blend values for itself, replacing the random ones: the
        // second keeps the starting height, so the position must be set before this.
        p->blend[1] = 0.0f;
        p->blend[2] = p->position[2];
        if (def.orientFlag != 0)
        {
            // The angles come from whole velocity units: 3.9 counts as 3, and a component below 1
            // in size counts as 0.
            const int32_t vx = CreateTrunc(p->velocity[0]);
            const int32_t vy = CreateTrunc(p->velocity[1]);
            p->angles[0] = static_cast<float>(DirectionAngle(vx, vy));
            p->angles[1] = static_cast<float>(ElevationAngle(CreateTrunc(p->velocity[2]), HorizontalLength(vx, vy)));
            p->angles[2] = 0.0f;
        }
    }
    // Passes the count from before the new particle is appended, so an entry's first five
    // particles are always drawn.
    p->drawn = ThinningDrawn(entry, entry.particleCount, true);
    entry.Append(p);
    return 1;
}

// Weighs a box with one side of zero length. Faces i and j then coincide and are the only ones
// with area: both enabled share the weight equally, and one alone gets all of it. With neither
// enabled, the four faces in list have shrunk to edges and are weighed by edge length.
void CParticles::ComputeFlatFaceWeights(float (&w)[6], float a, float b, float c, int32_t mask, int32_t i, int32_t j,
                                        const int32_t (&list)[4])
{
    const bool hasI = (mask & (1 << i)) != 0;
    const bool hasJ = (mask & (1 << j)) != 0;
    if (hasI && hasJ)
    {
        w[i] = w[j] = 0.5f;
        return;
    }
    if (hasI || hasJ)
    {
        w[hasI ? i : j] = 1.0f;
        return;
    }
    // Edge lengths of the side faces of a flat box.
    float length[6] = {};
    // The value of i tells which side is zero: 0 means c, 3 means a, otherwise b. With a = 3, b =
    // 1 and faces 2 and 3 enabled, the weights become 0.75 and 0.25.
    if (i == 0)
        length[2] = length[4] = a, length[3] = length[5] = b;
    else if (i == 3)
        length[0] = length[1] = b, length[2] = length[4] = c;
    else
        length[0] = length[1] = a, length[3] = length[5] = c;
    float sum = 0.0f;
    for (const int32_t face : list)
    {
        if ((mask & (1 << face)) != 0)
            sum += length[face];
    }
    // Leaves the weights at zero, which CreateParticle's opening test reads as nothing to emit
    // from.
    if (sum == 0.0f)
        return;
    for (const int32_t face : list)
    {
        if ((mask & (1 << face)) != 0)
            w[face] = length[face] / sum;
    }
}

void CParticles::ComputeFaceWeights(float (&w)[6], float a, float b, float c, int32_t mask)
{
    // The branches below write just the faces that are enabled, so the rest must start at zero.
    for (float& value : w)
        value = 0.0f;
    if (c <= 0.0f)
        ComputeFlatFaceWeights(w, a, b, c, mask, 0, 1, {2, 3, 4, 5});
    else if (a <= 0.0f)
        ComputeFlatFaceWeights(w, a, b, c, mask, 3, 5, {0, 1, 2, 4});
    else if (b <= 0.0f)
        ComputeFlatFaceWeights(w, a, b, c, mask, 2, 4, {0, 1, 3, 5});
    else
    {
        const float area[6] = {a * b, a * b, c * a, c * b, c * a, c * b};
        if (mask == 63)
        {
            const float total = 2.0f * (a * b + c * a + c * b);
            for (int32_t i = 0; i < 6; ++i)
                w[i] = area[i] / total;
        }
        else
        {
            float sum = 0.0f;
            for (int32_t i = 0; i < 6; ++i)
            {
                if ((mask & (1 << i)) != 0)
                    sum += area[i];
            }
            if (sum > 0.0f)
            {
                for (int32_t i = 0; i < 6; ++i)
                {
                    if ((mask & (1 << i)) != 0)
                        w[i] = area[i] / sum;
                }
            }
        }
    }
    // Makes running totals for the pick in CreateParticle. A unit cube with faces 0 and 2 enabled
    // has weights 0.5, 0, 0.5, 0, 0, 0 and ends as 0.5, 0.5, 1, 1, 1, 1.
    for (int32_t i = 1; i < 6; ++i)
        w[i] += w[i - 1];
}

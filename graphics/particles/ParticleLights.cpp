// Lights of particle effects on the ground: one for each lit running emitter entry and one for each of the first
// drawn particles of a lit particle definition.
#include "core/CTimerTable.h"
#include "graphics/device/ByteAngles.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterDefs.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/terrain/TerrainLights.h"
#include "objects/CGeneric.h"

using namespace ParticleGeometry;

namespace
{

// Particles of one entry that may light the ground in a frame.
constexpr int32_t LitParticlesPerEntry = 10;

// Cuts toward zero, so -0.5 and 0.5 both give 0. There is no clamp: the value must fit an int32_t.
int32_t LightTrunc(float v)
{
    return static_cast<int32_t>(v);
}

// Builds a row-vector transform: the turn fills the upper rows and the translation sits in row 3,
// the row ComposedPoint reads back. The translation is in cells, so callers divide by 256 first.
Mat4 Frame(int32_t a, int32_t b, int32_t c, float x, float y, float z)
{
    float rows[3][3];
    RotationFromAngles(a, b, c, rows);
    Mat4 m;
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            m.m[i][j] = rows[i][j];
    }
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    m.m[3][3] = 1.0f;
    return m;
}

// The point (-y, x, z) / 256 of the current frame's parent, back in 1/256 cell.
void ComposedPoint(const Mat4& local, int32_t (&out)[3])
{
    // The push and pop bracket the composition, so the world in force before the call is in force
    // again after it.
    WorldTransform.Push();
    WorldTransform.ComposeWithParent(local);
    const Mat4& m = WorldTransform.GetWorld();
    out[0] = LightTrunc(m.m[3][0] * 256.0f);
    out[1] = LightTrunc(m.m[3][1] * 256.0f);
    out[2] = LightTrunc(m.m[3][2] * 256.0f);
    WorldTransform.Pop();
}

void TerrainLightSink(int32_t x, int32_t y, int32_t z, int32_t range, float r, float g, float b, float intensity)
{
    AddRadiusLight(x, y, z, range, r, g, b, intensity);
}

} // namespace

// Hands out the pointer by reference, so a caller can put another sink in place of the terrain
// one. Emitter and particle lights both go through it.
ParticleLightSink& ParticleLightTarget()
{
    static ParticleLightSink sink = &TerrainLightSink;
    return sink;
}

void CParticlesEmiter::AddLights(CGeneric* object)
{
    const CParticles* particles = ParticlesOf(object);
    if (particles == nullptr)
        return;
    const CShort3& p = object->GetPosition();
    const CByte3& d = object->GetDirection();
    // x and y are read as unsigned 16-bit values, so a stored -256 becomes 65280. z keeps its sign
    // here and is masked in AddLightsAt.
    const int32_t position[3] = {static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y), p.z};
    const uint8_t angles[3] = {d.x, d.y, d.z};
    AddLightsAt(*particles, position, angles);
}

void CParticlesEmiter::AddLightsAt(const CParticles& particles, const int32_t (&position)[3],
                                   const uint8_t (&angles)[3])
{
    if (ParticleSwitches().lights == 0)
        return;
    CTimerScope timer(GetParticleDrawTimers().lights);
    // The object's frame replaces the current world without a push, so it is still set when the
    // method returns. The mask keeps the height within its level: 8492 becomes 300.
    WorldTransform.SetWorld(Frame(angles[0], angles[1], angles[2], static_cast<float>(position[0]) / 256.0f,
                                  static_cast<float>(position[1]) / 256.0f,
                                  static_cast<float>(position[2] & 0x1FFF) / 256.0f));
    for (const CParticlesEntry& entry : particles.GetEntries())
    {
        if (entry.emitter == nullptr || entry.particle == nullptr)
            continue;
        // Pausing or stopping turns off the emitter's own light only; particles already in the
        // list still go through the loop below.
        if (entry.emitter->enableLight != 0 && particles.GetPaused() == 0 && particles.GetStopping() == 0)
            AddEmiterLight(particles, entry, *entry.emitter);
        const CParticleDef& def = *entry.particle;
        if (def.enableLight == 0)
            continue;
        // AddParticleLight reads the current world, so particles placed relative to their emitter
        // need the emitter's frame there first. An empty list skips the work.
        const bool pushed = def.coordinates == 0 && entry.first != nullptr;
        if (pushed)
        {
            WorldTransform.Push();
            const int32_t a = LightTrunc(entry.angles[0]);
            const int32_t b = LightTrunc(entry.angles[1]);
            const int32_t c = LightTrunc(entry.angles[2]);
            // With coordinates 1 the entry's position is already in the world, so its frame
            // replaces the object's; otherwise it is composed onto it.
            if (entry.emitter->coordinates == 1)
            {
                WorldTransform.SetWorld(Frame(a, b, c, entry.position[0] / 256.0f, entry.position[1] / 256.0f,
                                              LevelZ(entry.position[2]) / 256.0f));
            }
            else
            {
                WorldTransform.ComposeWithParent(Frame(a + 64, b, c, -entry.position[1] / 256.0f,
                                                       entry.position[0] / 256.0f, entry.position[2] / 256.0f));
            }
        }
        int32_t taken = 0;
        for (const CParticle* q = entry.first; q != nullptr && taken < LitParticlesPerEntry; q = q->next)
        {
            if (q->drawn == 0)
                continue;
            // Counted before the light test, so a drawn particle without a light uses up a place:
            // if three of the first ten drawn are unlit, at most seven lights result.
            ++taken;
            if (q->particle != nullptr && q->particle->enableLight != 0)
                AddParticleLight(*q, *q->particle);
        }
        if (pushed)
            WorldTransform.Pop();
    }
}

void CParticlesEmiter::AddEmiterLight(const CParticles& particles, const CParticlesEntry& entry,
                                      const CEmiterDef& emitter)
{
    if (particles.GetStepCounter() < entry.startStep)
        return;
    // A curve shorter than the run holds its last sample.
    const auto at = [&](int32_t slot)
    { return SampleAtStep(emitter.curves.samples[slot], emitter.curves.sampleFlags[slot], entry.stepInRun); };
    const float range = at(EmiterLightRange);
    const float intensity = at(EmiterLightIntensity);
    const float r = at(EmiterLightColorR);
    const float g = at(EmiterLightColorG);
    const float b = at(EmiterLightColorB);
    // Zero range, zero intensity or a black colour ends it here; one nonzero colour channel is
    // enough to go on.
    if (range == 0.0f || intensity == 0.0f || (r == 0.0f && g == 0.0f && b == 0.0f))
        return;
    int32_t point[3];
    if (emitter.coordinates == 1)
    {
        point[0] = LightTrunc(entry.position[0]);
        point[1] = LightTrunc(entry.position[1]);
        point[2] = LightTrunc(LevelZ(entry.position[2]));
    }
    else
    {
        // The local frame's own turn does not move its origin, so the other two angles can stay 0.
        ComposedPoint(Frame(LightTrunc(entry.angles[0]) + 64, 0, 0, -entry.position[1] / 256.0f,
                            entry.position[0] / 256.0f, entry.position[2] / 256.0f),
                      point);
    }
    ParticleLightTarget()(point[0], point[1], point[2], LightTrunc(range), r, g, b, intensity);
}

// Returns 1 when a light went to the sink and 0 when the curves give none at this age. Unless
// coordinates is 1, the caller must have set the frame the particle lives in.
int32_t CParticlesEmiter::AddParticleLight(const CParticle& p, const CParticleDef& def)
{
    const float range = AtAge(def, ParticleLightRange, p);
    const float intensity = AtAge(def, ParticleLightIntensity, p);
    const float r = AtAge(def, ParticleLightColorR, p);
    const float g = AtAge(def, ParticleLightColorG, p);
    const float b = AtAge(def, ParticleLightColorB, p);
    if (range == 0.0f || intensity == 0.0f || (r == 0.0f && g == 0.0f && b == 0.0f))
        return 0;
    Vec3 at{p.position[0], p.position[1], p.position[2]};
    // On this path p.position is only the base. The curve's offset is scaled, turned and added to
    // a local copy, as UpdateParticle does for its ground test; the particle is not changed.
    if (def.trajectory != 0 && (def.allTeselateZeroMask & 1) == 0)
    {
        Vec3 t = TrajectoryAt(def, p, p.age);
        t = Vec3{t.x * p.speedFactor, t.y * p.speedFactor, t.z * p.speedFactor};
        if (p.rotation != nullptr)
        {
            float rows[3][3];
            p.rotation->GetRows(rows);
            t = TurnVector(rows, t);
        }
        at = Vec3{at.x + t.x, at.y + t.y, at.z + t.z};
    }
    int32_t point[3];
    if (def.coordinates == 1)
    {
        point[0] = LightTrunc(at.x);
        point[1] = LightTrunc(at.y);
        point[2] = LightTrunc(LevelZ(at.z));
    }
    else
    {
        // The copied rotation has no effect on the point; only row 3, the particle's place in the
        // current frame, matters.
        Mat4 local = WorldTransform.GetWorld();
        local.m[3][0] = -at.y / 256.0f;
        local.m[3][1] = at.x / 256.0f;
        local.m[3][2] = at.z / 256.0f;
        ComposedPoint(local, point);
    }
    ParticleLightTarget()(point[0], point[1], point[2], LightTrunc(range), r, g, b, intensity);
    return 1;
}

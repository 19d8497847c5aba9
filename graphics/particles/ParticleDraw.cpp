// Drawing particle objects: each emitter entry placed in the world and its particles handed to their variants.
#include "graphics/particles/ParticleDraw.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CTimerTable.h"
#include "core/ConsoleNames.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/ByteAngles.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterDefs.h"
#include "graphics/particles/ParticleQuality.h"
#include "graphics/setup/GraphSetup.h"
#include "objects/CGeneric.h"

using namespace ParticleGeometry;

// The switches live in a function static, so they exist on first use and keep one address for the
// whole run; the console registration below depends on that, because it hands out pointers to the
// fields.
ParticleDrawSwitches& ParticleSwitches()
{
    static ParticleDrawSwitches switches;
    return switches;
}

int32_t& ParticlesDrawnCount()
{
    static int32_t count = 0;
    return count;
}

ParticleDrawTimers& GetParticleDrawTimers()
{
    static ParticleDrawTimers timers;
    return timers;
}

// Names and fields are paired by role, not by number order (Draw2 is the gradient, Draw7 the
// texture), so a changed pairing would show one phase's time under another's name.
void RegisterParticleDrawTimers()
{
    ParticleDrawTimers& t = GetParticleDrawTimers();
    CTimerTable& table = CTimerTable::Instance();
    table.Register("Particles_Draw2", &t.gradient);
    table.Register("Particles_Draw3", &t.meshes);
    table.Register("Particles_Draw8", &t.ground);
    table.Register("Particles_DrawL", &t.lights);
    table.Register("Particles_Draw6", &t.values);
    table.Register("Particles_Draw5", &t.turns);
    table.Register("Particles_Draw4", &t.placing);
    table.Register("Particles_Draw7", &t.texture);
}

void RegisterParticleDrawConsoleEntries()
{
    ParticleDrawSwitches& s = ParticleSwitches();
    struct Switch
    {
        const char* name;
        int32_t* target;
        const char* help;
    };
    // The table is local and gone after the call; what has to outlive it are the targets, which
    // point into the static switches. A new switch needs a field there and a row here.
    const Switch switches[] = {
        {ConsoleNames::ParticlesDraw, &s.draw, "Draws the particle effects (0 hides them)."},
        {ConsoleNames::ParticlesDrawFlag8, &s.drawFlag8, "Draws the particle effects drawn with a limit."},
        {ConsoleNames::ParticlesFaces, &s.faces, "Draws face particles, in the scene and on the screen."},
        {ConsoleNames::ParticlesMeshes, &s.meshes, "Draws mesh particles."},
        {ConsoleNames::ParticlesGround, &s.ground, "Draws particles lying on the ground."},
        {ConsoleNames::ParticlesTrails, &s.trails, "Draws particle trails."},
        {ConsoleNames::ParticlesLights, &s.lights, "Lets particle effects light the ground."},
    };
    for (const Switch& sw : switches)
    {
        CConsoleVar var;
        var.InitInt(sw.name, sw.target).SetRange(0, 1).SetDefault(1).SetHelp(sw.help);
        RegisterConsoleVar(var);
    }
}

namespace
{

// Drops the fraction towards zero: 63.9 gives 63 and -0.5 gives 0. Entry angles go through it to
// become whole steps of 256 to a turn.
int32_t DrawTrunc(float v)
{
    return static_cast<int32_t>(v);
}

// The change of projected depth for one cell towards the camera's eye, at the current world position.
float DepthGradient()
{
    CTimerScope timer(GetParticleDrawTimers().gradient);
    const CCamera& camera = CProjection::GetCurrentCamera();
    WorldTransform.Push();
    // Adding 128 is half a turn and the pitch changes sign, so the local z axis runs from the
    // object back to the eye: camera yaw 64 and pitch 10 become 192 and -10.
    WorldTransform.SetRotation(static_cast<int32_t>(camera.yawByte) + 128, -static_cast<int32_t>(camera.pitchByte),
                               0);
    const Vec4 a = WorldTransform.Transform(Vec3{0.0f, 0.0f, 0.0f});
    WorldTransform.Push();
    Mat4 local = MatrixIdentity();
    // Row 3 holds the translation, so this moves the second sample point one unit along that axis;
    // both samples are the origin of their own frame.
    local.m[3][2] = 1.0f;
    WorldTransform.ComposeWithParent(local);
    const Vec4 b = WorldTransform.Transform(Vec3{0.0f, 0.0f, 0.0f});
    // Two pops match the two pushes, the nested frame first, which gives the caller back the
    // transform it had.
    WorldTransform.Pop();
    WorldTransform.Pop();
    // A point with W 0 cannot be divided and keeps its raw z.
    const float d1 = a.w != 0.0f ? a.z / a.w : a.z;
    const float d2 = b.w != 0.0f ? b.z / b.w : b.z;
    return d2 - d1;
}

// The local frame of an entry placed in its parent's: translation (-y, x, z) / 256 and the rotation R(a + 64, b, c).
void ComposeEntry(const CParticlesEntry& entry, int32_t a, int32_t b, int32_t c)
{
    float rows[3][3];
    // The 64 is a quarter turn, matching the quarter turn that takes (x, y) to (-y, x) in the
    // translation below. Position (256, 512, 128) gives the translation (-2, 1, 0.5).
    RotationFromAngles(a + 64, b, c, rows);
    Mat4 local;
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            local.m[i][j] = rows[i][j];
    }
    local.m[3][0] = -entry.position[1] / 256.0f;
    local.m[3][1] = entry.position[0] / 256.0f;
    local.m[3][2] = entry.position[2] / 256.0f;
    local.m[3][3] = 1.0f;
    WorldTransform.ComposeWithParent(local);
}

// Overwrites translation and rotation instead of composing, so the enclosing frame has no
// influence and the caller must push first. Heights pass through LevelZ: 8447 becomes 256, which
// is one cell.
void PlaceEntryInWorld(const CParticlesEntry& entry, int32_t a, int32_t b, int32_t c)
{
    WorldTransform.SetTranslation(entry.position[0] / 256.0f, entry.position[1] / 256.0f,
                                  LevelZ(entry.position[2]) / 256.0f);
    WorldTransform.SetRotation(a, b, c);
}

void SetWorldRotation(int32_t a, int32_t b, int32_t c)
{
    WorldTransform.SetRotation(a, b, c);
}

} // namespace

// Answers null for a null object, for an object without a set and for a set of another class,
// since dynamic_cast gives null in the last two cases. Callers test only the result.
CParticles* ParticlesOf(CGeneric* object)
{
    if (object == nullptr)
        return nullptr;
    return dynamic_cast<CParticles*>(static_cast<CParticleSet*>(object->GetParticleSet()));
}

int32_t CParticlesEmiter::Draw(CGeneric* object, int32_t drawType, uint32_t flags)
{
    CParticles* particles = ParticlesOf(object);
    if (particles == nullptr)
        return 0;
    return DrawParticles(object, particles, drawType, static_cast<int32_t>(flags));
}

// Walks the entries in order: sets up the frame the entry needs, hands its particles to the trail,
// mesh, face or ground variant, then undoes the frame before the next entry. Each entry therefore
// starts from the object's own transform.
int32_t CParticlesEmiter::DrawParticles(CGeneric* object, CParticles* particles, int32_t argument, int32_t flags)
{
    const ParticleDrawSwitches& sw = ParticleSwitches();
    // Nothing has been pushed or changed yet, so leaving here needs no clean-up. With flags 8 the
    // call passes only if both draw and drawFlag8 are on.
    if (sw.draw == 0 || ((flags & ParticleDrawLimited) != 0 && sw.drawFlag8 == 0) ||
        (flags & ParticleDrawNothing) != 0 || particles == nullptr)
        return 0;
    CTimerScope timer(GetDeviceTimers().particlesDraw);
    // The object's own yaw and pitch are read before any entry alters the world rotation; they
    // serve for relative angles and for putting the rotation back.
    const int32_t d0 = WorldTransform.angles[0];
    const int32_t p0 = WorldTransform.angles[1];
    const float* sun = GraphSetupData().sun;
    const float tint[3] = {sun[0], sun[1], sun[2]};
    const CCamera& camera = CProjection::GetCurrentCamera();
    const auto yawByte = static_cast<int32_t>(camera.yawByte);
    const auto pitchByte = static_cast<int32_t>(camera.pitchByte);
    // Handed only to the mesh variant, so a call that meets no mesh particle answers 0.
    int32_t result = 0;
    // Shared by all trails of this call; the first marker passed with each segment keeps one trail
    // from using values of the one before.
    ParticleTrailContext kept;

    std::vector<CParticlesEntry>& entries = particles->GetEntries();
    float gradient = 0.0f;
    for (const CParticlesEntry& entry : entries)
    {
        // The gradient costs two transforms, so it is worked out once, and only if an entry has a
        // depth offset in face[0]. Type 3 does not count, as it uses face[0] as a local height.
        // This must run before the loop, while the transform is still the object's.
        if (entry.particle != nullptr && entry.particle->face[0] != 0.0f && entry.particle->type != 3)
        {
            gradient = DepthGradient();
            break;
        }
    }

    for (CParticlesEntry& entry : entries)
    {
        if (entry.emitter == nullptr || entry.particle == nullptr)
            continue;
        const CEmiterDef& e = *entry.emitter;
        const CParticleDef& def = *entry.particle;
        const bool listed = entry.first != nullptr;
        // Only entries with coordinates 0 and at least one particle get a frame of their own. The
        // same flag decides the Pop at the end, so each branch below that tests it has to push
        // exactly once.
        const bool pushed = def.coordinates == 0 && listed;
        const int32_t alpha = DrawTrunc(entry.angles[0]);
        const int32_t beta = DrawTrunc(entry.angles[1]);
        const int32_t phi = DrawTrunc(entry.angles[2]);
        bool restore = false;
        // Yaw for ground particles. Their entry frames are built without rotation and the turn
        // travels in this number instead.
        int32_t g = 0;
        if (def.type == 4)
        {
            if (pushed && e.coordinates == 1)
            {
                g = alpha;
                WorldTransform.Push();
                PlaceEntryInWorld(entry, 0, 0, 0);
            }
            else if (pushed)
            {
                // The yaws of entry and object add up here, as the world rotation is cleared:
                // alpha 40 on an object at 64 gives 104. Clearing comes before the push, so the
                // later Pop returns to a zero rotation and restore has to bring back d0 and p0.
                g = alpha + d0;
                SetWorldRotation(0, 0, 0);
                WorldTransform.Push();
                ComposeEntry(entry, 0, 0, 0);
                restore = true;
            }
            else if (def.coordinates == 2 && listed)
            {
                g = d0;
                SetWorldRotation(0, 0, 0);
                restore = true;
            }
        }
        else if (pushed && e.coordinates == 1)
        {
            WorldTransform.Push();
            // A set surface flag swaps the entry's own yaw or pitch for the camera's; the two are
            // chosen separately.
            PlaceEntryInWorld(entry, e.surface[1] != 0 ? yawByte : alpha, e.surface[2] != 0 ? pitchByte : beta, phi);
        }
        else if (pushed)
        {
            WorldTransform.Push();
            // This frame is composed with the object's, so the object's angle is taken off first:
            // camera yaw 200 on an object at 50 gives 150, and the object's turn adds the 50
            // again.
            ComposeEntry(entry, e.surface[1] != 0 ? yawByte - d0 : alpha, e.surface[2] != 0 ? pitchByte - p0 : beta,
                         phi);
        }
        else if (def.coordinates == 2 && listed && (e.surface[1] != 0 || e.surface[2] != 0))
        {
            // No frame is pushed here, so the rotation is changed in place and must be put back
            // after the entry.
            SetWorldRotation(e.surface[1] != 0 ? yawByte : d0, e.surface[2] != 0 ? pitchByte : p0, 0);
            restore = true;
        }

        // The first particle's definition decides for the whole list whether it is a trail, and
        // its settings are used for every segment.
        if (listed && entry.first->particle != nullptr && entry.first->particle->type == CParticleDef::TypeTrail)
        {
            const CParticleDef& trail = *entry.first->particle;
            int32_t first = 1;
            for (CParticle* q = entry.first; q != nullptr; q = q->next)
            {
                if (q->drawn == 0)
                {
                    ParticlesAddFrameCount(1);
                    continue;
                }
                // A segment joins two drawn particles and bridges the undrawn ones between. With
                // drawn flags 1, 0, 1, 1 the segments are 1-3 and 3-4; the last particle finds no
                // partner and ends the loop.
                CParticle* next = q->next;
                while (next != nullptr && next->drawn == 0)
                    next = next->next;
                if (next == nullptr)
                    break;
                ParticlesAddFrameCount(1);
                if (trail.trailKind != 0)
                {
                    if (DrawTrailRibbon(kept, entry, *q, *next, trail, first, flags, tint) != 0)
                        ParticlesDrawnCount() += trail.trailKind == 1 ? 1 : 2;
                }
                else
                {
                    // The strip also looks at the drawn particle beyond the segment; it is null on
                    // the last segment.
                    CParticle* after = next->next;
                    while (after != nullptr && after->drawn == 0)
                        after = after->next;
                    if (DrawTrailStrip(kept, entry, *q, *next, after, trail, first, flags, tint) != 0)
                        ParticlesDrawnCount() += 1;
                }
                // Cleared once a segment has been handed over, even if the variant reported
                // nothing drawn.
                first = 0;
            }
        }
        else if (listed)
        {
            CParticle* q = entry.first;
            while (q != nullptr && q->drawn == 0)
                q = q->next;
            int32_t walked = 0;
            while (q != nullptr)
            {
                const CParticleDef* pd = q->particle;
                int32_t drawn = 0;
                if (pd != nullptr)
                {
                    // The variant follows the particle's own definition, while the frame above
                    // came from the entry's. A particle without a definition draws nothing but is
                    // still counted as walked.
                    if (pd->type == 0)
                        drawn = DrawMeshParticle(object, entry, *q, *pd, argument, flags, result);
                    else if (pd->type >= 1 && pd->type <= 3)
                        drawn = DrawFaceParticle(entry, *q, *pd, flags, tint, gradient);
                    else if (pd->type == 4 && (flags & ParticleDrawFlush) == 0)
                        drawn = DrawGroundParticle(entry, *q, *pd, g, flags, tint);
                }
                if (drawn != 0)
                    ParticlesDrawnCount() += 1;
                ParticlesAddFrameCount(1);
                ++walked;
                // The limit counts particles visited, not those reported drawn, and starts anew
                // for each entry. The break leaves only this loop, so the pop and the restore
                // below still run.
                if ((flags & ParticleDrawLimited) != 0 && walked >= ParticleDrawLimit)
                    break;
                q = q->next;
                while (q != nullptr && q->drawn == 0)
                {
                    ParticlesAddFrameCount(1);
                    q = q->next;
                }
            }
        }
        if (pushed)
            WorldTransform.Pop();
        // Has to follow the Pop, which would otherwise replace the rotation set here.
        if (restore)
            SetWorldRotation(d0, p0, 0);
    }
    if ((flags & ParticleDrawFlush) != 0)
        GraphDriver.GraphFlushParticles(1, 0);
    return result;
}

// Draws faces with a screen point as the origin. It sets translation and rotation outright, so the
// caller's are not kept, and it answers 0 on every path.
int32_t CParticlesEmiter::DrawParticlesOnScreen(CParticles* particles, float sx, float sy)
{
    if (ParticleSwitches().faces == 0 || particles == nullptr)
        return 0;
    WorldTransform.SetTranslation(sx, sy, 0.0f);
    WorldTransform.SetRotation(0, 0, 0);
    const float* sun = GraphSetupData().sun;
    const float tint[3] = {sun[0], sun[1], sun[2]};
    for (CParticlesEntry& entry : particles->GetEntries())
    {
        if (entry.emitter == nullptr || entry.particle == nullptr)
            continue;
        // Same frame rule as in the scene, but with the entry's own angles throughout: the
        // emitter's surface flags are not consulted.
        const bool pushed = entry.particle->coordinates == 0 && entry.first != nullptr;
        if (pushed)
        {
            WorldTransform.Push();
            const int32_t a = DrawTrunc(entry.angles[0]);
            const int32_t b = DrawTrunc(entry.angles[1]);
            const int32_t c = DrawTrunc(entry.angles[2]);
            if (entry.emitter->coordinates == 1)
                PlaceEntryInWorld(entry, a, b, c);
            else
                ComposeEntry(entry, a, b, c);
        }
        for (CParticle* q = entry.first; q != nullptr; q = q->next)
        {
            if (q->particle != nullptr && DrawScreenFaceParticle(entry, *q, *q->particle, tint) != 0)
                ParticlesDrawnCount() += 1;
        }
        if (pushed)
            WorldTransform.Pop();
    }
    GraphDriver.GraphFlushParticles(1, 0);
    return 0;
}

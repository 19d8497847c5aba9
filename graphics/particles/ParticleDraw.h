#pragma once

#include "graphics/device/Math3D.h"

#include <cstdint>
#include <vector>

class CGeneric;
class CPlacedParticles;
class CParticle;
class CParticles;
class CParticleDef;
class CParticlesEntry;

// The console switches of particle drawing (1 on, the default).
struct ParticleDrawSwitches
{
    int32_t draw = 1;      // all particle drawing
    int32_t drawFlag8 = 1; // the calls with flag 8
    int32_t faces = 1;     // faces, in the scene and on the screen
    int32_t meshes = 1;
    int32_t ground = 1;
    int32_t trails = 1;    // ribbons and strips
    int32_t lights = 1;    // emitter and particle lights
};
ParticleDrawSwitches& ParticleSwitches();
void RegisterParticleDrawConsoleEntries();

// Phases of particle drawing measured by the profiler.
struct ParticleDrawTimers
{
    uint64_t gradient = 0; // "Particles_Draw2": the depth gradient and each single projection
    uint64_t meshes = 0;   // "Particles_Draw3"
    uint64_t ground = 0;   // "Particles_Draw8"
    uint64_t lights = 0;   // "Particles_DrawL"
    uint64_t values = 0;   // "Particles_Draw6": colour, position, angles and geometry of a particle
    uint64_t turns = 0;    // "Particles_Draw5": a trajectory turned by the particle's emission frame
    uint64_t placing = 0;  // "Particles_Draw4": placing and projecting
    uint64_t texture = 0;  // "Particles_Draw7": texture coordinates, depth offsets and trail edges
};
ParticleDrawTimers& GetParticleDrawTimers();
void RegisterParticleDrawTimers();

// Where particle effects add their lights (the terrain's radius lights; tests record them): position (1/256 cell),
// range, red, green, blue, intensity.
using ParticleLightSink = void (*)(int32_t x, int32_t y, int32_t z, int32_t range, float r, float g, float b,
                                   float intensity);
ParticleLightSink& ParticleLightTarget();

// The particle object of a game object, or null.
CParticles* ParticlesOf(CGeneric* object);

// Particle objects without an owner that the frame draws after the dynamic objects of a view (flags 3), each at its
// own place. Their keeper lists and unlists them while it holds the frame (no references are kept).
std::vector<CPlacedParticles*>& SceneParticles();
// Draws a particle object without owner at its place with flags 3; the world transform is left as it was.
int32_t DrawPlacedParticles(CPlacedParticles& particles);

// Particles the variants reported as drawn since the frame last cleared the count ("draw" of the report).
int32_t& ParticlesDrawnCount();

// Call flags of CParticlesEmiter::DrawParticles.
enum ParticleDrawFlags : int32_t
{
    ParticleDrawFlush = 1,   // flush the batches at the end; no ground particles; no sun tint
    ParticleDrawMeshArg = 2, // handed on to mesh particles
    ParticleDrawNothing = 4,
    ParticleDrawLimited = 8, // gated by its switch; at most ParticleDrawLimit particles an entry
};
inline constexpr int32_t ParticleDrawLimit = 21;
inline constexpr float ParticleColourScale = 255.0f;

// What the trail variants keep of the later particle of a segment for the next one. It lives for one dispatcher
// call; the first segment of every trail computes everything again.
struct ParticleTrailContext
{
    // ribbon
    float ribbonColour[4] = {};
    Vec3 ribbonPosition;
    int32_t ribbonYaw = 0;
    int32_t ribbonPitch = 0;
    int32_t ribbonRoll = 0;
    float ribbonEdges[4][4] = {}; // B+, B-, B+', B-'
    // strip
    float stripColour[4] = {};
    Vec3 stripPositions[2]; // P1, P2
    float stripCentres[2][4] = {};
    float stripRadii[2] = {};
    float stripEdges[2][4] = {}; // P1's two edges
};

// The pure geometry of the particle variants, in the particle's own units.
namespace ParticleGeometry
{
// trunc(z) above 8191 lowers z by 8191: the upper level's heights start again above the ground level's.
float LevelZ(float z);
// Texture rectangle of frame f in a grid of columns x rows: u0, u1, vt, vb. A grid of 0 columns or rows counts as
// one, a negative frame as frame 0.
void FrameRect(int32_t frame, int32_t columns, int32_t rows, float (&uv)[4]);
// The 3 (triangle) or 4 (quad) local vertices of a face of `type` 1 to 3; answers the count.
int32_t FaceVertices(const CParticleDef& def, int32_t type, float sx, float sy, int32_t spin, Vec3 (&out)[4]);
// The frame of channel 0 of a mesh particle: (age + frame) remainder the frame count (1 when 0), never negative.
int32_t MeshFrame(int32_t age, int32_t frame, int32_t frameCount);
// Yaw and pitch of an oriented particle from the trajectory at its age and the neighbouring age; the pitch of a
// face (mesh = false) or a mesh particle.
void MotionAngles(const CParticleDef& def, const CParticle& p, bool mesh, int32_t& yaw, int32_t& pitch);
// The mean of two angle bytes along the shorter side of the joint (strip trails).
int32_t MeanAngle(int32_t a, int32_t b);
// The curve value of a light or trajectory slot at the particle's age.
float AtAge(const CParticleDef& def, int32_t slot, const CParticle& p);
// Min(age) + Max(age) x blend, or Min alone when the pair's linked value is set.
float Pair(const CParticleDef& def, int32_t minSlot, int32_t linked, float blend, const CParticle& p);
// The colour of the common step 1 (scaled to 0..255); false when the colour curves give alpha 0.
bool Colour(const CParticleDef& def, const CParticle& p, bool tinted, const float (&tint)[3], float (&out)[4]);
// The trajectory offset of a particle, before the speed factor.
Vec3 TrajectoryAt(const CParticleDef& def, const CParticle& p, int32_t age);
// The position of the common step 2; entryTurn: turned by the entry's direction when its emitter asks for it.
Vec3 Position(const CParticlesEntry& entry, const CParticle& p, const CParticleDef& def, bool entryTurn);
void Size(const CParticleDef& def, const CParticle& p, float& sx, float& sy);
// Pushes the world transform and places a particle at a position with the rotation R(a, b, c) (a + 64 and
// composed with the enclosing frame when not in world coordinates).
void Place(const CParticleDef& def, const Vec3& position, int32_t a, int32_t b, int32_t c);
// Screen x, screen y, depth Z / W and W of a point through the world transform.
void Project(const Vec3& point, float (&out)[4]);
// world = C x world, C the camera-facing rotation of the current camera (the world rotation first set to R(0,0,0)).
void FaceCameraRotation();
} // namespace ParticleGeometry

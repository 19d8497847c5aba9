#pragma once

#include "core/CStr.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/particles/EmiterDefs.h"

#include <cstdint>

class CGeneric;
class CParticle;
class CParticles;
class CParticlesEntry;
struct ParticleTrailContext;

// A particle emitter (mesh kind 2): the description of a particle effect as lists of emitter definitions, particle
// definitions and pairs binding one of each. It holds no geometry and no running state. Read from a binary mesh or
// from a "ParticlesEmiter" definition text, then its textures, plane masks and particle meshes are resolved.
class CParticlesEmiter : public CMesh
{
public:
    static constexpr int32_t DefaultGameRate = 20;

    CParticlesEmiter();
    ~CParticlesEmiter() override;

    // The base header, then the definitions; 1 ok, 0 failure.
    int LoadBinary(CStream& stream) override;
    // The base header, the compaction, then the definitions; 1 ok, 0 failure (the compaction stays done).
    int SaveBinary(CStream& stream) override;
    // The definition text after its first line "ParticlesEmiter", then the resolution; 1 ok, 0 failure.
    int LoadText(CStream& stream);
    // Emitters occupy no cells: cell flags, footprint words and turned cell flags become 0.
    void ClearBase();
    // Drops the pairs naming an emitter or particle that does not exist and then every emitter and particle no
    // pair uses; the remaining pairs are renumbered.
    void Compact();
    // Plane masks, particle textures and particle meshes of the definitions as loaded.
    void ResolveResources();
    // Plane masks again and the particle textures pointed at the current mesh texture folders.
    void ResolveTextures() override;
    // The emitter's mask texture and its points.
    void LoadPlaneMask(CEmiterDef& emiter);
    // Whether the first particle definition is a trail.
    bool IsTrail() const;
    // Emitters draw through their particle objects, not as meshes.
    int32_t HitTest(CGeneric* object) override;
    // Empties the three lists.
    void ClearLists();
    // Whether a pair names an emitter and a particle that exist (no other pair does anything).
    bool IsUsable(const CPairParticleEmiter& pair) const;
    // The emission length and the endless flag the game logic reads, from the usable pairs.
    void UpdateEmitterInfo();
    // Resizes the effect in place by a factor: the sizes of the shapes and particles, and the trajectory curves,
    // which also go from 1/256 cell to cells. A second call scales again.
    void Scale(float factor);

    // The particle object of the object, drawn with DrawParticles; 0 without one.
    int32_t Draw(CGeneric* object, int32_t drawType, uint32_t flags) override;
    // The lights of the object's particle object at the object's placement.
    void AddLights(CGeneric* object) override;
    // Draws a particle object into the scene (flags: ParticleDrawFlags); the OR of the mesh particles' results.
    int32_t DrawParticles(CGeneric* object, CParticles* particles, int32_t argument, int32_t flags);
    // Draws a particle object at a screen position; leaves the world matrix there. Always 0.
    int32_t DrawParticlesOnScreen(CParticles* particles, float sx, float sy);
    // The variants: 1 drawn or queued, 0 not.
    int32_t DrawFaceParticle(const CParticlesEntry& entry, const CParticle& p, const CParticleDef& def, int32_t flags,
                             const float (&tint)[3], float gradient);
    int32_t DrawScreenFaceParticle(const CParticlesEntry& entry, const CParticle& p, const CParticleDef& def,
                                   const float (&tint)[3]);
    int32_t DrawMeshParticle(CGeneric* object, const CParticlesEntry& entry, const CParticle& p,
                             const CParticleDef& def, int32_t argument, int32_t flags, int32_t& result);
    int32_t DrawGroundParticle(const CParticlesEntry& entry, const CParticle& p, const CParticleDef& def, int32_t g,
                               int32_t flags, const float (&tint)[3]);
    int32_t DrawTrailRibbon(ParticleTrailContext& kept, const CParticlesEntry& entry, const CParticle& a,
                            const CParticle& b, const CParticleDef& def, int32_t first, int32_t flags,
                            const float (&tint)[3]);
    int32_t DrawTrailStrip(ParticleTrailContext& kept, const CParticlesEntry& entry, const CParticle& p0,
                           const CParticle& p1, const CParticle* p2, const CParticleDef& def, int32_t first,
                           int32_t flags, const float (&tint)[3]);
    // The lights of a particle object placed at a map position (1/256 cell) with three angle bytes.
    void AddLightsAt(const CParticles& particles, const int32_t (&position)[3], const uint8_t (&angles)[3]);
    void AddEmiterLight(const CParticles& particles, const CParticlesEntry& entry, const CEmiterDef& emitter);
    int32_t AddParticleLight(const CParticle& p, const CParticleDef& def);

    CStr name; // the name of the text's "ParticlesEmiter" line
    CStr comment;
    CRefSerializableArray<CEmiterDef> emitters;
    CRefSerializableArray<CParticleDef> particles;
    CRefSerializableArray<CPairParticleEmiter> pairs;
    int32_t gameRate = DefaultGameRate;
};

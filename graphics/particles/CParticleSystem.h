#pragma once

#include "graphics/services/CParticleSet.h"

// The particle service of this program: game objects whose mesh is an emitter mesh get particle objects; meshes the
// graphics subsystem did not load (the registry's placeholders) keep the tick counters.
class CParticleSystemService : public CParticleService
{
public:
    CParticleSet* Setup(CGeneric* owner, CMeshInfo* mesh) override;
    CParticleSet* CreateEmpty(CGeneric* owner, CMeshInfo* mesh) override;
};

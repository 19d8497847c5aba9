#pragma once

#include "graphics/meshes/CMesh.h"

#include <cstdint>

// A particle emitter (mesh kind 2). Only the mesh side exists yet: reading emitter definitions, binary or text,
// comes with the particle system and fails until then.
class CParticlesEmiter : public CMesh
{
public:
    CParticlesEmiter();

    int LoadBinary(CStream& stream) override;
    // The definition text after its first line "ParticlesEmiter".
    int LoadText(CStream& stream);
    // Emitters occupy no cells: cell flags, footprint words and turned cell flags become 0.
    void ClearBase();
};

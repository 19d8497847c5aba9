#pragma once

#include "graphics/meshes/CMesh.h"

#include <cstdint>

// A dynamic special effect (mesh kind 1): explosions, tracks, beams and the like. Only the mesh side exists yet:
// reading effect definitions, binary or text, comes with the effect meshes and fails until then.
class CMeshEffect : public CMesh
{
public:
    CMeshEffect();

    int LoadBinary(CStream& stream) override;
    // The definition text after its first line "Dynamic".
    int ReadText(CStream& stream);
};

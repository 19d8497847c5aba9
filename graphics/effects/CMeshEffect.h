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

    // The definition's "Layer" (0..11: when among the dynamic objects it is drawn) and its effect type (10 is the
    // electrical cannon's beam, drawn while its target is in view).
    int32_t m_nLayer = 0;
    int32_t m_nEffectType = 0;
    // A layer outside 0..11 has been reported.
    bool m_bLayerReported = false;
};

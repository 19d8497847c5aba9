#pragma once

#include "graphics/meshes/CMeshCacheService.h"

// What the game logic asks of graphics, answered by this program's graphics subsystem: installed for the run of the
// game, the previous services put back afterwards.
class CGraphicsServices
{
public:
    CGraphicsServices();
    ~CGraphicsServices();
    CGraphicsServices(const CGraphicsServices&) = delete;
    CGraphicsServices& operator=(const CGraphicsServices&) = delete;

private:
    CMeshCacheService m_meshes;
    CMeshService* m_previousMeshes;
};

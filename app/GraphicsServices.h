#pragma once

#include "graphics/frame/ModelViews.h"
#include "graphics/meshes/CMeshCacheService.h"
#include "graphics/particles/CParticleSystem.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CRenderHooks.h"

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
    // The texture manager installs itself as the texture service; it goes last, after the meshes that hold textures.
    CTextureManager m_textures;
    CMeshCacheService m_meshes;
    CMeshService* m_previousMeshes;
    CParticleSystemService m_particles;
    CParticleService* m_previousParticles;
    // The frame's placement previews answer the game logic's preview table.
    CPreviewTable* m_previousPreviews;
    // Interface windows draw their models through the model views.
    CModelViewDrawing m_modelViews;
    TServiceInstall<CInterfaceMeshDrawing> m_installModelViews{&m_modelViews};
};

#include "app/GraphicsServices.h"

#include "core/TService.h"
#include "graphics/frame/CPlacementPreviews.h"

CGraphicsServices::CGraphicsServices()
    : m_previousMeshes(TService<CMeshService>::Install(&m_meshes)),
      m_previousParticles(TService<CParticleService>::Install(&m_particles)),
      m_previousPreviews(TService<CPreviewTable>::Install(&PlacementPreviews()))
{
}

CGraphicsServices::~CGraphicsServices()
{
    // The previews hold meshes of the cache and game objects: they go while both are there.
    PlacementPreviews().Clear();
    TService<CPreviewTable>::Install(m_previousPreviews);
    TService<CParticleService>::Install(m_previousParticles);
    TService<CMeshService>::Install(m_previousMeshes);
}

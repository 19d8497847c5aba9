#include "app/GraphicsServices.h"

#include "core/TService.h"

CGraphicsServices::CGraphicsServices()
    : m_previousMeshes(TService<CMeshService>::Install(&m_meshes)),
      m_previousParticles(TService<CParticleService>::Install(&m_particles))
{
}

CGraphicsServices::~CGraphicsServices()
{
    TService<CParticleService>::Install(m_previousParticles);
    TService<CMeshService>::Install(m_previousMeshes);
}

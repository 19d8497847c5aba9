#include "app/GraphicsServices.h"

CGraphicsServices::CGraphicsServices() : m_previousMeshes(TService<CMeshService>::Install(&m_meshes)) {}

CGraphicsServices::~CGraphicsServices()
{
    TService<CMeshService>::Install(m_previousMeshes);
}

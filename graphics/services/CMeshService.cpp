/*
 * Forwards mesh calls to the one shared registry, so a reference taken by Get or AddRef and
 * dropped by Release is counted on the same record.
 */
#include "graphics/services/CMeshService.h"

#include "graphics/services/CMeshRegistry.h"

CMeshInfo* CMeshService::Get(const char* name, int32_t number)
{
    return CMeshRegistry::Instance().Get(name, number);
}

int32_t CMeshService::Release(CMeshInfo* mesh)
{
    return CMeshRegistry::Instance().Release(mesh);
}

int32_t CMeshService::AddRef(CMeshInfo* mesh)
{
    return CMeshRegistry::Instance().AddRef(mesh);
}

void CMeshService::ReleasePreloaded() {}

int32_t CMeshService::Reload(CMeshInfo*)
{
    return 0;
}

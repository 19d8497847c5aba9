#pragma once

#include "graphics/services/CMeshService.h"

// The mesh service the game logic calls, answered by the mesh cache: the record of a cached mesh, loaded on first
// use. A "Dev\..." name that no mesh file answers is the built-in placeholder of the development data.
class CMeshCacheService : public CMeshService
{
public:
    CMeshInfo* Get(const char* name, int32_t number) override;
    int32_t Release(CMeshInfo* mesh) override;
    int32_t AddRef(CMeshInfo* mesh) override;
};

#include "graphics/services/CParticleSet.h"

#include "core/TService.h"
#include "objects/effects/CParticleTimer.h"

CParticleSet* CParticleService::Setup(CGeneric*, CMeshInfo* mesh)
{
    return CParticleTimer::SetupFromMesh(mesh);
}

CParticleSet* CParticleService::CreateEmpty(CGeneric*, CMeshInfo*)
{
    return new CParticleTimer();
}

CParticleService& ParticleService()
{
    return TService<CParticleService>::Get();
}

CParticleSet* ParticlesSetup(CGeneric* owner, CMeshInfo* mesh)
{
    return ParticleService().Setup(owner, mesh);
}

CParticleSet* ParticlesLoad(CGeneric* owner, CMeshInfo* mesh, CStream& stream, int32_t form, bool& ok)
{
    CParticleSet* set = ParticleService().CreateEmpty(owner, mesh);
    ok = set != nullptr && set->LoadForm(stream, form) != 0;
    if (!ok)
    {
        delete set;
        return nullptr;
    }
    set->Rebind(mesh);
    return set;
}

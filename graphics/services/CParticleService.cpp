/*
 * Makes, saves and loads an owner's particle set through the installed service. The form word
 * written ahead of a set tells the reader both whether one follows and which form to read.
 */
#include "graphics/services/CParticleSet.h"

#include "app/state/GameFlowValues.h"
#include "core/CStream.h"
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
    // A set that failed to load is deleted here, so the caller gets null and has nothing to free.
    if (!ok)
    {
        delete set;
        return nullptr;
    }
    set->Rebind(mesh);
    return set;
}

bool WriteOwnedParticles(CStream& stream, CParticleSet* set, bool keepEndless)
{
    bool present = set != nullptr;
    if (present && !keepEndless && g_bSaveSkipsEndlessEffects != 0 && set->IsEndlessRunning())
        present = false;
    // A skipped endless effect is written as 0 too, and so reads back as a null set with success.
    stream.WriteInt(present ? set->GetFormWord() : 0);
    if (present && set->Save(stream) == 0)
        return false;
    return stream.IsGood();
}

bool ReadOwnedParticles(CGeneric* owner, CMeshInfo* mesh, CStream& stream, CParticleSet*& set)
{
    // The old pointer is dropped without a delete, so the caller must not pass its only pointer to
    // a live set.
    set = nullptr;
    int32_t present = 0;
    stream.ReadInt(present);
    if (!stream.IsGood())
        return false;
    if (present == 0)
        return true;
    bool ok = false;
    set = ParticlesLoad(owner, mesh, stream, present, ok);
    return ok;
}

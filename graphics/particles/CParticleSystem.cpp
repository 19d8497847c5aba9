/*
 * Chooses the kind of particle object for a game object and registers the particle console
 * entries. Both factory methods ask EmitterOf whether the mesh is a loaded emitter mesh: if so
 * they make a CParticles, otherwise they hand the request to the base service. Setup fills the
 * object from the mesh, while CreateEmpty leaves it without entries or a mesh.
 */
#include "graphics/particles/CParticleSystem.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/ParticleQuality.h"

namespace
{

// A null mesh, a mesh info of another class and a mesh of another kind all answer null. The kind
// test is what justifies the static_cast.
CParticlesEmiter* EmitterOf(CMeshInfo* mesh)
{
    auto* info = dynamic_cast<CMesh::CInfo*>(mesh);
    CMesh* graphMesh = info != nullptr ? info->GetMesh() : nullptr;
    if (graphMesh == nullptr || graphMesh->GetKind() != CMesh::KindEmitter)
        return nullptr;
    return static_cast<CParticlesEmiter*>(graphMesh);
}

} // namespace

CParticleSet* CParticleSystemService::Setup(CGeneric* owner, CMeshInfo* mesh)
{
    CParticlesEmiter* emitter = EmitterOf(mesh);
    if (emitter == nullptr)
        return CParticleService::Setup(owner, mesh);
    auto* particles = new CParticles(owner);
    // Without a usable pair there is nothing to run, so the object is deleted and the caller gets
    // null, not an empty set.
    if (particles->SetupFromMesh(owner, emitter) == 0)
    {
        delete particles;
        return nullptr;
    }
    return particles;
}

CParticleSet* CParticleSystemService::CreateEmpty(CGeneric* owner, CMeshInfo* mesh)
{
    if (EmitterOf(mesh) == nullptr)
        return CParticleService::CreateEmpty(owner, mesh);
    return new CParticles(owner);
}

void RegisterParticleConsoleEntries()
{
    CConsoleVar step;
    // The step switch is bound by address, so the console changes the variable directly; the
    // budgets below go through setter functions.
    step.InitInt(ConsoleNames::ParticlesStep, &ParticlesStepSwitch())
        .SetRange(0, 1)
        .SetDefault(1)
        .SetHelp("Steps the particle effects (0 freezes them).");
    RegisterConsoleVar(step);
    struct Command
    {
        const char* name;
        CConsoleVar::IntCommand command;
        const char* help;
    };
    const Command commands[] = {
        {ConsoleNames::ParticlesBudgetOn, ParticlesSetBudgetOn, "Thins out new particles over the budget (0 off)."},
        {ConsoleNames::ParticlesBudget, ParticlesSetBudget, "The particles a frame aims at (10 or more)."},
        {ConsoleNames::ParticlesLowBudget, ParticlesSetLowBudget, "The budget of the low particle quality."},
        {ConsoleNames::ParticlesMediumBudget, ParticlesSetMediumBudget, "The budget of the medium particle quality."},
        {ConsoleNames::ParticlesHighBudget, ParticlesSetHighBudget, "The budget of the high particle quality."},
    };
    for (const Command& c : commands)
    {
        CConsoleVar var;
        var.InitCommandInt(c.name, c.command).SetHelp(c.help);
        RegisterConsoleVar(var);
    }
}

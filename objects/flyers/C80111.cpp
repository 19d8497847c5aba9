// Level markers: a cell marked for a player, shown on the minimap while the level editor runs.
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "graphics/services/CParticleSet.h"
#include "objects/flyers/FlyingObjects.h"

C80111::~C80111()
{
    delete m_pParticles;
}

uint32_t C80111::GetClassId() const
{
    return ClassIds::C80111;
}

int32_t C80111::GetMarkerKind() const
{
    // Kind 0 also stands for a marker without a type record or without this field.
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(flyerfields::MarkerKind, 0) : 0;
}

int32_t C80111::InitFromType(int32_t typeId)
{
    // The mesh the particles are built from is available only after the base call.
    const int32_t result = CActive::InitFromType(typeId);
    if (result == 0)
        return 0;
    delete m_pParticles;
    m_pParticles = m_pMesh != nullptr ? ParticlesSetup(this, m_pMesh) : nullptr;
    return result;
}

int32_t C80111::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                          int32_t registerFlag)
{
    CActive::CreatePos(cellX, cellY, level, alpha, value, registerFlag);
    UpdateMapVisibility(MapMark, cellX, cellY, level, 1);
    // The flag is set directly, as SetSelected ignores markers of this kind.
    if (GetMarkerKind() == KindAlwaysSelected)
        m_flags |= Flag3;
    return 1;
}

int32_t C80111::UnregisterNet(int32_t mode)
{
    // The minimap mark is removed before the base call, while the marker's cell and level are
    // still at hand.
    UpdateMapVisibility(MapMark, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), 0);
    return CActive::UnregisterNet(mode);
}

int32_t C80111::Step(int32_t)
{
    // Does no work in the game step; the particles advance in EditorStep instead.
    return 0;
}

int32_t C80111::EditorStep()
{
    // When the set has ended it is rebuilt from the mesh, so the marker's effect keeps repeating.
    if (m_pParticles != nullptr && m_pParticles->Step() == 0)
    {
        delete m_pParticles;
        m_pParticles = m_pMesh != nullptr ? ParticlesSetup(this, m_pMesh) : nullptr;
    }
    return 1;
}

void* C80111::GetParticleSet()
{
    return m_pParticles;
}

void C80111::SetSelected(int32_t selected, int32_t withVoice)
{
    // Neither selecting nor deselecting reaches the base class, so the state given in CreatePos
    // stays.
    if (GetMarkerKind() == KindAlwaysSelected)
        return;
    CActive::SetSelected(selected, withVoice);
}

void C80111::RefreshMinimap(int32_t draw)
{
    // Passing 1 draws the mark as CreatePos does, and 0 takes it away as UnregisterNet does.
    UpdateMapVisibility(MapMark, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), draw);
}

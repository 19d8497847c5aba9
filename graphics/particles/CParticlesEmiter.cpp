#include "graphics/particles/CParticlesEmiter.h"

#include "core/TraceLog.h"

#include <algorithm>
#include <iterator>

CParticlesEmiter::CParticlesEmiter() : CMesh(KindEmitter) {}

int CParticlesEmiter::LoadBinary(CStream&)
{
    TraceLog("Mesh %s: particle emitters are not read yet\n", m_strName.c_str());
    return 0;
}

int CParticlesEmiter::LoadText(CStream&)
{
    TraceLog("Mesh %s: particle emitter definitions are not read yet\n", m_strName.c_str());
    return 0;
}

void CParticlesEmiter::ClearBase()
{
    std::fill(std::begin(m_abyCellFlags), std::end(m_abyCellFlags), 0);
    std::fill(std::begin(m_adwFootprints), std::end(m_adwFootprints), 0);
    std::fill(std::begin(m_aqwRotatedFlags), std::end(m_aqwRotatedFlags), 0);
}

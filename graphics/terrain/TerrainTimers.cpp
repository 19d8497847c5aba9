/*
 * Measures the processor cycles spent in terrain and water drawing. The counters live in one
 * function-local static, so the addresses handed to the timer table stay valid for the run. A
 * CTerrainTimer reads the cycle counter when made and hands the difference to its counter when
 * stopped or destroyed.
 */
#include "graphics/terrain/TerrainTimers.h"

#include "core/CCycleCounter.h"
#include "core/CTimerTable.h"

TerrainTimers& GetTerrainTimers()
{
    static TerrainTimers timers;
    return timers;
}

void RegisterTerrainTimers()
{
    TerrainTimers& t = GetTerrainTimers();
    CTimerTable& table = CTimerTable::Instance();
    table.Register("GraphDrawMappedTexture", &t.drawMappedTexture);
    table.Register("GraphDrawMappedTextureUP", &t.drawMappedTextureUP);
    table.Register("GraphTerrainLightMap", &t.lightMap);
    table.Register("GraphSmoothFog", &t.smoothFog);
    table.Register("GraphCalcView", &t.calcView);
    table.Register("GraphDrawTerrainQuad", &t.drawTerrainQuad);
    table.Register("GraphDrawTerrainQuadUnlock", &t.drawTerrainQuadUnlock);
    table.Register("GraphDrawTerrainQuadDraw", &t.drawTerrainQuadDraw);
    table.Register("GraphDrawWaterQuad", &t.drawWaterQuad);
    // Registered for the report, never started.
    table.Register("GraphDrawTerrainQuadLock", &t.drawTerrainQuadLock);
    table.Register("GraphDrawWaterQuadUnlock", &t.drawWaterQuadUnlock);
    table.Register("GraphDrawWaterQuadDraw", &t.drawWaterQuadDraw);
    table.Register("GraphDrawWaterQuadLock", &t.drawWaterQuadLock);
    table.Register("GraphPrepareWater1", &t.prepareWater1);
}

// Keeps the counter's address, so the counter must outlive this object.
CTerrainTimer::CTerrainTimer(uint64_t& timer) : m_timer(&timer), m_begin(ReadTimeStampCounter()) {}

void CTerrainTimer::Stop()
{
    // A null pointer marks a stopped timer: the destructor after an explicit Stop adds nothing.
    if (m_timer == nullptr)
        return;
    // Begun at 1000 and stopped at 1500, the section counts 500 cycles.
    CTimerTable::Add(*m_timer, ReadTimeStampCounter() - m_begin);
    CTimerTable::CountMeasurement();
    m_timer = nullptr;
}

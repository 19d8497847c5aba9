#pragma once

#include <cstdint>

// The profiling timers of the terrain and water drawing.
struct TerrainTimers
{
    uint64_t drawMappedTexture = 0;
    uint64_t drawMappedTextureUP = 0;
    uint64_t lightMap = 0;
    uint64_t smoothFog = 0;
    uint64_t calcView = 0;
    uint64_t drawTerrainQuad = 0;
    uint64_t drawTerrainQuadUnlock = 0;
    uint64_t drawTerrainQuadDraw = 0;
    uint64_t drawWaterQuad = 0;
    uint64_t drawTerrainQuadLock = 0;
    uint64_t drawWaterQuadUnlock = 0;
    uint64_t drawWaterQuadDraw = 0;
    uint64_t drawWaterQuadLock = 0;
    // The water's wave textures refreshed.
    uint64_t prepareWater1 = 0;
};

TerrainTimers& GetTerrainTimers();
void RegisterTerrainTimers();

// A timed section of the terrain passes: adds its cycles to its timer.
class CTerrainTimer
{
public:
    explicit CTerrainTimer(uint64_t& timer);
    ~CTerrainTimer() { Stop(); }
    CTerrainTimer(const CTerrainTimer&) = delete;
    CTerrainTimer& operator=(const CTerrainTimer&) = delete;
    void Stop();

private:
    uint64_t* m_timer;
    uint64_t m_begin;
};

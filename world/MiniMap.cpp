#include "world/MiniMap.h"

#include "app/state/StubCalls.h"

namespace
{

CGamePlayer* s_player = nullptr;
CW* s_world = nullptr;

} // namespace

void MiniMapSetPlayer(CGamePlayer* player)
{
    s_player = player;
}

void MiniMapResetPlayer()
{
    s_player = nullptr;
}

CGamePlayer* MiniMapGetPlayer()
{
    return s_player;
}

void MiniMapSetWorld(CW* world)
{
    s_world = world;
}

void MiniMapForgetWorld(CW* world)
{
    if (s_world == world)
        s_world = nullptr;
}

CW* MiniMapGetWorld()
{
    return s_world;
}

void MiniMapRelease()
{
    s_world = nullptr;
    s_player = nullptr;
}

void MiniMapLoadTextures(int32_t legendString, int32_t sideColoursString)
{
    RecordStubCall("MiniMapLoadTextures %d %d", legendString, sideColoursString);
}

void MiniMapStep(int32_t flags)
{
    RecordStubCall("MiniMapStep %d", flags);
}

void MiniMapRedrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t, int32_t full)
{
    RecordStubCall("MiniMapRedrawRect %d %d %d %d %d", x1, y1, x2, y2, full);
}

void MiniMapDrawCell(int32_t kind, int32_t x, int32_t y, int32_t level)
{
    RecordStubCall("MiniMapDrawCell %d %d %d %d", kind, x, y, level);
}

uint32_t MiniMapWaterColor()
{
    // A deep blue until the minimap reads its legend.
    return 0x00204070;
}

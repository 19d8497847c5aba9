#include "world/MiniMap.h"

#include "app/state/StubCalls.h"
#include "core/CObjectArchive.h"
#include "players/CGamePlayer.h"
#include "world/CW.h"

namespace
{

CGamePlayer* s_player = nullptr;
CW* s_world = nullptr;
uint16_t s_viewerMask = 0;
uint16_t s_shownMask = 0xFFFF;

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
    s_viewerMask = 0;
    s_shownMask = 0xFFFF;
}

void MiniMapSetViewerMask(uint16_t mask)
{
    s_viewerMask = mask;
}

uint16_t MiniMapGetViewerMask()
{
    return s_viewerMask;
}

void MiniMapSetShownMask(uint16_t mask)
{
    s_shownMask = mask;
}

uint16_t MiniMapGetShownMask()
{
    return s_shownMask;
}

CInt4 MiniMapGetRect()
{
    return s_world != nullptr ? s_world->m_rect : CInt4();
}

void MiniMapDrawObject(int32_t kind, uint16_t ownerMask, int32_t colour, int32_t x, int32_t y, int32_t level,
                       int32_t show)
{
    RecordStubCall("MiniMapDrawObject %d %d %d %d %d %d %d", kind, ownerMask, colour, x, y, level, show);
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

void MiniMapDrawGameRect(const CInt4& rect, int32_t draw)
{
    RecordStubCall("MiniMapDrawGameRect %d %d %d %d %d", rect.left, rect.top, rect.right, rect.bottom, draw);
}

void MiniMapDrawCell(int32_t kind, int32_t x, int32_t y, int32_t level)
{
    RecordStubCall("MiniMapDrawCell %d %d %d %d", kind, x, y, level);
}

bool MiniMapHearsCells()
{
    return IsStubCallSinkSet();
}

uint32_t MiniMapWaterColor()
{
    // A deep blue until the minimap reads its legend.
    return 0x00204070;
}

void MiniMapSave(CStream& stream)
{
    auto& archive = static_cast<CObjectArchive&>(stream);
    MiniMapGetRect().Save(stream);
    // The shown part of the map: the whole map until the minimap scrolls.
    MiniMapGetRect().Save(stream);
    stream.WriteUShort(s_viewerMask).WriteUShort(s_shownMask);
    archive.WriteObjectRef(s_player);
    archive.WriteObjectRef(s_world);
}

void MiniMapLoad(CStream& stream)
{
    auto& archive = static_cast<CObjectArchive&>(stream);
    CInt4 rect;
    rect.Load(stream);
    rect.Load(stream);
    uint16_t viewer = 0;
    uint16_t shown = 0;
    stream.ReadUShort(viewer).ReadUShort(shown);
    CGamePlayer* player = nullptr;
    CW* world = nullptr;
    archive.ReadTypedObjectRef(player);
    archive.ReadTypedObjectRef(world);
    if (!stream.IsGood())
        return;
    s_viewerMask = viewer;
    s_shownMask = shown;
    s_player = player;
    s_world = world;
}

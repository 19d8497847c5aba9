#pragma once

#include "core/CInt4.h"

#include <cstdint>
#include <vector>

class CGamePlayer;
class CMiniMapView;
class CTexture;
class CW;

// The minimap module's state, shared by its source files (MiniMap.cpp attaches and keeps, MiniMapDraw.cpp draws).
// One instance for the program; it runs on whichever thread holds the frame semaphore, so it needs no lock.
struct SMiniMapState
{
    static constexpr int32_t Frames = 4;
    static constexpr int32_t LegendSize = 1024;
    static constexpr int32_t SideColourCount = 128;

    CMiniMapView* view = nullptr;
    CW* world = nullptr;
    CGamePlayer* player = nullptr;
    uint16_t ownMask = 0;
    // The mask map objects test the shroud of a cell against before they mark it (0 until set: every block).
    uint16_t objectViewerMask = 0;
    // All owners' marks until the first rebuild computes the mask.
    uint16_t shownMask = 0xFFFF;
    CInt4 region;
    CTexture* image = nullptr;
    uint32_t* frame[Frames] = {};
    int32_t size = 0;
    int32_t shift = 0;
    CInt4 dirtyRect[Frames];
    int32_t dirty[Frames] = {};
    // The world's terrain picture while flag bit 22 is set (one reference held), and its pixels.
    CTexture* picture = nullptr;
    const uint32_t* picturePixels = nullptr;
    int32_t pictureWidth = 0;
    CInt4 viewArea;
    CInt4 gameRect;
    int32_t gameRectShown = 0;
    // Sorted by unsigned key, duplicates allowed.
    std::vector<uint32_t> pendingCells;
    int32_t markSize = 1;
    int32_t markOffX = 0;
    int32_t markOffY = 0;
    uint16_t camX = 0;
    uint16_t camY = 0;
    uint32_t sideColours[SideColourCount] = {};
    uint32_t legend[LegendSize] = {};
    bool legendLoaded = false;
};

SMiniMapState& MiniMapModule();

// Whether drawing is allowed now: view, world and player set and no talk scene replayed.
bool MiniMapCanDraw();
// Grows a frame's dirty rectangle by a texel, or by a texel rectangle's two corners.
void MiniMapGrowDirty(int32_t frame, int32_t x, int32_t y);
void MiniMapGrowDirtyRect(int32_t frame, const CInt4& rect);
// Drops the held terrain picture.
void MiniMapReleasePicture();
// The game rectangle the frame shows: the editor's override while its switch is on, else the mission's.
CInt4 MiniMapTakeGameRect();

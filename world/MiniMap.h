#pragma once

#include "core/CInt4.h"

#include <cstdint>

class CGamePlayer;
class CStream;
class CW;

// The minimap as the game flow drives it. Least form: it keeps the player and the world it follows; its drawing
// calls record themselves.
void MiniMapSetPlayer(CGamePlayer* player);
void MiniMapResetPlayer();
CGamePlayer* MiniMapGetPlayer();
void MiniMapSetWorld(CW* world);
// Lets a world that is going go.
void MiniMapForgetWorld(CW* world);
CW* MiniMapGetWorld();
// Frees the images; the minimap follows nothing afterwards.
void MiniMapRelease();
// The minimap's part of a saved game (object archives only): its map rectangle and shown part, the viewer's and the
// shown players' masks, its player and its world.
void MiniMapSave(CStream& stream);
void MiniMapLoad(CStream& stream);
void MiniMapLoadTextures(int32_t legendString, int32_t sideColoursString);
// The incremental refresh.
void MiniMapStep(int32_t flags);
// With -1 for the four coordinates and full 1 the whole minimap.
void MiniMapRedrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t unused, int32_t full);
// Draws (1) or erases (0) the frame of the game rectangle.
void MiniMapDrawGameRect(const CInt4& rect, int32_t draw);
// A cell of the minimap's world changed (kind: 1 cell word, 2 height, 4 resources, 8 surface).
void MiniMapDrawCell(int32_t kind, int32_t x, int32_t y, int32_t level);
// Whether MiniMapDrawCell does anything now (its least form records itself while a stub-call sink listens): while
// it does not, a pass over many cells may leave its calls out.
bool MiniMapHearsCells();

// What map objects read of the minimap: the mask of the viewing player (0 until set), the mask of the players whose
// objects it shows (all until set) and the cell rectangle it shows (its world's, empty without one).
void MiniMapSetViewerMask(uint16_t mask);
uint16_t MiniMapGetViewerMask();
void MiniMapSetShownMask(uint16_t mask);
uint16_t MiniMapGetShownMask();
CInt4 MiniMapGetRect();
// Adds (show 1) or removes (show 0) the symbol of one object at a cell.
void MiniMapDrawObject(int32_t kind, uint16_t ownerMask, int32_t colour, int32_t x, int32_t y, int32_t level,
                       int32_t show);
// The water colour of the minimap and the terrain colour map, 0x00RRGGBB.
uint32_t MiniMapWaterColor();

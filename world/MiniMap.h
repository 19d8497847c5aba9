#pragma once

#include "core/CInt4.h"

#include <cstdint>

class CGamePlayer;
class CMiniMapView;
class CStream;
class CTexture;
class CW;

// The minimap picture: one world seen by one game player, one texel per cell of the world's rectangle, in the four
// frames of one texture: 0 the terrain colours as shown (brightened where the main camera looks), 1 the object marks
// and the frame of the game rectangle, 2 the terrain colours unbrightened, 3 a state word per texel. There is one
// minimap at a time; nothing is drawn while its view, its world or its player is missing, or while a talk scene is
// replayed. Only the changed rectangle of a frame is sent to the device, at each MiniMapStep.
//
// Colours are 32-bit words as the texture frames keep them (red in the low byte, alpha in the high byte).

// The state word of a texel (frame 3): the mark's colour in bits 0-23 and 28-31, the mark kind in bits 24-25 (0 none,
// 1 one object, 2 several), bit 26 where the game rectangle frame passes and bit 27 where the camera looks.
namespace minimapbits
{
inline constexpr uint32_t KindMask = 0x03000000;
inline constexpr uint32_t KindOne = 0x01000000;
inline constexpr uint32_t KindMany = 0x02000000;
inline constexpr uint32_t Frame = 0x04000000;
inline constexpr uint32_t InView = 0x08000000;
inline constexpr uint32_t Flags = 0x0F000000;
} // namespace minimapbits

// The world's minimap flag bits (CW::m_dwFlags).
namespace minimapflags
{
inline constexpr uint32_t ModeMask = 0x7;
inline constexpr uint32_t Resources = 0x8;
inline constexpr uint32_t Shroud = 0x10;
inline constexpr uint32_t SurfaceLevel = 0x20;
inline constexpr uint32_t TunnelLevel = 0x40;
inline constexpr uint32_t OwnSide = 0x100;
inline constexpr uint32_t Allies = 0x200;
inline constexpr uint32_t Neutral = 0x400;
inline constexpr uint32_t Enemies = 0x800;
inline constexpr uint32_t EveryObject = 0x1000;
inline constexpr uint32_t SmallKinds = 0x70000;
inline constexpr uint32_t Buildings = 0x80000;
inline constexpr uint32_t TerrainPicture = 0x400000;
inline constexpr uint32_t Deferred = 0x80000000;
} // namespace minimapflags

// Colour tables, loaded once by the game's start: the terrain legend (1024 colours) and the side colours (32 sides x
// 4 columns). The arguments are string ids naming the files ("Interface\Legend.tex", "Interface\SideCols.tex").
// 0 when a file cannot be loaded or holds too few texels.
int32_t MiniMapLoadColours(int32_t legendString, int32_t sideColoursString);
// Frees the picture and the terrain picture and forgets the view (the game ends).
void MiniMapRelease();
// The minimap's part of a saved game (object archives only): the camera area, the shown and own masks, the region,
// then the player and the world as object references.
void MiniMapSave(CStream& stream);
void MiniMapLoad(CStream& stream);

// (Re)creates the picture for the minimap's world: 64, 128 or 256 texels a side by the world's larger side.
void MiniMapCreateImage();
void MiniMapSetWorld(CW* world);
void MiniMapClearWorld();
// Lets a world that is going go (MiniMapClearWorld when it is the minimap's).
void MiniMapForgetWorld(CW* world);
// The world the player switches to; null picks the next world of the world table after the minimap's.
void MiniMapSwitchWorld(CW* world);
CW* MiniMapGetWorld();
void MiniMapSetPlayer(CGamePlayer* player);
void MiniMapResetPlayer();
CGamePlayer* MiniMapGetPlayer();
// The view that shows the picture (null while the interface shows none). Attaching is CMiniMapView's business.
CMiniMapView* MiniMapGetView();
void MiniMapSetView(CMiniMapView* view);

// Full rebuilds: MiniMapRefresh keeps the scale, MiniMapRedrawAll (1) also fits it; MiniMapCheckPicture rebuilds when
// the world's terrain picture was replaced.
void MiniMapRefresh();
void MiniMapRedrawAll(int32_t recomputeScale);
void MiniMapCheckPicture();
// Recolours one cell after a layer changed (kinds: 1 cell word, 2 heights, 4 resources, 8 surface). 1 when drawn.
int32_t MiniMapDrawCell(int32_t changeKinds, int32_t x, int32_t y, int32_t level);
// Whether cell changes are heard now (the minimap draws cells, or a stub-call sink listens): while they are not, a
// pass over many cells may leave its calls out.
bool MiniMapHearsCells();
// Adds (add 1) or removes (add 0) the mark of one object at a cell: its kind, whether the caller found it seen (the
// owner's mask), its colour side (0..31, 16 without owner) and whether it stands in a tunnel. 1 when handled.
int32_t MiniMapDrawObject(int32_t kind, uint16_t seen, int32_t side, int32_t x, int32_t y, int32_t tunnel, int32_t add);
// Legend colour the terrain renderer paints the world's terrain picture with.
uint32_t MiniMapGetPictureColour();
// The camera area: brightens what the current frame shows and restores the rest; clears a cell rectangle.
void MiniMapUpdateViewArea();
void MiniMapClearViewArea(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Redraws a cell rectangle (right and bottom exclusive; whole 4 x 4 blocks), or everything when left < 0; withCells
// also recolours the cells, else only the marks. 1 when done.
int32_t MiniMapRedrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t unused, int32_t withCells);
// The incremental refresh: redraws the blocks of removed marks, follows the camera, uploads the changed rectangles.
int32_t MiniMapStep();
// The mark size by scale (screen pixels per cell): 3 x 3 centred below 1, 2 x 2 below 2, else 1.
void MiniMapGetMarkSize(float scale, int32_t& size, int32_t& offY, int32_t& offX);
// Draws (1) or erases (0) the frame of a game rectangle; MiniMapUpdateGameRect replaces the shown one with the
// current game rectangle.
void MiniMapDrawGameRect(const CInt4& rect, int32_t draw);
void MiniMapUpdateGameRect();
// The mark size taken from the world's scale; true when it changed.
bool MiniMapUpdateMarkSize();

// What map objects read: the mask whose undiscovered blocks they leave unmarked (0 until set: none), the mask of the
// owners whose objects are marked (all until the first rebuild) and the region shown (empty without a world). Map
// signs follow these, so they stay as they are while players and worlds come and go.
void MiniMapSetViewerMask(uint16_t mask);
uint16_t MiniMapGetViewerMask();
// The minimap player's own mask, which the cell colours test the shroud against.
uint16_t MiniMapGetOwnMask();
void MiniMapSetShownMask(uint16_t mask);
uint16_t MiniMapGetShownMask();
CInt4 MiniMapGetRect();
// The water colour of the terrain colour map, 0x00RRGGBB: the legend's liquid colour once loaded.
uint32_t MiniMapWaterColor();

// Read-only looks at the picture for the view and for tests.
CTexture* MiniMapGetImage();
int32_t MiniMapGetSize();
// Pixel memory of frame 0..3 (null without a picture).
const uint32_t* MiniMapGetFrame(int32_t frame);
CInt4 MiniMapGetDirtyRect(int32_t frame);
bool MiniMapIsDirty(int32_t frame);
int32_t MiniMapGetPendingCount();
CInt4 MiniMapGetViewArea();
void MiniMapGetCameraCell(uint16_t& x, uint16_t& y);
void MiniMapSetCameraCell(uint16_t x, uint16_t y);
// The loaded tables.
uint32_t MiniMapGetLegend(int32_t index);
uint32_t MiniMapGetSideColour(int32_t index);

// The tunables (console variables under ConsoleNames::MiniMap*).
struct SMiniMapSettings
{
    int32_t refresh = 1;
    int32_t partialUploads = 1;
    int32_t followCamera = 1;
    int32_t dragZoom = 1;
    int32_t highlightBlue = 0;
    int32_t highlightGreen = 150;
    int32_t highlightRed = 0;
    int32_t highlightAlpha = 150;
};
SMiniMapSettings& MiniMapSettings();
void RegisterMiniMapConsoleVars();

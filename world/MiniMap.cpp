// The minimap's state, its colour tables, its picture's life and what follows the game flow: world, player, view,
// rebuilds and the saved-game part.
#include "world/MiniMap.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CObjectArchive.h"
#include "core/ConsoleNames.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "editor/services/CEditorService.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "players/CGamePlayer.h"
#include "script/mission/CAIW.h"
#include "world/CMiniMapView.h"
#include "world/CW.h"
#include "world/MiniMapState.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr uint32_t SideColourAlpha = 0xF0000000;
constexpr int32_t LargestTextureSize = 1024;
constexpr int32_t WorldSlots = 4;
constexpr int32_t LegendLiquid = 1013;
constexpr int32_t LegendPicture = 1014;
// The colour the terrain colour map uses until the legend is loaded: a deep blue, 0x00RRGGBB.
constexpr uint32_t DefaultWaterColour = 0x00204070;

// The one minimap state of the program. World, player and view are plain pointers that are dropped
// without a release, while image and picture hold texture references that are given back.
SMiniMapState s_miniMap;
SMiniMapSettings s_settings;

// Frames stay locked as long as the image lives, so they must be unlocked before the texture is
// released. Clearing the size with the image keeps "no image" and "size 0" in step.
void UnlockFrames(SMiniMapState& s)
{
    if (s.image != nullptr)
    {
        for (int32_t i = 0; i < SMiniMapState::Frames; ++i)
        {
            if (CTextureFrame* frame = s.image->GetFrame(i); frame != nullptr && s.frame[i] != nullptr)
                frame->Unlock();
        }
        TextureRelease(s.image);
    }
    s.image = nullptr;
    std::fill(std::begin(s.frame), std::end(s.frame), nullptr);
    s.size = 0;
    s.shift = 0;
}

// Copies frame 0 of a texture file's picture into `target`: exactly `words` texels (all of them when words is 0,
// up to `limit`). Answers the texels copied, 0 when the file cannot be loaded or holds too few.
int32_t CopyTableTexture(int32_t stringId, uint32_t* target, int32_t words, int32_t limit)
{
    CStr path;
    FormatResourcePath(path, stringId, nullptr);
    // No stand-in picture: a missing table is reported, not replaced by the default texture.
    CTexture* texture = TextureLoad(path, 0, nullptr, LargestTextureSize);
    if (texture == nullptr)
    {
        TraceLog("MiniMapLoadColours: \"%s\" cannot be loaded\n", path.c_str());
        return 0;
    }
    int32_t copied = 0;
    if (CTextureFrame* frame = texture->GetFrame(0); frame != nullptr)
    {
        const uint32_t* pixels = frame->Lock();
        // The smaller of the two counts is used, so a frame whose buffer is shorter than its width
        // times height is not read past its end.
        const int32_t available = std::min(frame->GetPixelWords(), frame->m_width * frame->m_height);
        // With words 0 and limit 16, a picture of 64 texels gives 16 and one of 10 gives 10. With
        // words 16, the picture of 10 fails the test below and nothing is copied.
        const int32_t wanted = words > 0 ? words : std::min(available, limit);
        if (pixels != nullptr && wanted > 0 && available >= wanted)
        {
            std::memcpy(target, pixels, static_cast<size_t>(wanted) * sizeof(uint32_t));
            copied = wanted;
        }
        // Unlock pairs with the Lock above even when that gave no pixels.
        frame->Unlock();
    }
    if (copied == 0)
        TraceLog("MiniMapLoadColours: \"%s\" holds too few texels\n", path.c_str());
    TextureRelease(texture);
    return copied;
}

uint16_t OwnMaskOf(const CGamePlayer* player)
{
    return player != nullptr ? player->m_iff : 0;
}

// Without a player the old mask stays, whereas OwnMaskOf gives 0. Forgetting a world relies on
// this to keep the last side's mask.
void RefreshOwnMask(SMiniMapState& s)
{
    if (s.player != nullptr)
        s.ownMask = s.player->m_iff;
}

// A rectangle of a saved game fits the shared cell space.
bool FitsCellSpace(const CInt4& rect)
{
    const auto inside = [](int32_t v)
    {
        // The upper bound is included because right and bottom are exclusive edges: a world
        // filling the grid has them at GridSize.
        return v >= 0 && v <= CW::GridSize;
    };
    return inside(rect.left) && inside(rect.top) && inside(rect.right) && inside(rect.bottom);
}

void ForgetWorld(SMiniMapState& s)
{
    // The image, its locked frames and the region survive this; only the terrain picture and the
    // world pointer go.
    MiniMapReleasePicture();
    s.world = nullptr;
    // The frame drawn belonged to the world that goes. The masks stay until a player or a rebuild sets them: map
    // objects read them, also while a saved game is loading, and their map signs are part of the game.
    s.gameRectShown = 0;
    RefreshOwnMask(s);
}

// Runs f with the minimap's world as the current world, putting the previous one back afterwards.
template <class F>
void WithMiniMapWorld(F&& f)
{
    // Drawing code may ask the game for its current world, which need not be the one the minimap
    // shows. The previous world is put back by a plain statement after f, so f must not throw.
    CW* previous = CGame::GetCurrentWorld();
    CGame::SetCurrentWorld(s_miniMap.world);
    f();
    CGame::SetCurrentWorld(previous);
}

} // namespace

SMiniMapState& MiniMapModule()
{
    return s_miniMap;
}

SMiniMapSettings& MiniMapSettings()
{
    return s_settings;
}

bool MiniMapCanDraw()
{
    const SMiniMapState& s = s_miniMap;
    // The image is not part of this test, so code that writes to the frames has to check them
    // itself.
    return s.view != nullptr && s.world != nullptr && s.player != nullptr && g_bTalkReplay == 0;
}

void MiniMapGrowDirty(int32_t frame, int32_t x, int32_t y)
{
    // The edges are kept one texel outside the point, and a point lying on an edge moves it too.
    // Adding (10, 20) to left 12, top 12, right 16, bottom 16 gives left 9, top 12, right 16,
    // bottom 21.
    CInt4& r = s_miniMap.dirtyRect[frame];
    if (r.left >= x)
        r.left = x - 1;
    if (r.right <= x)
        r.right = x + 1;
    if (r.top >= y)
        r.top = y - 1;
    if (r.bottom <= y)
        r.bottom = y + 1;
    s_miniMap.dirty[frame] = 1;
}

void MiniMapGrowDirtyRect(int32_t frame, const CInt4& rect)
{
    // Two opposite corners are enough, since the dirty rectangle grows on each axis separately.
    MiniMapGrowDirty(frame, rect.left, rect.top);
    MiniMapGrowDirty(frame, rect.right, rect.bottom);
}

void MiniMapReleasePicture()
{
    SMiniMapState& s = s_miniMap;
    if (s.picture != nullptr)
    {
        // Pixels are non-null only while the lock is held, so this unlocks just once. The fields
        // are cleared below, which makes a second call do nothing.
        if (CTextureFrame* frame = s.picture->GetFrame(0); frame != nullptr && s.picturePixels != nullptr)
            frame->Unlock();
        TextureRelease(s.picture);
    }
    s.picture = nullptr;
    s.picturePixels = nullptr;
    s.pictureWidth = 0;
}

CInt4 MiniMapTakeGameRect()
{
    CInt4 overridden;
    // The editor's rectangle wins over the mission script's, even when there is no world.
    if (EditorService().GetGameRectOverride(overridden) != 0)
        return overridden;
    const CW* world = s_miniMap.world;
    return world != nullptr && world->m_script != nullptr ? world->m_script->GetGameRect() : CInt4();
}

int32_t MiniMapLoadColours(int32_t legendString, int32_t sideColoursString)
{
    RecordStubCall("MiniMapLoadColours %d %d", legendString, sideColoursString);
    SMiniMapState& s = s_miniMap;
    // The legend must hold its full number of colours. On failure nothing is copied and the
    // colours in use stay.
    if (CopyTableTexture(legendString, s.legend, SMiniMapState::LegendSize, 0) == 0)
        return 0;
    // Set before the side colours are tried, so the legend's water colour is used even if those
    // fail.
    s.legendLoaded = true;
    const int32_t sides = CopyTableTexture(sideColoursString, s.sideColours, 0, SMiniMapState::SideColourCount);
    if (sides == 0)
        return 0;
    // The top byte is replaced in the whole table, also in entries the picture did not fill:
    // 0x80FF0000 becomes 0xF0FF0000.
    for (uint32_t& colour : s.sideColours)
        colour = (colour & 0x00FFFFFF) | SideColourAlpha;
    // A picture with too few side colours answers 0, but the colours it had are kept.
    return sides == SMiniMapState::SideColourCount ? 1 : 0;
}

// Ends what the minimap follows and holds. The colour tables and the console settings are left
// alone, so they need no new load for the next game.
void MiniMapRelease()
{
    SMiniMapState& s = s_miniMap;
    UnlockFrames(s);
    MiniMapReleasePicture();
    s.view = nullptr;
    s.gameRectShown = 0;
    // The game is over: nothing is followed any more.
    s.world = nullptr;
    s.player = nullptr;
    s.ownMask = 0;
    s.objectViewerMask = 0;
    // All sides count as shown again until a redraw or a saved game sets the mask.
    s.shownMask = 0xFFFF;
    s.region = CInt4();
    s.viewArea = CInt4();
    s.pendingCells.clear();
}

void MiniMapCreateImage()
{
    SMiniMapState& s = s_miniMap;
    // The old image goes first, also when there is no world, so a call without a world leaves no
    // image behind.
    UnlockFrames(s);
    if (s.world == nullptr)
        return;
    const CInt4& rect = s.world->m_rect;
    // The texture is square, so the longer side of the world decides its size.
    const int32_t extent = std::max(rect.right - rect.left, rect.bottom - rect.top);
    // An extent of 64 gives shift 6 and 64 texels, 65 gives 128, and 129 or more gives 256. A
    // world of 100 by 60 cells gets 128 by 128.
    s.shift = extent > 128 ? 8 : extent > 64 ? 7 : 6;
    s.size = 1 << s.shift;
    s.image = TextureCreate(s.size, s.size, SMiniMapState::Frames, 0, nullptr, -1);
    // Size and shift were set for the texture that failed, so they go back to 0 to match the
    // missing image.
    if (s.image == nullptr)
    {
        s.size = 0;
        s.shift = 0;
        return;
    }
    s.image->m_flags |= CTexture::FlagAlpha;
    for (int32_t i = 0; i < SMiniMapState::Frames; ++i)
    {
        CTextureFrame* frame = s.image->GetFrame(i);
        // The frame's other alpha modes are switched off so that full alpha is the only one set.
        frame->m_flags = (frame->m_flags & ~(CTextureFrame::FlagOneBitAlpha | CTextureFrame::FlagAlphaBlend)) |
                         CTextureFrame::FlagAlpha;
        // The lock is kept and the pointer stored for later drawing; it stays valid until
        // UnlockFrames.
        s.frame[i] = frame->Lock();
        std::fill_n(s.frame[i], s.size * s.size, 0u);
        // Each frame starts out changed over its whole area, because all its texels were just
        // cleared.
        s.dirty[i] = 1;
        s.dirtyRect[i] = CInt4(0, 0, s.size, s.size);
    }
    s.gameRect = MiniMapTakeGameRect();
    // A rectangle whose right and bottom are both 0 or less counts as none and is not drawn.
    if (s.gameRect.right > 0 || s.gameRect.bottom > 0)
    {
        MiniMapDrawGameRect(s.gameRect, 1);
        s.gameRectShown = 1;
    }
    else
        s.gameRectShown = 0;
}

void MiniMapSetWorld(CW* world)
{
    SMiniMapState& s = s_miniMap;
    // The picture belongs to the world being left and must not be drawn over the new one.
    MiniMapReleasePicture();
    s.world = world;
    // The region is a copy, so it outlives the world pointer; MiniMapGetRect hides it while there
    // is no world.
    if (world != nullptr)
        s.region = world->m_rect;
    if (s.view != nullptr)
    {
        if (world != nullptr)
            MiniMapCreateImage();
        // With an image and a player, the redraw sets the own mask from the player. RefreshOwnMask
        // below serves the cases without a view, image or world.
        if (s.image != nullptr && s.world != nullptr)
        {
            if (s.player != nullptr)
                MiniMapRedrawAll(1);
            return;
        }
    }
    RefreshOwnMask(s);
}

void MiniMapClearWorld()
{
    ForgetWorld(s_miniMap);
}

void MiniMapForgetWorld(CW* world)
{
    // Only the world shown is forgotten, so the notice for another world leaves the minimap as it
    // is. The null test keeps a null argument from matching a minimap without a world.
    if (world != nullptr && s_miniMap.world == world)
        MiniMapClearWorld();
}

void MiniMapSwitchWorld(CW* world)
{
    SMiniMapState& s = s_miniMap;
    // Null is a request for the next world and passes this test; naming the world already shown
    // does nothing.
    if (g_bTalkReplay != 0 || (world != nullptr && world == s.world))
        return;
    // Saved because ForgetWorld clears the pointer that the slot search needs.
    CW* old = s.world;
    ForgetWorld(s);
    if (world == nullptr)
    {
        int32_t from = -1;
        for (int32_t slot = 0; slot < WorldSlots; ++slot)
        {
            if (old != nullptr && CGame::GetWorld(slot) == old)
                from = slot;
        }
        // From slot 2 the order is 3, 0, 1 and then 2 again, so a lone world comes back to itself.
        // With no old slot, from is -1 and the search starts at slot 0.
        for (int32_t step = 1; step <= WorldSlots && world == nullptr; ++step)
            world = CGame::GetWorld((from + step + WorldSlots) % WorldSlots);
    }
    // If all slots are empty, the minimap stays without a world.
    if (world != nullptr)
        MiniMapSetWorld(world);
}

CW* MiniMapGetWorld()
{
    return s_miniMap.world;
}

void MiniMapSetPlayer(CGamePlayer* player)
{
    SMiniMapState& s = s_miniMap;
    s.player = player;
    // With a view and a world the own mask is left to the redraw, so passing null here keeps the
    // previous mask. Without them it is set directly below, and null gives 0.
    if (s.view != nullptr && s.world != nullptr)
    {
        if (player != nullptr && s.image != nullptr)
            MiniMapRedrawAll(1);
        return;
    }
    s.ownMask = OwnMaskOf(player);
}

void MiniMapResetPlayer()
{
    // The masks stay (see ForgetWorld).
    s_miniMap.player = nullptr;
}

CGamePlayer* MiniMapGetPlayer()
{
    return s_miniMap.player;
}

CMiniMapView* MiniMapGetView()
{
    return s_miniMap.view;
}

// Only stores the pointer. The image is made when a world is set while a view is present, so the
// view should be set before the world.
void MiniMapSetView(CMiniMapView* view)
{
    s_miniMap.view = view;
}

void MiniMapRefresh()
{
    SMiniMapState& s = s_miniMap;
    // Passing 0 keeps the zoom and the centre as they are. When nothing can be drawn, the own mask
    // is still brought up to date for the code that reads it.
    if (s.view != nullptr && s.world != nullptr && s.player != nullptr && s.image != nullptr)
        WithMiniMapWorld([] { MiniMapRedrawAll(0); });
    else
        RefreshOwnMask(s);
}

void MiniMapRedrawAll(int32_t recomputeScale)
{
    SMiniMapState& s = s_miniMap;
    if (s.view == nullptr || s.image == nullptr || s.world == nullptr || s.player == nullptr)
        return;
    CW& world = *s.world;
    const CGamePlayer& player = *s.player;
    s.ownMask = player.m_iff;
    // Rebuilt from zero at each redraw, which overwrites a mask set through MiniMapSetShownMask.
    // With the own and allied flags set, side 0x0001 and allies 0x0006 give 0x0007.
    s.shownMask = 0;
    if ((world.m_dwFlags & minimapflags::OwnSide) != 0)
        s.shownMask |= player.m_iff;
    if ((world.m_dwFlags & minimapflags::Allies) != 0)
        s.shownMask |= player.m_allies;
    if ((world.m_dwFlags & minimapflags::Neutral) != 0)
        s.shownMask |= player.m_neutral;
    if ((world.m_dwFlags & minimapflags::Enemies) != 0)
        s.shownMask |= player.m_enemy;

    // The reference to the old picture must be given back before the pointer is overwritten below,
    // or it would be lost.
    MiniMapReleasePicture();
    if ((world.m_dwFlags & minimapflags::TerrainPicture) != 0 && world.m_pTerrainTexture != nullptr)
    {
        s.picture = world.m_pTerrainTexture;
        // The minimap takes its own reference, which MiniMapReleasePicture later gives back, so
        // the world's hold on its texture is not used up.
        ++s.picture->m_refs;
        if (CTextureFrame* frame = s.picture->GetFrame(0); frame != nullptr)
        {
            s.picturePixels = frame->Lock();
            s.pictureWidth = frame->m_width;
            // Unlocked here because MiniMapReleasePicture unlocks only when it finds pixels.
            if (s.picturePixels == nullptr)
                frame->Unlock();
        }
    }
    if (recomputeScale != 0)
    {
        const float fit = s.view->GetFitScale(world);
        // The fit scale is the lower limit and 0 means not set yet. With a fit of 2.0, a stored
        // 1.5 becomes 2.0 and 3.0 stays. The scale is kept in the world, so each world has its own
        // zoom.
        if (world.m_fMiniMapScale == 0.0f || world.m_fMiniMapScale < fit)
            world.m_fMiniMapScale = fit;
        // Centred after the scale is settled, so the view is placed with the final zoom.
        MiniMapCentreView(-1, -1);
    }
    MiniMapUpdateMarkSize();
    MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
    MiniMapStep();
}

void MiniMapCheckPicture()
{
    const SMiniMapState& s = s_miniMap;
    if (s.world == nullptr || (s.world->m_dwFlags & minimapflags::TerrainPicture) == 0)
        return;
    // Compares pointers, so a terrain texture the world has exchanged since the last redraw is
    // noticed and taken over by the refresh.
    if (s.picture == nullptr || s.picture != s.world->m_pTerrainTexture)
        MiniMapRefresh();
}

uint32_t MiniMapGetPictureColour()
{
    return s_miniMap.legend[LegendPicture];
}

void MiniMapSetViewerMask(uint16_t mask)
{
    s_miniMap.objectViewerMask = mask;
}

uint16_t MiniMapGetViewerMask()
{
    return s_miniMap.objectViewerMask;
}

uint16_t MiniMapGetOwnMask()
{
    return s_miniMap.ownMask;
}

void MiniMapSetShownMask(uint16_t mask)
{
    s_miniMap.shownMask = mask;
}

uint16_t MiniMapGetShownMask()
{
    return s_miniMap.shownMask;
}

CInt4 MiniMapGetRect()
{
    return s_miniMap.world != nullptr ? s_miniMap.region : CInt4();
}

uint32_t MiniMapWaterColor()
{
    if (!s_miniMap.legendLoaded)
        return DefaultWaterColour;
    // The legend keeps red in the low byte; the colour map asks for 0x00RRGGBB.
    const uint32_t c = s_miniMap.legend[LegendLiquid];
    // Swaps the outer colour bytes and drops the top one: 0x00112233 becomes 0x00332211.
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

CTexture* MiniMapGetImage()
{
    return s_miniMap.image;
}

int32_t MiniMapGetSize()
{
    return s_miniMap.size;
}

const uint32_t* MiniMapGetFrame(int32_t frame)
{
    // Also null for a valid index while there is no image.
    return frame >= 0 && frame < SMiniMapState::Frames ? s_miniMap.frame[frame] : nullptr;
}

CInt4 MiniMapGetDirtyRect(int32_t frame)
{
    // The index is not checked here or in MiniMapIsDirty; callers must pass 0 up to Frames - 1.
    return s_miniMap.dirtyRect[frame];
}

bool MiniMapIsDirty(int32_t frame)
{
    return s_miniMap.dirty[frame] != 0;
}

int32_t MiniMapGetPendingCount()
{
    return static_cast<int32_t>(s_miniMap.pendingCells.size());
}

CInt4 MiniMapGetViewArea()
{
    return s_miniMap.viewArea;
}

void MiniMapGetCameraCell(uint16_t& x, uint16_t& y)
{
    x = s_miniMap.camX;
    y = s_miniMap.camY;
}

void MiniMapSetCameraCell(uint16_t x, uint16_t y)
{
    s_miniMap.camX = x;
    s_miniMap.camY = y;
}

uint32_t MiniMapGetLegend(int32_t index)
{
    return index >= 0 && index < SMiniMapState::LegendSize ? s_miniMap.legend[index] : 0;
}

uint32_t MiniMapGetSideColour(int32_t index)
{
    return index >= 0 && index < SMiniMapState::SideColourCount ? s_miniMap.sideColours[index] : 0;
}

void MiniMapSave(CStream& stream)
{
    // The stream must really be an object archive, since the cast is not checked. MiniMapLoad has
    // the same condition.
    auto& archive = static_cast<CObjectArchive&>(stream);
    const SMiniMapState& s = s_miniMap;
    if (s.viewArea.Save(stream) == 0)
        stream.SetState(CStream::StateNotAllowed);
    // The order is fixed by MiniMapLoad: view area, shown mask, own mask, region, player, world.
    stream.WriteUShort(s.shownMask).WriteUShort(s.ownMask);
    if (s.region.Save(stream) == 0)
        stream.SetState(CStream::StateNotAllowed);
    archive.WriteObjectRef(s.player);
    archive.WriteObjectRef(s.world);
}

void MiniMapLoad(CStream& stream)
{
    auto& archive = static_cast<CObjectArchive&>(stream);
    // Everything is read into locals and taken over only at the end, so a failed load leaves the
    // minimap unchanged.
    CInt4 viewArea;
    CInt4 region;
    uint16_t shown = 0;
    uint16_t own = 0;
    if (viewArea.Load(stream) == 0)
        stream.SetState(CStream::StateNotAllowed);
    stream.ReadUShort(shown).ReadUShort(own);
    if (region.Load(stream) == 0)
        stream.SetState(CStream::StateNotAllowed);
    // The rectangles come from a file: one outside the cell space is refused and the minimap keeps its own.
    if (stream.IsGood() && (!FitsCellSpace(viewArea) || !FitsCellSpace(region)))
    {
        TraceLog("MiniMapLoad: a rectangle lies outside the cell space\n");
        stream.SetState(CStream::StateNotAllowed);
    }
    CGamePlayer* player = nullptr;
    CW* world = nullptr;
    archive.ReadTypedObjectRef(player);
    archive.ReadTypedObjectRef(world);
    if (!stream.IsGood())
        return;
    SMiniMapState& s = s_miniMap;
    // The fields are set directly and not through MiniMapSetWorld, which would replace the loaded
    // region with the world's rectangle. No image is made or redrawn here, so a rebuild has to
    // follow before the loaded game shows.
    s.viewArea = viewArea;
    s.shownMask = shown;
    s.ownMask = own;
    s.region = region;
    s.player = player;
    s.world = world;
}

void RegisterMiniMapConsoleVars()
{
    struct Entry
    {
        const char* name;
        int32_t* target;
        int32_t maximum;
        int32_t initial;
        const char* help;
    };
    // The entries point into the static settings, so the addresses given to the console stay valid
    // for the whole run.
    SMiniMapSettings& m = s_settings;
    for (const Entry& e : {
             Entry{ConsoleNames::MiniMapRefresh, &m.refresh, 1, 1, "The minimap follows changes (0 or 1)."},
             Entry{ConsoleNames::MiniMapPartialUploads, &m.partialUploads, 1, 1,
                   "The minimap sends only its changed rectangles to the device (0 or 1)."},
             Entry{ConsoleNames::MiniMapFollowCamera, &m.followCamera, 1, 1, "The minimap centres on the camera."},
             Entry{ConsoleNames::MiniMapDragZoom, &m.dragZoom, 1, 1,
                   "Dragging over the minimap with both buttons zooms it."},
             Entry{ConsoleNames::MiniMapHighlightBlue, &m.highlightBlue, 255, 0,
                   "Blue added where the camera looks (0..255)."},
             Entry{ConsoleNames::MiniMapHighlightGreen, &m.highlightGreen, 255, 150,
                   "Green added where the camera looks (0..255)."},
             Entry{ConsoleNames::MiniMapHighlightRed, &m.highlightRed, 255, 0,
                   "Red added where the camera looks (0..255)."},
             Entry{ConsoleNames::MiniMapHighlightAlpha, &m.highlightAlpha, 255, 150,
                   "Alpha of a brightened colour that has none (0..255)."},
         })
    {
        CConsoleVar variable;
        // The range starts at 0 for each variable; the maximum is 1 for switches and 255 for
        // colour bytes. The green highlight, for example, runs from 0 to 255 with 150 as its
        // default.
        variable.InitInt(e.name, e.target).SetRange(0, e.maximum).SetDefault(e.initial).SetHelp(e.help);
        RegisterConsoleVar(variable);
    }
}

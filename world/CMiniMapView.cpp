/*
 * Shows the map picture as a square turned by 45 degrees, with animated signs on it, and converts
 * between screen pixels and map cells. SetView does the central work: it clamps the wanted centre
 * cell, derives the source rectangle and the turned quad, and stores the centre that both
 * conversions read. The free functions take world and view from the minimap module; those that
 * move the view call SetView and write the clamped centre back to the world. UpdateSigns copies
 * the signs from the world into a list sorted by id. A scale of 0 or less stands for the fit
 * scale.
 */
#include "world/CMiniMapView.h"

#include "app/state/CGame.h"
#include "core/MathTables.h"
#include "core/ResourcePath.h"
#include "graphics/services/CRenderHooks.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "world/CW.h"
#include "world/MiniMap.h"
#include "world/MiniMapState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr int32_t SignTextureString = 5638;
constexpr int32_t LargestSignTexture = 1024;
// The picture is turned by this many of 256 steps on the screen; the conversions use its quarter turns.
constexpr int32_t QuadAngle = 224;
constexpr int32_t Angle45 = 32;
constexpr int32_t Angle315 = 224;
constexpr float MaxScale = 4.0f;
constexpr int32_t SignSide = 16;
constexpr int32_t PingPongPhases = 6;
constexpr int32_t PlainPhases = 4;
constexpr int32_t SignOriginPlain = 0;
constexpr int32_t SignOriginScript = 2;

struct SShownRegion
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t halfBorder;
};

SShownRegion ShownRegion(const CW& world)
{
    // Halved first and taken off both sides, so an odd border loses its last cell: 17 takes 8 from
    // each side. GetFitScale clears bit 0 of the border to arrive at the same width.
    const int32_t b2 = world.m_nBorder / 2;
    return {world.m_rect.left + b2, world.m_rect.top + b2, world.m_rect.right - b2, world.m_rect.bottom - b2, b2};
}

// The scale to zoom to after one step in from s: the next whole number, 4 at most.
float NextScaleIn(float s)
{
    return std::min(static_cast<float>(static_cast<int32_t>(s) + 1), MaxScale);
}

// Recentres and recomputes the mark size after the scale changed; a new mark size redraws every mark.
void AfterZoom()
{
    if (MiniMapGetImage() != nullptr)
        MiniMapCentreView(-1, -1);
    if (MiniMapUpdateMarkSize())
    {
        MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
        MiniMapStep();
    }
}

// The minimap's world and view, both needed by the zooms.
bool ZoomTargets(CW*& world, CMiniMapView*& view)
{
    world = MiniMapGetWorld();
    view = MiniMapGetView();
    return world != nullptr && view != nullptr;
}

// The camera cell of the current view when its camera shows the minimap's world.
bool CameraCell(const CW& world, int32_t& x, int32_t& y)
{
    CRenderHooks& render = RenderHooks();
    CCameraView camera;
    // On failure x and y stay untouched, which lets MiniMapCentreView pass its stored centre and
    // keep it when the camera shows another world.
    if (!render.GetCameraView(render.GetCurrentView(), camera) || CGame::GetWorld(camera.world) != &world)
        return false;
    x = static_cast<int32_t>(camera.x);
    y = static_cast<int32_t>(camera.y);
    return true;
}

} // namespace

CMiniMapView::~CMiniMapView()
{
    // Another view may have taken the place since; only the view still registered is withdrawn.
    if (MiniMapGetView() == this)
        MiniMapSetView(nullptr);
    TextureRelease(m_pSignTexture);
}

void CMiniMapView::SetSignTexture(CTexture* texture)
{
    TextureRelease(m_pSignTexture);
    m_pSignTexture = texture;
}

int32_t CMiniMapView::Create(const CInt4& rect)
{
    m_rcRect = rect;
    m_rcRect.right = rect.left + (rect.bottom - rect.top);
    CStr path;
    FormatResourcePath(path, SignTextureString, nullptr);
    SetSignTexture(TextureLoad(path, 1, nullptr, LargestSignTexture));
    const int32_t width = m_rcRect.right - m_rcRect.left;
    // A square turned by 45 degrees is as wide as its diagonal, so the side is the width divided
    // by the root of 2: 200 pixels give a side of 141, centred in the area.
    const auto side = static_cast<int32_t>(static_cast<double>(width) / std::sqrt(2.0));
    const int32_t left = (m_rcRect.left + m_rcRect.right) / 2 - side / 2;
    const int32_t top = (m_rcRect.top + m_rcRect.bottom) / 2 - side / 2;
    m_rcImage = CInt4(left, top, left + side, top + side);

    // Becomes the minimap's view: the picture is made anew for the current world and redrawn whole.
    SMiniMapState& s = MiniMapModule();
    // Saved across MiniMapRelease and put back after it, so that the new picture is made for the
    // same world and player.
    CW* world = s.world;
    CGamePlayer* player = s.player;
    MiniMapRelease();
    s.world = world;
    s.player = player;
    if (world != nullptr)
        s.region = world->m_rect;
    MiniMapSetView(this);
    if (world != nullptr)
        MiniMapCreateImage();
    s.viewArea = CInt4();
    s.camX = 0;
    s.camY = 0;
    if (s.image != nullptr && world != nullptr && player != nullptr)
        MiniMapRedrawAll(1);
    else if (player != nullptr)
        s.ownMask = player->m_iff;
    MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
    return 1;
}

float CMiniMapView::GetFitScale(const CW& world) const
{
    const int32_t border = world.m_nBorder & ~1;
    const int32_t extent =
        std::max(world.m_rect.right - world.m_rect.left - border, world.m_rect.bottom - world.m_rect.top - border);
    // The longer side decides, so both fit: an image side of 128 on 256 cells gives 0.5. A region
    // without extent takes the largest scale instead of dividing by zero.
    return extent > 0 ? static_cast<float>(m_rcImage.right - m_rcImage.left) / static_cast<float>(extent) : MaxScale;
}

void CMiniMapView::Spans(const CW& world, float scale, int32_t& spanX, int32_t& spanY) const
{
    const SShownRegion r = ShownRegion(world);
    if (scale <= 0.0f)
        scale = GetFitScale(world);
    spanX =
        std::min(static_cast<int32_t>(static_cast<float>(m_rcImage.right - m_rcImage.left) / scale), r.right - r.left);
    spanY =
        std::min(static_cast<int32_t>(static_cast<float>(m_rcImage.bottom - m_rcImage.top) / scale), r.bottom - r.top);
}

void CMiniMapView::SetView(CTexture* texture, const CW& world, float scale, int32_t& cx, int32_t& cy, int32_t dx,
                           int32_t dy)
{
    if (scale <= 0.0f)
        scale = GetFitScale(world);
    const SShownRegion r = ShownRegion(world);
    int32_t spanX = 0;
    int32_t spanY = 0;
    Spans(world, scale, spanX, spanY);
    // The shift is in pixels and -1 in both means none; 10 pixels at scale 2 move the centre 5
    // cells. A shift of -1 in one axis alone still counts.
    if (dx != -1 || dy != -1)
    {
        cx += static_cast<int32_t>(static_cast<float>(dx) / scale);
        cy += static_cast<int32_t>(static_cast<float>(dy) / scale);
    }
    const auto clamp = [](int32_t v, int32_t low, int32_t high)
    {
        return v < low ? low : v > high ? high : v;
    };
    // Half a span must fit on each side of the centre, which keeps the view from reaching into the
    // border. The callers get the clamped cell back through cx and cy.
    cx = clamp(cx, r.left + spanX / 2, r.right - spanX / 2);
    cy = clamp(cy, r.top + spanY / 2, r.bottom - spanY / 2);

    m_rcSource.left = std::max(cx - spanX / 2 - world.m_rect.left, r.halfBorder);
    m_rcSource.right = std::min(m_rcSource.left + spanX, r.right - world.m_rect.left);
    m_rcSource.top = std::max(cy - spanY / 2 - world.m_rect.top, r.halfBorder);
    m_rcSource.bottom = std::min(m_rcSource.top + spanY, r.bottom - world.m_rect.top);

    CInt4 destination = m_rcImage;
    const int32_t width = m_rcImage.right - m_rcImage.left;
    const int32_t height = m_rcImage.bottom - m_rcImage.top;
    // When the whole region takes fewer pixels than the image side, the quad is narrowed and
    // centred rather than stretched: 40 cells at scale 2 fill 80 of 128 pixels, with 24 free
    // before them.
    if (scale * static_cast<float>(r.right - r.left) < static_cast<float>(width))
    {
        const auto narrow = static_cast<int32_t>(scale * static_cast<float>(r.right - r.left));
        destination.left = m_rcImage.left + (width - narrow) / 2;
        destination.right = destination.left + narrow;
    }
    if (scale * static_cast<float>(r.bottom - r.top) < static_cast<float>(height))
    {
        const auto narrow = static_cast<int32_t>(scale * static_cast<float>(r.bottom - r.top));
        destination.top = m_rcImage.top + (height - narrow) / 2;
        destination.bottom = destination.top + narrow;
    }
    // Has to come before the signs are placed below, since CellToScreen measures from this centre.
    m_nCenterX = cx;
    m_nCenterY = cy;

    // The quad: texture coordinates of the source, corners of the destination turned about its centre.
    const CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    const float w = frame != nullptr ? static_cast<float>(frame->m_width) : 1.0f;
    const float h = frame != nullptr ? static_cast<float>(frame->m_height) : 1.0f;
    const float us[2] = {static_cast<float>(m_rcSource.left) / w, static_cast<float>(m_rcSource.right) / w};
    const float vs[2] = {static_cast<float>(m_rcSource.top) / h, static_cast<float>(m_rcSource.bottom) / h};
    const float xs[2] = {static_cast<float>(destination.left), static_cast<float>(destination.right)};
    const float ys[2] = {static_cast<float>(destination.top), static_cast<float>(destination.bottom)};
    const float mx = (xs[0] + xs[1]) / 2.0f;
    const float my = (ys[0] + ys[1]) / 2.0f;
    const float c = CosTable[QuadAngle];
    const float sn = SinTable[QuadAngle];
    for (int32_t corner = 0; corner < 4; ++corner)
    {
        // Bit 0 of the corner picks left or right and bit 1 top or bottom, giving the order top
        // left, top right, bottom left, bottom right.
        const int32_t column = corner & 1;
        const int32_t row = corner >> 1;
        m_quad.u[corner] = us[column];
        m_quad.v[corner] = vs[row];
        // The turn runs about the centre: for a side of 100, the top left corner at (-50, -50)
        // from it lands at about (-71, 0), the leftmost tip of the diamond.
        m_quad.x[corner] = mx + c * (xs[column] - mx) - sn * (ys[row] - my);
        m_quad.y[corner] = my + sn * (xs[column] - mx) + c * (ys[row] - my);
    }
    if (m_pSignTexture != nullptr)
    {
        // Each sign is placed again because UpdateSigns leaves signs alone whose cell has not
        // changed, and the view may have moved under them.
        for (SMiniMapSign& sign : m_aSigns)
            PlaceSign(sign, CellToScreen(world, sign.x, sign.y, sign.screenX, sign.screenY));
    }
}

int32_t CMiniMapView::ScreenToCell(const CW& world, int32_t sx, int32_t sy, int32_t& x, int32_t& y) const
{
    const float s = world.m_fMiniMapScale > 0.0f ? world.m_fMiniMapScale : GetFitScale(world);
    const float mx = static_cast<float>(m_rcImage.left + m_rcImage.right) / 2.0f;
    const float my = static_cast<float>(m_rcImage.top + m_rcImage.bottom) / 2.0f;
    const float dx = static_cast<float>(sx) - mx;
    const float dy = static_cast<float>(sy) - my;
    // The opposite turn to the one in CellToScreen: 32 steps undo 224, as the two make a full turn
    // of 256.
    const float c = CosTable[Angle45];
    const float sn = SinTable[Angle45];
    // Rounds down rather than towards zero; otherwise the cells on both sides of the centre would
    // merge, as -0.5 and 0.5 would both give 0.
    x = static_cast<int32_t>(std::floor((dx * c - dy * sn) / s)) + m_nCenterX;
    y = static_cast<int32_t>(std::floor((dx * sn + dy * c) / s)) + m_nCenterY;
    int32_t spanX = 0;
    int32_t spanY = 0;
    Spans(world, s, spanX, spanY);
    return std::abs(x - m_nCenterX) <= spanX / 2 && std::abs(y - m_nCenterY) <= spanY / 2 ? 1 : 0;
}

int32_t CMiniMapView::CellToScreen(const CW& world, int32_t x, int32_t y, int32_t& sx, int32_t& sy) const
{
    const float s = world.m_fMiniMapScale > 0.0f ? world.m_fMiniMapScale : GetFitScale(world);
    int32_t spanX = 0;
    int32_t spanY = 0;
    Spans(world, s, spanX, spanY);
    const int32_t dx = x - m_nCenterX;
    const int32_t dy = y - m_nCenterY;
    if (std::abs(dx) > spanX / 2 || std::abs(dy) > spanY / 2)
    {
        sx = 0;
        sy = 0;
        return 0;
    }
    const float mx = static_cast<float>(m_rcImage.left + m_rcImage.right) / 2.0f;
    const float my = static_cast<float>(m_rcImage.top + m_rcImage.bottom) / 2.0f;
    const float c = CosTable[Angle315];
    const float sn = SinTable[Angle315];
    // The centre of the cell.
    const float fx = (static_cast<float>(dx) + 0.5f) * s;
    const float fy = (static_cast<float>(dy) + 0.5f) * s;
    sx = static_cast<int32_t>(std::lround(c * fx + mx - sn * fy));
    sy = static_cast<int32_t>(std::lround(c * fy + my + sn * fx));
    return 1;
}

void CMiniMapView::UpdateSigns(const CW& world, uint32_t frameCount)
{
    if (m_pSignTexture == nullptr)
        return;
    // Starts a mark and sweep: signs met in the world's list are marked again, and the rest are
    // erased at the end, be they gone, on the other level or filtered out.
    for (SMiniMapSign& sign : m_aSigns)
        sign.seen = 0;
    const int32_t tunnelView = (world.m_dwFlags & minimapflags::TunnelLevel) != 0 ? 1 : 0;
    const CLocalPlayer* local = CGame::GetLocalController();
    const bool filtered = local != nullptr && local->m_bShowMapSigns != 0;
    const int32_t pictures = m_pSignTexture->GetFrameCount();
    for (int32_t i = 0; i < world.m_aMapSigns.GetSize(); ++i)
    {
        const SMapSign& mapSign = world.m_aMapSigns[i];
        if (mapSign.z != tunnelView)
            continue;
        if (filtered && mapSign.origin != SignOriginPlain && mapSign.origin != SignOriginScript)
            continue;
        // The binary search needs the list in ascending id order; inserting at the found place and
        // erasing without reordering keep it.
        auto it = std::lower_bound(m_aSigns.begin(), m_aSigns.end(), mapSign.id,
                                   [](const SMiniMapSign& a, int32_t id) { return a.id < id; });
        if (it == m_aSigns.end() || it->id != mapSign.id)
        {
            SMiniMapSign sign;
            sign.id = mapSign.id;
            sign.x = mapSign.x;
            sign.y = mapSign.y;
            sign.z = mapSign.z;
            sign.picture = mapSign.kind >= 0 && mapSign.kind < pictures ? mapSign.kind : 0;
            it = m_aSigns.insert(it, sign);
        }
        else if (it->x == mapSign.x && it->y == mapSign.y && it->z == mapSign.z)
        {
            it->seen = 1;
            continue;
        }
        else
        {
            it->x = mapSign.x;
            it->y = mapSign.y;
            it->z = mapSign.z;
        }
        PlaceSign(*it, CellToScreen(world, it->x, it->y, it->screenX, it->screenY));
        it->seen = 1;
    }
    // Several calls in a row with the same frame count advance the animation once.
    if (frameCount != m_nSignClock)
    {
        m_nSignClock = frameCount;
        for (SMiniMapSign& sign : m_aSigns)
        {
            if (sign.seen != 0)
                AnimateSign(sign);
        }
    }
    std::erase_if(m_aSigns, [](const SMiniMapSign& sign) { return sign.seen == 0; });
}

void CMiniMapView::PlaceSign(SMiniMapSign& sign, int32_t visible)
{
    SMiniMapSign::SWindow& window = sign.window;
    if (visible == 0)
    {
        window = SMiniMapSign::SWindow();
        return;
    }
    const CTextureFrame* frame = m_pSignTexture != nullptr ? m_pSignTexture->GetFrame(sign.picture) : nullptr;
    const float halfWidth = frame != nullptr ? static_cast<float>(frame->m_width) / 2.0f : 1.0f;
    const float halfHeight = frame != nullptr ? static_cast<float>(frame->m_height) / 2.0f : 1.0f;
    const float anchorX = frame != nullptr ? static_cast<float>(frame->GetHotSpotX()) : 0.0f;
    const float anchorY = frame != nullptr ? static_cast<float>(frame->GetHotSpotY()) : 0.0f;
    const float side = static_cast<float>(SignSide);
    // The frame is a sheet of 2 by 2 phases, so half its width is one phase, and the hot spot is
    // scaled from that to the sign's size: 16 in a frame 64 wide gives 16 / 32 * 16 = 8 pixels at
    // factor 1.
    window.rect.left = static_cast<int32_t>(static_cast<float>(sign.screenX) - anchorX / halfWidth * side * m_fScaleX);
    window.rect.right = window.rect.left + static_cast<int32_t>(side * m_fScaleX);
    window.rect.top = static_cast<int32_t>(static_cast<float>(sign.screenY) - anchorY / halfHeight * side * m_fScaleY);
    window.rect.bottom = window.rect.top + static_cast<int32_t>(side * m_fScaleY);
    window.clip = CInt4(std::max(window.rect.left, m_rcRect.left), std::max(window.rect.top, m_rcRect.top),
                        std::min(window.rect.right, m_rcRect.right), std::min(window.rect.bottom, m_rcRect.bottom));
    window.visible = window.clip.left < window.clip.right && window.clip.top < window.clip.bottom ? 1 : 0;
    // The animation starts at the first phase when a window comes into being; AnimateSign may have
    // counted while the sign was hidden.
    if (!window.exists)
    {
        window.exists = true;
        window.phase = 0;
        window.counter = 0;
    }
    if (window.visible != 0)
        ComputeSignCoordinates(window);
}

void CMiniMapView::ComputeSignCoordinates(SMiniMapSign::SWindow& window) const
{
    const float width = static_cast<float>(std::max(window.rect.right - window.rect.left, 1));
    const float height = static_cast<float>(std::max(window.rect.bottom - window.rect.top, 1));
    const float column = static_cast<float>(window.phase % 2);
    const float row = static_cast<float>(window.phase / 2);
    // Each phase spans half the texture in both directions, and the clipped part is cut off in
    // proportion: phase 1 with 4 of 16 pixels cut on the left starts at 4 / 16 / 2 + 1 / 2 =
    // 0.625.
    window.leftU = static_cast<float>(window.clip.left - window.rect.left) / width / 2.0f + column / 2.0f;
    window.rightU = (column + 1.0f) / 2.0f - static_cast<float>(window.rect.right - window.clip.right) / width / 2.0f;
    window.topV = static_cast<float>(window.clip.top - window.rect.top) / height / 2.0f + row / 2.0f;
    window.bottomV = (row + 1.0f) / 2.0f - static_cast<float>(window.rect.bottom - window.clip.bottom) / height / 2.0f;
}

void CMiniMapView::AnimateSign(SMiniMapSign& sign)
{
    SMiniMapSign::SWindow& window = sign.window;
    const CTextureFrame* frame = m_pSignTexture != nullptr ? m_pSignTexture->GetFrame(sign.picture) : nullptr;
    const uint32_t steps = frame != nullptr && frame->GetStepsPerPhase() != 0 ? frame->GetStepsPerPhase() : 1;
    const bool pingPong = frame != nullptr && (frame->GetAnimationWord() & 0xFF) != 0;
    const uint32_t n = window.counter / steps;
    int32_t phase = 0;
    if (pingPong)
    {
        // Past the last phase the counter restarts at 1, not 0, because this call already shows
        // the first step of phase 0.
        if (n >= PingPongPhases)
            window.counter = 1;
        else
        {
            ++window.counter;
            // The values 0 to 5 of n run through the phases 0, 1, 2, 3, 2, 1: for n = 5 the result
            // is 6 - 5 = 1.
            phase = n >= 4 ? PingPongPhases - static_cast<int32_t>(n) : static_cast<int32_t>(n);
        }
    }
    else if (n < PlainPhases)
    {
        ++window.counter;
        phase = static_cast<int32_t>(n);
    }
    else
        window.counter = 1;
    if (phase != window.phase)
    {
        window.phase = phase;
        ComputeSignCoordinates(window);
    }
}

void MiniMapCentreView(int32_t dx, int32_t dy)
{
    CW* world = MiniMapGetWorld();
    CMiniMapView* view = MiniMapGetView();
    if (world == nullptr || view == nullptr || MiniMapGetImage() == nullptr)
        return;
    int32_t cx = world->m_nCenterX;
    int32_t cy = world->m_nCenterY;
    // The camera cell is noted before SetView clamps it, so MiniMapFollowCamera sees no movement
    // while the camera stays there.
    if (MiniMapSettings().followCamera != 0 && CameraCell(*world, cx, cy))
        MiniMapSetCameraCell(static_cast<uint16_t>(cx), static_cast<uint16_t>(cy));
    view->SetView(MiniMapGetImage(), *world, world->m_fMiniMapScale, cx, cy, dx, dy);
    world->m_nCenterX = cx;
    world->m_nCenterY = cy;
}

int32_t MiniMapFollowCamera(uint32_t frameCount)
{
    CW* world = MiniMapGetWorld();
    CMiniMapView* view = MiniMapGetView();
    // Runs before the tests below, so signs are updated and animated even when the view does not
    // follow the camera.
    if (view != nullptr && world != nullptr)
        view->UpdateSigns(*world, frameCount);
    if (view == nullptr || world == nullptr || MiniMapGetImage() == nullptr || MiniMapSettings().followCamera == 0)
        return 0;
    int32_t x = 0;
    int32_t y = 0;
    uint16_t lastX = 0;
    uint16_t lastY = 0;
    MiniMapGetCameraCell(lastX, lastY);
    // CameraCell must come first, as it fills x and y. At the fit scale or below the whole region
    // is shown, and there is nothing to follow.
    if (!CameraCell(*world, x, y) || (x == lastX && y == lastY) || world->m_fMiniMapScale <= view->GetFitScale(*world))
        return 0;
    // Stores the camera's own cell, before SetView clamps it: near the map edge the clamped one
    // would differ on every call and set the view anew each time.
    MiniMapSetCameraCell(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    view->SetView(MiniMapGetImage(), *world, world->m_fMiniMapScale, x, y, -1, -1);
    world->m_nCenterX = x;
    world->m_nCenterY = y;
    return 0;
}

void MiniMapZoomIn()
{
    CW* world = nullptr;
    CMiniMapView* view = nullptr;
    if (!ZoomTargets(world, view) || world->m_fMiniMapScale >= MaxScale)
        return;
    // A small map can fit at more than 4, so the fit scale wins over the step.
    world->m_fMiniMapScale = std::max(NextScaleIn(world->m_fMiniMapScale), view->GetFitScale(*world));
    AfterZoom();
}

void MiniMapZoomOut()
{
    CW* world = nullptr;
    CMiniMapView* view = nullptr;
    if (!ZoomTargets(world, view))
        return;
    const float fit = view->GetFitScale(*world);
    if (world->m_fMiniMapScale <= fit)
        return;
    // With a fit scale of 0.4, 3.0 goes to 2 and 2.5 to 1; from 1.0 the step gives 0, and the fit
    // scale takes over.
    world->m_fMiniMapScale = std::max(static_cast<float>(static_cast<int32_t>(world->m_fMiniMapScale) - 1), fit);
    AfterZoom();
}

void MiniMapZoom(int32_t steps)
{
    CW* world = nullptr;
    CMiniMapView* view = nullptr;
    if (!ZoomTargets(world, view))
        return;
    // The steps count from the fit scale, not from the current one: from 0.4, two steps give 1 and
    // then 2, and 0 steps give the fit scale itself.
    const float fit = view->GetFitScale(*world);
    float s = fit;
    for (int32_t i = 0; i < steps && s < MaxScale; ++i)
        s = NextScaleIn(s);
    world->m_fMiniMapScale = std::max(s, fit);
    AfterZoom();
}

#pragma once

#include "core/CInt4.h"

#include <cstdint>
#include <vector>

class CTexture;
class CW;

// A map sign as the minimap view knows it, and the state of the small window that shows it (its rectangle on the
// screen, the part inside the view, its animation phase and texture coordinates); the window itself belongs to the
// interface, which draws `window` while `window.exists` and `window.visible` are set.
struct SMiniMapSign
{
    struct SWindow
    {
        bool exists = false;
        int32_t visible = 0;
        CInt4 rect;
        CInt4 clip;
        int32_t phase = 0;
        uint32_t counter = 0;
        float leftU = 0.0f;
        float rightU = 0.0f;
        float topV = 0.0f;
        float bottomV = 0.0f;
    };

    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t picture = 0;
    int32_t screenX = 0;
    int32_t screenY = 0;
    int32_t seen = 0;
    SWindow window;
};

// The minimap's view: the square control that shows the minimap picture as a diamond (the region turned by 45
// degrees) in its inner square, its scroll centre and shown part, the screen and cell conversions and the map signs.
// It holds no window: the interface's minimap control wraps it, draws `GetQuad()` with frames 0 and 1 of the picture
// and one window per visible sign.
class CMiniMapView
{
public:
    // The image's four corners (top-left, top-right, bottom-left, bottom-right of the unturned rectangle) on the
    // screen and their texture coordinates.
    struct SQuad
    {
        float x[4] = {};
        float y[4] = {};
        float u[4] = {};
        float v[4] = {};
    };

    CMiniMapView() = default;
    // Stops being the minimap's view and lets its textures go.
    ~CMiniMapView();
    CMiniMapView(const CMiniMapView&) = delete;
    CMiniMapView& operator=(const CMiniMapView&) = delete;

    // Takes a control rectangle (made square: right = left + height), loads the sign pictures, sets the inner
    // square and becomes the minimap's view, which recreates and redraws the picture. Answers 1.
    int32_t Create(const CInt4& rect);
    // The scale at which the world's rectangle less its border fills the inner square.
    float GetFitScale(const CW& world) const;
    // Shows the part of the picture around (cx, cy) at a scale, first moving the centre by (dx, dy) screen pixels
    // unless both are -1; the centre is kept inside the shown region and written back.
    void SetView(CTexture* texture, const CW& world, float scale, int32_t& cx, int32_t& cy, int32_t dx, int32_t dy);
    // Screen point to cell and back; 1 when the point lies in the shown span. Both refer to the cell's centre, so
    // that each undoes the other wherever a cell is wider than a pixel and a half.
    int32_t ScreenToCell(const CW& world, int32_t sx, int32_t sy, int32_t& x, int32_t& y) const;
    int32_t CellToScreen(const CW& world, int32_t x, int32_t y, int32_t& sx, int32_t& sy) const;
    // Brings the sign list in step with the world's map signs (new ones placed, moved ones placed again, gone ones
    // dropped) and, once per main-loop frame, animates every seen sign.
    void UpdateSigns(const CW& world, uint32_t frameCount);
    void PlaceSign(SMiniMapSign& sign, int32_t visible);
    void AnimateSign(SMiniMapSign& sign);

    const CInt4& GetRect() const { return m_rcRect; }
    const CInt4& GetImageRect() const { return m_rcImage; }
    const CInt4& GetSourceRect() const { return m_rcSource; }
    int32_t GetCenterX() const { return m_nCenterX; }
    int32_t GetCenterY() const { return m_nCenterY; }
    const SQuad& GetQuad() const { return m_quad; }
    const std::vector<SMiniMapSign>& GetSigns() const { return m_aSigns; }
    CTexture* GetSignTexture() const { return m_pSignTexture; }
    // Replaces the sign pictures (one reference taken over).
    void SetSignTexture(CTexture* texture);
    // The interface's scale factors, by which a sign's 16 x 16 rectangle grows.
    void SetInterfaceScale(float x, float y)
    {
        m_fScaleX = x;
        m_fScaleY = y;
    }

private:
    // The shown spans in cells at a scale, and the region less half the border.
    void Spans(const CW& world, float scale, int32_t& spanX, int32_t& spanY) const;
    void ComputeSignCoordinates(SMiniMapSign::SWindow& window) const;

    CInt4 m_rcRect;
    CInt4 m_rcImage;
    CInt4 m_rcSource;
    int32_t m_nCenterX = 0;
    int32_t m_nCenterY = 0;
    SQuad m_quad;
    CTexture* m_pSignTexture = nullptr;
    // Sorted by id.
    std::vector<SMiniMapSign> m_aSigns;
    uint32_t m_nSignClock = 0;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
};

// The view operations of the minimap (they need its world and view): centring on the camera or the world's centre,
// following the camera each frame, and the three zooms (scale 4 at most, the fit scale at least).
void MiniMapCentreView(int32_t dx, int32_t dy);
int32_t MiniMapFollowCamera(uint32_t frameCount);
void MiniMapZoomIn();
void MiniMapZoomOut();
void MiniMapZoom(int32_t steps);

/*
 * Draws the layers that lie over the finished views: the mouse cursor, the sun's lens flare and a
 * screen magnifier. GraphDrawCursor takes a packed shape value from the interface or the map,
 * draws the selection frame and the magnifier, then passes the shape's bytes to
 * GraphDrawCursorImage, or its low byte to GraphDrawCursorPair. Frame numbers, quads and flare
 * squares are worked out by functions that take their inputs as parameters and draw nothing; the
 * drawing functions turn the results into driver calls. The cursor sheet in the frame resources
 * and the console's settings are shared state, read anew at each draw.
 */
#include "graphics/frame/FrameOverlays.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraScreen.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/Math3D.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/CLensFlare.h"
#include "graphics/frame/CPlacementPreviews.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/FrameTimers.h"
#include "graphics/frame/ScreenExtras.h"
#include "graphics/frame/SelectionFrame.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainPick.h"
#include "players/CLocalPlayer.h"

#include <algorithm>
#include <cmath>

namespace
{

// Interface flag: no cursor is drawn (the selection frame still is).
constexpr uint32_t InterfaceFlagNoCursor = 0x4000;
// Interface cursors below this are the interface's own shapes; from it on the map chooses the shape.
constexpr uint32_t FirstGameShape = 80;
// The cursor's side as a share of half the screen width (and of the projection's vertical scale).
constexpr float CursorSizeShare = 0.09375f;
// In front of everything the views drew, behind nothing of the overlays.
constexpr float CursorDepth = 0.0005f;
// Larger than CursorDepth, so the cursor stays in front of the enlarged squares.
constexpr float MagnifierDepth = 0.001f;
// The frames' texture coordinates keep one texel of a 64-texel image off the edges of their quarter.
constexpr float QuarterInset = 1.0f / 64.0f;
// A flare's elements: the first of an additive flare and every alpha-blended one lie behind the scene (the sun's
// glow), the rest in front of it.
constexpr float FlareBackDepth = 0.999f;
constexpr float FlareFrontDepth = 0.001f;
// An element's size counts in squares of 32 pixels.
constexpr float FlareSizeUnit = 32.0f;

} // namespace

// With period 3, tick 14 gives step 4: loop kind 0 wraps that to frame 0, any other kind reads
// entry 4 of the table, frame 2.
int32_t CursorAnimationFrame(uint32_t tick, uint32_t period, uint32_t loopKind)
{
    const uint32_t t = tick / (period == 0 ? 1 : period);
    if (loopKind == 0)
        return static_cast<int32_t>(t % 4);
    // The closing 0 of the swing is left out because the wrap to entry 0 supplies it; a seventh
    // entry would hold frame 0 for two periods.
    static constexpr int32_t PingPong[6] = {0, 1, 2, 3, 2, 1};
    return PingPong[t % 6];
}

// With x 100, width 48 and hot spot 8, the hot spot lies 8 * 48 / 32 = 12 pixels in, so the quad
// runs from 88 to 136. The frame must be 0 to 3, as nothing here limits it.
CursorQuad CursorImageQuad(float x, float y, float width, float height, int32_t hotSpotX, int32_t hotSpotY,
                           int32_t frame)
{
    CursorQuad quad;
    quad.left = std::round(x - static_cast<float>(hotSpotX) * width / 32.0f);
    quad.top = std::round(y - static_cast<float>(hotSpotY) * height / 32.0f);
    // Right and bottom are taken from the rounded corner, not rounded on their own, so the quad
    // keeps its exact size wherever the mouse is.
    quad.right = quad.left + width;
    quad.bottom = quad.top + height;
    // Frames count along the rows of the grid: frame 1 is upper right, frame 2 lower left. Frame 3
    // starts at 0.5, 0.5 and after the inset covers 0.515625 to 0.984375 both ways.
    const float u = static_cast<float>(frame % 2) * 0.5f;
    const float v = static_cast<float>(frame / 2) * 0.5f;
    quad.u0 = u + QuarterInset;
    quad.u1 = u + 0.5f - QuarterInset;
    quad.v0 = v + QuarterInset;
    quad.v1 = v + 0.5f - QuarterInset;
    return quad;
}

namespace
{

// Draws one animation frame of a sheet image as the cursor's quad.
void DrawCursorQuad(CTexture* texture, int32_t shape, const CTextureFrame& image, float x, float y, float width,
                    float height, int32_t frame)
{
    const CursorQuad q = CursorImageQuad(x, y, width, height, image.GetHotSpotX(), image.GetHotSpotY(), frame);
    GraphTextureSelect(texture, static_cast<uint32_t>(shape), CTextureFrame::FullDetail);
    const float unit = GraphDevice().colorUnit;
    const auto corner = [unit](float cx, float cy, float u, float v)
    {
        GraphTriangleVertex c;
        c.x = cx;
        c.y = cy;
        c.z = CursorDepth;
        c.r = c.g = c.b = unit;
        c.u = u;
        c.v = v;
        return c;
    };
    // The two triangles share the diagonal from the upper right to the lower left corner and run
    // the same way round, so both face the same side.
    const GraphTriangleVertex first[3] = {corner(q.left, q.top, q.u0, q.v0), corner(q.right, q.top, q.u1, q.v0),
                                          corner(q.left, q.bottom, q.u0, q.v1)};
    const GraphTriangleVertex second[3] = {corner(q.right, q.top, q.u1, q.v0), corner(q.right, q.bottom, q.u1, q.v1),
                                           corner(q.left, q.bottom, q.u0, q.v1)};
    GraphDriver.GraphDrawTriangleFog(first, 0);
    GraphDriver.GraphDrawTriangleFog(second, 0);
}

// The sheet's image of a shape (shape 0 for one beyond the sheet's frames); null without a sheet.
const CTextureFrame* CursorSheetImage(CTexture*& texture, int32_t& shape)
{
    // The sheet is only borrowed from the frame resources, so callers must not release it. Both
    // parameters are also results: the shape may come back as 0, and callers go on with that
    // value.
    texture = GetFrameResources().cursor.Get();
    if (texture == nullptr)
        return nullptr;
    // A shape the sheet has no animation frame for shows the plain pointer; the sheet may hold more elements than
    // shapes (side colours, levels), so the element count is not the bound.
    if (shape < 0 || static_cast<uint32_t>(shape) >= texture->m_frameCount)
        shape = 0;
    // The shape number is turned into an element index first, because the two need not be equal.
    return texture->GetFrame(static_cast<int32_t>(texture->GetFrameIndex(static_cast<uint32_t>(shape))));
}

} // namespace

CursorOverlaySettings& GetCursorOverlaySettings()
{
    static CursorOverlaySettings settings;
    return settings;
}

// With period 2, age 5 is step 2 and shows frame 2. Loop kind 0 has run at age 8 (step 4), the
// other kinds at age 14 (step 7).
int32_t CursorOneShotFrame(uint32_t age, uint32_t period, uint32_t loopKind)
{
    const uint32_t t = age / (period == 0 ? 1 : period);
    if (loopKind == 0)
        return t >= 4 ? -1 : static_cast<int32_t>(t);
    if (t > 6)
        return -1;
    // Unlike the looping table this one ends with its own 0, since no wrap brings the first frame
    // back.
    static constexpr int32_t PingPong[7] = {0, 1, 2, 3, 2, 1, 0};
    return PingPong[t];
}

// Frame 3 is never answered, because GraphDrawCursorPair shows that quarter at the anchor as the
// fixed part.
int32_t CursorPairFrame(uint32_t tick, uint32_t period, uint32_t loopKind)
{
    const uint32_t t = tick / (period == 0 ? 1 : period);
    if (loopKind == 0)
        return static_cast<int32_t>(t % 3);
    const auto frame = static_cast<int32_t>(t % 4);
    // Step 3 goes back through the middle frame, which gives 0 1 2 1 before the loop starts over.
    return frame == 3 ? 1 : frame;
}

void GraphDrawCursorImage(float x, float y, float width, float height, int32_t shape)
{
    GraphDrawCursorImage(x, y, width, height, shape, 0);
}

void GraphDrawCursorImage(float x, float y, float width, float height, int32_t shape, int32_t oneShot)
{
    // The shape number doubles as the click effect's slot number. An effect takes the place of the
    // sheet image altogether, so width, height and oneShot play no part on this path.
    if (CParticles* effect = GetClickEffect(shape); effect != nullptr && effect->GetMesh() != nullptr)
    {
        GraphDriver.GraphFlushParticles(1, 0);
        // Each draw sets the life back to its full value, so the countdown only gets anywhere once
        // the shape is no longer drawn. The slot is indexed without a check and relies on
        // GetClickEffect having answered an effect for this number.
        GetFrameEffects().clicks[shape].life = ClickEffectDrawnLife;
        effect->GetMesh()->DrawParticlesOnScreen(effect, x, y);
        return;
    }
    CTexture* texture = nullptr;
    const CTextureFrame* image = CursorSheetImage(texture, shape);
    if (image == nullptr)
        return;
    const uint32_t period = image->GetStepsPerPhase();
    // Only the low byte of the animation word tells the loop kind, so the other bits are masked
    // off.
    const uint32_t loopKind = image->GetAnimationWord() & 0xFF;
    int32_t frame = 0;
    if (oneShot != 0)
    {
        CLocalPlayer* local = CGame::GetLocalController();
        const int32_t age = local != nullptr ? local->GetClickEffectAge() : 0;
        // A negative age counts as 0; cast to unsigned as it is, it would become a huge number and
        // end the animation at once. Without a local player the age is 0 too, which shows the
        // first frame.
        frame = CursorOneShotFrame(static_cast<uint32_t>(std::max(age, 0)), period, loopKind);
        if (frame < 0)
        {
            // The click's animation has run: the player lets the click go.
            if (local != nullptr)
                local->ClearClickEffect(shape);
            return;
        }
    }
    else
        frame = CursorAnimationFrame(GetGraphicsHooks().getInterfaceTick(), period, loopKind);
    DrawCursorQuad(texture, shape, *image, x, y, width, height, frame);
}

void GraphDrawCursorPair(float anchorX, float anchorY, float x, float y, float width, float height, int32_t shape)
{
    CTexture* texture = nullptr;
    const CTextureFrame* image = CursorSheetImage(texture, shape);
    if (image == nullptr)
        return;
    // The anchor always gets frame 3; only the part at the mouse is animated.
    DrawCursorQuad(texture, shape, *image, anchorX, anchorY, width, height, 3);
    const int32_t frame = CursorPairFrame(GetGraphicsHooks().getInterfaceTick(), image->GetStepsPerPhase(),
                                          image->GetAnimationWord() & 0xFF);
    DrawCursorQuad(texture, shape, *image, x, y, width, height, frame);
}

// On a width of 800 and a height of 600, a point with x / w and y / w both 0.5 gives 200 and -150,
// right of and above the centre. When the answer is false, x and y are left as they were.
bool LensFlareSunOffset(const Vec4& sun, float width, float height, float& x, float& y)
{
    // Checked before the divisions below, which need a w other than 0.
    if (sun.w == 0.0f)
        return false;
    const float depth = sun.z / sun.w;
    // Written as a negated range so that a depth that is not a number is refused as well.
    if (!(depth > 0.0f && depth < 1.0f))
        return false;
    x = sun.x / sun.w * width / 2.0f;
    y = -sun.y / sun.w * height / 2.0f;
    return true;
}

// Place 0 is the screen centre, 1 the sun itself, and negative places lie on the far side of the
// centre. With width 800, sunX 200, place 0.5 and size 2, the centre is 500 and the square runs
// from 468 to 532. The caller's array must have room for every element of the flare.
int32_t LensFlareSquares(const CLensFlare& flare, float sunX, float sunY, float width, float height,
                         LensFlareSquare* squares)
{
    const int32_t count = flare.GetElementCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const float place = flare.positions[i];
        const float half = flare.sizes[i] * FlareSizeUnit / 2.0f;
        const float x = width / 2.0f + sunX * place;
        const float y = height / 2.0f + sunY * place;
        LensFlareSquare square{x - half, y - half, x + half, y + half};
        // A square that only touches the edge still counts as on the screen. Stopping here rather
        // than skipping keeps squares[i] paired with element i, which GraphDrawLensFlare relies on
        // when it reads frames and blends by the same index.
        if (square.right < 0.0f || square.bottom < 0.0f || square.left > width || square.top > height)
            return i;
        squares[i] = square;
    }
    return count;
}

void GraphDrawLensFlare(const CLensFlare& flare)
{
    CTexture* texture = flare.GetTexture();
    if (texture == nullptr || g_nGameState == GameStateFrontEnd)
        return;
    Vec3 eye;
    CProjection::GetEyePos(eye.x, eye.y, eye.z);
    const float* toSun = GetLightState().sunDirection;
    // The sun's point is set off from the eye, not from a fixed place in the world, so moving the
    // camera without turning it leaves the flare where it is on the screen.
    const Vec3 source{eye.x + toSun[0] * flare.distance, eye.y + toSun[1] * flare.distance,
                      eye.z + toSun[2] * flare.distance};
    const float width = static_cast<float>(GraphDevice().screenWidth);
    const float height = static_cast<float>(GraphDevice().screenHeight);
    float sunX = 0.0f;
    float sunY = 0.0f;
    if (!LensFlareSunOffset(TransformPoint(source, CProjection::GetViewProjectionMatrix()), width, height, sunX, sunY))
        return;
    // LensFlareSquares writes without knowing this size, so a flare may not have more than
    // MaxElements elements.
    LensFlareSquare squares[CLensFlare::MaxElements];
    const int32_t shown = LensFlareSquares(flare, sunX, sunY, width, height, squares);
    const float* adjust = GraphSetupData().adjust;
    for (int32_t i = 0; i < shown; ++i)
    {
        // The frame comes from the level's environment file: one the picture does not have draws nothing.
        if (flare.frames[i] < 0 || static_cast<uint32_t>(flare.frames[i]) >= texture->m_frameCount)
            continue;
        GraphTextureSelect(texture, static_cast<uint32_t>(flare.frames[i]), CTextureFrame::FullDetail);
        float depth = FlareFrontDepth;
        // The blend letter sets both the blending and the depth. Any other letter draws unblended,
        // with depth writes on, at the front depth.
        switch (flare.blends[i])
        {
            case 'p':
                GraphDriver.GraphBlendAdd();
                // Depth writes are off for blended squares, so that they do not hide what is drawn
                // after them at a greater depth.
                GraphDriver.GraphZWrite(0);
                depth = i == 0 ? FlareBackDepth : FlareFrontDepth;
                break;
            case 'a':
                GraphDriver.GraphBlendAlpha();
                GraphDriver.GraphZWrite(0);
                depth = FlareBackDepth;
                break;
            default:
                break;
        }
        const LensFlareSquare& q = squares[i];
        GraphDriver.GraphDrawRect(q.left, q.right, q.top, q.bottom, adjust[AdjustUVLeft], 1.0f + adjust[AdjustUVRight],
                                  adjust[AdjustUVLeft], 1.0f + adjust[AdjustUVRight], 0xFFFFFFFF, depth);
        // Set back after each element, because the default case sets neither state and would
        // otherwise inherit the previous element's.
        GraphDriver.GraphBlendOff();
        GraphDriver.GraphZWrite(1);
    }
}

void GraphDrawCursor(CRefObject* picked)
{
    const GraphicsHooks& hooks = GetGraphicsHooks();
    // The value is kept unsigned and may pack up to four shapes, one per byte. The comparison
    // below uses the whole value, so any packed value above 255 takes the map's path.
    uint32_t shape = static_cast<uint32_t>(hooks.getInterfaceCursor());
    if (shape < FirstGameShape)
    {
        if (g_nGameState.load() < GameStateFrontEnd)
        {
            if (CLocalPlayer* local = CGame::GetLocalController())
            {
                local->HideDescriptionTooltip();
                local->HideCursorObjectTooltip();
            }
        }
    }
    else
    {
        const TerrainPickState& pick = TerrainPick();
        shape = static_cast<uint32_t>(hooks.getMapCursor(picked, pick.x, pick.y));
    }
    {
        // The braces end the timer's life right after the selection frame, which keeps the
        // cursor's own drawing out of this measurement.
        CFrameTimer timer(GetFrameTimers().selectScreen);
        GraphDrawSelectionFrame();
    }
    // Must come after the selection frame, which is drawn even while the cursor is hidden. Leaving
    // here skips the magnifier too.
    if ((hooks.interfaceFlags() & InterfaceFlagNoCursor) != 0)
        return;
    const FrameState& frame = Frame();
    // The frame start found no mouse.
    if (frame.mouseX <= NoMousePoint)
        return;
    const CursorOverlaySettings& settings = GetCursorOverlaySettings();
    // A screen 1024 wide gives 512 * 0.09375 = 48 pixels. The height comes from the projection's
    // vertical scale, whose sign is turned round to get a positive size.
    float width = static_cast<float>(GraphDevice().screenWidth) / 2.0f * CursorSizeShare;
    float height = -GetCameraScreen().scaleY * CursorSizeShare;
    if (settings.size != 0.0f)
        width = height = settings.size;
    // Runs before the cursor is drawn, so the grabbed pixels do not contain this frame's cursor.
    GraphDrawMagnifier(settings.magnifier, frame.mouseX, frame.mouseY, nullptr);
    // The console's shape replaces the whole packed value, so the byte rules below hold for it as
    // well; 0 is a valid shape, and only a negative number means none.
    if (settings.shape >= 0)
        shape = static_cast<uint32_t>(settings.shape);
    int16_t anchor[2] = {};
    // With a pan anchor only the low byte is used; the other bytes, the click animation among
    // them, are not drawn.
    if (hooks.getPanAnchor(anchor) != 0)
    {
        GraphDrawCursorPair(anchor[0], anchor[1], frame.mouseX, frame.mouseY, width, height,
                            static_cast<int32_t>(shape & 0xFF));
        return;
    }
    // As an example, 0x00020150 draws shapes 0x50, 0x01 and 0x02 in that order at the same point,
    // and no click animation.
    GraphDrawCursorImage(frame.mouseX, frame.mouseY, width, height, static_cast<int32_t>(shape & 0xFF));
    // This tests the whole value, not the second byte alone: with 0x00020050 the second byte is
    // drawn as shape 0.
    if (shape > 0xFF)
        GraphDrawCursorImage(frame.mouseX, frame.mouseY, width, height, static_cast<int32_t>((shape >> 8) & 0xFF));
    if (((shape >> 16) & 0xFF) != 0)
        GraphDrawCursorImage(frame.mouseX, frame.mouseY, width, height, static_cast<int32_t>((shape >> 16) & 0xFF));
    // The shift is on an unsigned value, so a top byte of 128 or more stays positive. The final 1
    // times the animation from the player's click instead of the interface tick.
    if ((shape >> 24) != 0)
        GraphDrawCursorImage(frame.mouseX, frame.mouseY, width, height, static_cast<int32_t>(shape >> 24), 1);
}

void GraphDrawTexelTest()
{
    GraphDrawPicture();
    GraphDrawTextureView();
    GraphDrawTexelSquares();
    GraphDrawFrameGrid();
}

int32_t GraphDrawMagnifier(int32_t factor, float x, float y, MagnifierGrab grabs[2])
{
    constexpr int32_t Side = 32;
    constexpr float Top = 100.0f;
    constexpr float Lefts[2] = {200.0f, 400.0f};
    if (factor <= 0)
        return 0;
    // Factor 3 gives squares of 96 pixels; anything above 4 gives 128.
    const float scale = static_cast<float>(std::min(factor, 4) * Side);
    const int32_t width = GraphDevice().screenWidth;
    const int32_t height = GraphDevice().screenHeight;
    // One row more than the square's side is needed, because the second grab starts a row lower.
    if (width < Side || height < Side + 1)
        return 0;
    // On a width of 800 the left edge stays within 0 to 768. The top edge gets one row less, so on
    // a height of 600 the second grab starts at 568 at most and ends on the last row, 599.
    const int32_t x0 = std::clamp(static_cast<int32_t>(x), 0, width - Side);
    int32_t drawn = 0;
    for (int32_t i = 0; i < 2; ++i)
    {
        // The second grab is one row lower.
        const int32_t y0 = std::clamp(static_cast<int32_t>(y), 0, height - Side - 1) + i;
        // A fresh texture is made for each grab and released after its draw, so nothing is kept
        // between frames.
        CTexture* texture = TextureCreate(Side, Side, 1, 0, nullptr, -1);
        CTextureFrame* image = texture != nullptr ? texture->GetFrame(0) : nullptr;
        if (image == nullptr || image->GetPixels() == nullptr)
        {
            if (texture != nullptr)
                TextureRelease(texture);
            // A failed grab is not counted and leaves its entry in grabs unwritten, while the
            // other one is still tried.
            continue;
        }
        // The right and bottom edges are inclusive, hence the -1 for exactly 32 pixels each way.
        GraphDriver.GraphGrabScreenRect(x0, y0, x0 + Side - 1, y0 + Side - 1, image->GetPixels());
        // The pixels were just changed in memory, so a copy already on the device would be out of
        // date; it is dropped before the texture is selected.
        if (image->HasDeviceCopy())
            TextureService().Unload(*image);
        if (grabs != nullptr)
            grabs[i] = {x0, y0};
        GraphTextureSelect(texture, 0, CTextureFrame::FullDetail);
        // Filtering is off for this draw so that each screen pixel shows as a sharp block, and on
        // again afterwards for the other drawing.
        GraphDriver.GraphBilinear(0);
        GraphDriver.GraphDrawRect(Lefts[i], Lefts[i] + scale, Top, Top + scale, 0.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFFFF,
                                  MagnifierDepth);
        GraphDriver.GraphBilinear(1);
        TextureRelease(texture);
        ++drawn;
    }
    return drawn;
}

int32_t GraphSetCursorTexture(const char* name)
{
    if (name == nullptr || *name == 0)
        return 0;
    // Loaded before the old sheet is touched, so a failed load leaves the cursor as it was.
    CTexture* texture = TextureLoad(name, 0, nullptr, -1);
    if (texture == nullptr)
        return 0;
    // Adopt takes over the reference from the load and releases the old sheet, so the texture must
    // not be released here. Sheet pointers obtained earlier should not be used after this.
    GetFrameResources().cursor.Adopt(texture);
    return 1;
}

void ReleaseOverlayResources()
{
    ReleaseFrameEffects();
    ReleaseSelectionFrameObjects();
    ReleaseScreenExtras();
}

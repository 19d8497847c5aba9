/*
 * Draws optional overlays as textured rectangles: fading logos, a running mouse sprite, a picture
 * chosen at the console and three test views. Setters, switches and console commands change one
 * shared state object, and each draw function reads it and returns early while its item is off.
 * Logo, mouse and checkerboard textures are made at the first draw that needs them and kept until
 * ReleaseScreenExtras, while the texture view loads and releases its texture within one draw.
 * Fading, timing, line parsing and square placement sit in functions of their own, apart from the
 * drawing calls.
 */
#include "graphics/frame/ScreenExtras.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/FrameOverlays.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace
{

constexpr float OverlayDepth = 0.001f;
constexpr int32_t LogoStart = 255;
constexpr int32_t LogoStep = 4;
constexpr float LogoSide = 192.0f;
constexpr int32_t LogoCount = 3;
constexpr uint64_t WhiteMouseHoldMs = 3000;
// Pixels per unit of s = elapsed ms x 0.02: 500 pixels a second.
constexpr float WhiteMouseSpeed = 25.0f;

// The texture pointers are raw and nothing releases them on destruction, so ReleaseScreenExtras
// has to run while textures can still be released. A null pointer means not loaded yet, or for the
// picture, none shown.
struct Extras
{
    int32_t logoCounter = 0;
    CTexture* logos[LogoCount] = {};
    CTexture* whiteMouse = nullptr;
    CTexture* picture = nullptr;
    int32_t pictureRect[4] = {};
    WhiteMouseState mouse;
    std::string textureView;
    int32_t frameGrid = 0;
    int32_t texelTest = 0;
    CTexture* checkers[3] = {};
};

// The state is built at the first call and lives until the program ends, so the references handed
// out by the switch getters and GetWhiteMouseState stay valid, also across ReleaseScreenExtras,
// which resets the fields in place.
Extras& E()
{
    static Extras extras;
    return extras;
}

// Taking the pointer by reference lets the slot be nulled: a second call then does nothing, and
// the draw functions that load on demand see that they have to load again.
void Drop(CTexture*& texture)
{
    if (texture != nullptr)
        TextureRelease(texture);
    texture = nullptr;
}

// Both x values come before both y values, and the same holds for u and v. A rectangle stored as
// x0, y0, x1, y1 has to be reordered for this call.
void Rect(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t colour)
{
    GraphDriver.GraphDrawRect(x0, x1, y0, y1, u0, u1, v0, v1, colour, OverlayDepth);
}

// A decimal number with an optional sign; advances the text.
bool ReadNumber(const char*& p, int32_t& value)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    const long read = std::strtol(p, &end, 10);
    // No digits leave end at p. The range test matters where long is wider than 32 bits:
    // 3000000000 would otherwise be cut to a wrong value by the cast.
    if (end == p || read < INT32_MIN || read > INT32_MAX)
        return false;
    value = static_cast<int32_t>(read);
    p = end;
    return true;
}

} // namespace

void ShowLogos()
{
    // Calling this during a run starts the fade again from its first, nearly transparent frame.
    E().logoCounter = LogoStart;
}

int32_t GetLogoCounter()
{
    return E().logoCounter;
}

int32_t LogoAlpha(int32_t counter)
{
    // The distance from 128 is flattened to 0 within 64 steps of the middle and grows to 64 at the
    // ends. Counter 255 gives 127 - 64 = 63 and alpha 3; 191 down to 64 give 255; 3 gives 125 - 64
    // = 61 and alpha 11.
    const int32_t a = std::max(std::abs((counter & 0xFF) - 128), 64) - 64;
    return static_cast<int32_t>((1.0f - static_cast<float>(a) / 64.0f) * 255.0f);
}

void GraphDrawLogos()
{
    Extras& e = E();
    if (e.logoCounter <= 0)
    {
        // The last step takes the counter from 3 to -1; it is put back to 0 here so that
        // GetLogoCounter reports a plain zero at rest.
        e.logoCounter = 0;
        return;
    }
    static const char* const Names[LogoCount] = {"Textures\\logo1.tex", "Textures\\logo2.tex", "Textures\\logo3.tex"};
    for (int32_t i = 0; i < LogoCount; ++i)
    {
        // A logo that failed to load leaves its slot null, so the load is tried again on each
        // frame of the run; the other logos are still drawn.
        if (e.logos[i] == nullptr)
            e.logos[i] = TextureLoad(Names[i], 1, nullptr, -1);
    }
    const auto width = static_cast<float>(GraphDevice().screenWidth);
    const auto height = static_cast<float>(GraphDevice().screenHeight);
    // The three logos form a centred box of 576 x 192 pixels: on a 1024 x 768 screen it starts at
    // 224, 288. The four bands around it fade with the same alpha, so together they cover the
    // whole screen.
    const float x0 = (width - LogoSide * LogoCount) / 2.0f;
    const float y0 = (height - LogoSide) / 2.0f;
    const uint32_t colour = (static_cast<uint32_t>(LogoAlpha(e.logoCounter)) << 24) | 0xFFFFFF;
    GraphDriver.GraphBlendAlpha();
    if (e.logos[0] != nullptr)
        GraphTextureSelect(e.logos[0], 0, CTextureFrame::FullDetail);
    // The bands around the box take the first logo's corner texel.
    Rect(0, x0, 0, height, 0, 0, 0, 0, colour);
    Rect(x0 + LogoSide * LogoCount, width, 0, height, 0, 0, 0, 0, colour);
    Rect(x0, x0 + LogoSide * LogoCount, 0, y0, 0, 0, 0, 0, colour);
    Rect(x0, x0 + LogoSide * LogoCount, y0 + LogoSide, height, 0, 0, 0, 0, colour);
    for (int32_t i = 0; i < LogoCount; ++i)
    {
        if (e.logos[i] == nullptr)
            continue;
        GraphTextureSelect(e.logos[i], 0, CTextureFrame::FullDetail);
        const float left = x0 + LogoSide * static_cast<float>(i);
        Rect(left, left + LogoSide, y0, y0 + LogoSide, 0, 1, 0, 1, colour);
    }
    GraphDriver.GraphBlendOff();
    // Only drawing moves the fade on, so its length is counted in drawn frames, not in time.
    // Lowering the counter after the drawing lets the first frame use 255.
    e.logoCounter -= LogoStep;
}

WhiteMouseState& GetWhiteMouseState()
{
    return E().mouse;
}

// The state is waiting (edge below 0, holdStartMs 0), timing a hold (holdStartMs set) or running
// (edge 0..3). Times are subtracted unsigned, so nowMs must not go backwards between calls.
float StepWhiteMouse(WhiteMouseState& state, uint32_t interfaceTick, uint64_t nowMs, bool buttonsHeld,
                     int32_t screenWidth, int32_t edgeDraw)
{
    if (interfaceTick < WhiteMouseFirstTick)
        return -1.0f;
    if (state.edge < 0)
    {
        if (!buttonsHeld)
        {
            state.holdStartMs = 0;
            return -1.0f;
        }
        // Zero marks that no hold is being timed; the first frame with the buttons down only notes
        // the time.
        if (state.holdStartMs == 0)
        {
            state.holdStartMs = nowMs;
            return -1.0f;
        }
        // A hold of exactly 3000 ms is still too short.
        if (nowMs - state.holdStartMs <= WhiteMouseHoldMs)
            return -1.0f;
        // The mask keeps the edge in 0..3 for whatever value is passed, since a negative edge
        // means no run. Clearing holdStartMs below makes the next run need a full new hold.
        state.edge = edgeDraw & 3;
        state.runStartMs = nowMs;
        state.holdStartMs = 0;
    }
    // A run no longer looks at the buttons. The frame that starts it gives distance 0, which
    // counts as running; 1000 ms give 25 x 1000 x 0.02 = 500 pixels, so a 1920 pixel wide screen
    // is crossed after 3840 ms.
    const float distance = WhiteMouseSpeed * static_cast<float>(nowMs - state.runStartMs) * 0.02f;
    if (distance >= static_cast<float>(screenWidth))
    {
        state.edge = -1;
        return -1.0f;
    }
    return distance;
}

void GraphDrawWhiteMouse()
{
    Extras& e = E();
    const GraphicsHooks& hooks = GetGraphicsHooks();
    const uint32_t tick = hooks.getInterfaceTick();
    if (tick < WhiteMouseFirstTick)
        return;
    // Both of the low two button bits must be set; without the hook the buttons count as released.
    const bool held = hooks.getMouseButtons != nullptr && (hooks.getMouseButtons() & 3u) == 3u;
    const uint64_t now = platform::MonotonicNanoseconds() / 1000000u;
    const int32_t width = GraphDevice().screenWidth;
    // A random number is taken only while a run could start, so frames without a hold or with a
    // run under way leave the FrameRand sequence alone.
    const int32_t edgeDraw = e.mouse.edge < 0 && held ? FrameRand() % 4 : 0;
    const float d = StepWhiteMouse(e.mouse, tick, now, held, width, edgeDraw);
    if (d < 0.0f)
        return;
    if (e.whiteMouse == nullptr)
        e.whiteMouse = TextureLoad("Textures\\WhiteMouse.tex", 1, nullptr, -1);
    if (e.whiteMouse == nullptr)
        return;
    const CTextureFrame* image = e.whiteMouse->GetFrame(0);
    const auto spriteW = static_cast<float>(image != nullptr ? image->m_width : 32);
    const auto spriteH = static_cast<float>(image != nullptr ? image->m_height : 32);
    const uint32_t frames = std::max<uint32_t>(e.whiteMouse->m_frameCount, 1);
    // The animation advances one image per 25 pixels, that is every 50 ms. With 4 images, distance
    // 130 gives 5 % 4 = image 1.
    const auto frame = static_cast<uint32_t>(d / WhiteMouseSpeed) % frames;
    const float height = static_cast<float>(GraphDevice().screenHeight);
    // Odd edges run from right to left and edges 2 and 3 lie at the top. Edge 3 on a 1024 pixel
    // wide screen with a 32 pixel sprite starts at x = 992. The sprite is flipped in u when
    // running left and in v at the top by swapping texture coordinates.
    const bool mirrored = e.mouse.edge == 1 || e.mouse.edge == 3;
    const bool top = e.mouse.edge >= 2;
    const float x = mirrored ? static_cast<float>(width) - d - spriteW : d;
    const float y = top ? 0.0f : height - spriteH;
    GraphTextureSelect(e.whiteMouse, frame, CTextureFrame::FullDetail);
    GraphDriver.GraphBlendAlpha();
    Rect(x, x + spriteW, y, y + spriteH, mirrored ? 1.0f : 0.0f, mirrored ? 0.0f : 1.0f, top ? 1.0f : 0.0f,
         top ? 0.0f : 1.0f, 0xFFFFFFFF);
    GraphDriver.GraphBlendOff();
}

// Accepts a line such as "map.tex 10, 20, 110, 220". Commas are required between the numbers but
// not after the name, where one would become part of the name. Text after the fourth number is
// ignored. On failure rect may be partly overwritten, while name is set only on success.
bool ReadPictureLine(const char* text, std::string& name, int32_t rect[4])
{
    if (text == nullptr)
        return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    while (*p != 0 && *p != ' ' && *p != '\t')
        ++p;
    const auto length = static_cast<size_t>(p - start);
    if (length == 0 || length > MaxPictureName)
        return false;
    for (int32_t i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            while (*p == ' ' || *p == '\t')
                ++p;
            if (*p != ',')
                return false;
            ++p;
        }
        if (!ReadNumber(p, rect[i]))
            return false;
    }
    name.assign(start, length);
    return true;
}

int32_t PictureCommand(const char* text)
{
    Extras& e = E();
    std::string name;
    int32_t rect[4] = {};
    const bool read = ReadPictureLine(text, name, rect);
    // The old picture goes before the line is judged, so a bad line, a missing file or a failed
    // load all leave no picture.
    Drop(e.picture);
    if (!read || CSWDFileSystem::Instance().GetFileTime(name.c_str()) == 0)
        return 0;
    e.picture = TextureLoad(name.c_str(), 1, nullptr, -1);
    std::copy(rect, rect + 4, e.pictureRect);
    return e.picture != nullptr ? 1 : 0;
}

bool IsPictureShown()
{
    return E().picture != nullptr;
}

void GraphDrawPicture()
{
    Extras& e = E();
    if (e.picture == nullptr)
        return;
    GraphTextureSelect(e.picture, 0, CTextureFrame::FullDetail);
    GraphDriver.GraphBlendAlpha();
    // The stored order is x0, y0, x1, y1, hence the indices 0, 2, 1, 3.
    Rect(static_cast<float>(e.pictureRect[0]), static_cast<float>(e.pictureRect[2]),
         static_cast<float>(e.pictureRect[1]), static_cast<float>(e.pictureRect[3]), 0, 1, 0, 1, 0xFFFFFFFF);
    GraphDriver.GraphBlendOff();
}

void GraphSetTextureView(const char* name)
{
    // A null name is stored as empty, since a std::string must not be assigned from a null
    // pointer.
    E().textureView = name != nullptr ? name : "";
}

const std::string& GetTextureViewName()
{
    return E().textureView;
}

void GraphDrawTextureView()
{
    const std::string& name = E().textureView;
    if (name.empty())
        return;
    CTexture* texture = TextureLoad(name.c_str(), 0, nullptr, 1024);
    if (texture == nullptr)
        return;
    GraphTextureSelect(texture, 0, CTextureFrame::FullDetail);
    GraphDriver.GraphBilinear(0);
    Rect(0, 256, 0, 256, 0, 1, 0, 1, 0xFFFFFFFF);
    // The release has to follow the drawing, and it balances the load made above in this same
    // call.
    TextureRelease(texture);
}

int32_t& FrameGridSwitch()
{
    return E().frameGrid;
}

void GraphDrawFrameGrid()
{
    CTexture* banner = GetFrameResources().banner.Get();
    if (E().frameGrid == 0 || banner == nullptr)
        return;
    constexpr int32_t Images = 16;
    constexpr float Pitch = 64.0f;
    constexpr float Side = 32.0f;
    // At least one and at most 16 images are drawn, so a banner with fewer frames is never asked
    // for an image it lacks.
    const uint32_t images = std::min<uint32_t>(Images, std::max<uint32_t>(banner->m_frameCount, 1));
    for (uint32_t i = 0; i < images; ++i)
    {
        // Images fill rows from the left: image 6 is in column 2 of row 1, at 228, 164.
        const float x = 100.0f + Pitch * static_cast<float>(i % 4);
        const float y = 100.0f + Pitch * static_cast<float>(i / 4);
        GraphTextureSelect(banner, i, CTextureFrame::FullDetail);
        Rect(x, x + Side, y, y + Side, 0, 1, 0, 1, 0xFFFFFFFF);
    }
}

int32_t& TexelTestSwitch()
{
    return E().texelTest;
}

// Switch 0 returns 0 and leaves the array untouched. The left adjustment moves both left and top,
// the right one both right and bottom, and u0 and u1 serve for v as well because the squares are
// symmetric.
int32_t TexelTestSquares(int32_t switchValue, TexelTestSquare squares[3])
{
    if (switchValue == 0)
        return 0;
    const float* adjust = GraphSetupData().adjust;
    const bool plain = switchValue == 1;
    const float xyLeft = adjust[plain ? AdjustXYLeft : AdjustBluredXYLeft];
    const float xyRight = adjust[plain ? AdjustXYRight : AdjustBluredXYRight];
    const float uvLeft = adjust[plain ? AdjustUVLeft : AdjustBluredUVLeft];
    const float uvRight = adjust[plain ? AdjustUVRight : AdjustBluredUVRight];
    float x = 8.0f;
    for (int32_t i = 0; i < 3; ++i)
    {
        const auto side = static_cast<float>(32 << i);
        squares[i] = {x + xyLeft, x + side + xyRight, 8.0f + xyLeft, 8.0f + side + xyRight, uvLeft, 1.0f + uvRight};
        // With an 8 pixel gap the squares start at x = 8, 48 and 120 before the adjustments.
        x += side + 8.0f;
    }
    return 3;
}

void GraphDrawTexelSquares()
{
    Extras& e = E();
    TexelTestSquare squares[3];
    if (TexelTestSquares(e.texelTest, squares) == 0)
        return;
    for (int32_t i = 0; i < 3; ++i)
    {
        const int32_t side = 32 << i;
        // The pattern does not depend on the switch value, so each checkerboard is filled once and
        // reused when the adjustments change.
        if (e.checkers[i] == nullptr)
        {
            // One-texel checkerboard in black and white: any blur or shift shows as grey.
            e.checkers[i] = TextureCreate(side, side, 1, 0, nullptr, -1);
            CTextureFrame* image = e.checkers[i] != nullptr ? e.checkers[i]->GetFrame(0) : nullptr;
            if (image == nullptr || image->GetPixels() == nullptr)
            {
                // A texture without pixels to write is dropped, so the next frame tries again
                // instead of drawing an unfilled one.
                Drop(e.checkers[i]);
                continue;
            }
            uint32_t* pixels = image->GetPixels();
            for (int32_t y = 0; y < side; ++y)
            {
                for (int32_t x = 0; x < side; ++x)
                    pixels[y * side + x] = ((x + y) & 1) != 0 ? 0xFFFFFFFF : 0xFF000000;
            }
        }
        const TexelTestSquare& q = squares[i];
        GraphTextureSelect(e.checkers[i], 0, CTextureFrame::FullDetail);
        Rect(q.left, q.right, q.top, q.bottom, q.u0, q.u1, q.u0, q.u1, 0xFFFFFFFF);
    }
}

void RegisterScreenExtrasConsoleEntries()
{
    CConsoleVar logos;
    logos
        .InitCommandRetInt(ConsoleNames::GraphLogos,
                           []() -> int32_t
                           {
                               ShowLogos();
                               return 1;
                           })
        .SetHelp("Shows the logos for 64 frames.");
    RegisterConsoleVar(logos);
    CConsoleVar picture;
    picture.InitCommandRetIntStr(ConsoleNames::GraphPicture, &PictureCommand)
        .SetHelp("\"NAME X0, Y0, X1, Y1\": shows a picture over the screen; anything else removes it.");
    RegisterConsoleVar(picture);
    CConsoleVar view;
    view.InitCommandRetIntStr(ConsoleNames::GraphTextureView,
                              [](const char* name) -> int32_t
                              {
                                  GraphSetTextureView(name);
                                  return 1;
                              })
        .SetHelp("\"NAME\": shows that texture at the top left; an empty name hides it.");
    RegisterConsoleVar(view);
}

// Also switches the aids off, so later draws do not load anything again until an aid is turned on.
// The picture's rectangle may stay, as it is read only while a picture is set.
void ReleaseScreenExtras()
{
    Extras& e = E();
    for (CTexture*& logo : e.logos)
        Drop(logo);
    Drop(e.whiteMouse);
    Drop(e.picture);
    e.textureView.clear();
    for (CTexture*& checker : e.checkers)
        Drop(checker);
    e.texelTest = 0;
    e.frameGrid = 0;
    e.logoCounter = 0;
    e.mouse = WhiteMouseState{};
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

class Window;

// Names of device objects (buffers, textures, fences); 0 is none.
using GfxId = uint32_t;

// What the device says at the start of a frame: ready, lost (nothing can be drawn now) or ready to be reset.
enum class GfxStatus : uint8_t
{
    Ok,
    Lost,
    NotReset,
};

enum class GfxBufferKind : uint8_t
{
    Vertex,
    Index,
};

// Dynamic buffers are rewritten every frame; static ones are filled now and then by their owner.
enum class GfxBufferUsage : uint8_t
{
    Dynamic,
    Static,
};

// How a buffer range is mapped: Write waits for the device to finish with the buffer, Discard gives fresh storage
// (the old contents stay with the draws that use them), NoOverwrite promises not to touch data a draw still uses.
enum class GfxMapMode : uint8_t
{
    Write,
    Discard,
    NoOverwrite,
};

enum class GfxPrimitive : uint8_t
{
    Triangles,
    TriangleStrip,
    Lines,
};

// Vertex layouts: Screen is the 32-byte transformed vertex (x, y, z, 1/w, diffuse, specular with the fog factor in
// its alpha, u, v); Particle the 28-byte one without specular; Water the 56-byte world-space vertex (x, y, z,
// normal, diffuse, specular with the fog factor in its alpha, three u, v pairs) that the program transforms. The two
// mesh layouts are transformed by the drawing program from the constant registers: Mesh is the 32-byte model vertex
// (position, normal, u, v), Skin the 44-byte skinned vertex (position, u, v, two weights, two 16-bit bone registers
// in one word, normal).
enum class GfxVertexFormat : uint8_t
{
    Screen,
    Particle,
    Water,
    Mesh,
    Skin,
};

inline constexpr uint32_t GfxScreenVertexSize = 32;
inline constexpr uint32_t GfxParticleVertexSize = 28;
inline constexpr uint32_t GfxWaterVertexSize = 56;
inline constexpr uint32_t GfxMeshVertexSize = 32;
inline constexpr uint32_t GfxSkinVertexSize = 44;

enum class GfxFilter : uint8_t
{
    None,
    Point,
    Linear,
};

enum class GfxAddress : uint8_t
{
    Wrap,
    Clamp,
    Border,
};

struct GfxSampler
{
    GfxFilter minFilter = GfxFilter::Linear;
    GfxFilter magFilter = GfxFilter::Linear;
    GfxFilter mipFilter = GfxFilter::Linear;
    GfxAddress addressU = GfxAddress::Wrap;
    GfxAddress addressV = GfxAddress::Wrap;
    // 0xAARRGGBB.
    uint32_t borderColor = 0;
    bool operator==(const GfxSampler&) const = default;
};

enum class GfxBlend : uint8_t
{
    Zero,
    One,
    SrcAlpha,
    InvSrcAlpha,
    SrcColor,
    InvSrcColor,
    DestColor,
};

enum class GfxCompare : uint8_t
{
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

enum class GfxCull : uint8_t
{
    None,
    Clockwise,
    CounterClockwise,
};

// Everything about how the next draws blend, test and fog, set as one record.
struct GfxRenderState
{
    bool blendEnable = false;
    GfxBlend srcBlend = GfxBlend::One;
    GfxBlend dstBlend = GfxBlend::Zero;
    GfxCompare depthFunc = GfxCompare::LessEqual;
    bool depthWrite = true;
    GfxCull cull = GfxCull::None;
    bool alphaTest = false;
    GfxCompare alphaFunc = GfxCompare::Always;
    uint8_t alphaRef = 0;
    bool fogEnable = true;
    // 0x00RRGGBB.
    uint32_t fogColor = 0x00FFFFFF;
    bool specular = true;
    bool dither = true;
    bool colorWrite = true;
    bool operator==(const GfxRenderState&) const = default;
};

struct GfxViewport
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// Values the drawing programs read besides the vertices: the fog colour (0..1), the alpha-test reference (0..255)
// and, for programs that take them, 96 constant registers. Programs of world-space vertices also read the
// view-projection matrix and the view matrix (row-vector convention: a point p maps to p x M), how projected
// coordinates map to screen pixels (scale x, scale y, centre x, centre y) and to depth (scale, offset), the
// matrix that turns reflection vectors into cube coordinates, and the texture factor (red, green, blue, alpha 0..1).
struct GfxProgramConstants
{
    static constexpr int32_t RegisterCount = 96;
    float fogColor[3] = {1.0f, 1.0f, 1.0f};
    float alphaRef = 0.0f;
    float viewProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float reflection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float viewportMap[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float depthMap[2] = {1.0f, 0.0f};
    float textureFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Registers 0 .. used - 1 reach the program (as the uniform array c); the rest keep what they held.
    int32_t registersUsed = 0;
    float registers[RegisterCount][4] = {};
    bool operator==(const GfxProgramConstants&) const = default;
};

// Clear flags.
inline constexpr uint32_t GfxClearTarget = 1;
inline constexpr uint32_t GfxClearDepth = 2;
inline constexpr uint32_t GfxClearStencil = 4;

// What the device can do. The OpenGL device answers constants: every 3.3 context has all of it.
struct GfxCaps
{
    int32_t maxPrimitiveCount = 65535;
    bool destBlendOne = true;
    bool compareAlways = true;
    bool vertexFog = true;
    bool hardwareTransform = true;
    // A gamma ramp applied when the frame is presented.
    bool gammaRamp = true;
    bool dxt3 = false;
    int32_t maxTextureSize = 4096;
};

// 16-bit entries 0..65280 per channel, applied to the finished frame when it is presented.
struct GfxGammaRamp
{
    uint16_t red[256] = {};
    uint16_t green[256] = {};
    uint16_t blue[256] = {};
    bool operator==(const GfxGammaRamp&) const = default;
};

// What a device is made for: the window (null for a device without one), the back buffer's size, and how it is
// shown.
struct GfxDeviceConfig
{
    Window* window = nullptr;
    int32_t width = 640;
    int32_t height = 480;
    int32_t bitsPerPixel = 32;
    int32_t refreshRate = 0;
    bool fullScreen = false;
    // Full screen on the desktop's own mode (the display lists none close to the size): the back buffer keeps its
    // size and is shown scaled to fit, with black bars where the shapes differ.
    bool desktopFullScreen = false;
    int32_t displayIndex = 0;
    // Frames presented per vertical retrace: 1 waits for it, 0 never waits.
    int32_t swapInterval = 1;
    // The renderer drawn in software (asked for by the "Software" adapter entry).
    bool software = false;
};

// The drawing device: a back buffer of its own (32-bit colour, 24-bit depth, 8-bit stencil) that draws go to and
// that Present shows in the window through the gamma ramp. ReadPixels always reads that back buffer, so it holds the
// last finished frame also after Present. Made and used on one thread only.
class GfxDevice
{
public:
    virtual ~GfxDevice();

    virtual const GfxCaps& GetCaps() const = 0;
    // The renderer as its driver names it (for the trace log).
    virtual std::string GetRendererName() const = 0;
    virtual void GetBackBufferSize(int32_t& width, int32_t& height) const = 0;
    // Where the last Present showed the back buffer: the rectangle in the window's drawable (pixels) and the
    // drawable's size. A device without a window answers the back buffer's size for both.
    virtual void GetPresentArea(GfxViewport& picture, int32_t& drawableWidth, int32_t& drawableHeight) const;

    // Asked at the start of every frame.
    virtual GfxStatus TestCooperativeLevel() = 0;
    // Makes a device that answered NotReset usable again; every buffer, texture and fence is gone after it.
    virtual bool Reset() = 0;

    // A buffer of the given size; 0 when it cannot be made.
    virtual GfxId CreateBuffer(GfxBufferKind kind, uint32_t bytes, GfxBufferUsage usage) = 0;
    virtual void ReleaseBuffer(GfxId buffer) = 0;
    // A pointer to bytes [offset, offset + bytes) of the buffer, or null (unknown buffer, range outside it, already
    // mapped). Every successful map is followed by UnmapBuffer before the buffer is drawn from.
    virtual void* MapBuffer(GfxId buffer, uint32_t offset, uint32_t bytes, GfxMapMode mode) = 0;
    virtual void UnmapBuffer(GfxId buffer) = 0;

    // RGBA8 textures with `levels` mip levels (each level explicit); a cube texture has six faces. A unit without a
    // texture reads opaque white.
    virtual GfxId CreateTexture(int32_t width, int32_t height, int32_t levels) = 0;
    virtual GfxId CreateCubeTexture(int32_t size, int32_t levels) = 0;
    // Pixel words hold red in bits 0-7, green 8-15, blue 16-23, alpha 24-31; rows top down. Face 0 for plain
    // textures, 0-5 for cubes.
    virtual bool UploadTexture(GfxId texture, int32_t face, int32_t level, int32_t x, int32_t y, int32_t width,
                               int32_t height, const uint32_t* pixels) = 0;
    virtual void ReleaseTexture(GfxId texture) = 0;
    virtual void BindTexture(int32_t unit, GfxId texture) = 0;
    virtual void SetSampler(int32_t unit, const GfxSampler& sampler) = 0;

    // Shader programs in the device's own shading language; 0 (and the compiler's words in `error`) when one does not
    // build. Program 0 is the device's own: texture times diffuse colour.
    virtual GfxId CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                std::string& error) = 0;
    virtual void ReleaseProgram(GfxId program) = 0;
    virtual void UseProgram(GfxId program) = 0;
    virtual void SetProgramConstants(const GfxProgramConstants& constants) = 0;

    virtual void SetRenderState(const GfxRenderState& state) = 0;
    virtual void SetViewport(const GfxViewport& viewport) = 0;

    // A frame: BeginFrame, clears and draws, EndFrame, then Present shows it.
    virtual bool BeginFrame() = 0;
    // Colour 0xAARRGGBB.
    virtual void Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil) = 0;
    virtual void Draw(GfxPrimitive primitive, GfxVertexFormat format, GfxId vertexBuffer, uint32_t firstVertex,
                      uint32_t vertexCount) = 0;
    // 16-bit indices; baseVertex is added to every index.
    virtual void DrawIndexed(GfxPrimitive primitive, GfxVertexFormat format, GfxId vertexBuffer, GfxId indexBuffer,
                             int32_t baseVertex, uint32_t firstIndex, uint32_t indexCount) = 0;
    virtual bool EndFrame() = 0;
    virtual bool Present() = 0;
    virtual void SetGammaRamp(const GfxGammaRamp& ramp) = 0;
    virtual void SetSwapInterval(int32_t interval) = 0;

    // Pixels of the back buffer, rows top down, red in bits 0-7, green 8-15, blue 16-23, bits 24-31 zero (the back
    // buffer keeps no alpha for the screen). False when the rectangle lies outside it.
    virtual bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) = 0;

    // A fence marks the commands given so far; waiting on it returns once the device has carried them out.
    virtual GfxId InsertFence() = 0;
    virtual void WaitFence(GfxId fence) = 0;
    virtual void ReleaseFence(GfxId fence) = 0;
};

// Where a picture of one size is shown in a drawable of another: the largest rectangle of the picture's shape,
// centred, the rest left to black bars (a rectangle within a pixel of the drawable's size takes the whole of it).
GfxViewport LetterboxViewport(int32_t pictureWidth, int32_t pictureHeight, int32_t drawableWidth,
                              int32_t drawableHeight);

// Pixel formats of display modes, as far as the game tells them apart.
enum class DisplayFormat : uint8_t
{
    Xrgb8888,
    Argb8888,
    Rgb565,
    Rgb555,
    Argb1555,
    Argb4444,
    Rgb24,
    Other,
};

struct DisplayModeInfo
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
    DisplayFormat format = DisplayFormat::Other;
};

struct DisplayRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One display of the window system with the modes it reports (possibly none).
struct DisplayInfo
{
    std::string name;
    DisplayRect bounds;
    DisplayRect workArea;
    bool primary = false;
    std::vector<DisplayModeInfo> modes;
};

} // namespace platform

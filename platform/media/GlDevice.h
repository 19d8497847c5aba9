#pragma once

#include "platform/GfxDevice.h"
#include "platform/media/GlFunctions.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// The drawing device on an OpenGL 3.3 core context in an SDL window. Draws go to a framebuffer object of its own
// (RGBA8 colour, 24-bit depth, 8-bit stencil); Present draws that framebuffer to the window through the gamma ramp
// and swaps. OpenGL keeps its resources, so the device is never lost.
class GlDevice : public GfxDevice
{
public:
    // A device in the window, or null with the reason in `error`.
    static std::unique_ptr<GlDevice> Create(const GfxDeviceConfig& config, std::string& error);
    ~GlDevice() override;

    const GfxCaps& GetCaps() const override { return m_caps; }
    std::string GetRendererName() const override { return m_rendererName; }
    void GetBackBufferSize(int32_t& width, int32_t& height) const override;
    void GetPresentArea(GfxViewport& picture, int32_t& drawableWidth, int32_t& drawableHeight) const override;
    GfxStatus TestCooperativeLevel() override { return GfxStatus::Ok; }
    bool Reset() override { return true; }

    GfxId CreateBuffer(GfxBufferKind kind, uint32_t bytes, GfxBufferUsage usage) override;
    void ReleaseBuffer(GfxId buffer) override;
    void* MapBuffer(GfxId buffer, uint32_t offset, uint32_t bytes, GfxMapMode mode) override;
    void UnmapBuffer(GfxId buffer) override;

    GfxId CreateTexture(int32_t width, int32_t height, int32_t levels) override;
    GfxId CreateCubeTexture(int32_t size, int32_t levels) override;
    bool UploadTexture(GfxId texture, int32_t face, int32_t level, int32_t x, int32_t y, int32_t width,
                       int32_t height, const uint32_t* pixels) override;
    void ReleaseTexture(GfxId texture) override;
    void BindTexture(int32_t unit, GfxId texture) override;
    void SetSampler(int32_t unit, const GfxSampler& sampler) override;

    GfxId CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                        std::string& error) override;
    void ReleaseProgram(GfxId program) override;
    void UseProgram(GfxId program) override;
    void SetProgramConstants(const GfxProgramConstants& constants) override;

    void SetRenderState(const GfxRenderState& state) override;
    void SetViewport(const GfxViewport& viewport) override;

    bool BeginFrame() override;
    void Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil) override;
    void Draw(GfxPrimitive primitive, GfxVertexFormat format, GfxId vertexBuffer, uint32_t firstVertex,
              uint32_t vertexCount) override;
    void DrawIndexed(GfxPrimitive primitive, GfxVertexFormat format, GfxId vertexBuffer, GfxId indexBuffer,
                     int32_t baseVertex, uint32_t firstIndex, uint32_t indexCount) override;
    bool EndFrame() override;
    bool Present() override;
    void SetGammaRamp(const GfxGammaRamp& ramp) override;
    void SetSwapInterval(int32_t interval) override;
    bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) override;

    GfxId InsertFence() override;
    void WaitFence(GfxId fence) override;
    void ReleaseFence(GfxId fence) override;

    static constexpr int32_t TextureUnits = 8;

private:
    // A buffer with its storage. A discarding map moves a dynamic buffer on to another storage of the same size
    // (made when every one is still in use by the device, at most MaxCopies), so it never waits for the device.
    struct Buffer
    {
        GLuint name = 0;
        GLenum target = 0;
        GLenum usage = 0;
        uint32_t bytes = 0;
        bool mapped = false;
        std::vector<GLuint> copies;
        // Marks the draws that used each storage, set when the buffer moves on from it.
        std::vector<GLsync> used;
        size_t current = 0;
    };
    static constexpr size_t MaxCopies = 8;
    void MoveToFreeStorage(Buffer& buffer);
    bool UsesTextureStorage(int32_t width, int32_t height, int32_t levels) const;
    struct Program
    {
        GLuint name = 0;
        GLint screenSize = -1;
        GLint fogColor = -1;
        GLint alphaRef = -1;
        // World-space vertices only.
        GLint viewProjection = -1;
        GLint view = -1;
        GLint reflection = -1;
        GLint viewportMap = -1;
        GLint depthMap = -1;
        GLint textureFactor = -1;
        GLint registers = -1;
    };
    struct Texture
    {
        GLuint name = 0;
        GLenum target = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t levels = 0;
    };

    GlDevice() = default;
    bool Init(const GfxDeviceConfig& config, std::string& error);
    bool MakeBackBuffer(std::string& error);
    bool MakePrograms(std::string& error);
    GLuint Link(const std::string& vertexSource, const std::string& fragmentSource, std::string& error);
    Program Describe(GLuint name);
    void SetupVertexArray(GfxVertexFormat format, GLuint buffer);
    void ApplyRenderState();
    GfxId NewId() { return ++m_lastId; }
    static int64_t TextureBytes(const Texture& texture);

    void* m_window = nullptr;
    void* m_context = nullptr;
    GlFunctions gl;
    GfxCaps m_caps;
    std::string m_rendererName;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // The window's SDL id, and where the last Present showed the back buffer in its drawable.
    uint32_t m_windowId = 0;
    GfxViewport m_presentArea;
    int32_t m_drawableWidth = 0;
    int32_t m_drawableHeight = 0;

    GLuint m_framebuffer = 0;
    GLuint m_colorTexture = 0;
    GLuint m_depthStencil = 0;
    GLuint m_gammaTexture = 0;
    GLuint m_presentProgram = 0;
    Program m_drawProgram;
    GfxId m_currentProgram = 0;
    GfxProgramConstants m_constants;
    GLuint m_whiteTexture = 0;
    GLuint m_vertexArray = 0;
    GLuint m_emptyArray = 0;
    GLuint m_samplers[TextureUnits] = {};
    GfxId m_boundTextures[TextureUnits] = {};

    GfxRenderState m_state;
    GfxViewport m_viewport;
    GfxId m_lastId = 0;
    std::map<GfxId, Buffer> m_buffers;
    std::map<GfxId, Texture> m_textures;
    // Released 2D textures kept for the next texture of the same size and levels (oldest first), so that loading
    // after releasing does not make the driver allocate and clear new storage; at most SpareTextureBytes.
    static constexpr int64_t SpareTextureBytes = 8 * 1024 * 1024;
    std::vector<Texture> m_spareTextures;
    int64_t m_spareBytes = 0;
    std::map<GfxId, GLsync> m_fences;
    std::map<GfxId, Program> m_programs;
};

} // namespace platform

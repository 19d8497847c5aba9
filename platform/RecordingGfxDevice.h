#pragma once

#include "platform/NullGfxDevice.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace platform
{

// The null device that writes every call with its arguments to a log, for tests of call sequences. It can play a
// lost device (a queue of answers for TestCooperativeLevel), refuse a reset, and fail buffer creations and maps.
class RecordingGfxDevice : public NullGfxDevice
{
public:
    explicit RecordingGfxDevice(int32_t width = 640, int32_t height = 480);

    GfxCaps& Caps() { return m_caps; }
    const std::vector<std::string>& Log() const { return m_log; }
    void ClearLog() { m_log.clear(); }
    // Lines of the log that begin with the prefix.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const;
    int32_t CountLines(const std::string& prefix) const;

    // Answers of TestCooperativeLevel, in turn; Ok once the queue is empty.
    void QueueStatus(GfxStatus status) { m_statuses.push_back(status); }
    void SetResetFails(bool fails) { m_resetFails = fails; }
    // Creations of buffers of this size fail (0: none fail).
    void FailBuffersOfSize(uint32_t bytes) { m_failBufferSize = bytes; }
    void SetMapsFail(bool fail) { m_mapsFail = fail; }
    // Texture memory: creations that would take the textures past the budget (bytes of every level, 4 a texel)
    // fail; a negative budget has no limit.
    void SetTextureBudget(int64_t bytes) { m_textureBudget = bytes; }
    int64_t GetTextureBytes() const { return m_textureBytes; }
    // What ReadPixels reads: a picture of the back buffer's size (rows top down, red-lowest words); empty reads black.
    void SetScreenPixels(std::vector<uint32_t> pixels) { m_screen = std::move(pixels); }
    // The pixels of the last upload to a level of a texture (empty when none).
    std::vector<uint32_t> GetUploadedPixels(GfxId texture, int32_t level) const;

    std::string GetRendererName() const override { return "recording"; }
    GfxStatus TestCooperativeLevel() override;
    bool Reset() override;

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

    const GfxGammaRamp& GetGammaRamp() const { return m_gamma; }
    const GfxRenderState& GetRenderState() const { return m_state; }
    const GfxProgramConstants& GetProgramConstants() const { return m_constants; }
    GfxId GetProgram() const { return m_program; }
    // Programs whose source holds this text fail to build.
    void FailProgramsContaining(const std::string& text) { m_failProgramText = text; }

private:
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::vector<std::string> m_log;
    std::deque<GfxStatus> m_statuses;
    bool m_resetFails = false;
    uint32_t m_failBufferSize = 0;
    bool m_mapsFail = false;
    GfxGammaRamp m_gamma;
    GfxRenderState m_state;
    GfxProgramConstants m_constants;
    GfxId m_program = 0;
    std::string m_failProgramText;
    int64_t m_textureBudget = -1;
    int64_t m_textureBytes = 0;
    std::map<GfxId, int64_t> m_textureSizes;
    std::map<std::pair<GfxId, int32_t>, std::vector<uint32_t>> m_uploads;
    std::vector<uint32_t> m_screen;
};

} // namespace platform

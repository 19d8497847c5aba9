#pragma once

#include "platform/GfxDevice.h"

#include <map>
#include <vector>

namespace platform
{

// A device that draws nothing: buffers live in memory (so maps and writes behave as on a real device), textures and
// fences are names only, and read-back gives black. Headless runs and tests use it.
class NullGfxDevice : public GfxDevice
{
public:
    explicit NullGfxDevice(int32_t width = 640, int32_t height = 480);

    const GfxCaps& GetCaps() const override { return m_caps; }
    std::string GetRendererName() const override { return "null"; }
    void GetBackBufferSize(int32_t& width, int32_t& height) const override;
    GfxStatus TestCooperativeLevel() override { return GfxStatus::Ok; }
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
    void BindTexture(int32_t /*unit*/, GfxId /*texture*/) override {}
    void SetSampler(int32_t /*unit*/, const GfxSampler& /*sampler*/) override {}

    GfxId CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                        std::string& error) override;
    void ReleaseProgram(GfxId /*program*/) override {}
    void UseProgram(GfxId /*program*/) override {}
    void SetProgramConstants(const GfxProgramConstants& /*constants*/) override {}

    void SetRenderState(const GfxRenderState& /*state*/) override {}
    void SetViewport(const GfxViewport& /*viewport*/) override {}

    bool BeginFrame() override { return true; }
    void Clear(uint32_t /*flags*/, uint32_t /*color*/, float /*depth*/, uint32_t /*stencil*/) override {}
    void Draw(GfxPrimitive /*primitive*/, GfxVertexFormat /*format*/, GfxId /*vertexBuffer*/,
              uint32_t /*firstVertex*/, uint32_t /*vertexCount*/) override
    {
    }
    void DrawIndexed(GfxPrimitive /*primitive*/, GfxVertexFormat /*format*/, GfxId /*vertexBuffer*/,
                     GfxId /*indexBuffer*/, int32_t /*baseVertex*/, uint32_t /*firstIndex*/,
                     uint32_t /*indexCount*/) override
    {
    }
    bool EndFrame() override { return true; }
    bool Present() override { return true; }
    void SetGammaRamp(const GfxGammaRamp& /*ramp*/) override {}
    void SetSwapInterval(int32_t /*interval*/) override {}
    bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) override;

    GfxId InsertFence() override { return NewId(); }
    void WaitFence(GfxId /*fence*/) override {}
    void ReleaseFence(GfxId /*fence*/) override {}

    // The buffer's bytes as last written (tests look at them); null for an unknown buffer.
    const std::vector<uint8_t>* GetBufferBytes(GfxId buffer) const;
    int32_t GetBufferCount() const { return static_cast<int32_t>(m_buffers.size()); }
    int32_t GetTextureCount() const { return static_cast<int32_t>(m_textures.size()); }

protected:
    GfxCaps m_caps;

private:
    struct Buffer
    {
        std::vector<uint8_t> bytes;
        bool mapped = false;
    };
    struct Texture
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t levels = 0;
        int32_t faces = 1;
    };

    GfxId NewId() { return ++m_lastId; }

    int32_t m_width;
    int32_t m_height;
    GfxId m_lastId = 0;
    std::map<GfxId, Buffer> m_buffers;
    std::map<GfxId, Texture> m_textures;
};

} // namespace platform

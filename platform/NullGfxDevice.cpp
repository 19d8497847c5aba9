/*
 * Stands in for a graphics device without drawing anything. Buffers have real memory that can be
 * mapped and read back, textures keep only their dimensions, and programs are just given an id.
 * Arguments are still checked, so calls with bad ranges or unknown ids fail in a headless run.
 * Create calls answer 0 on failure.
 */
#include "platform/NullGfxDevice.h"

namespace platform
{

namespace
{

// Gives the size of a mip level, each side halved per level but at least 1: level 7 of 256 x 64 is
// 2 x 1. The bound on level keeps the shift below the width of the 32-bit type.
bool LevelSize(int32_t width, int32_t height, int32_t level, int32_t& w, int32_t& h)
{
    if (level < 0 || level > 30)
        return false;
    w = width >> level;
    h = height >> level;
    w = w < 1 ? 1 : w;
    h = h < 1 ? 1 : h;
    return true;
}

} // namespace

NullGfxDevice::NullGfxDevice(int32_t width, int32_t height) : m_width(width), m_height(height) {}

void NullGfxDevice::GetBackBufferSize(int32_t& width, int32_t& height) const
{
    width = m_width;
    height = m_height;
}

bool NullGfxDevice::Reset()
{
    // Ids handed out earlier are no longer found afterwards, so buffers and textures must be
    // created again.
    m_buffers.clear();
    m_textures.clear();
    return true;
}

GfxId NullGfxDevice::CreateBuffer(GfxBufferKind /*kind*/, uint32_t bytes, GfxBufferUsage /*usage*/)
{
    if (bytes == 0)
        return 0;
    const GfxId id = NewId();
    m_buffers[id].bytes.assign(bytes, 0);
    return id;
}

void NullGfxDevice::ReleaseBuffer(GfxId buffer)
{
    m_buffers.erase(buffer);
}

void* NullGfxDevice::MapBuffer(GfxId buffer, uint32_t offset, uint32_t bytes, GfxMapMode /*mode*/)
{
    const auto found = m_buffers.find(buffer);
    // A buffer can be mapped once at a time; a second map gives null until UnmapBuffer is called.
    if (found == m_buffers.end() || found->second.mapped || bytes == 0)
        return nullptr;
    std::vector<uint8_t>& storage = found->second.bytes;
    // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow. In a buffer of 100 bytes, offset 90 leaves 10, so a request for 20 is
    // refused.
    if (offset > storage.size() || bytes > storage.size() - offset)
        return nullptr;
    found->second.mapped = true;
    // Points into the buffer's own storage, so it must not be used after the buffer is released or
    // the device is reset.
    return storage.data() + offset;
}

void NullGfxDevice::UnmapBuffer(GfxId buffer)
{
    const auto found = m_buffers.find(buffer);
    if (found != m_buffers.end())
        found->second.mapped = false;
}

GfxId NullGfxDevice::CreateTexture(int32_t width, int32_t height, int32_t levels)
{
    if (width <= 0 || height <= 0 || levels <= 0 || width > m_caps.maxTextureSize || height > m_caps.maxTextureSize)
        return 0;
    const GfxId id = NewId();
    m_textures[id] = {width, height, levels, 1};
    return id;
}

GfxId NullGfxDevice::CreateCubeTexture(int32_t size, int32_t levels)
{
    const GfxId id = CreateTexture(size, size, levels);
    // Opens faces 0 to 5 to UploadTexture, which checks the face against this count.
    if (id != 0)
        m_textures[id].faces = 6;
    return id;
}

bool NullGfxDevice::UploadTexture(GfxId texture, int32_t face, int32_t level, int32_t x, int32_t y, int32_t width,
                                  int32_t height, const uint32_t* pixels)
{
    const auto found = m_textures.find(texture);
    if (found == m_textures.end() || pixels == nullptr || face < 0 || face >= found->second.faces ||
        level >= found->second.levels)
        return false;
    int32_t w = 0;
    int32_t h = 0;
    // Also refuses a negative level, which the comparison with the level count lets through.
    if (!LevelSize(found->second.width, found->second.height, level, w, h))
        return false;
    // The pixels are not read or kept; only the rectangle is judged. Subtracting avoids overflow
    // in x + width, and a rectangle wider than the level makes the right side negative, which no
    // accepted x can meet.
    return x >= 0 && y >= 0 && width > 0 && height > 0 && x <= w - width && y <= h - height;
}

void NullGfxDevice::ReleaseTexture(GfxId texture)
{
    m_textures.erase(texture);
}

GfxId NullGfxDevice::CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                   std::string& error)
{
    // The sources are not compiled: two texts that are not empty get an id, and `error` is then
    // left as it was.
    if (vertexSource.empty() || fragmentSource.empty())
    {
        error = "empty program";
        return 0;
    }
    return NewId();
}

bool NullGfxDevice::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels)
{
    if (pixels == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 || x > m_width - width ||
        y > m_height - height)
        return false;
    // Nothing is ever drawn, so the picture reads as zeros. The 64-bit count keeps width times
    // height from overflowing.
    for (int64_t i = 0; i < static_cast<int64_t>(width) * height; ++i)
        pixels[i] = 0;
    return true;
}

const std::vector<uint8_t>* NullGfxDevice::GetBufferBytes(GfxId buffer) const
{
    const auto found = m_buffers.find(buffer);
    // Gives the live bytes, not a copy, so later writes through a mapping show in them; the
    // pointer ends with the buffer.
    return found != m_buffers.end() ? &found->second.bytes : nullptr;
}

} // namespace platform

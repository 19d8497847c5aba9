#pragma once

#include <cstdint>
#include <memory>

// One image of a texture: size, flags, the optional parameter words of its file and, while it has any, its pixels
// (32-bit words, row length = width). Reference counted: a texture holds one reference per frame element. The device
// copy belongs to the graphics device; the logic reaches it only through the texture service (UpdateRect, Unload).
class CTextureFrame
{
public:
    // Frame flags the logic reads or sets.
    enum : uint32_t
    {
        FlagOneBitAlpha = 0x10,
        FlagAlpha = 0x20,
        FlagAlphaBlend = 0x40,
        FlagFullDetail = 0x200, // never reduced by the quality setting (every frame made by code)
    };
    static constexpr uint32_t FormatArgb = 0x8888;

    CTextureFrame() = default;
    CTextureFrame(const CTextureFrame&) = delete;
    CTextureFrame& operator=(const CTextureFrame&) = delete;

    void AddRef() { ++m_refs; }
    // Drops one reference; at 0 the frame goes (device copy and pixels with it). Answers the references left.
    int32_t Release();

    // Gives the pixel memory for writing: raises the lock count and marks the frame written. Null when the frame has
    // no pixels.
    uint32_t* Lock();
    // Lowers the lock count; at 0 the device copy is dropped, so the next use uploads the whole frame.
    void Unlock();
    // Sends a rectangle of the pixel memory to the device copy, when there is one.
    void UpdateRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // Gives the frame a pixel buffer of the given number of words (0 drops it), all 0.
    void AllocatePixels(int32_t words);
    uint32_t* GetPixels() { return m_pixels.get(); }
    const uint32_t* GetPixels() const { return m_pixels.get(); }
    int32_t GetPixelWords() const { return m_pixelWords; }

    // The parameter words of a sprite frame: hot spot x and y, the animation word (low byte the ping-pong flag,
    // bits 8-31 the stacking order) and the animation steps per phase.
    int32_t GetHotSpotX() const { return static_cast<int32_t>(m_params[0]); }
    int32_t GetHotSpotY() const { return static_cast<int32_t>(m_params[1]); }
    uint32_t GetAnimationWord() const { return m_params[2]; }
    uint32_t GetStepsPerPhase() const { return m_params[3]; }

    int32_t m_refs = 1;
    uint32_t m_flags = FlagFullDetail;
    uint32_t m_format = FormatArgb;
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_mipLevels = 1;
    uint32_t m_params[5] = {};
    int32_t m_lockCount = 0;
    int32_t m_written = 0;
    // The device's own handle of the frame's device copy; null without one.
    void* m_device = nullptr;

private:
    ~CTextureFrame() = default;

    std::unique_ptr<uint32_t[]> m_pixels;
    int32_t m_pixelWords = 0;
};

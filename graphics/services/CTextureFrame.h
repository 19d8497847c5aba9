#pragma once

#include <cstdint>
#include <memory>

// One image of a texture: size, flags, the optional parameter words of its file and, while it has any, its pixels
// (32-bit words with red in the low byte, row length = width, mip levels one after another, largest first; one byte
// per pixel for format 8). Reference counted: a texture holds one reference per frame element. The device copy
// belongs to the graphics device; the logic reaches it only through the texture service (UpdateRect, Unload).
class CTextureFrame
{
public:
    // Frame flags (the flags word of the frame's block in a texture file).
    enum : uint32_t
    {
        FlagImage = 0x2,
        FlagMipCount = 0x4,
        FlagOneBitAlpha = 0x10,
        FlagAlpha = 0x20,
        FlagAlphaBlend = 0x40,
        FlagAnyAlpha = 0x70,
        FlagAlphaMask = 0x100,  // a second, mask texture carries the alpha as 0 or 1
        FlagFullDetail = 0x200, // never reduced by the quality setting (every frame made by code)
        FlagTextureFlag40 = 0x400,
        FlagConverter = 0x2000,
        FlagRefresh = 0x4000, // the device copy is made again at every selection
        FlagFourthFormat = 0x8000,
        FlagParam1 = 0x10000,
        FlagParam5 = 0x100000,
        FlagWidth = 0x1000000,
        FlagHeight = 0x2000000,
        FlagRepeat = 0x8000000,
    };
    // Pixel formats.
    static constexpr uint32_t FormatGrey = 8;
    static constexpr uint32_t FormatArgb = 0x8888;
    static constexpr uint32_t FormatDevice1555 = 0x80001555;
    static constexpr uint32_t FormatDevice8888 = 0x80008888;
    static constexpr uint32_t FormatJpeg = 0x20000888;
    static constexpr int32_t FullDetail = 4096;
    // A frame with FlagConverter is written by its creator's converter whenever its device copy is made: the
    // converter gets its record, the frame's top-level pixels (width x height words), the size and the destination
    // code of the words wanted (ConverterRgba32: red in the low byte, as every frame keeps its pixels) and fills the
    // pixels itself; the words then go to the device as usual.
    static constexpr int32_t ConverterRgba32 = 5;
    using Converter = int32_t (*)(void* record, uint32_t* pixels, int32_t width, int32_t height, int32_t code);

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
    // The same without zeroing, for a reader that writes every word at once.
    void AllocatePixelsForOverwrite(int32_t words);
    uint32_t* GetPixels() { return m_pixels.get(); }
    const uint32_t* GetPixels() const { return m_pixels.get(); }
    // Format-8 frames keep one byte per pixel in the same buffer.
    const uint8_t* GetBytes() const { return reinterpret_cast<const uint8_t*>(m_pixels.get()); }
    int32_t GetPixelWords() const { return m_pixelWords; }

    // A format with bit 31 set: the pixels go once the device copy is made.
    bool IsDeviceOnly() const { return (m_format & 0x80000000u) != 0; }
    bool HasDeviceCopy() const { return m_deviceTexture != 0; }

    // The parameter words of a sprite frame: hot spot x and y, the animation word (low byte the ping-pong flag,
    // bits 8-31 the stacking order) and the animation steps per phase.
    int32_t GetHotSpotX() const { return static_cast<int32_t>(m_params[0]); }
    int32_t GetHotSpotY() const { return static_cast<int32_t>(m_params[1]); }
    uint32_t GetAnimationWord() const { return m_params[2]; }
    uint32_t GetStepsPerPhase() const { return m_params[3]; }

    int32_t m_refs = 1;
    // The frame number of the last selection.
    uint32_t m_lastUsed = 0;
    uint32_t m_flags = FlagFullDetail;
    uint32_t m_format = FormatArgb;
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_mipLevels = 1;
    uint32_t m_params[5] = {};
    int32_t m_lockCount = 0;
    int32_t m_written = 0;
    // Pixels of all mip levels together; bytes of pixel data (0 once a device-only frame dropped its pixels).
    int64_t m_pixelCount = 0;
    int64_t m_dataSize = 0;
    // The last word of the pixel data (the smallest mip level's pixel when the chain goes down to 1 x 1).
    uint32_t m_lastWord = 0;
    // Residency: the highest detail asked for in the frame of the last use, the detail asked for, the detail of the
    // device copy (0: none).
    int32_t m_highestDetail = 0;
    int32_t m_requestedDetail = 0;
    int32_t m_residentDetail = 0;
    // Bytes the device copies took when made.
    int64_t m_uploadedBytes = 0;
    // The device's names of the colour texture and the mask texture; 0 without.
    uint32_t m_deviceTexture = 0;
    uint32_t m_maskTexture = 0;
    // The converter and its record (frames with FlagConverter); the record belongs to the frame's creator.
    Converter m_converter = nullptr;
    void* m_converterRecord = nullptr;

private:
    ~CTextureFrame() = default;

    // From the C heap, so that a buffer a reader fills completely is not cleared first.
    struct FreePixels
    {
        void operator()(uint32_t* pixels) const;
    };
    std::unique_ptr<uint32_t[], FreePixels> m_pixels;
    int32_t m_pixelWords = 0;
};

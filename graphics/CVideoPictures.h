#pragma once

#include <cstdint>

// The pictures of a video as the intro videos play them: the decoder of the program's video files lives with the
// sound (graphics reaches it through GraphicsHooks::openVideoDecoder). Deleting it frees its planes and its stream.
class CVideoPictures
{
public:
    virtual ~CVideoPictures() = default;

    // 1 after the next picture was decoded; 0 at the end of the stream.
    virtual int32_t DecodePicture() = 0;
    // Passes over the next picture without decoding it; 1, or 0 at the end.
    virtual int32_t NextStartCode() = 0;
    // Pictures per second in 16.16 fixed point.
    virtual int32_t FrameRate() const = 0;
    // The picture's size in pixels.
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // A rectangle of the current picture (y even) into `pitch`-pixel rows in one of the five pixel formats: 1 32-bit
    // with red in bits 16-23, 2 1-5-5-5, 3 5-6-5, 4 4-4-4-4, 5 32-bit with red in the low byte. Nothing is written
    // before the first picture.
    virtual void Convert(int32_t format, void* dst, int32_t x, int32_t y, int32_t width, int32_t rows,
                         int32_t pitch) const = 0;
};

#pragma once

#include <cstdint>

class CTexture;
class CVideoPictures;

// The intro videos drawn full screen through one texture of three 256 x 256 images, one per vertical strip of the
// picture (VideoOpen, VideoShowFrame and VideoClose are declared with the frame renderer).

// How the picture's strips lie: source x and width, screen x from and to in a 640 x 480 frame, and the share of the
// texture's width they use.
struct VideoStrip
{
    int32_t sourceX;
    int32_t sourceWidth;
    int32_t screenFrom;
    int32_t screenTo;
    float uShare;
};
inline constexpr VideoStrip VideoStrips[3] = {
    {0, 256, 0, 256, 1.0f},
    {252, 256, 252, 508, 1.0f},
    {504, 128, 504, 640, 0.5f},
};
inline constexpr int32_t VideoTextureSize = 256;

// The fill of a strip's image: `format` selects the conversion (1 to 5, as CVideoPictures::Convert). Source row 0
// goes into texture rows 0 and 1, rows 0 to 253 into rows 2 to 255; what lies outside the picture stays black.
// Answers 0, format - 1 for another format, strip - 3 for a strip number outside 1 to 3.
int32_t VideoTextureFill(const CVideoPictures* decoder, int32_t strip, int32_t format, uint32_t* pixels);

// What the player keeps, for tests: the video texture (null before the first VideoOpen), the decoder (null while
// closed) and the pictures decoded or dropped since VideoOpen.
CTexture* GetVideoTexture();
const CVideoPictures* GetVideoDecoder();
int64_t GetVideoFrameCount();
// How a video ahead of its clock waits: by default the platform's sleep; tests put in one that moves their clock.
void SetVideoSleep(void (*sleep)(uint64_t nanoseconds));
// Releases the video texture (program exit); a playing video is closed first.
void ReleaseVideoTexture();

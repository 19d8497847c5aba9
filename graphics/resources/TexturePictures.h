#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CTexture;
class CTextureFrame;

// Pictures of a texture frame in files of the game's file system: BMP through the project's bitmap codec and JPEG
// through the JPEG library (every JPEG operation answers 0 without it). Frame pixels are red-lowest words.

// Reads a BMP picture into a new pixel buffer of the frame, the picture in its top-left corner. With square the frame
// is the smallest square of side 32, 64, 128 or 256 that holds the picture, and a larger picture is cut to 256 x 256;
// otherwise the frame takes the picture's size. With colourKey magenta (255, 0, 255) becomes transparent black.
// width and height report the picture (at most 256 each when square). 1, or 0 when the picture is refused.
int32_t TextureFrameLoadBmp(CTextureFrame& frame, const char* name, bool square, bool colourKey, int32_t& width,
                            int32_t& height);
// Writes the frame's top level as a 24-bit BMP picture; 1 or 0.
int32_t TextureFrameSaveBmp(const CTextureFrame& frame, const char* name);
// Reads a JPEG picture; the rectangle it shares with the frame is copied (a frame without pixels takes the picture's
// size). width and height report the picture. 1 or 0.
int32_t TextureFrameLoadJpeg(CTextureFrame& frame, const char* name, int32_t& width, int32_t& height);
// The same into a frame that has its pixels, for a picture that may be larger (a save's picture from another
// machine): it is read at the first of 1/2, 1/4 and 1/8 of its size that fits the frame. width and height report
// the picture as read. 1, or 0 when it is not read (also when even 1/8 does not fit).
int32_t TextureFrameLoadJpegFitted(CTextureFrame& frame, const char* name, int32_t& width, int32_t& height);
// A JPEG picture in the top-left corner of a new 256 x 256 texture (read as TextureFrameLoadJpegFitted reads it): 1
// with the texture (the caller's reference) and the part the picture covers, else 0 and null.
int32_t LoadJpegTexture(const char* name, CTexture*& texture, int32_t& width, int32_t& height);
// Writes the frame's top level as a JPEG picture of the quality (limited to 0-100); 1 or 0.
int32_t TextureFrameSaveJpeg(const CTextureFrame& frame, const char* name, int32_t quality);
// Reads a whole file of the game's file system; false when it cannot be opened or exceeds maxBytes.
bool ReadGameFile(const char* name, std::vector<uint8_t>& bytes, size_t maxBytes);
// Writes a whole file into the output folder through the game's file system; false when it cannot be written.
bool WriteGameFile(const char* name, const std::vector<uint8_t>& bytes);
// Red-lowest words as the bytes of a JPEG picture of the quality (limited to 0-100); false without the library.
bool EncodeJpegPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t quality,
                       std::vector<uint8_t>& jpeg);

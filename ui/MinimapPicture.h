#pragma once

#include "core/INTERFACE3/CIfControl.h"

#include <cstdint>

class CIfDialog;
class CTexture;

// The picture control of level maps: draws the source part of its texture into its picture rectangle turned by
// direction 224 of 256 (315 degrees) about the rectangle's centre. It holds a reference to the texture.
class MinimapPicture : public CIfControl
{
public:
    static constexpr int32_t Direction = 224;
    static constexpr uint32_t Style = 0x90000000u;

    MinimapPicture() = default;
    ~MinimapPicture() override;
    MinimapPicture(const MinimapPicture&) = delete;
    MinimapPicture& operator=(const MinimapPicture&) = delete;

    int32_t Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id);
    using CIfControl::Create;
    // Takes a reference to the texture; source in texels, destination in screen pixels.
    void SetPicture(CTexture* texture, const SIfRect& source, const SIfRect& destination);
    void Draw(uint32_t flags) override;

    CTexture* GetTexture() const { return m_texture; }
    const SIfRect& GetPictureRect() const { return m_picture; }

private:
    CTexture* m_texture = nullptr;
    SIfRect m_source = {};
    SIfRect m_picture = {};
};

// Where a start sign goes on a map picture whose square has that left, top and side: the level's cell (x, y) of a
// width x height level turned like the picture, and the sign's rectangle of a quarter of the sign atlas's size.
struct SStartSignPlace
{
    int32_t px = 0;
    int32_t py = 0;
    SIfRect rect = {};
};
SStartSignPlace PlaceStartSignRect(int32_t left, int32_t top, int32_t side, int32_t width, int32_t height, int32_t x,
                                   int32_t y, int32_t atlasWidth, int32_t atlasHeight);

// The map picture control (identifier id, the square as its rectangle) in the dialog, showing the picture part of
// the texture; the start sign n of the 4 x 4 atlas as a picture control.
void CreateMinimapPicture(CIfDialog* dialog, int32_t id, const SIfRect& square, CTexture* texture,
                          const SIfRect& source, const SIfRect& picture);
void CreateStartSign(CIfDialog* dialog, int32_t id, const SIfRect& rect, CTexture* atlas, int32_t sign);

// Texture helpers of the set-up screens: a texture of the interface's files (null when missing), its first frame's
// size, and the release of a reference (null allowed).
CTexture* LoadInterfaceTexture(const char* path);
// A picture file (a bitmap) as a one-frame texture; null when it cannot be read.
CTexture* LoadPictureTexture(const char* path);
int32_t TextureWidth(const CTexture* texture);
int32_t TextureHeight(const CTexture* texture);
void ReleaseTexture(CTexture* texture);

#pragma once

#include "core/CStr.h"
#include "core/INTERFACE3/CIfControl.h"

#include <cstdint>

class CTexture;

// The picture control: a rectangle that shows a texture, a part of it, or a mosaic of its images (columns x rows
// images form one frame; frame f, row r, column c is image c + (r + f * rows) * cols).
class CIfTexture : public CIfControl
{
public:
    // Style bits.
    inline static constexpr uint32_t FullScreenStyle = 0x10000;
    inline static constexpr uint32_t NoBorderStyle = 0x80000;
    inline static constexpr uint32_t SixteenthsStyle = 0x08000000;
    // Control flag: tiles without their 2-pixel border.
    inline static constexpr uint32_t NoBorderFlag = 0x10000;
    // Pictures are loaded at most this large.
    inline static constexpr int32_t MaxPictureSize = 1024;

    CIfTexture() = default;
    ~CIfTexture() override;

    // Resolves a picture name and creates the control: a name with a backslash or a full stop is a path, any
    // other a file "Interface\NAME.tex". An empty or absent name makes a picture without texture.
    int32_t CreateFromFile(const char16_t* name, uint32_t style, uint32_t uvPacked, const SIfRect& rect,
                           CIfDialog* parent, int32_t id);
    int32_t CreateFromFileA(const char* name, uint32_t style, uint32_t uvPacked, const SIfRect& rect,
                            CIfDialog* parent, int32_t id);
    int32_t CreateFromFileStr(const CStr& name, uint32_t style, uint32_t uvPacked, const SIfRect& rect,
                              CIfDialog* parent, int32_t id)
    {
        return CreateFromFileA(name.c_str(), style, uvPacked, rect, parent, id);
    }
    // Takes a reference to the texture, lays the picture out from the style and creates the control. 0 when the
    // control or the full-screen layout is refused.
    int32_t Create(CTexture* texture, uint32_t style, uint32_t uvPacked, const SIfRect& rect, CIfDialog* parent,
                   int32_t id);
    using CIfControl::Create;
    // Replaces the texture (and the source rectangle and grid when given) and builds the picture again. Without a
    // texture the picture's items go and the control shows nothing.
    int32_t SetTexture(CTexture* texture, const float* source, const int32_t* grid);
    virtual int32_t BuildPicture();

    // The path a picture name stands for.
    static CStr PicturePath(const CStr& name);

    CTexture* GetTexture() const { return m_pTexture; }
    const float* GetSource() const { return m_fUV; }
    int32_t GetColumns() const { return m_nTileCols; }
    int32_t GetRows() const { return m_nTileRows; }
    int32_t GetFrames() const { return m_nFrames; }

protected:
    void HoldTexture(CTexture* texture);

    float m_fUV[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    int32_t m_nTileCols = 1;
    int32_t m_nTileRows = 1;
    int32_t m_nFrames = 1;
    CTexture* m_pTexture = nullptr;
};

// Pictures loaded by name stay loaded until the toolkit is reset (the interface's own textures).
void KeepInterfaceTexture(CTexture* texture);
int32_t GetKeptInterfaceTextureCount();
void ReleaseInterfaceTextures();

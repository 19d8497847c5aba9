#include "graphics/services/CTexture.h"

#include "graphics/services/CTextureFrame.h"

CTexture::~CTexture()
{
    for (CTextureFrame* frame : m_frames)
        frame->Release();
}

CTextureFrame* CTexture::GetFrame(int32_t index) const
{
    if (index < 0 || index >= GetFrameCount())
        return nullptr;
    return m_frames[static_cast<size_t>(index)];
}

void CTexture::AddFrame(CTextureFrame* frame)
{
    if (frame != nullptr)
        m_frames.push_back(frame);
}

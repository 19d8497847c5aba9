// Texture files come from archives, level folders and modders: any bytes must read or be refused without harm, and
// every frame read must hold the pixels its size and mip levels promise.
#include "core/CMemoryStream.h"
#include "core/OptionalLibraries.h"
#include "core/TraceLog.h"
#include "graphics/resources/TextureFile.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Reads the input as a texture through a memory stream, then walks the frames the texture ended up
// with. The stream and the copied bytes are gone by then, so the checks see only what the texture
// itself keeps. A broken promise aborts, which the fuzzer reports as a crash, while a refused
// input simply returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (DiscardTraceLog(), BindJpegLibrary(), true);
    (void)ready;
    if (size > (1u << 24))
        return 0;
    auto length = static_cast<int32_t>(size);
    auto* block = new uint8_t[size + 1];
    if (size != 0)
        std::memcpy(block, data, size);
    CTexture texture;
    TextureFileInfo info;
    int32_t result = 0;
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        result = TextureReadStream(texture, stream, "fuzz.tex", info, 1024, 0x5555);
    }
    delete[] block;
    for (int32_t i = 0; i < texture.GetFrameCount(); ++i)
    {
        const CTextureFrame* frame = texture.GetFrame(i);
        if (frame == nullptr)
        {
            // A missing frame is accepted only after a failed read, which may leave the texture
            // partly filled.
            if (result != 0)
                std::abort();
            continue;
        }
        if (result != 0 && frame->GetPixels() != nullptr)
        {
            // A grey word counts as four pixels, so 16 words cover 64 grey pixels but only 16 of
            // another format.
            const int64_t capacity = frame->m_format == CTextureFrame::FormatGrey ? int64_t{frame->GetPixelWords()} * 4
                                                                                  : frame->GetPixelWords();
            if (frame->m_width < 1 || frame->m_height < 1 || frame->m_width > 4096 || frame->m_height > 4096 ||
                capacity < frame->m_pixelCount)
                std::abort();
        }
    }
    return 0;
}

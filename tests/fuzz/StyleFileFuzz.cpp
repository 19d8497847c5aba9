// Interface style files come from archives and modders: any bytes, read as either version, must load or be
// refused without harm, and whatever loads must keep every index it hands out inside its tables.
#include "core/CMemoryStream.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/TraceLog.h"
#include "graphics/services/CTextureService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

std::unique_ptr<IFontGlyphSource> BoxGlyphs(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(7, font.pixelHeight);
}

CTexture* MakeTexture(const char* name)
{
    return TextureCreate(4, 4, 1, 0, name, -1);
}

void CheckLoaded()
{
    const SIfStyleData& data = InterfaceStyleData();
    for (const CIfStyleSet* set : data.sets)
    {
        if (set == nullptr)
            continue;
        for (const auto& [key, state] : set->states)
        {
            if (state->records.empty() || state->records.back() != 0xFFFFFFFFu)
                std::abort();
            if (state->GetFont() >= static_cast<int32_t>(data.fonts.size()) ||
                state->GetSound() >= static_cast<int32_t>(data.sounds.size()))
                std::abort();
            for (const SIfStylePiece& piece : state->pieces)
            {
                if (piece.texture >= 0 && (piece.texture & 0xFF) >= static_cast<int32_t>(data.textures.size()))
                    std::abort();
            }
            for (int32_t number = 0; number < 8; ++number)
                (void)FindStyleRecord(state, number);
        }
    }
}

} // namespace

// The first byte chooses the version; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (DiscardTraceLog(), SetFontGlyphSourceFactory(&BoxGlyphs), true);
    (void)ready;
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint32_t version = (data[0] & 1) != 0 ? StyleFileVersion2 : StyleFileVersion1;
    auto length = static_cast<int32_t>(size - 1);
    auto* block = new uint8_t[size];
    std::memcpy(block, data + 1, size - 1);
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        (void)ReadInterfaceStyleStream(stream, version, 1024, 768, &MakeTexture);
    }
    delete[] block;
    CheckLoaded();
    ResetInterfaceStyle();
    return 0;
}

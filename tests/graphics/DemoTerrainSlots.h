#pragma once

#include "core/TraceLog.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/resources/DemoTerrainTextures.h"
#include "graphics/resources/TextureFile.h"
#include "graphics/services/CTexture.h"
#include "graphics/terrain/TerrainTextures.h"
#include "tests/support/TextStream.h"

#include <string>
#include <vector>

namespace testsupport
{

// The demo terrain's pictures put straight into the renderer's texture slots (tiles, symbols, arrows, resources and
// lava), made by their writers and read back as the game reads .tex files: no archive needed. False when one does
// not read back.
inline bool LoadDemoTerrainSlots()
{
    const auto load = [](FrameTexture& slot, const char* name, TexWriterFile (*make)())
    {
        std::string error;
        const std::vector<uint8_t> bytes = WriteTexFile(make(), error);
        TextStream stream(std::string(bytes.begin(), bytes.end()));
        auto* texture = new CTexture;
        TextureFileInfo info;
        const bool read = TextureReadStream(*texture, stream, name, info, 1024, 0) != 0;
        if (!read)
            TraceLog("%s does not read back", name);
        // As the texture manager keeps a file it read: its frame count and the flags its frames give.
        texture->SetDimensions(info.frames, info.sideColours, info.levels, info.variants);
        texture->m_skippedSideColours = info.skippedSideColours;
        texture->UpdateFlags();
        slot.Adopt(texture);
        return read;
    };
    TerrainTextureSlots& slots = TerrainTextures();
    bool ok = load(slots.tiles, "Demo.tex", &DemoTerrainTiles);
    ok = load(slots.symbols, "Symbolic.tex", &DemoSymbols) && ok;
    ok = load(slots.arrows, "Arrows.tex", &DemoArrows) && ok;
    ok = load(slots.resources, "grass.tex", &DemoResourceTiles) && ok;
    return load(slots.lava, "Lava.tex", &DemoLavaTile) && ok;
}

} // namespace testsupport

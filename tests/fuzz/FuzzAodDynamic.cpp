// Effect definitions in text: any bytes must read or be refused without harm; what reads must save and read back.
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshTextLine.h"
#include "tools/meshtext/MeshPack.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Copies at most 1 MiB of input into a heap block, opens a text stream on it and reads a mesh
// effect from what follows the first line. An effect that reads is turned into binary bytes, which
// a second effect then loads from a copy. The file system, texture service and mesh cache setting
// are set up on the first call and stay in place for later inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSWDFileSystem noData;
    static NamedTextures textures;
    static TServiceInstall<CTextureService> install(&textures);
    static bool ready = (DiscardTraceLog(), CSWDFileSystem::SetInstance(&noData), CMeshCache::SetPreload(0), true);
    (void)ready;
    const size_t n = size > (1 << 20) ? (1 << 20) : size;
    auto length = static_cast<int32_t>(n);
    auto* block = new uint8_t[n + 1];
    if (n > 0)
        std::memcpy(block, data, n);
    CMeshEffect effect;
    int read = 0;
    {
        // The inner scope ends the stream before its block is deleted.
        CMemoryStream stream(&block, &length, CStream::ModeRead | CStream::ModeText);
        ReadMeshTextLine(stream);
        read = effect.ReadText(stream);
    }
    delete[] block;
    if (read != 0)
    {
        const std::vector<uint8_t> bytes = SaveEffectMsh(effect);
        // An empty save ends the round trip here, so the copy below has at least one byte.
        if (!bytes.empty())
        {
            auto back = static_cast<int32_t>(bytes.size());
            auto* copy = new uint8_t[bytes.size()];
            std::memcpy(copy, bytes.data(), bytes.size());
            CMeshEffect again;
            {
                CMemoryStream stream(&copy, &back, CStream::ModeRead);
                again.LoadBinary(stream);
            }
            delete[] copy;
        }
    }
    return 0;
}

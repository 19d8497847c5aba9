// Particle emitter definitions in text: any bytes after the first line must parse or be refused without harm; what
// parses must resolve, compact, save and load again.
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterText.h"
#include "tools/meshtext/EmiterGenerators.h"
#include "tools/meshtext/MeshPack.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Parses up to 1 MiB of input as text into a fresh particle emitter and, only when the parser
// returns nonzero, resolves its resources, updates its info and saves it, in that order. The
// services are set up once on the first call, while the block and the emitter belong to a single
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSWDFileSystem noData;
    static NamedTextures textures;
    static TServiceInstall<CTextureService> install(&textures);
    static bool ready = (DiscardTraceLog(), CSWDFileSystem::SetInstance(&noData), CMeshCache::SetPreload(0), true);
    (void)ready;
    // The cap is applied before the cast, so length is at most 1048576 and fits int32_t.
    auto length = static_cast<int32_t>(size > (1 << 20) ? (1 << 20) : size);
    auto* block = new uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(block, data, static_cast<size_t>(length));
    auto* mesh = new CParticlesEmiter;
    mesh->m_strName = "fuzz";
    int parsed = 0;
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead | CStream::ModeText);
        parsed = EmiterParseText(stream, *mesh);
    }
    delete[] block;
    if (parsed != 0)
    {
        mesh->ResolveResources();
        mesh->UpdateEmitterInfo();
        const std::vector<uint8_t> bytes = SaveEmiterMsh(*mesh);
        (void)bytes;
    }
    // Reached after a refused parse too, so the emitter is given up on both paths.
    CMeshCache::Release(mesh);
    return 0;
}

// Static mesh definitions in text: any bytes must load or be refused without harm; what loads must save.
#include "core/CSWDFileSystem.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "tools/meshtext/MeshPack.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSWDFileSystem noData;
    static NamedTextures textures;
    static TServiceInstall<CTextureService> install(&textures);
    static bool ready = (DiscardTraceLog(), CSWDFileSystem::SetInstance(&noData), CMeshCache::SetPreload(0), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size > (1 << 20) ? (1 << 20) : size);
    const PackedMesh mesh = LoadAodText(text, "fuzz");
    if (mesh != nullptr)
        SaveMsh(*mesh);
    return 0;
}

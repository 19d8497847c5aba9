// Binary mesh files: any bytes must load or be refused without harm; what loads must save again.
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Loads up to 4 MiB of input as a binary mesh, then saves what loaded into a memory stream and
// drops the bytes. A static mesh is also used to initialise a second mesh on the stack before it
// is released to the cache.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSWDFileSystem noData;
    static bool ready = (DiscardTraceLog(), CSWDFileSystem::SetInstance(&noData), CMeshCache::SetPreload(0), true);
    (void)ready;
    int32_t length = static_cast<int32_t>(size > (1 << 22) ? (1 << 22) : size);
    uint8_t* block = new uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(block, data, static_cast<size_t>(length));
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        if (CMesh* mesh = MeshLoadBinary(stream, "fuzz", 3, nullptr, NoTypeWord))
        {
            // Both start empty because the write stream supplies the buffer through them; it is
            // freed here once that stream's scope has ended.
            uint8_t* out = nullptr;
            int32_t written = 0;
            {
                CMemoryStream copy(&out, &written, CStream::ModeWrite);
                mesh->SaveBinary(copy);
            }
            delete[] out;
            if (mesh->GetKind() == CMesh::KindStatic)
            {
                // Declared inside this block so that it is destroyed before the mesh it was
                // initialised from is released.
                CStaticMesh instance;
                instance.InitInstance(static_cast<CStaticMesh*>(mesh), "a,b", 2.0f);
            }
            CMeshCache::Release(mesh);
        }
    }
    delete[] block;
    return 0;
}

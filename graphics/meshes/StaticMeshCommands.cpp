/*
 * Console commands, texture reloads and a memory report for static meshes. The text commands read
 * two numbers and pass them to the level-of-detail tables without reloading meshes, whereas
 * ApplyDetailsLevelLods compares the draw-type table before and after its change and reloads the
 * affected cached meshes when an entry differs. Both the reload and the report walk the mesh
 * cache, keep the static meshes and follow each one's object list from its root.
 */
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "graphics/CDebugScreen.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "graphics/resources/CTextureManager.h"

#include <cstdio>

namespace
{

constexpr int32_t BytesPerObject = 1108;
constexpr int32_t MemoryRow = 23;

// One object with more than one level of detail is enough; the walk stops at the first it finds.
bool HasSeveralLods(const CStaticMesh& mesh)
{
    for (const CMeshObject* o = &mesh.m_root; o != nullptr; o = o->m_pNext)
    {
        if (o->m_nLodCount > 1)
            return true;
    }
    return false;
}

// "%d %d": two numbers, both read.
bool ReadPair(const char* text, int32_t& a, int32_t& b)
{
    return text != nullptr && std::sscanf(text, "%d %d", &a, &b) == 2;
}

// Both numbers must parse before the table is touched: "1 2" sets draw type 1 to level 2, while
// "1" alone or a null text answers 0.
int32_t DrawTypeLodCommand(const char* text)
{
    int32_t drawType = 0;
    int32_t lod = 0;
    return ReadPair(text, drawType, lod) ? SetDrawTypeLod(drawType, lod) : 0;
}

// The index is range-checked but the level is not: "3 1" answers 0, "1 20" is stored and answers
// 1.
int32_t TessellationCommand(const char* text)
{
    int32_t lod = 0;
    int32_t level = 0;
    return ReadPair(text, lod, level) ? SetLodTessellationLevel(lod, level) : 0;
}

int32_t MemoryCommand()
{
    return PrintMeshMemory();
}

void ReloadTexture(CTexture* texture, uint32_t mask)
{
    CTextureManager* manager = CTextureManager::Current();
    if (texture != nullptr && manager != nullptr)
        manager->Reload(*texture, mask);
}

} // namespace

// Covers three places a mesh keeps textures: its objects, its materials and its instance textures.
// Null slots are skipped, and a texture listed twice is reloaded twice.
void CStaticMesh::ReloadTextures(uint32_t flagMask)
{
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
        ReloadTexture(o->m_pTexture, flagMask);
    for (CTexture* texture : m_aMaterials)
        ReloadTexture(texture, flagMask);
    for (CTexture* texture : m_aInstanceTextures)
        ReloadTexture(texture, flagMask);
}

void ReloadMultiLodMeshes()
{
    for (CMesh* mesh : CachedMeshes())
    {
        // The kind test spares other meshes the cast. Meshes that have a base mesh and meshes with
        // a single level of detail are left as they are.
        CStaticMesh* s = mesh->GetKind() == CMesh::KindStatic ? dynamic_cast<CStaticMesh*>(mesh) : nullptr;
        if (s != nullptr && s->GetBaseMesh() == nullptr && HasSeveralLods(*s))
            s->Reload();
    }
}

void ApplyDetailsLevelLods(int32_t detailsLevel)
{
    // The old entries must be copied before SetDetailsLevelLods overwrites the shared table, or
    // there would be nothing to compare with.
    int32_t before[MeshLodCount];
    for (int32_t t = 0; t < MeshLodCount; ++t)
        before[t] = GetDrawTypeLod(t);
    SetDetailsLevelLods(detailsLevel);
    for (int32_t t = 0; t < MeshLodCount; ++t)
    {
        // The first difference reloads the meshes once and ends the search. Going from 1, 1, 2 to
        // 0, 1, 1 differs at type 0; switching between levels 1 and 2 gives the same table and
        // reloads nothing.
        if (before[t] != GetDrawTypeLod(t))
        {
            ReloadMultiLodMeshes();
            return;
        }
    }
}

int32_t PrintMeshMemory()
{
    int64_t m = 0;
    int64_t f = 0;
    int64_t b = 0;
    int64_t t = 0;
    int64_t ti = 0;
    int64_t r = 0;
    int64_t ri = 0;
    int64_t total = 0;
    for (CMesh* mesh : CachedMeshes())
    {
        const CStaticMesh* s = mesh->GetKind() == CMesh::KindStatic ? dynamic_cast<CStaticMesh*>(mesh) : nullptr;
        if (s == nullptr)
            continue;
        for (const CMeshObject* o = &s->m_root; o != nullptr; o = o->m_pNext)
        {
            // Object records and the group arrays below go straight into the total, so the printed
            // total exceeds the sum of the printed parts once there is an object.
            total += BytesPerObject;
            for (int32_t lod = 0; lod < MeshLodCount; ++lod)
            {
                // An object with 100 vertices and 150 faces in one level and nothing else adds
                // 8000 to M and 1200 to F, and 1108 + 9200 = 10308 to the total.
                m += 80 * o->m_aVertices[lod].GetSize();
                f += 8 * o->m_aFaces[lod].GetSize();
                b += 4 * (o->m_aBoneIndices[lod].GetSize() + o->m_aBoneWeights[lod].GetSize());
                total += 4 * (o->m_aGroupFaceCounts[lod].GetSize() + o->m_aGroupMaterials[lod].GetSize());
            }
            t += 12 * o->m_aTranslations.GetSize();
            ti += 2 * o->m_aTranslationIndex.GetSize();
            r += 64 * o->m_aRotations.GetSize();
            ri += 2 * o->m_aRotationIndex.GetSize();
        }
    }
    total += m + f + b + t + ti + r + ri;
    // The sums are kept in 64 bits and narrowed here because the format prints 32-bit integers.
    const auto n = [](int64_t v) { return static_cast<int32_t>(v); };
    CDebugScreen::PrintAt(0, MemoryRow, "M=%d;  F=%d;  B=%d;  T=%d + TI=%d + R=%d + RI=%d = %d", n(m), n(f), n(b),
                          n(t), n(ti), n(r), n(ri), n(total));
    return n(total);
}

void RegisterStaticMeshConsoleEntries()
{
    CConsoleVar lod;
    lod.InitCommandRetIntStr(ConsoleNames::MeshDrawTypeLod, &DrawTypeLodCommand)
        .SetHelp("Level of detail of a draw type: \"type lod\" (both 0 to 2).");
    RegisterConsoleVar(lod);
    CConsoleVar tessellation;
    tessellation.InitCommandRetIntStr(ConsoleNames::MeshTessellationLevels, &TessellationCommand)
        .SetHelp("Tessellation level of a level of detail for meshes built from now on: \"lod level\".");
    RegisterConsoleVar(tessellation);
    CConsoleVar memory;
    memory.InitCommandRetInt(ConsoleNames::MeshMemory, &MemoryCommand)
        .SetHelp("Shows the memory the cached static meshes use.");
    RegisterConsoleVar(memory);
    RegisterMeshDeviceConsoleEntries();
}

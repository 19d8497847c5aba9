/*
 * Passes meshes between memory and the game's own loader and writer. Text is copied into a block
 * that MeshLoadText reads through a memory stream, and a mesh is written into a block that the
 * stream grows and is then copied out as bytes. The functions for static and effect meshes are
 * thin wrappers around these two paths.
 */
#include "tools/meshtext/MeshPack.h"

#include "core/CMemoryStream.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/services/CTexture.h"

#include <cstring>

CTexture* NamedTextures::Load(const char* name, int32_t, const char*, int32_t)
{
    auto* texture = new CTexture;
    texture->m_name = name;
    return texture;
}

void PackedMeshReleaser::operator()(CStaticMesh* mesh) const
{
    if (mesh != nullptr)
        CMeshCache::Release(mesh);
}

CMesh* LoadMeshTextOfKind(const std::string& text, const char* name, int32_t number, uint32_t kind)
{
    auto length = static_cast<int32_t>(text.size());
    auto* block = new uint8_t[text.size() + 1];
    std::memcpy(block, text.data(), text.size());
    CMesh* mesh = nullptr;
    {
        // The stream holds pointers to block and length, so this scope ends it before the block is
        // freed.
        CMemoryStream stream(&block, &length, CStream::ModeRead | CStream::ModeText);
        mesh = MeshLoadText(stream, name, number, nullptr);
    }
    delete[] block;
    // The callers cast the result to the class of the kind they ask for, so a mesh of another kind
    // must not get out.
    if (mesh != nullptr && mesh->GetKind() != kind)
    {
        CMeshCache::Release(mesh);
        return nullptr;
    }
    return mesh;
}

std::vector<uint8_t> SaveMeshBinary(CMesh& mesh, int32_t growStep)
{
    uint8_t* block = nullptr;
    int32_t written = 0;
    int ok = 0;
    {
        // The stream fills in block and written through these pointers; both are read only after
        // it is gone.
        CMemoryStream stream(&block, &written, CStream::ModeWrite, -1, growStep);
        ok = mesh.SaveBinary(stream);
    }
    std::vector<uint8_t> bytes;
    if (ok != 0 && block != nullptr)
        bytes.assign(block, block + written);
    delete[] block;
    return bytes;
}

PackedMesh LoadAodText(const std::string& text, const char* name, int32_t number)
{
    return PackedMesh(static_cast<CStaticMesh*>(LoadMeshTextOfKind(text, name, number, CMesh::KindStatic)));
}

std::vector<uint8_t> SaveMsh(CStaticMesh& mesh)
{
    // A patch model's levels make megabytes: grow the block in large steps, not by the default 2 KiB.
    return SaveMeshBinary(mesh, 1 << 20);
}

bool IsEffectDefinition(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
        end = text.size();
    // The cast matters: with a signed char, bytes from 128 up would count as below 32 and be cut
    // off. Spaces after the word stay and make the comparison fail, while upper and lower case are
    // treated alike.
    while (end > start && (text[end - 1] == '\r' || static_cast<unsigned char>(text[end - 1]) < 32))
        --end;
    return CStr::EqualNoCase(text.substr(start, end - start).c_str(), "Dynamic") != 0;
}

CMeshEffect* LoadEffectText(const std::string& text, const char* name)
{
    return static_cast<CMeshEffect*>(LoadMeshTextOfKind(text, name, -1, CMesh::KindEffect));
}

std::vector<uint8_t> SaveEffectMsh(CMeshEffect& effect)
{
    return SaveMeshBinary(effect);
}

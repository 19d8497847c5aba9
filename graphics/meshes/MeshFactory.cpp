/*
 * Turns a mesh name into a loaded mesh object, either by reading a file or by building an instance
 * over a base mesh taken from the cache. MeshLoad opens the first file it finds and hands the
 * stream to the binary or the text reader. Both readers settle the kind first, get an object of
 * that kind from Prepare, fill it, and end in Loaded or Failed. A reload works on the caller's own
 * object, which is destroyed and constructed again at the same address, so pointers to it stay
 * good. A per-thread set of names being loaded stops a mesh from loading itself through its own
 * contents.
 */
#include "graphics/meshes/MeshFactory.h"

#include "core/CEntryHeader.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/Format.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshTextLine.h"
#include "graphics/meshes/MeshTextScan.h"
#include "graphics/particles/CParticlesEmiter.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <typeinfo>

namespace
{

constexpr int32_t StrMeshBinary = 4609; // "Meshes\%s.msh"
constexpr int32_t StrMeshText = 4610;   // "Meshes\%s.aod"
constexpr char DefaultMesh[] = "XXDEFAULT";
constexpr char PreferredFolder[] = "MeshesGF2";

// Remake sorts kinds into types in the same way, with static as the fallback, so a new kind has to
// be added to both.
CMesh* NewMesh(uint32_t kind)
{
    switch (kind)
    {
        case CMesh::KindEffect:
            return new CMeshEffect;
        case CMesh::KindEmitter:
            return new CParticlesEmiter;
        default:
            return new CStaticMesh;
    }
}

// Destroys a mesh and makes it again empty in the same place, keeping its references; false when it is not a T.
template <class T>
bool RemakeAs(CMesh* mesh)
{
    // The comparison is on the exact dynamic type: the storage was allocated for that type, so
    // another one must not be constructed in it.
    if (typeid(*mesh) != typeid(T))
        return false;
    T* object = static_cast<T*>(mesh);
    // Construction starts the count afresh, while the mesh's holders still have their references,
    // so the count is carried across by hand.
    const int32_t references = object->m_nRefCount;
    object->~T();
    new (object) T();
    object->m_nRefCount = references;
    return true;
}

bool Remake(CMesh* mesh, uint32_t kind)
{
    switch (kind)
    {
        case CMesh::KindEffect:
            return RemakeAs<CMeshEffect>(mesh);
        case CMesh::KindEmitter:
            return RemakeAs<CParticlesEmiter>(mesh);
        default:
            return RemakeAs<CStaticMesh>(mesh);
    }
}

// The mesh to read into: the one to reload, made again empty, or a new one; named with the requested name.
CMesh* Prepare(uint32_t kind, CMesh* reload, const char* name, int32_t number)
{
    CMesh* mesh = reload;
    if (mesh == nullptr)
        mesh = NewMesh(kind);
    else if (!Remake(mesh, kind))
    {
        TraceLog("Mesh %s: the file now holds another kind of mesh; the mesh is not reloaded\n", name);
        return nullptr;
    }
    // Set after Remake, which wipes both fields along with the rest of the object.
    mesh->m_strName = name;
    mesh->m_nNumber = number;
    return mesh;
}

// A failed read: a new mesh goes, a reloaded one stays, empty.
CMesh* Failed(CMesh* mesh, CMesh* reload)
{
    // Without a reload the second argument is null, so a new mesh always differs from it and is
    // deleted. The caller gets null in both cases.
    if (mesh != reload)
    {
        delete mesh;
        return nullptr;
    }
    // Taken as a copy because Remake destroys the string in the mesh. Name and number go back
    // afterwards, so the emptied mesh can still be told apart and reloaded later.
    const CStr name = mesh->m_strName;
    const int32_t number = mesh->m_nNumber;
    Remake(mesh, mesh->GetKind());
    mesh->m_strName = name;
    mesh->m_nNumber = number;
    mesh->UpdateInfo();
    return nullptr;
}

CMesh* Loaded(CMesh* mesh)
{
    mesh->UpdateInfo();
    CMeshCache::Preload(mesh);
    return mesh;
}

uint32_t KindOfTypeWord(int64_t typeWord)
{
    if (typeWord == CMesh::KindEffect || typeWord == CMesh::KindEmitter)
        return static_cast<uint32_t>(typeWord);
    return CMesh::KindStatic;
}

// "base#textures@scale", either part optional and in either order.
CMesh* LoadInstance(const char* name, int32_t number)
{
    const char* hash = std::strchr(name, '#');
    const char* at = std::strchr(name, '@');
    const char* end = name + std::strlen(name);
    const char* baseEnd = hash == nullptr ? at : at == nullptr ? hash : (hash < at ? hash : at);
    const CStr base(name, static_cast<int32_t>(baseEnd - name));
    CStr textures;
    if (hash != nullptr)
    {
        const char* textureEnd = at != nullptr && at > hash ? at : end;
        textures = CStr(hash + 1, static_cast<int32_t>(textureEnd - hash - 1));
    }
    float scale = 1.0f;
    if (at != nullptr)
    {
        const char* scaleEnd = hash != nullptr && hash > at ? hash : end;
        const CStr text(at + 1, static_cast<int32_t>(scaleEnd - at - 1));
        // Text that does not start with a number leaves the scale at 1.
        std::sscanf(text, "%f", &scale);
    }

    CMesh* baseMesh = CMeshCache::Get(base, number);
    if (baseMesh == nullptr)
        return nullptr;
    // Only static meshes can be instanced. For another kind the base itself is the answer,
    // textures and scale are dropped, and the reference from Get passes to the caller.
    if (baseMesh->GetKind() != CMesh::KindStatic)
        return baseMesh;
    auto* instance = new CStaticMesh;
    instance->m_strName = name;
    instance->m_nNumber = number;
    instance->InitInstance(static_cast<CStaticMesh*>(baseMesh), textures, scale);
    // The reference from Get is this function's own, and it is given back only once the instance
    // has been set up from the base.
    CMeshCache::Release(baseMesh);
    return instance;
}

bool OpenFile(CSWDFile& file, const CStr& path, bool text)
{
    return file.open(path, text ? CStream::ModeRead | CStream::ModeText : CStream::ModeRead) != 0;
}

int64_t TypeWordOf(const char* path)
{
    CSWDFileInfo info;
    if (CSWDFileSystem::Instance().Lookup(path, info) == nullptr || (info.flags & CEntryHeader::FlagTypeWord) == 0)
        return NoTypeWord;
    return info.typeWord;
}

// Particle emitters: the names being loaded. A particle naming the mesh that is loading it (or a ring of names)
// must not load it again without end, so such a name answers null while it loads.
class LoadingName
{
public:
    // Name and number together form the key, in lower case, so "Fire" and "FIRE" with the same
    // number count as one load, while another number is a separate one.
    LoadingName(const char* name, int32_t number) : m_key(StrFormat("%s|%d", name, number))
    {
        std::string lower = m_key.c_str();
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m_lower = lower;
        m_entered = Names().insert(m_lower).second;
    }
    ~LoadingName()
    {
        // Only the guard that put the name in takes it out. A refused inner guard would otherwise
        // remove the entry of the outer load that is still running.
        if (m_entered)
            Names().erase(m_lower);
    }
    LoadingName(const LoadingName&) = delete;
    LoadingName& operator=(const LoadingName&) = delete;
    bool Entered() const { return m_entered; }

private:
    static std::set<std::string>& Names()
    {
        // One set per thread, so two threads loading the same name do not refuse each other.
        thread_local std::set<std::string> names;
        return names;
    }
    CStr m_key;
    std::string m_lower;
    bool m_entered = false;
};

} // namespace

// Odd places hold the text files; MeshLoad tells the format from the index alone, so the order
// here must keep to that.
void MeshFilePaths(const char* name, CStr (&paths)[MeshFileCount])
{
    FormatPath(paths[0], PreferredFolder, "%s.msh", name);
    FormatPath(paths[1], PreferredFolder, "%s.aod", name);
    FormatResourcePath(paths[2], StrMeshBinary, nullptr, name);
    FormatResourcePath(paths[3], StrMeshText, nullptr, name);
}

CMesh* MeshLoadBinary(CStream& stream, const char* name, int32_t number, CMesh* reload, int64_t typeWord)
{
    uint32_t magic = 0;
    int32_t version = 0;
    uint32_t headerKind = 0;
    stream.ReadUInt(magic).ReadInt(version).ReadUInt(headerKind);
    // The header is only looked at to choose the kind. The stream goes back to its start so that
    // LoadBinary begins at the first byte.
    stream.Seek(0, 0);
    // Up to Prepare a failure leaves a mesh being reloaded with its old contents; from there on a
    // failure leaves it empty.
    if (stream.GetState() != CStream::StateOk)
    {
        TraceLog("Mesh %s: the file is too short for a mesh\n", name);
        return nullptr;
    }
    // Only the low byte counts as the kind: 0x0102 is read as 2.
    headerKind &= 0xFF;
    uint32_t kind = headerKind;
    if (typeWord != NoTypeWord)
    {
        kind = KindOfTypeWord(typeWord);
        if (headerKind != kind)
        {
            TraceLog("Mesh %s: the file holds a mesh of kind %u but its entry says kind %u\n", name, headerKind, kind);
            return nullptr;
        }
    }
    else if (kind > CMesh::KindEmitter)
    {
        TraceLog("Mesh %s: unknown mesh kind %u\n", name, kind);
        return nullptr;
    }
    CMesh* mesh = Prepare(kind, reload, name, number);
    if (mesh == nullptr)
        return nullptr;
    if (mesh->LoadBinary(stream) == 0)
        return Failed(mesh, reload);
    // This can only be asked after the body has been read, so the mesh is already filled and has
    // to go through Failed.
    if (!stream.CheckEnd())
    {
        TraceLog("Mesh %s: the file is cut short or its checksum is wrong\n", name);
        return Failed(mesh, reload);
    }
    // The number is the one the mesh was asked for, whatever the file was saved with.
    mesh->m_nNumber = number;
    return Loaded(mesh);
}

CMesh* MeshLoadText(CStream& stream, const char* name, int32_t number, CMesh* reload)
{
    // The line is used up here, so the reader of the chosen kind carries on from the second line.
    const char* first = ReadMeshTextLine(stream);
    uint32_t kind = CMesh::KindStatic;
    if (CStr::EqualNoCase(first, "Dynamic") != 0)
        kind = CMesh::KindEffect;
    else if (CStr::EqualNoCase(first, "ParticlesEmiter") != 0)
        kind = CMesh::KindEmitter;
    CMesh* mesh = Prepare(kind, reload, name, number);
    if (mesh == nullptr)
        return nullptr;
    // Cleared before reading, because the static branch takes a footprint that is still zero
    // afterwards to mean that the text gave none.
    mesh->m_dwFootprint = 0;
    std::memset(mesh->m_anCellHeights, 0, sizeof mesh->m_anCellHeights);
    if (kind == CMesh::KindEffect)
    {
        auto* effect = static_cast<CMeshEffect*>(mesh);
        if (effect->ReadText(stream) == 0)
            return Failed(mesh, reload);
        effect->RotateFootprint();
    }
    else if (kind == CMesh::KindEmitter)
    {
        auto* emitter = static_cast<CParticlesEmiter*>(mesh);
        if (emitter->LoadText(stream) == 0)
            return Failed(mesh, reload);
        emitter->ClearBase();
    }
    else
    {
        auto* staticMesh = static_cast<CStaticMesh*>(mesh);
        if (staticMesh->LoadText(stream, number) == 0)
            return Failed(mesh, reload);
        // A footprint from the text is kept and the mesh is centred on it. Otherwise the mesh gets
        // one cell, with its own computed height as that cell's height.
        if (staticMesh->m_dwFootprint != 0)
            staticMesh->CenterOnCell();
        else
        {
            // The height in 1/256 cell, truncated as the processor converts it and kept to 16 bits.
            staticMesh->m_dwFootprint = CMesh::SingleCell;
            // A computed height of 1.5 becomes 384.
            const int32_t height = TruncMeshFloat(staticMesh->ComputeHeight() * 256.0f);
            staticMesh->m_anCellHeights[0] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(height)));
            staticMesh->m_abyCellFlags[0] = 0;
        }
        // Runs once the footprint is settled by either branch above.
        staticMesh->ComputeFootprints();
    }
    return Loaded(mesh);
}

CMesh* MeshLoad(const char* name, int32_t number, CMesh* reload)
{
    if (name == nullptr)
        return nullptr;
    // Handled before the guard below, so composite names never enter the set of loading names;
    // their base is fetched through the cache under its own name.
    if (std::strpbrk(name, "#@") != nullptr)
        return reload != nullptr ? reload : LoadInstance(name, number);
    // Lives until the function returns and so covers the nested loads that the readers may start.
    const LoadingName loading(name, number);
    if (!loading.Entered())
    {
        TraceLog("Mesh %s: asked for again while it loads; it stands for nothing there\n", name);
        return nullptr;
    }

    for (const char* file : {name, DefaultMesh})
    {
        CStr paths[MeshFileCount];
        MeshFilePaths(file, paths);
        for (int32_t i = 0; i < MeshFileCount; ++i)
        {
            const bool text = i % 2 == 1;
            CSWDFile stream;
            if (!OpenFile(stream, paths[i], text))
                continue;
            if (file == DefaultMesh)
                TraceLog("Mesh %s: no file of that name; %s stands in\n", name, paths[i].c_str());
            return text ? MeshLoadText(stream, name, number, reload)
                        : MeshLoadBinary(stream, name, number, reload, TypeWordOf(paths[i]));
        }
    }
    TraceLog("Mesh %s: no file of that name and no %s\n", name, DefaultMesh);
    return nullptr;
}

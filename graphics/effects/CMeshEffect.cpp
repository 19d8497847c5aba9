/*
 * Keeps a tree of visual effects: each node is a mesh with its own type, texture, timing and light
 * settings, and owns its children. Saving and loading walk the tree depth first in the same field
 * order, so the two have to be changed together. Textures are looked for in the current mesh
 * texture folder first, then in the main one. While an object's life runs, AddLights walks the
 * tree and adds point or line lights for the nodes whose type gives light, scaled according to
 * their light type.
 */
#include "graphics/effects/CMeshEffect.h"

#include "core/CStream.h"
#include "core/TraceLog.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshBinary.h"
#include "graphics/meshes/MeshTextureFolders.h"
#include "graphics/meshes/MeshTextureHooks.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/TerrainLights.h"
#include "objects/CGeneric.h"

#include <algorithm>
#include <cstring>

namespace
{

// The index is the type number, so the order has to follow the type constants. Names are matched
// as spelled here, apart from case, so a changed spelling would no longer match names written the
// old way.
constexpr const char* TypeNames[CMeshEffect::TypeCount] = {
    "",          "Explosion", "Track", "ScaleableObject",  "MappedExplosion", "FlatExplosion", "Laser",
    "LaserWall", "Shockwave", "line",  "ElectricalCannon", "Lighting",        "Smoke",         "Kilwater",
    "Blood"};

constexpr int32_t TextureSizeLimit = 1024;
// Height of a point light above its owner's ground (1/256 cell).
constexpr int32_t PointLightLift = 256;
// The smallest a child can be in the binary form: the mesh header, the effect block, two name lengths, the child
// count and the layer.
constexpr int32_t SmallestBinaryEffect = CMesh::HeaderSize + CMeshEffect::BlockSize + 16;

void ReadFloat3(CStream& stream, float* v)
{
    stream.ReadFloat(v[0]).ReadFloat(v[1]).ReadFloat(v[2]);
}

void WriteFloat3(CStream& stream, const float* v)
{
    stream.WriteFloat(v[0]).WriteFloat(v[1]).WriteFloat(v[2]);
}

void ReadRect(CStream& stream, CMeshEffect::Rect& r)
{
    stream.ReadFloat(r.x0).ReadFloat(r.y0).ReadFloat(r.x1).ReadFloat(r.y1);
}

void WriteRect(CStream& stream, const CMeshEffect::Rect& r)
{
    stream.WriteFloat(r.x0).WriteFloat(r.y0).WriteFloat(r.x1).WriteFloat(r.y1);
}

bool Good(const CStream& stream)
{
    return stream.GetState() == CStream::StateOk;
}

CStr FolderPath(const CStr& folder, const char* name)
{
    CStr path = folder;
    path += "\\";
    path += name;
    return path;
}

} // namespace

CMeshEffect::CMeshEffect() : CMesh(KindEffect) {}

CMeshEffect::~CMeshEffect()
{
    DeleteChildren();
    if (m_pTexture != nullptr)
        TextureRelease(m_pTexture);
    m_pTexture = nullptr;
    if (m_pMesh != nullptr)
        CMeshCache::Release(m_pMesh);
    m_pMesh = nullptr;
}

void CMeshEffect::DeleteChildren()
{
    for (CMeshEffect* child : m_aChildren)
        delete child;
    m_aChildren.clear();
}

// Leaves the frame grid, the scale pair, the mesh name, the texture and the children as they are.
void CMeshEffect::Defaults()
{
    m_nType = TypeNone;
    m_nLightType = LightNone;
    m_nStart = 0;
    m_nEndMargin = 0;
    m_rcSize = Rect();
    m_rcSize2 = Rect();
    m_fDepth = 0.25f;
    m_fHalfWidth = 0.25f;
    m_bAdditive = 0;
    std::fill(m_clLight, m_clLight + 3, 0.0f);
    std::fill(m_clColor, m_clColor + 3, 1.0f);
    m_fSceneLight = 1.0f;
    m_bAlphaByLife = 0;
    m_fAlphaEnd = 1.0f;
    m_fAlphaStart = 1.0f;
    std::fill(m_ptPosition, m_ptPosition + 3, 0.0f);
    std::fill(m_ptPosition2, m_ptPosition2 + 3, 0.0f);
    m_nLayer = -1;
}

// Starts at 1 because entry 0 is the empty name. An unknown name gives -1, and so does the "none"
// that NameOfType returns for type 0.
int32_t CMeshEffect::TypeOfName(const char* name)
{
    for (int32_t type = 1; type < TypeCount; ++type)
    {
        if (CStr::EqualNoCase(name, TypeNames[type]) != 0)
            return type;
    }
    return -1;
}

const char* CMeshEffect::NameOfType(int32_t type)
{
    return type > 0 && type < TypeCount ? TypeNames[type] : "none";
}

int32_t CMeshEffect::DefaultLayer(int32_t type)
{
    switch (type)
    {
        case TypeMappedExplosion:
            return 6;
        case TypeTrack:
            return 2;
        case TypeKilwater:
            return 8;
        default:
            return 10;
    }
}

// The old texture is released only after the new one is looked up. When both loads answer null the
// effect ends up without a texture, not with the old one.
void CMeshEffect::SetTextureByName(const char* name)
{
    CTexture* texture = nullptr;
    const CStr& folder = MeshTextureFolder();
    if (!folder.IsEmpty())
        texture = TextureLoad(FolderPath(folder, name).c_str(), 0, name, TextureSizeLimit);
    if (texture == nullptr)
        texture = TextureLoad(FolderPath(MainMeshTextureFolder(), name).c_str(), 1, name, TextureSizeLimit);
    if (m_pTexture != nullptr)
        TextureRelease(m_pTexture);
    m_pTexture = texture;
}

// Points the texture already held at a file in the current folder, or in the main one when the
// first call answers 0, and does the same for the whole subtree.
void CMeshEffect::ResolveTextures()
{
    if (m_pTexture != nullptr)
    {
        const CStr name = MeshTextureShortName(m_pTexture);
        if (MeshTextureSetFile(m_pTexture, FolderPath(MeshTextureFolder(), name.c_str()).c_str()) == 0)
            MeshTextureSetFile(m_pTexture, FolderPath(MainMeshTextureFolder(), name.c_str()).c_str());
    }
    for (CMeshEffect* child : m_aChildren)
        child->ResolveTextures();
}

// The layer is written last, after the children, and each child is written whole. A parent's layer
// therefore follows its entire subtree in the stream.
int CMeshEffect::SaveBinary(CStream& stream)
{
    if (CMesh::SaveBinary(stream) == 0)
        return 0;
    stream.WriteInt(m_nType).WriteInt(m_nLightType).WriteInt(m_nFirstFrame).WriteInt(m_nFrameCount);
    stream.WriteInt(m_nColumns).WriteInt(m_nRows).WriteInt(m_nFramePeriod).WriteInt(m_nStart).WriteInt(m_nEndMargin);
    stream.WriteFloat(m_fColumnStep).WriteFloat(m_fRowStep);
    WriteRect(stream, m_rcSize);
    WriteRect(stream, m_rcSize2);
    stream.WriteFloat(m_fDepth).WriteFloat(m_fHalfWidth).WriteInt(m_nReserved).WriteInt(m_bAdditive);
    WriteFloat3(stream, m_clLight);
    WriteFloat3(stream, m_clColor);
    stream.WriteFloat(m_fSceneLight).WriteInt(m_bAlphaByLife).WriteFloat(m_fAlphaEnd).WriteFloat(m_fAlphaStart);
    stream.WriteFloat(m_fScaleEnd).WriteFloat(m_fScaleStart);
    WriteFloat3(stream, m_ptPosition);
    WriteFloat3(stream, m_ptPosition2);
    WriteMeshName(stream, m_strMesh.c_str());
    // The texture's file name without its folder: the reader puts the mesh texture folders in front of it again.
    WriteMeshName(stream, m_pTexture != nullptr ? TextureNameWithoutFolder(m_pTexture) : "");
    stream.WriteInt(static_cast<int32_t>(m_aChildren.size()));
    if (!Good(stream))
        return 0;
    for (CMeshEffect* child : m_aChildren)
    {
        if (child->SaveBinary(stream) == 0)
            return 0;
    }
    stream.WriteInt(m_nLayer);
    return Good(stream) ? 1 : 0;
}

int CMeshEffect::LoadBinary(CStream& stream)
{
    return LoadBinaryAt(stream, 0);
}

// depth is 0 for the outermost effect and grows by 1 per level. On failure the fields read so far
// and the children already made stay in the object until the next load or its destruction.
int CMeshEffect::LoadBinaryAt(CStream& stream, int32_t depth)
{
    // Without this, loading into a used effect would append to the old children.
    DeleteChildren();
    if (CMesh::LoadBinary(stream) == 0)
        return 0;
    stream.ReadInt(m_nType).ReadInt(m_nLightType).ReadInt(m_nFirstFrame).ReadInt(m_nFrameCount);
    stream.ReadInt(m_nColumns).ReadInt(m_nRows).ReadInt(m_nFramePeriod).ReadInt(m_nStart).ReadInt(m_nEndMargin);
    stream.ReadFloat(m_fColumnStep).ReadFloat(m_fRowStep);
    ReadRect(stream, m_rcSize);
    ReadRect(stream, m_rcSize2);
    stream.ReadFloat(m_fDepth).ReadFloat(m_fHalfWidth).ReadInt(m_nReserved).ReadInt(m_bAdditive);
    ReadFloat3(stream, m_clLight);
    ReadFloat3(stream, m_clColor);
    stream.ReadFloat(m_fSceneLight).ReadInt(m_bAlphaByLife).ReadFloat(m_fAlphaEnd).ReadFloat(m_fAlphaStart);
    stream.ReadFloat(m_fScaleEnd).ReadFloat(m_fScaleStart);
    ReadFloat3(stream, m_ptPosition);
    ReadFloat3(stream, m_ptPosition2);
    const char* problem = nullptr;
    MeshBinaryReader reader(stream, problem);
    CStr textureName;
    int32_t children = 0;
    if (reader.ReadName(m_strMesh) && reader.ReadName(textureName))
    {
        stream.ReadInt(children);
        // The count comes straight from the stream, so it is checked against the limit and against
        // what the stream can still hold before any child is allocated. -1 leads each failure to
        // the single exit below.
        if (!reader.Ok())
            children = -1;
        else if (children < 0 || children > MaxChildren || !stream.CheckCount(children, SmallestBinaryEffect))
        {
            reader.Fail("a child count the file cannot hold");
            children = -1;
        }
        else if (children > 0 && depth >= MaxDepth)
        {
            // An effect at the depth limit is still accepted as long as it has no children.
            reader.Fail("effects nested more than 16 deep");
            children = -1;
        }
    }
    else
        children = -1;
    if (children < 0)
    {
        TraceLog("Effect %s: %s\n", m_strName.c_str(), problem != nullptr ? problem : "the file ends early");
        return 0;
    }
    // Loaded only once the child count has passed, so a bad count loads no texture. An empty name
    // leaves the present texture in place.
    if (!textureName.IsEmpty())
        SetTextureByName(textureName.c_str());
    for (int32_t i = 0; i < children; ++i)
    {
        auto* child = new CMeshEffect;
        // The trace line of a failing child prints its m_strName, so it gets the parent's before
        // loading.
        child->m_strName = m_strName;
        // Added to the list before it loads, so that the parent owns and later deletes it even
        // when the load fails.
        m_aChildren.push_back(child);
        if (child->LoadBinaryAt(stream, depth + 1) == 0)
            return 0;
    }
    stream.ReadInt(m_nLayer);
    return Good(stream) ? 1 : 0;
}

float CMeshEffect::GetLightFactor(CGeneric* owner) const
{
    const int64_t total = owner != nullptr ? owner->GetLifeTotal() : 1;
    const int64_t left = owner != nullptr ? owner->GetLifeLeft() : 0;
    // The distance to the nearer end of the life, so pyramid and trapezium both start and end at
    // 0. With a total of 100 and 25 left the pyramid gives 0.5 and the trapezium 0.75; the first
    // peaks at 50 left, the second stays at 1 from 66 down to 34. Without an owner m is 0 and both
    // give 0.
    const int64_t m = std::min(left, total - left);
    switch (m_nLightType)
    {
        case LightNone:
            return 0.0f;
        case LightPyramid:
            return total != 0 ? static_cast<float>(std::min(2 * m, total)) / static_cast<float>(total) : 1.0f;
        case LightTrapezium:
            return total != 0 ? static_cast<float>(std::min(3 * m, total)) / static_cast<float>(total) : 1.0f;
        case LightRandom:
            // For a random number of zero or more this gives 0.8 up to just under 1.2, drawn anew
            // at each call.
            return static_cast<float>(FrameRand() % 4000) * 0.0001f + 0.8f;
        default:
            return 1.0f;
    }
}

void CMeshEffect::AddOwnLights(CGeneric* owner, float factor)
{
    const CShort3& p = owner->GetPosition();
    // Positions are read as unsigned 16-bit values: without the cast a stored 40000 would come out
    // as -25536. The height uses only the low 13 bits.
    const int32_t x = static_cast<uint16_t>(p.x);
    const int32_t y = static_cast<uint16_t>(p.y);
    const int32_t h = static_cast<uint16_t>(p.z) & 0x1FFF;
    switch (m_nType)
    {
        case TypeExplosion:
        case TypeMappedExplosion:
        case TypeFlatExplosion:
        case TypeScaleableObject:
            AddPointLight(x, y, h + PointLightLift, factor * m_clLight[0], factor * m_clLight[1],
                          factor * m_clLight[2]);
            break;
        case TypeLaser:
        case TypeLighting:
        case TypeLaserWall:
        {
            CShort3 target;
            owner->GetTargetPoint(target);
            // A laser wall shines at its full colour whatever factor comes in.
            const float k = m_nType == TypeLaserWall ? 1.0f : factor;
            AddLineLight(x, y, static_cast<uint16_t>(target.x), static_cast<uint16_t>(target.y), k * m_clLight[0],
                         k * m_clLight[1], k * m_clLight[2]);
            break;
        }
        default:
            break;
    }
}

void CMeshEffect::AddLights(CGeneric* object)
{
    // This also ends the walk for the children, which are given the same object.
    if (object == nullptr || object->IsLifeRunning() == 0)
        return;
    switch (m_nType)
    {
        case TypeExplosion:
        case TypeMappedExplosion:
        case TypeFlatExplosion:
        case TypeScaleableObject:
        case TypeLaser:
        case TypeLighting:
            AddOwnLights(object, GetLightFactor(object));
            break;
        case TypeLaserWall:
            AddOwnLights(object, 1.0f);
            break;
        default:
            break;
    }
    // Children are visited even when this node's type gives no light, and each works out the
    // factor from its own light type.
    for (CMeshEffect* child : m_aChildren)
        child->AddLights(object);
}

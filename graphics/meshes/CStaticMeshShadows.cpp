// The shadow textures of a static mesh: the outline of its ground-level objects rasterised into a 32 x 32 bit grid,
// projected along the sun for the four quarter turns or seen from straight above, and softened into a black
// picture whose alpha counts the covered cells around each pixel.
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/StaticMeshOutline.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int32_t GridSize = 32;
// The outline occupies columns and rows 2..30 of the grid.
constexpr int32_t GridBorder = 2;
constexpr float GridSpan = 28.0f;
constexpr uint32_t ShadowTextureFlags = 128;
constexpr int32_t TopViewAlpha = 64;

using staticmeshoutline::OutlineLod;

// The objects at depth 0 of the hierarchy: what stands on the ground and casts the shadow.
std::vector<const CMeshObject*> OutlineObjects(const CMeshObject& root)
{
    std::vector<const CMeshObject*> out;
    const auto visit = [&](const CMeshObject& object, int32_t depth)
    {
        if (depth == 0)
            out.push_back(&object);
    };
    staticmeshoutline::ForEachWithDepth(root, visit);
    return out;
}

// A vertex (x, y, z) falls at (x + shearX * z, y + shearY * z).
struct Shear
{
    float x = 0.0f;
    float y = 0.0f;
};

void SetSpan(CMeshShadowMask& mask, int32_t row, int32_t a, int32_t b)
{
    if (row < 0 || row >= GridSize)
        return;
    for (int32_t c = std::max(std::min(a, b), 0); c <= std::min(std::max(a, b), GridSize - 1); ++c)
        mask.rows[row] |= 1u << c;
}

struct GridPoint
{
    int32_t x;
    int32_t y;
};

// One edge walked a row at a time: its error grows by the column distance and pays the row distance for every
// column the edge moves.
struct EdgeWalk
{
    int32_t x;
    int32_t toX;
    int32_t dx;
    int32_t dy;
    int32_t error = 0;

    void NextRow()
    {
        error += dx;
        while (error >= dy)
        {
            error -= dy;
            x += toX > x ? 1 : -1;
        }
    }
};

void FillTriangle(CMeshShadowMask& mask, std::array<GridPoint, 3> p)
{
    std::stable_sort(p.begin(), p.end(), [](const GridPoint& a, const GridPoint& b) { return a.y < b.y; });
    if (p[1].y == p[0].y && p[1].x < p[0].x)
        std::swap(p[0], p[1]);
    const auto [x0, y0] = p[0];
    const auto [x1, y1] = p[1];
    const auto [x2, y2] = p[2];
    if (y2 == y0)
        SetSpan(mask, y0, x0, x2);
    else if (y1 == y0)
        SetSpan(mask, y0, x0, x1);
    else
        SetSpan(mask, y0, x0, x0);
    if (y2 == y0)
        return;
    EdgeWalk a{x0, x2, std::abs(x2 - x0), y2 - y0};
    EdgeWalk b{x0, x1, std::abs(x1 - x0), y1 - y0};
    for (int32_t y = y0 + 1; y <= y1; ++y)
    {
        a.NextRow();
        b.NextRow();
        SetSpan(mask, y, a.x, b.x);
    }
    // Edge B turns at the middle corner (where its walk ended, or the middle corner itself under a flat top).
    b = EdgeWalk{x1, x2, std::abs(x2 - x1), y2 - y1};
    for (int32_t y = y1 + 1; y <= y2; ++y)
    {
        a.NextRow();
        b.NextRow();
        SetSpan(mask, y, a.x, b.x);
    }
}

// Fills the mask's rows with the projected faces of the outline objects and stores the outline's bounds. An outline
// without width or height stays empty.
void RasteriseOutline(const CMeshObject& root, Shear shear, CMeshShadowMask& mask)
{
    std::fill(std::begin(mask.rows), std::end(mask.rows), 0u);
    const std::vector<const CMeshObject*> outline = OutlineObjects(root);
    staticmeshoutline::OutlineBounds bounds;
    for (const CMeshObject* object : outline)
    {
        const CMeshVertexArray& vertices = object->m_aVertices[OutlineLod(*object)];
        for (int32_t i = 0; i < vertices.m_nUsed; ++i)
        {
            const Vec3& v = vertices[i].position;
            bounds.Add(v.x + shear.x * v.z, v.y + shear.y * v.z);
        }
    }
    mask.minX = bounds.minX;
    mask.maxX = bounds.maxX;
    mask.minY = bounds.minY;
    mask.maxY = bounds.maxY;
    if (!(mask.maxX > mask.minX) || !(mask.maxY > mask.minY))
        return;
    const float scaleX = GridSpan / (mask.maxX - mask.minX);
    const float scaleY = GridSpan / (mask.maxY - mask.minY);
    for (const CMeshObject* object : outline)
    {
        const int32_t lod = OutlineLod(*object);
        const CMeshVertexArray& vertices = object->m_aVertices[lod];
        auto corner = [&](uint16_t index)
        {
            if (index >= vertices.m_nUsed)
                return GridPoint{-1, -1};
            const Vec3& v = vertices[index].position;
            const float x = v.x + shear.x * v.z;
            const float y = v.y + shear.y * v.z;
            return GridPoint{static_cast<int32_t>((x - mask.minX) * scaleX) + GridBorder,
                             static_cast<int32_t>((y - mask.minY) * scaleY) + GridBorder};
        };
        const CPlainArray<CMeshFace>& faces = object->m_aFaces[lod];
        for (int32_t f = 0; f < faces.GetSize(); ++f)
        {
            const std::array<GridPoint, 3> p{corner(faces[f].a), corner(faces[f].b), corner(faces[f].c)};
            if (std::any_of(p.begin(), p.end(), [](const GridPoint& g) { return g.x < 0; }))
                continue;
            FillTriangle(mask, p);
        }
    }
}

int32_t CoveredAround(const CMeshShadowMask& mask, int32_t c, int32_t r)
{
    int32_t count = 0;
    for (int32_t y = r - 1; y <= r + 1; ++y)
        for (int32_t x = c - 1; x <= c + 1; ++x)
            count += static_cast<int32_t>(mask.rows[y] >> x & 1u);
    return count;
}

// A fresh texture of the softened outline (alpha (covered cells x alpha) / 9), or null.
CTexture* MakeShadowTexture(const CMeshShadowMask& mask, int32_t alpha)
{
    CTexture* texture = TextureCreate(GridSize, GridSize, 1, ShadowTextureFlags, nullptr, -1);
    if (texture == nullptr)
        return nullptr;
    CTextureFrame* frame = texture->GetFrame(0);
    uint32_t* pixels = frame != nullptr ? frame->GetPixels() : nullptr;
    if (pixels == nullptr || frame->GetPixelWords() < GridSize * GridSize)
        return texture;
    std::fill(pixels, pixels + GridSize * GridSize, 0u);
    for (int32_t r = GridBorder; r < GridSize - GridBorder; ++r)
        for (int32_t c = GridBorder; c < GridSize - GridBorder; ++c)
            pixels[r * GridSize + (GridSize - 1 - c)] = static_cast<uint32_t>(CoveredAround(mask, c, r) * alpha / 9)
                                                        << 24;
    // The device copy is made again from the new picture at the next use.
    TextureService().Unload(*frame);
    return texture;
}

// The slot takes the new picture's reference and gives back the old one's.
void Replace(CTexture*& slot, CTexture* texture)
{
    ReleaseMeshTexture(slot);
    slot = texture;
}

// How far the sun stands above the line 30 degrees under the horizon: the shadow's length divides by it and its
// darkness grows with it. At or under MinSunLift the sun casts no directional shadow.
constexpr float MinSunLift = 1.0f / 64.0f;

float SunLift(const float sun[3])
{
    return sun[2] + 0.5f;
}

// The darkness of a directional shadow, lift x strength in 1/255, at most fully dark.
int32_t SunShadowAlpha(const float sun[3])
{
    const double e = static_cast<double>(sun[2]) + 0.5;
    const double scaled = e * static_cast<double>(CStaticMesh::ShadowStrength()) * 4278190080.0;
    if (!(scaled > 0.0) || !(SunLift(sun) > MinSunLift))
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(std::min(scaled, 4278190080.0)) >> 24);
}

Shear QuarterShear(int32_t quarter, const float sun[3])
{
    const float e = SunLift(sun);
    if (!(e > MinSunLift))
        return Shear{};
    const float lx = sun[0] / e;
    const float ly = sun[1] / e;
    // (a, b): y' = y + a z, x' = x + b z.
    float a = 0.0f;
    float b = 0.0f;
    switch (quarter)
    {
        case 0:
            a = -lx;
            b = ly;
            break;
        case 1:
            a = -ly;
            b = -lx;
            break;
        case 2:
            a = lx;
            b = -ly;
            break;
        case 3:
            a = ly;
            b = lx;
            break;
        default:
            break;
    }
    return {b, a};
}

} // namespace

float& CStaticMesh::ShadowStrength()
{
    static float strength = 0.4f;
    return strength;
}

void CStaticMesh::BuildShadowTexture(int32_t quarter, uint32_t stamp, const float sun[3])
{
    if (quarter < 0 || quarter > 3)
        return;
    CMeshShadowMask& mask = m_aShadowMasks[quarter];
    mask.stamp = stamp;
    RasteriseOutline(m_root, QuarterShear(quarter, sun), mask);
    Replace(m_apShadowTextures[quarter], MakeShadowTexture(mask, SunShadowAlpha(sun)));
}

void CStaticMesh::BuildTopShadowTexture()
{
    CMeshShadowMask mask;
    RasteriseOutline(m_root, Shear{}, mask);
    Replace(m_pShadowTexture, MakeShadowTexture(mask, TopViewAlpha));
}

CTexture* CStaticMesh::GetShadowTexture(int32_t quarter, uint32_t stamp, const float sun[3], float bounds[4])
{
    if (quarter < 0 || quarter > 3)
        return nullptr;
    CStaticMesh* mesh = this;
    while (mesh->m_pBaseMesh != nullptr)
        mesh = mesh->m_pBaseMesh;
    if (mesh->m_apShadowTextures[quarter] == nullptr || mesh->m_aShadowMasks[quarter].stamp != stamp)
        mesh->BuildShadowTexture(quarter, stamp, sun);
    const CMeshShadowMask& mask = mesh->m_aShadowMasks[quarter];
    bounds[0] = mask.minX;
    bounds[1] = mask.maxX;
    bounds[2] = mask.minY;
    bounds[3] = mask.maxY;
    CTexture* texture = mesh->m_apShadowTextures[quarter];
    if (texture != nullptr)
        ++texture->m_refs;
    return texture;
}

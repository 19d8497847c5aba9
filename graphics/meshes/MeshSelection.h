#pragma once

#include "core/CDynArray.h"
#include "core/CRefCounted.h"
#include "graphics/device/Math3D.h"

#include <cstdint>

class CGeneric;
class CMeshObject;
class CStaticMesh;

// The bounding sphere of a mesh object, made on its first draw: the centre and radius of the vertices of its
// coarsest level of detail that has any, and where the sphere lay on the screen at its last test.
class CMeshSelectionNode : public CRefCounted
{
public:
    Vec3 centre;
    float radius = 0.0f;
    int32_t leaf = 0;
    int32_t lod = 0;
    float screenX = 0.0f;
    float screenY = 0.0f;
    float depth = 0.0f;
    float screenRadius = 0.0f;

    // Tests the sphere placed by a model matrix against the mouse: 1, with a selection record appended, when the
    // mouse lies on or inside the projected sphere and the centre lies between the near and far planes.
    int32_t Test(const Mat4& model);
};

// What the frame keeps of one mesh drawn under the mouse: where its sphere lay, the object and, for the triangle
// pick, the mesh with its placement and frames (when the draw asked for them).
struct SelectionRecord
{
    float screenX = 0.0f;
    float screenY = 0.0f;
    float depth = 0.0f;
    CGeneric* object = nullptr;
    int32_t preciseTest = 0;
    CStaticMesh* mesh = nullptr;
    Mat4 matrix{};
    uint32_t frames01 = 0;
    uint32_t frames23 = 0;
};

using CSelectionRecords = CDynArray<SelectionRecord>;

// The frame's selection list: the passes empty it before they draw and choose from it afterwards.
CSelectionRecords& SelectionList();
// Sorts the records nearest first (stable: equal depths keep their order).
void SortSelectionNearestFirst();

// The sphere of a mesh object (depth is always 0: no child nodes); null when the object has no vertices at all.
CMeshSelectionNode* BuildSelectionTree(CMeshObject& object, int32_t depth);
// The node of a mesh object, made on first use (null for an object without vertices).
CMeshSelectionNode* SelectionNodeOf(CMeshObject& object);
// The mouse position in pixels from the input's eighths of a pixel (rounding toward zero); false without a mouse.
bool MousePixel(int32_t& x, int32_t& y);

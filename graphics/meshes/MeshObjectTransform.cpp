/*
 * Applies an object's translation, rotation and scale for one frame to the matrix in place, in
 * that order. Translation and rotation are found through per-frame index lists that point into key
 * lists, while scale keys are indexed by the frame directly.
 */
#include "graphics/meshes/MeshObjectTransform.h"

#include "graphics/meshes/CMeshObject.h"

namespace
{

// The translation row moves by the vector carried by the matrix's rotation rows.
void Translate(CMatrix4& m, const Vec3& k)
{
    for (int32_t j = 0; j < 3; ++j)
        m.m[3][j] = m.m[3][j] + k.x * m.m[0][j] + k.y * m.m[1][j] + k.z * m.m[2][j];
}

template <class Array>
int32_t Clamped(const Array& list, int32_t frame)
{
    // With 8 entries, frame 12 uses entry 7. An empty list would give -1, so callers test for that
    // first.
    return frame < list.GetSize() ? frame : list.GetSize() - 1;
}

} // namespace

void ApplyMeshObjectRestTransform(const CMeshObject& object, int32_t frame, CMatrix4& matrix)
{
    if (frame < 0)
        frame = 0;
    // A viewer-faced object takes only its pivot; its translation and rotation keys are ignored,
    // but its scale keys still apply.
    if ((object.m_dwFlags & CMeshObject::FlagViewerFaced) != 0)
        Translate(matrix, object.m_vPivot);
    else
    {
        Vec3 translation = object.m_vPivot;
        if (!object.m_aTranslationIndex.IsEmpty())
        {
            const int32_t key = object.m_aTranslationIndex[Clamped(object.m_aTranslationIndex, frame)];
            // A key number past the list leaves the pivot in force.
            if (key < object.m_aTranslations.GetSize())
                translation = object.m_aTranslations[key];
        }
        // Has to precede the rotation, since it moves along the matrix's rows as they are now.
        Translate(matrix, translation);
        if (!object.m_aRotationIndex.IsEmpty())
        {
            const int32_t key = object.m_aRotationIndex[Clamped(object.m_aRotationIndex, frame)];
            if (key < object.m_aRotations.GetSize())
                matrix.Multiply(object.m_aRotations[key]);
        }
    }
    if (!object.m_aScaleKeys.IsEmpty())
    {
        const Vec3& scale = object.m_aScaleKeys[Clamped(object.m_aScaleKeys, frame)];
        const float factors[3] = {scale.x, scale.y, scale.z};
        // The translation row is left out, so the object is scaled about its own origin.
        for (int32_t row = 0; row < 3; ++row)
        {
            for (int32_t j = 0; j < 3; ++j)
                matrix.m[row][j] *= factors[row];
        }
    }
}

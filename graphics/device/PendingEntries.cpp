#include "graphics/device/PendingEntries.h"

int32_t GraphDrawMesh(const MeshDrawDesc* /*mesh*/)
{
    return 0;
}

int32_t GraphPickTriangle(const void* /*faceList*/)
{
    return 0;
}

int32_t GraphTransformBones(const void* /*skinnedMesh*/)
{
    return 0;
}

int32_t GraphTransformMeshAnimUV(const MeshTransformDesc* /*mesh*/)
{
    return 0;
}

int32_t GraphTransformMeshView(const MeshTransformDesc* /*mesh*/)
{
    return 0;
}

int32_t GraphTransformMeshTimed(const MeshTransformDesc* /*mesh*/)
{
    return 0;
}

void GraphSetMeshUV(const void* /*mesh*/, float /*a*/, float /*b*/, float /*c*/, float /*d*/) {}

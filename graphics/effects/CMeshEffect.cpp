#include "graphics/effects/CMeshEffect.h"

#include "core/TraceLog.h"

CMeshEffect::CMeshEffect() : CMesh(KindEffect) {}

int CMeshEffect::LoadBinary(CStream&)
{
    TraceLog("Mesh %s: effect meshes are not read yet\n", m_strName.c_str());
    return 0;
}

int CMeshEffect::ReadText(CStream&)
{
    TraceLog("Mesh %s: effect definitions are not read yet\n", m_strName.c_str());
    return 0;
}

#pragma once

#include "core/Format.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshVertexKeys.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshTextLine.h"

#include <cstdint>
#include <vector>

class CStream;

// The state of reading one static mesh definition: the stream and the number of its current line, the material
// textures (one reference each, given back when the load ends), the nesting and the object chain, and what is only
// checked once the root's vertices are known. The first failure writes one trace line naming the mesh and the line.
class CMeshTextLoad
{
public:
    // Deeper nesting is refused: the reader recurses once per level.
    static constexpr int32_t MaxDepth = 64;

    CMeshTextLoad(CStaticMesh& mesh, CStream& stream) : m_mesh(mesh), m_stream(stream) {}

    // The next line; the line counter follows it.
    const char* Next()
    {
        ++m_line;
        return ReadMeshTextLine(m_stream);
    }
    const char* Line() const { return MeshTextLine(); }
    // Lines read by a reader of another part (the boxes) that goes to the stream itself.
    void Skipped(int32_t lines) { m_line += lines; }
    int32_t LineNumber() const { return m_line; }
    CStream& Stream() { return m_stream; }

    template <class... Args>
    int Fail(const char* format, const Args&... args)
    {
        if (!m_failed)
        {
            m_failed = true;
            TraceLog("Mesh %s, line %d: %s\n", m_mesh.m_strName.c_str(), m_line, StrFormat(format, args...).c_str());
        }
        return 0;
    }
    // A failure of the construction after the text was read, which has no line of its own.
    template <class... Args>
    int FailAfterText(const char* format, const Args&... args)
    {
        if (!m_failed)
        {
            m_failed = true;
            TraceLog("Mesh %s: %s\n", m_mesh.m_strName.c_str(), StrFormat(format, args...).c_str());
        }
        return 0;
    }

    CMeshTextureArray materials;
    int32_t depth = 0;
    int32_t objects = 1;
    CMeshObject* tail = nullptr;
    // Objects with a "WeightsList" and the line it began on: their indices name vertices of the root, which are
    // only known when the root ends.
    struct WeightsList
    {
        CMeshObject* object = nullptr;
        int32_t line = 0;
    };
    std::vector<WeightsList> weights;

private:
    CStaticMesh& m_mesh;
    CStream& m_stream;
    int32_t m_line = 1; // the factory read the first line
    bool m_failed = false;
};

// The vertex keys of the root of the mesh read last, per level of detail: the text reader fills them and the
// skinning preparation turns the bones' root position indices into vertex indices with them.
CMeshVertexKeys (&RootVertexKeys())[MeshLodCount];

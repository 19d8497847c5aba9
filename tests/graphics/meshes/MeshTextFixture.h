#pragma once

#include "core/CMemoryStream.h"
#include "graphics/meshes/CMeshBuilder.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshTextLine.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "tests/graphics/meshes/MeshFixture.h"
#include "tools/meshtext/AodModel.h"
#include "tools/meshtext/MeshPack.h"

#include <cstring>
#include <string>

// Static mesh definitions read from text as the mesh factory reads them, with "wood.tex" and "stone.tex" in the main
// texture folder.
class MeshTextFixture : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        ResetLodTessellationLevels();
        WriteTexture("Textures\\wood.tex");
        WriteTexture("Textures\\stone.tex");
    }
    void TearDown() override
    {
        ResetLodTessellationLevels();
        CMeshBuilder::Reset();
        CMeshBuilder::ReleasePatches();
        MeshFixture::TearDown();
    }

    // Through the factory's text path: the definition read and completed (centring or height, footprints).
    static PackedMesh Load(const std::string& text, const char* name = "test") { return LoadAodText(text, name); }
    static PackedMesh Load(const AodModel& model) { return Load(WriteAod(model)); }

    // Only CStaticMesh::LoadText, after the first line, as the factory calls it: 1 or 0.
    static int LoadTextOnly(CStaticMesh& mesh, const std::string& text)
    {
        auto length = static_cast<int32_t>(text.size());
        auto* block = new uint8_t[text.size() + 1];
        std::memcpy(block, text.data(), text.size());
        int result = 0;
        {
            CMemoryStream stream(&block, &length, CStream::ModeRead | CStream::ModeText);
            ReadMeshTextLine(stream);
            result = mesh.LoadText(stream, -1);
        }
        delete[] block;
        return result;
    }

    // A definition of one object made of the given lines, after a header of the version (0: none) and the
    // materials.
    static std::string Definition(int32_t version, const std::string& objectLines,
                                  const std::string& materials = "Texture wood.tex\n")
    {
        std::string text;
        if (version > 0)
            text += "Static\n{\nPlugIn " + std::to_string(version) + "\n}\n";
        int32_t count = 0;
        for (size_t at = materials.find("Texture"); at != std::string::npos; at = materials.find("Texture", at + 1))
            ++count;
        text += "Materials " + std::to_string(count) + "\n{\n" + materials + "}\n";
        text += "Object Root\n{\n" + objectLines + "}\n";
        return text;
    }

    // Three vertices, normals and texture vertices of a triangle (0,0,0), (1,0,0), (0,1,0) in the file's
    // coordinates, for object lines.
    static std::string TriangleLists()
    {
        return "VertexList 3\n{\nVertex 0,0,0\nVertex 1,0,0\nVertex 0,1,0\n}\n"
               "UVVertexList 3\n{\nUVVertex 0,0\nUVVertex 1,0\nUVVertex 0,1\n}\n"
               "NormalList 1\n{\nNormal 0,0,1\n}\n";
    }
};

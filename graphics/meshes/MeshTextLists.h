#pragma once

#include "graphics/device/Math3D.h"
#include "graphics/meshes/CMeshVertex.h"

#include <cstdint>
#include <vector>

class CMeshTextLoad;

// The source lists of one object block while it is read.
struct CMeshTextLists
{
    std::vector<Vec3> positions; // y negated
    std::vector<CMeshUV> uvs;
    std::vector<Vec3> normals; // y negated
    std::vector<CMeshTextFace> faces;
    std::vector<CMeshPatchFace> patches;
};

// The count behind a list keyword of the current line: a missing number reads 0; a negative count, or one larger
// than the text left could hold, fails the load.
bool ReadMeshListCount(CMeshTextLoad& load, const char* keyword, int32_t& count);
// A block's "{" and "}" lines.
bool ReadMeshBlockOpen(CMeshTextLoad& load, const char* block);
bool ReadMeshBlockClose(CMeshTextLoad& load, const char* block);

// The list blocks of an object, each entered with its keyword line current; a list given twice keeps the second.
int ReadVertexList(CMeshTextLoad& load, std::vector<Vec3>& positions);
int ReadUVVertexList(CMeshTextLoad& load, std::vector<CMeshUV>& uvs);
int ReadNormalList(CMeshTextLoad& load, std::vector<Vec3>& normals);
int ReadFaceList(CMeshTextLoad& load, std::vector<CMeshTextFace>& faces);
int ReadPatchFaceList(CMeshTextLoad& load, std::vector<CMeshPatchFace>& patches);

// Patch face values: corner count, corner positions and texture coordinates, edge points and theirs, material and
// flags.
enum : int32_t
{
    PatchCornerCount = 0,
    PatchCornerPositions = 1,
    PatchCornerUVs = 5,
    PatchEdgePositions = 9,
    PatchEdgeUVs = 17,
    PatchMaterial = 33,
    PatchFlags = 34,
};

/*
 * Parses the counted list blocks of a mesh object's text into vectors. Each list reader starts
 * with its keyword line current, takes the count from it, then reads a "{" line, one line per item
 * and a "}" line through the shared CMeshTextLoad, which also keeps the line number for messages.
 * A failure goes through load.Fail, whose 0 is passed up as the result, and reading stops at that
 * line. The vector is cleared at the start and filled as lines are parsed, so after a failure it
 * holds the items read before it.
 */
#include "graphics/meshes/MeshTextLists.h"

#include "core/CStream.h"
#include "graphics/meshes/MeshTextLoad.h"
#include "graphics/meshes/MeshTextScan.h"

#include <functional>

namespace
{

// A list block: its count, "{", count lines that begin with the item keyword (values one character after it, or
// right after it), "}". The parser answers false for a line without the values it needs.
int ReadItems(CMeshTextLoad& load, const char* keyword, const char* item, bool valuesRightAfter,
              const std::function<bool(const char* line, const char* values)>& parse)
{
    int32_t count = 0;
    // The count has to be taken first: opening the block reads the next line, which overwrites the
    // keyword line in the shared buffer.
    if (!ReadMeshListCount(load, keyword, count) || !ReadMeshBlockOpen(load, keyword))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // The line and the values in it point into the shared line buffer and last until the next
        // call of Next, so the parser has to copy out what it keeps.
        const char* line = load.Next();
        if (!MeshKeyword(line, item))
            return load.Fail("\"%s\" line %d of %d expected in \"%s\"", item, i + 1, count, keyword);
        const char* values = valuesRightAfter ? MeshValuesRightAfter(line, item) : MeshValues(line, item);
        if (!parse(line, values))
            return load.Fail("\"%s\" line without all its numbers", item);
    }
    return ReadMeshBlockClose(load, keyword) ? 1 : 0;
}

bool ReadVectors(CMeshTextLoad& load, const char* keyword, const char* item, std::vector<Vec3>& list)
{
    list.clear();
    return ReadItems(load, keyword, item, false,
                     [&list](const char*, const char* values)
                     {
                         float v[3] = {};
                         if (ScanMeshFloats(values, v, 3) != 3)
                             return false;
                         // Vertices and normals both pass through here, so they get the same
                         // change of sign: "Vertex 1,2,3" is stored as (1, -2, 3).
                         list.push_back({v[0], -v[1], v[2]});
                         return true;
                     }) != 0;
}

} // namespace

bool ReadMeshListCount(CMeshTextLoad& load, const char* keyword, int32_t& count)
{
    count = MeshTextInt(MeshValues(load.Line(), keyword));
    // Fail returns the integer 0, so comparing it with 0 turns the reported failure into false.
    if (count < 0)
        return load.Fail("negative count %d in \"%s\"", count, keyword) != 0;
    // Every item takes a line of its own, so a count beyond the bytes left cannot be right.
    if (!load.Stream().CheckCount(count, 1))
        return load.Fail("count %d in \"%s\" beyond the end of the text", count, keyword) != 0;
    return true;
}

bool ReadMeshBlockOpen(CMeshTextLoad& load, const char* block)
{
    if (MeshLineIs(load.Next(), "{"))
        return true;
    return load.Fail("\"{\" expected after \"%s\"", block) != 0;
}

bool ReadMeshBlockClose(CMeshTextLoad& load, const char* block)
{
    // The count must match the block exactly: with a count of 2 and three item lines, the third is
    // read here in place of the "}" and fails the load.
    if (MeshLineIs(load.Next(), "}"))
        return true;
    return load.Fail("\"}\" expected to end \"%s\"", block) != 0;
}

int ReadVertexList(CMeshTextLoad& load, std::vector<Vec3>& positions)
{
    return ReadVectors(load, "VertexList", "Vertex", positions) ? 1 : 0;
}

int ReadNormalList(CMeshTextLoad& load, std::vector<Vec3>& normals)
{
    return ReadVectors(load, "NormalList", "Normal", normals) ? 1 : 0;
}

int ReadUVVertexList(CMeshTextLoad& load, std::vector<CMeshUV>& uvs)
{
    uvs.clear();
    return ReadItems(load, "UVVertexList", "UVVertex", false,
                     [&uvs](const char*, const char* values)
                     {
                         float v[2] = {};
                         if (ScanMeshFloats(values, v, 2) != 2)
                             return false;
                         // Texture coordinates are stored as read, without the change of sign that
                         // vectors get.
                         uvs.push_back({v[0], v[1]});
                         return true;
                     });
}

int ReadFaceList(CMeshTextLoad& load, std::vector<CMeshTextFace>& faces)
{
    faces.clear();
    return ReadItems(load, "FaceList", "Face", false,
                     [&faces](const char*, const char* values)
                     {
                         int32_t v[11] = {};
                         // The number of values read picks the layout. Ten or eleven are corners,
                         // texture coordinates, normals, material and optional flags:
                         // "0,1,2,4,5,6,0,1,2,3" gives corners 0,1,2, texture coordinates 4,5,6,
                         // normals 0,1,2, material 3 and flags 0. Anything shorter is read by the
                         // seven-number layout, where the zeroed array supplies missing values.
                         const int32_t count = ScanMeshInts(values, v, 11);
                         CMeshTextFace face;
                         if (count >= 10)
                         {
                             for (int32_t k = 0; k < 3; ++k)
                             {
                                 face.positions[k] = v[k];
                                 face.uvs[k] = v[3 + k];
                                 face.normals[k] = v[6 + k];
                             }
                             face.material = v[9];
                             face.flags = count == 11 ? v[10] : 0;
                         }
                         else
                         {
                             // Seven numbers: corners and normals without texture coordinates; missing numbers count 0.
                             for (int32_t k = 0; k < 3; ++k)
                             {
                                 face.positions[k] = v[k];
                                 face.normals[k] = v[3 + k];
                             }
                             face.material = v[6];
                         }
                         faces.push_back(face);
                         return true;
                     });
}

int ReadPatchFaceList(CMeshTextLoad& load, std::vector<CMeshPatchFace>& patches)
{
    patches.clear();
    int32_t count = 0;
    // This block is walked here and not by ReadItems, because an item may begin with either of two
    // keywords and the keyword decides how many numbers must follow.
    if (!ReadMeshListCount(load, "PatchFaceList", count) || !ReadMeshBlockOpen(load, "PatchFaceList"))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const char* line = load.Next();
        int32_t corners = 0;
        const char* values = nullptr;
        if (MeshKeyword(line, "TriFace"))
        {
            corners = 3;
            values = MeshValuesRightAfter(line, "TriFace");
        }
        else if (MeshKeyword(line, "QuadFace"))
        {
            corners = 4;
            values = MeshValuesRightAfter(line, "QuadFace");
        }
        else
            return load.Fail("\"TriFace\" or \"QuadFace\" line %d of %d expected", i + 1, count);
        // One position and one texture coordinate per corner, two edge positions and two edge
        // texture coordinates per corner, then material and flags: 20 numbers for a triangle, 26
        // for a quad.
        const int32_t expected = 6 * corners + 2;
        // One place more than a quad needs, so that a line with a surplus number is counted as 27
        // and refused instead of passing as 26.
        int32_t v[27] = {};
        if (ScanMeshInts(values, v, 27) != expected)
            return load.Fail("a patch face of %d corners needs exactly %d numbers", corners, expected);
        CMeshPatchFace face;
        face.values[PatchCornerCount] = corners;
        const int32_t* next = v;
        // The numbers are packed in the text but go to fixed slots spaced for four corners. A
        // triangle fills positions 1 to 3, texture coordinates 5 to 7, edge positions 9 to 14 and
        // edge texture coordinates 17 to 22; the slots between are not written here. Material and
        // flags therefore sit at 33 and 34 for both shapes.
        for (int32_t k = 0; k < corners; ++k)
            face.values[PatchCornerPositions + k] = *next++;
        for (int32_t k = 0; k < corners; ++k)
            face.values[PatchCornerUVs + k] = *next++;
        for (int32_t k = 0; k < 2 * corners; ++k)
            face.values[PatchEdgePositions + k] = *next++;
        for (int32_t k = 0; k < 2 * corners; ++k)
            face.values[PatchEdgeUVs + k] = *next++;
        face.values[PatchMaterial] = *next++;
        face.values[PatchFlags] = *next;
        patches.push_back(face);
    }
    return ReadMeshBlockClose(load, "PatchFaceList") ? 1 : 0;
}

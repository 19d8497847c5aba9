// Reading static mesh definitions (.aod text): the header, the materials and the tree of object blocks; an object
// of plain faces gets its level of detail 0 when its block ends, patch models keep their source lists for the
// level-of-detail construction that finishes the load.
#include "core/CStream.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/meshes/CMeshPointList.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshTextLists.h"
#include "graphics/meshes/MeshTextLoad.h"
#include "graphics/meshes/MeshTextScan.h"
#include "graphics/meshes/MeshTextureFolders.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>

namespace
{

// Loads a mesh definition in two passes: ReadText walks the lines, then FinishText completes what
// needs the whole text. ReadObject calls itself for nested objects and links them into one flat
// list behind m_root, while m_nTrailingPops records how the nesting closes. Source lists and
// indices are checked as each object ends, before anything is built from them. The load object
// carries the current line, the materials, the list's tail and the limits through all the steps. A
// failure returns 0 up through every caller.
constexpr int32_t MaxPatchEquivalents = 30000;
// The largest value m_wTextVersion can hold.
constexpr int32_t MaxVersion = 65535;

// The two arrays must be different ones, since the target is emptied before the source is read.
// That also keeps no old entry in place when the new textures are taken over.
void CopyMaterials(CMeshTextureArray& to, const CMeshTextureArray& from)
{
    to.SetSize(0);
    to.SetSize(from.GetSize());
    for (int32_t i = 0; i < from.GetSize(); ++i)
        HoldMeshTexture(to[i], from[i]);
}

// The index may be at most size - 1, so an empty list refuses every index, and -1 is always
// refused.
bool InList(int32_t index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) < size;
}

// Points are added in list order, because the faces go on naming them by their index in the file's
// lists.
CMeshPointList3 PointsOf(const std::vector<Vec3>& list)
{
    CMeshPointList3 points;
    for (const Vec3& p : list)
        points.Add({p.x, p.y, p.z});
    return points;
}

CMeshPointList2 PointsOf(const std::vector<CMeshUV>& list)
{
    CMeshPointList2 points;
    for (const CMeshUV& uv : list)
        points.Add({uv.u, uv.v});
    return points;
}

// The indices of the plain faces against the lists and the materials; false, with the load failed, for the first
// that is outside.
bool CheckFaces(CMeshTextLoad& load, const CMeshTextLists& lists, int32_t materials)
{
    // ReadObject takes material 0 as the object's texture after this check, so there has to be
    // one.
    if (materials == 0)
        return load.Fail("an object of plain faces needs a material") != 0;
    for (size_t f = 0; f < lists.faces.size(); ++f)
    {
        const CMeshTextFace& face = lists.faces[f];
        for (int32_t k = 0; k < 3; ++k)
        {
            if (!InList(face.positions[k], lists.positions.size()))
                return load.Fail("face %d names vertex %d of %d", static_cast<int32_t>(f), face.positions[k],
                                 static_cast<int32_t>(lists.positions.size())) != 0;
            // An index of -1 means the corner has no texture coordinates; positions and normals
            // have no such exception.
            if (face.uvs[k] != -1 && !InList(face.uvs[k], lists.uvs.size()))
                return load.Fail("face %d names texture vertex %d of %d", static_cast<int32_t>(f), face.uvs[k],
                                 static_cast<int32_t>(lists.uvs.size())) != 0;
            if (!InList(face.normals[k], lists.normals.size()))
                return load.Fail("face %d names normal %d of %d", static_cast<int32_t>(f), face.normals[k],
                                 static_cast<int32_t>(lists.normals.size())) != 0;
        }
        if (!InList(face.material, static_cast<size_t>(materials)))
            return load.Fail("face %d names material %d of %d", static_cast<int32_t>(f), face.material, materials) != 0;
    }
    return true;
}

// Passes an empty list, which matters because objects without any faces are checked here too.
bool CheckPatches(CMeshTextLoad& load, const CMeshTextLists& lists, int32_t materials)
{
    for (size_t f = 0; f < lists.patches.size(); ++f)
    {
        const int32_t* v = lists.patches[f].values;
        const int32_t corners = v[PatchCornerCount];
        for (int32_t k = 0; k < corners; ++k)
        {
            if (!InList(v[PatchCornerPositions + k], lists.positions.size()))
                return load.Fail("patch face %d names vertex %d", static_cast<int32_t>(f),
                                 v[PatchCornerPositions + k]) != 0;
            if (!InList(v[PatchCornerUVs + k], lists.uvs.size()))
                return load.Fail("patch face %d names texture vertex %d", static_cast<int32_t>(f),
                                 v[PatchCornerUVs + k]) != 0;
        }
        // Each corner brings two edge points, so a patch of three corners has six to check and one
        // of four has eight.
        for (int32_t k = 0; k < 2 * corners; ++k)
        {
            if (!InList(v[PatchEdgePositions + k], lists.positions.size()))
                return load.Fail("patch face %d names vertex %d", static_cast<int32_t>(f), v[PatchEdgePositions + k]) !=
                       0;
            if (!InList(v[PatchEdgeUVs + k], lists.uvs.size()))
                return load.Fail("patch face %d names texture vertex %d", static_cast<int32_t>(f),
                                 v[PatchEdgeUVs + k]) != 0;
        }
        if (!InList(v[PatchMaterial], static_cast<size_t>(materials)))
            return load.Fail("patch face %d names material %d of %d", static_cast<int32_t>(f), v[PatchMaterial],
                             materials) != 0;
    }
    return true;
}

} // namespace

// One set of keys for each thread, so loads on different threads do not mix. ReadObject fills
// level 0 for a root of plain faces, and LoadText empties all levels before and after a load.
CMeshVertexKeys (&RootVertexKeys())[MeshLodCount]
{
    thread_local CMeshVertexKeys keys[MeshLodCount];
    return keys;
}

int CStaticMesh::LoadText(CStream& stream, int32_t)
{
    for (CMeshVertexKeys& keys : RootVertexKeys())
        keys.Clear();
    CMeshTextLoad load(*this, stream);
    // FinishText runs only when the whole text was read, because it works on the complete object
    // list.
    const int result = ReadText(load) != 0 && FinishText(load) != 0 ? 1 : 0;
    for (CMeshVertexKeys& keys : RootVertexKeys())
        keys.Clear();
    return result;
}

// Works on the line the load already holds. Each block reader stops on the block's closing line,
// so Next is called before the following keyword is tested.
int CStaticMesh::ReadText(CMeshTextLoad& load)
{
    const char* line = load.Line();
    // The version block may be missing, in which case m_wTextVersion keeps the value it had.
    if (MeshKeyword(line, "Globals") || MeshKeyword(line, "Static"))
    {
        if (!ReadMeshBlockOpen(load, "Globals"))
            return 0;
        line = load.Next();
        if (!MeshKeyword(line, "PlugIn"))
            return load.Fail("\"PlugIn\" expected");
        const int32_t version = MeshTextInt(MeshValues(line, "PlugIn"));
        if (version <= 0)
            return load.Fail("\"PlugIn\" needs a number above 0");
        // Capped before narrowing, since a plain cast would wrap: 65636 would turn into 100 and
        // select the older slot syntax.
        m_wTextVersion = static_cast<uint16_t>(std::min(version, MaxVersion));
        if (!ReadMeshBlockClose(load, "Globals"))
            return 0;
        load.Next();
    }
    if (!MeshKeyword(load.Line(), "Materials"))
        return load.Fail("\"Materials\" expected");
    if (ReadMaterials(load) == 0)
        return 0;
    load.Next();
    // Both have to be reset before the first object: the root heads the list, and the first child
    // must not inherit closings from an earlier load.
    m_nTrailingPops = 0;
    load.tail = &m_root;
    return ReadObject(load, m_root);
}

int CStaticMesh::ReadMaterials(CMeshTextLoad& load)
{
    int32_t count = 0;
    if (!ReadMeshListCount(load, "Materials", count) || !ReadMeshBlockOpen(load, "Materials"))
        return 0;
    // Faces name materials by their place in this array, so the order of the lines must be kept.
    load.materials.SetSize(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const char* line = load.Next();
        if (!MeshKeyword(line, "Texture"))
            return load.Fail("\"Texture\" line %d of %d expected", i + 1, count);
        load.materials[i] = ResolveMeshTexture(MeshValues(line, "Texture"));
    }
    return ReadMeshBlockClose(load, "Materials") ? 1 : 0;
}

// Expects the load to stand on the object's first line. A text without an "Object" line there
// skips the loop and ends as an empty object, which is accepted.
int CStaticMesh::ReadObject(CMeshTextLoad& load, CMeshObject& object)
{
    // Local to this call, so every object counts its vertices, normals and faces from 0 even when
    // a child block interrupts it.
    CMeshTextLists lists;
    const char* line = load.Line();
    const bool block = MeshKeyword(line, "Object");
    if (block)
    {
        object.m_strName = MeshValues(line, "Object");
        if (!ReadMeshBlockOpen(load, "Object"))
            return 0;
    }
    while (block)
    {
        line = load.Next();
        int ok = 1;
        if (MeshKeyword(line, "Position"))
        {
            // Starts from the present pivot, with y turned back to the file's sign, so that the
            // scan and the second sign change work on the same form. A line of 1, 2, 3 gives (1,
            // -2, 3).
            float v[3] = {object.m_vPivot.x, -object.m_vPivot.y, object.m_vPivot.z};
            ScanMeshFloats(MeshValues(line, "Position"), v, 3);
            object.m_vPivot = {v[0], -v[1], v[2]};
        }
        else if (MeshKeyword(line, "Barrel"))
        {
            // Truncated before the test, so 0.5 counts as 0 and leaves the flag unset; of larger
            // numbers only the low byte is kept.
            const int32_t barrel = TruncMeshFloat(MeshTextFloat(MeshValues(line, "Barrel")));
            if (barrel != 0)
            {
                object.m_nBarrel = static_cast<uint8_t>(static_cast<uint32_t>(barrel));
                object.m_dwFlags |= CMeshObject::FlagBarrel;
            }
        }
        else if (MeshKeyword(line, "ViewerFaced"))
        {
            if (MeshTextInt(MeshValues(line, "ViewerFaced")) != 0)
                object.m_dwFlags |= CMeshObject::FlagViewerFaced;
        }
        else if (MeshKeyword(line, "Rotor"))
        {
            if (MeshTextInt(MeshValues(line, "Rotor")) != 0)
                object.m_dwFlags |= CMeshObject::FlagRotor;
        }
        else if (MeshKeyword(line, "Screw"))
            continue;
        else if (MeshKeyword(line, "VertexList"))
            ok = ReadVertexList(load, lists.positions);
        else if (MeshKeyword(line, "Lights"))
            ok = ReadLights(load);
        else if (MeshKeyword(line, "UVVertexList"))
            ok = ReadUVVertexList(load, lists.uvs);
        else if (MeshKeyword(line, "NormalList"))
            ok = ReadNormalList(load, lists.normals);
        else if (MeshKeyword(line, "FaceList"))
            ok = ReadFaceList(load, lists.faces);
        else if (MeshKeyword(line, "PatchFaceList"))
            ok = ReadPatchFaceList(load, lists.patches);
        else if (MeshKeyword(line, "Boxes"))
        {
            // ReadBoxes takes its lines straight from the stream, past the load's own line
            // reading. Skipped then makes up for them, one per box and two more, so that later
            // messages name the right line.
            const int32_t boxes = std::max(0, MeshTextInt(MeshValues(line, "Boxes")));
            ok = ReadBoxes(load.Stream());
            if (ok == 0)
                return load.Fail("the \"Boxes\" block is refused");
            load.Skipped(boxes + 2);
        }
        else if (MeshKeyword(line, "Slots"))
            ok = ReadSlots(load, object);
        else if (MeshKeyword(line, "Object"))
        {
            // Each level is another call of this method, so the limit also bounds the use of the
            // stack.
            if (load.depth >= CMeshTextLoad::MaxDepth)
                return load.Fail("objects nested deeper than %d levels", CMeshTextLoad::MaxDepth);
            if (load.objects >= MaxObjects)
                return load.Fail("more than %d objects", MaxObjects);
            auto* child = new CMeshObject;
            // Linked before its block is read, so the child can be reached from m_root even when
            // reading it fails.
            load.tail->m_pNext = child;
            load.tail = child;
            ++load.objects;
            // The low part of the flags tells how many objects ended since the last one began.
            // With A in the root and B in A, both closed before C opens, C gets FlagChild + 2,
            // while A and B get FlagChild alone.
            child->m_dwFlags = CMeshObject::FlagChild + static_cast<uint32_t>(m_nTrailingPops);
            m_nTrailingPops = 0;
            ++load.depth;
            ok = ReadObject(load, *child);
            --load.depth;
        }
        else if (MeshLineIs(line, "}"))
            break;
        else if (MeshKeyword(line, "Animation"))
            ok = ReadAnimation(load, object);
        else if (MeshKeyword(line, "WeightsList"))
            ok = ReadWeightsList(load, object);
        else if (MeshKeyword(line, "BonesList"))
        {
            if (!ReadMeshBlockOpen(load, "BonesList"))
                return 0;
            // Bones are passed over without being stored; the first other line ends the loop and
            // has to be the closing brace.
            while (MeshKeyword(load.Next(), "Bone"))
            {
            }
            if (!MeshLineIs(load.Line(), "}"))
                return load.Fail("\"}\" expected to end \"BonesList\"");
        }
        else
            return load.Fail("unknown line \"%s\" in object \"%s\"", line, object.m_strName.c_str());
        if (ok == 0)
            return load.Fail("the object \"%s\" is refused", object.m_strName.c_str());
    }

    // The object ends.
    const auto materialCount = load.materials.GetSize();
    // Plain faces are built only when the object has no patches. With both kinds the patches win,
    // and an object with neither also takes the other branch.
    if (!lists.faces.empty() && lists.patches.empty())
    {
        if (!CheckFaces(load, lists, materialCount))
            return 0;
        // Brings the faces of one material together and keeps the file's order within it. It
        // follows the check, so face numbers in messages are still those of the file.
        std::stable_sort(lists.faces.begin(), lists.faces.end(),
                         [](const CMeshTextFace& a, const CMeshTextFace& b) { return a.material < b.material; });
        CopyMaterials(m_aMaterials, load.materials);
        HoldMeshTexture(object.m_pTexture, load.materials[0]);
        const CMeshPointList3 positions = PointsOf(lists.positions);
        const CMeshPointList2 uvs = PointsOf(lists.uvs);
        CMeshPointList3 normals = PointsOf(lists.normals);
        CMeshVertexKeys keys;
        if (FillLodFaces(object, lists.faces, positions, uvs, normals, keys) == 0)
            return load.Fail("the object \"%s\" needs more than %d vertices", object.m_strName.c_str(),
                             CMeshObject::MaxLodVertices);
        // Weights name vertices of the root, so only the root's keys are kept beyond this block.
        if (&object == &m_root)
            RootVertexKeys()[0] = keys;
    }
    else
    {
        if (!CheckPatches(load, lists, materialCount))
            return 0;
        int32_t equivalents = 0;
        // A patch of four corners counts as two triangles, any other as one: 10000 of four and
        // 10001 of three make 30001, just over the limit.
        for (const CMeshPatchFace& patch : lists.patches)
            equivalents += patch.values[PatchCornerCount] == 4 ? 2 : 1;
        if (equivalents > MaxPatchEquivalents)
        {
            TraceLog("Mesh %s, line %d: the object \"%s\" has patch faces of %d triangles, more than %d; it is left "
                     "out\n",
                     m_strName.c_str(), load.LineNumber(), object.m_strName.c_str(), equivalents, MaxPatchEquivalents);
            // Leaves out only this object's patches; the load goes on, and FinishText passes over
            // an object whose patch list is empty.
            lists.patches.clear();
        }
        // The lists end with this call, so they are copied into the object, where FinishText
        // builds the levels of detail from them and then frees them.
        object.m_aPositions.SetSize(static_cast<int32_t>(lists.positions.size()));
        std::copy(lists.positions.begin(), lists.positions.end(), object.m_aPositions.begin());
        object.m_aUVs.SetSize(static_cast<int32_t>(lists.uvs.size()));
        std::copy(lists.uvs.begin(), lists.uvs.end(), object.m_aUVs.begin());
        object.m_aPatches.SetSize(static_cast<int32_t>(lists.patches.size()));
        std::copy(lists.patches.begin(), lists.patches.end(), object.m_aPatches.begin());
        CopyMaterials(m_aMaterials, load.materials);
    }
    // Counted for every object that ends, the root included, and set back to 0 when the next child
    // begins.
    ++m_nTrailingPops;

    // Checked only now because the root's vertex list may come after the children and weights that
    // refer to it. At this point lists holds the root's own positions.
    if (&object == &m_root)
    {
        // Weights name vertices of the root.
        for (const CMeshTextLoad::WeightsList& list : load.weights)
        {
            for (const int32_t index : list.object->m_aBoneIndices[0])
            {
                if (!InList(index, lists.positions.size()))
                    return load.Fail("the weights of line %d name vertex %d of the root's %d", list.line, index,
                                     static_cast<int32_t>(lists.positions.size()));
            }
        }
    }
    return 1;
}

// Needs a text that was read successfully. Models of plain faces already have their vertices and
// skip the construction, but still go through the scaling below.
int CStaticMesh::FinishText(CMeshTextLoad& load)
{
    bool patches = false;
    // One object with patches is enough to start the construction for the whole mesh.
    for (const CMeshObject* object = &m_root; object != nullptr; object = object->m_pNext)
        patches = patches || !object->m_aPatches.IsEmpty();
    const bool skinned = (m_root.m_dwFlags & CMeshObject::FlagSkinned) != 0;
    if (patches)
    {
        CopyLodZero();
        for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        {
            if (!IsLodInUse(lod))
                continue;
            for (CMeshObject* object = &m_root; object != nullptr; object = object->m_pNext)
            {
                if (object->m_aPatches.IsEmpty())
                    continue;
                // The object carries the level only while it is being built. It is set back to 0
                // before the result is tested, so a failure does not leave it changed.
                object->m_nLod = lod;
                const int32_t built = BuildPatchLod(*object, lod, load.materials, skinned);
                object->m_nLod = 0;
                if (built == 0)
                    return load.FailAfterText("level of detail %d of the object \"%s\" needs more than %d vertices",
                                              lod, object->m_strName.c_str(), CMeshObject::MaxLodVertices);
            }
        }
    }
    const float uvScale = GraphDevice().textureCoordScale;
    for (CMeshObject* object = &m_root; object != nullptr; object = object->m_pNext)
    {
        // Only possible after all levels are built, since BuildPatchLod runs once for each level
        // in use.
        object->FreeSourceLists();
        for (CMeshVertexArray& vertices : object->m_aVertices)
        {
            // Covers every level's array but only its used vertices. The scale multiplies in
            // place, so this must run just once per load: with 0.5, a u of 1 becomes 0.5, and a
            // second pass would make it 0.25.
            for (int32_t i = 0; i < vertices.m_nUsed; ++i)
            {
                vertices[i].u *= uvScale;
                vertices[i].v *= uvScale;
            }
        }
    }
    // Comes last, when the vertices are final, and while the root's keys still exist; LoadText
    // clears them once this method returns.
    if (skinned)
        PrepareSkinning();
    return 1;
}

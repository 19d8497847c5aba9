/*
 * Turns Wavefront OBJ text and its material library into an AodModel. One pass over the lines
 * collects positions, UVs and normals for the whole file and sorts the triangles into groups;
 * afterwards each group with triangles becomes an object with its own short lists. Indices are
 * checked against what has been read so far, so a face has to come after the entries it names. On
 * failure error is set and model.root is left alone, but materials met before that point are
 * already in the model.
 */
#include "tools/meshtext/ObjImport.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace
{

// Indices into the lists of the whole file, counted from 0; -1 stands for a part the corner does
// not have.
struct ObjVertex
{
    int32_t position = -1;
    int32_t uv = -1;
    int32_t normal = -1;
};

struct ObjGroup
{
    std::string name;
    // Triangles: three corners and the material of each.
    std::vector<std::array<ObjVertex, 3>> triangles;
    // Runs in step with triangles: entry t is the material of triangle t.
    std::vector<int32_t> materials;
};

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// An OBJ index (1-based, negative from the end) as a 0-based one; -1 when it names nothing.
int32_t Resolve(const std::string& text, size_t count)
{
    if (text.empty())
        return -1;
    char* end = nullptr;
    // The whole text has to be a number, so "2x" is refused.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0')
        return -1;
    // With five entries "2" gives 1 and "-1" gives 4. "0" gives 5, which is out of range and so
    // becomes -1.
    const long index = value > 0 ? value - 1 : static_cast<long>(count) + value;
    return index >= 0 && index < static_cast<long>(count) ? static_cast<int32_t>(index) : -1;
}

// The picture names of the library's materials ("newmtl", "map_Kd"), without folders.
std::map<std::string, std::string> MaterialTextures(const std::string& mtlText)
{
    std::map<std::string, std::string> textures;
    std::istringstream lines(mtlText);
    std::string line;
    std::string current;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "newmtl")
            current = Trim(line.substr(line.find("newmtl") + 6));
        else if (keyword == "map_Kd" && !current.empty())
        {
            // A line "map_Kd -s 1 1 1 tex/wall.bmp" ends up as "wall.bmp".
            std::string path = Trim(line.substr(line.find("map_Kd") + 6));
            // Options such as "-s 1 1 1" come before the file name, which is the last word.
            const size_t space = path.find_last_of(" \t");
            if (space != std::string::npos)
                path = path.substr(space + 1);
            const size_t slash = path.find_last_of("/\\");
            textures[current] = slash == std::string::npos ? path : path.substr(slash + 1);
        }
    }
    return textures;
}

AodVector Turned(float x, float y, float z, bool yUp)
{
    // A quarter turn about x that brings the file's up axis (0, 1, 0) to (0, 0, 1). It is a
    // rotation and not a mirror, so the winding of the faces stays as it was.
    return yUp ? AodVector{x, -z, y} : AodVector{x, y, z};
}

} // namespace

std::string ObjMaterialLibrary(const std::string& objText)
{
    std::istringstream lines(objText);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        // Takes the first such line and the whole rest of it, so a name with spaces stays in one
        // piece.
        if (keyword == "mtllib")
            return Trim(line.substr(line.find("mtllib") + 6));
    }
    return {};
}

bool ImportObj(const std::string& objText, const std::string& mtlText, const ObjImportOptions& options, AodModel& model,
               std::string& error)
{
    const std::map<std::string, std::string> textures = MaterialTextures(mtlText);
    std::vector<AodVector> positions;
    std::vector<AodUV> uvs;
    std::vector<AodVector> normals;
    // There is a group from the start, for faces that come before any "o" or "g" line.
    std::vector<ObjGroup> groups(1);
    groups[0].name = "Object";
    std::map<std::string, int32_t> materialIndex;
    int32_t material = -1;

    std::istringstream lines(objText);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "v" || keyword == "vn")
        {
            float x = 0.0f;
            float y = 0.0f;
            float z = 0.0f;
            words >> x >> y >> z;
            (keyword == "v" ? positions : normals).push_back(Turned(x, y, z, options.yUp));
        }
        else if (keyword == "vt")
        {
            float u = 0.0f;
            float v = 0.0f;
            words >> u >> v;
            uvs.push_back({u, v});
        }
        else if (keyword == "o" || keyword == "g")
        {
            const std::string name = Trim(line.substr(line.find(keyword) + keyword.size()));
            // While the only group has no triangles, a new name just renames it: "o Car" and "g
            // Wheel" before the first face leave one group called "Wheel". Later names always open
            // a new group, and those left without triangles are dropped further down.
            if (!groups.back().triangles.empty() || groups.size() > 1)
                groups.emplace_back();
            groups.back().name = name.empty() ? "Object" : name;
        }
        else if (keyword == "usemtl")
        {
            const std::string name = Trim(line.substr(line.find("usemtl") + 6));
            const auto found = materialIndex.find(name);
            if (found != materialIndex.end())
                material = found->second;
            else
            {
                const auto texture = textures.find(name);
                // Materials are numbered in the order of their first use and go behind those the
                // model already has. One the library gives no picture for takes its own name, so
                // "Brick" becomes "Brick.bmp".
                material = static_cast<int32_t>(model.materials.size());
                model.materials.push_back(texture != textures.end() ? texture->second : name + ".bmp");
                materialIndex.emplace(name, material);
            }
        }
        else if (keyword == "f")
        {
            std::vector<ObjVertex> corners;
            std::string corner;
            while (words >> corner)
            {
                ObjVertex vertex;
                // Splits "7/2/5" into position, UV and normal. In "7//5" the middle part is empty
                // and the UV becomes -1, and "7" alone has neither. A bad UV or normal index is
                // treated as absent, while a bad position ends the import.
                const size_t first = corner.find('/');
                const size_t second = first == std::string::npos ? std::string::npos : corner.find('/', first + 1);
                vertex.position = Resolve(corner.substr(0, first), positions.size());
                if (first != std::string::npos)
                    vertex.uv = Resolve(
                        corner.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1),
                        uvs.size());
                if (second != std::string::npos)
                    vertex.normal = Resolve(corner.substr(second + 1), normals.size());
                if (vertex.position < 0)
                {
                    error = "line " + std::to_string(number) + ": a face names a vertex that is not there";
                    return false;
                }
                corners.push_back(vertex);
            }
            if (corners.size() < 3)
            {
                error = "line " + std::to_string(number) + ": a face needs three corners";
                return false;
            }
            // Faces before the first "usemtl" share one default material, which is made only when
            // such a face turns up.
            if (material < 0)
            {
                material = static_cast<int32_t>(model.materials.size());
                model.materials.push_back("Default.bmp");
                materialIndex.emplace("", material);
            }
            // Cuts the polygon into a fan around its first corner and keeps the winding: five
            // corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
            for (size_t k = 1; k + 1 < corners.size(); ++k)
            {
                groups.back().triangles.push_back({corners[0], corners[k], corners[k + 1]});
                groups.back().materials.push_back(material);
            }
        }
    }

    bool anyFace = false;
    for (const ObjGroup& group : groups)
        anyFace = anyFace || !group.triangles.empty();
    // Past this check at least one object is certain, which the call to objects.front() at the end
    // relies on.
    if (!anyFace)
    {
        error = "the model has no faces";
        return false;
    }

    // Each group becomes an object with the vertices it uses; the first is the root and holds the others.
    std::vector<AodObject> objects;
    for (const ObjGroup& group : groups)
    {
        if (group.triangles.empty())
            continue;
        AodObject object;
        object.name = group.name;
        std::map<int32_t, int32_t> positionOf;
        std::map<int32_t, int32_t> uvOf;
        std::map<int32_t, int32_t> normalOf;
        // Gives the object's own index for an index of the file, copying the entry over on its
        // first use. A group using the file's vertices 8, 9 and 8 gets 0, 1 and 0.
        const auto take = [](std::map<int32_t, int32_t>& map, auto& list, const auto& source, int32_t index)
        {
            const auto found = map.find(index);
            if (found != map.end())
                return found->second;
            list.push_back(source[static_cast<size_t>(index)]);
            const auto added = static_cast<int32_t>(list.size()) - 1;
            map.emplace(index, added);
            return added;
        };
        // One corner without a UV leaves the whole group without them: its faces then carry -1 and
        // the object's UV list stays empty.
        bool allUVs = true;
        for (const auto& triangle : group.triangles)
        {
            for (const ObjVertex& vertex : triangle)
                allUVs = allUVs && vertex.uv >= 0;
        }
        for (size_t t = 0; t < group.triangles.size(); ++t)
        {
            const auto& triangle = group.triangles[t];
            AodFace face;
            face.material = group.materials[t];
            int32_t faceNormal = -1;
            for (size_t k = 0; k < 3; ++k)
            {
                const ObjVertex& vertex = triangle[k];
                face.positions[k] = take(positionOf, object.vertices, positions, vertex.position);
                face.uvs[k] = allUVs ? take(uvOf, object.uvs, uvs, vertex.uv) : -1;
                if (vertex.normal >= 0)
                    face.normals[k] = take(normalOf, object.normals, normals, vertex.normal);
                else
                {
                    // Worked out at the first corner that needs it and used again for the others,
                    // so a face adds at most one such normal. Corners with a normal from the file
                    // keep theirs.
                    if (faceNormal < 0)
                    {
                        // The face's own normal, counter-clockwise corners seen from outside.
                        const AodVector& a = positions[static_cast<size_t>(triangle[0].position)];
                        const AodVector& b = positions[static_cast<size_t>(triangle[1].position)];
                        const AodVector& c = positions[static_cast<size_t>(triangle[2].position)];
                        const AodVector e1{b.x - a.x, b.y - a.y, b.z - a.z};
                        const AodVector e2{c.x - a.x, c.y - a.y, c.z - a.z};
                        // The cross product of two edges from corner a. For (0, 0, 0), (1, 0, 0)
                        // and (0, 1, 0) it gives (0, 0, 1).
                        AodVector n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
                        // A triangle without area has length 0; the test avoids the division, and
                        // its normal stays zero.
                        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                        if (length > 0.0f)
                            n = {n.x / length, n.y / length, n.z / length};
                        object.normals.push_back(n);
                        faceNormal = static_cast<int32_t>(object.normals.size()) - 1;
                    }
                    face.normals[k] = faceNormal;
                }
            }
            object.faces.push_back(face);
        }
        objects.push_back(std::move(object));
    }
    // The root is the first group that has triangles, not necessarily the first one named in the
    // file.
    model.root = std::move(objects.front());
    for (size_t i = 1; i < objects.size(); ++i)
        model.root.children.push_back(std::move(objects[i]));
    return true;
}

/*
 * Turns an in-memory model into indented, brace-delimited text with CRLF line ends. WriteAod emits
 * an optional header, then the material list, then the root object, whose children are written
 * recursively inside their parent's braces. All output goes through one Writer passed by
 * reference, so the order of calls is the order of the text. Most object sections collect their
 * lines first and hand them to Block, because the count has to appear before the entries.
 */
#include "tools/meshtext/AodModel.h"

#include <charconv>
#include <cstddef>
#include <cstdio>

namespace
{

class Writer
{
public:
    // Indents by two spaces per level, so depth 2 gives four spaces. Depth must not be negative:
    // the cast to size_t would turn it into a huge count.
    void Line(int32_t depth, const std::string& text)
    {
        m_text.append(static_cast<size_t>(depth) * 2, ' ');
        m_text += text;
        m_text += "\r\n";
    }
    // Moves the buffer out instead of copying it, so call it last; the writer's text is not to be
    // relied on afterwards.
    std::string Take() { return std::move(m_text); }

private:
    std::string m_text;
};

std::string Vector(const AodVector& v)
{
    return AodNumber(v.x) + "," + AodNumber(v.y) + "," + AodNumber(v.z);
}

// Joins with commas and no trailing separator: {4,0,7} becomes "4,0,7", and a count of 0 gives an
// empty string.
std::string Ints(const int32_t* values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i > 0 ? "," : "") + std::to_string(values[i]);
    return text;
}

// The number after the head is taken from the vector itself, so it always matches the entries that
// follow. An empty vector still yields the head with 0 and a pair of braces.
void Block(Writer& out, int32_t depth, const std::string& head, const std::vector<std::string>& lines)
{
    out.Line(depth, head + " " + std::to_string(lines.size()));
    out.Line(depth, "{");
    for (const std::string& line : lines)
        out.Line(depth + 1, line);
    out.Line(depth, "}");
}

// Optional properties and lists are left out when unset or empty, so their absence carries the
// default. The version only affects how boxes are written.
void WriteObject(Writer& out, int32_t depth, const AodObject& object, int32_t version)
{
    out.Line(depth, "Object " + object.name);
    out.Line(depth, "{");
    const int32_t in = depth + 1;
    if (object.hasPosition)
        out.Line(in, "Position " + Vector(object.position));
    if (object.barrel != 0.0f)
        out.Line(in, "Barrel " + AodNumber(object.barrel));
    if (object.viewerFaced)
        out.Line(in, "ViewerFaced 1");
    if (object.rotor)
        out.Line(in, "Rotor 1");
    if (!object.vertices.empty())
    {
        std::vector<std::string> lines;
        for (const AodVector& v : object.vertices)
            lines.push_back("Vertex " + Vector(v));
        Block(out, in, "VertexList", lines);
    }
    if (!object.uvs.empty())
    {
        std::vector<std::string> lines;
        for (const AodUV& uv : object.uvs)
            lines.push_back("UVVertex " + AodNumber(uv.u) + "," + AodNumber(uv.v));
        Block(out, in, "UVVertexList", lines);
    }
    if (!object.normals.empty())
    {
        std::vector<std::string> lines;
        for (const AodVector& n : object.normals)
            lines.push_back("Normal " + Vector(n));
        Block(out, in, "NormalList", lines);
    }
    if (!object.faces.empty())
    {
        std::vector<std::string> lines;
        for (const AodFace& face : object.faces)
        {
            std::vector<int32_t> v(face.positions.begin(), face.positions.end());
            // A negative first UV index marks a face without texture coordinates. Such a face
            // drops both its UV indices and, below, its flags, so the line length tells the two
            // forms apart.
            if (face.uvs[0] >= 0)
                v.insert(v.end(), face.uvs.begin(), face.uvs.end());
            v.insert(v.end(), face.normals.begin(), face.normals.end());
            v.push_back(face.material);
            if (face.uvs[0] >= 0)
                v.push_back(face.flags);
            lines.push_back("Face " + Ints(v.data(), v.size()));
        }
        Block(out, in, "FaceList", lines);
    }
    if (!object.patches.empty())
    {
        std::vector<std::string> lines;
        for (const AodPatch& patch : object.patches)
        {
            // The corner count k decides how much of each array is used: k positions, k UVs, 2k
            // edges and 2k edge UVs, then material and flags. That makes 20 numbers for a triangle
            // and 26 for a quad. The arrays must hold at least that many, and any k other than 3
            // is labelled QuadFace.
            const auto k = static_cast<size_t>(patch.corners);
            std::vector<int32_t> v(patch.positions.begin(), patch.positions.begin() + static_cast<std::ptrdiff_t>(k));
            v.insert(v.end(), patch.uvs.begin(), patch.uvs.begin() + static_cast<std::ptrdiff_t>(k));
            v.insert(v.end(), patch.edges.begin(), patch.edges.begin() + static_cast<std::ptrdiff_t>(2 * k));
            v.insert(v.end(), patch.edgeUVs.begin(), patch.edgeUVs.begin() + static_cast<std::ptrdiff_t>(2 * k));
            v.push_back(patch.material);
            v.push_back(patch.flags);
            lines.push_back((k == 3 ? "TriFace " : "QuadFace ") + Ints(v.data(), v.size()));
        }
        Block(out, in, "PatchFaceList", lines);
    }
    if (!object.boxes.empty())
    {
        std::vector<std::string> lines;
        for (const AodBox& box : object.boxes)
        {
            std::string line = "Box " + AodNumber(box.x) + "," + AodNumber(box.y) + "," + AodNumber(box.height);
            if (version >= 133)
            {
                // Nine numbers, of which the first, third, ninth and seventh are the wall flags.
                const int32_t nine[9] = {box.walls[0], 0, box.walls[1], 0, 0, 0, box.walls[3], 0, box.walls[2]};
                line += "," + Ints(nine, 9);
            }
            else
                line += "," + Ints(box.walls.data(), 4);
            lines.push_back(line);
        }
        Block(out, in, "Boxes", lines);
    }
    if (!object.slots.empty())
    {
        std::vector<std::string> lines;
        for (const std::string& slot : object.slots)
            lines.push_back("Slot " + slot);
        Block(out, in, "Slots", lines);
    }
    // The light entries are already complete lines, so they are passed on with only indentation
    // added.
    if (!object.lights.empty())
        Block(out, in, "Lights", object.lights);
    // Depends on the flag, not on the keys, so an animated object without keys still gets its
    // track, frame count and empty braces.
    if (object.animated)
    {
        out.Line(in, "Animation " + std::to_string(object.track) + "," + std::to_string(object.frames));
        out.Line(in, "{");
        for (const AodKey& key : object.keys)
        {
            const std::string frame = std::to_string(key.frame);
            const auto& v = key.values;
            // Keys keep their stored order, with no sorting by frame or grouping by kind. Only
            // rotation uses the fourth value.
            switch (key.kind)
            {
                case AodKey::Translation:
                    out.Line(in + 1, "Translation " + frame + "," + Vector({v[0], v[1], v[2]}));
                    break;
                case AodKey::Rotation:
                    out.Line(in + 1, "TcbRotation " + frame + "," + Vector({v[0], v[1], v[2]}) + "," + AodNumber(v[3]));
                    break;
                case AodKey::Scale:
                    out.Line(in + 1, "TcbScale " + frame + "," + Vector({v[0], v[1], v[2]}));
                    break;
            }
        }
        out.Line(in, "}");
    }
    // Tested by flag rather than by size: a skinned object without weights still writes
    // "WeightsList 0".
    if (object.skinned)
    {
        std::vector<std::string> lines;
        for (const auto& [index, weight] : object.weights)
            lines.push_back("Weight " + std::to_string(index) + "," + AodNumber(weight));
        Block(out, in, "WeightsList", lines);
    }
    // Children come after all of the parent's own sections and before its closing brace, so
    // nesting in the text mirrors the tree.
    for (const AodObject& child : object.children)
        WriteObject(out, in, child, version);
    out.Line(depth, "}");
}

} // namespace

// Without a format or precision argument, to_chars gives the shortest text that reads back as the
// same float, whatever the locale: 1.0f becomes "1" and 0.1f becomes "0.1". It adds no terminating
// null, so the string is built from the end pointer.
std::string AodNumber(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string WriteAod(const AodModel& model)
{
    Writer out;
    // A version of zero or less leaves out the header, and the boxes then take the four-flag form.
    if (model.version > 0)
    {
        out.Line(0, "Static");
        out.Line(0, "{");
        out.Line(1, "PlugIn " + std::to_string(model.version));
        out.Line(0, "}");
    }
    std::vector<std::string> materials;
    for (const std::string& texture : model.materials)
        materials.push_back("Texture " + texture);
    // Written even when there are no materials, as "Materials 0" with empty braces.
    Block(out, 0, "Materials", materials);
    WriteObject(out, 0, model.root, model.version);
    return out.Take();
}

/*
 * Builds boxes, cylinders, spheres and tubes out of vertices, normals, UVs and faces or curved
 * patches, and wraps some of them as whole models. The Add functions append to the object and use
 * the indices they get back, so one object can take several shapes. Corners are worked out in the
 * game's coordinates, and File flips y as each vertex or normal is stored. Flat shapes add their
 * vertices directly, while curved ones ask a PatchNet for points so that neighbouring patches meet
 * in the same vertices. MakeTube2Model then weighs the finished vertices between two bones.
 */
#include "tools/meshtext/MeshGenerators.h"

#include <cmath>
#include <map>
#include <utility>

namespace
{

constexpr float Pi = 3.14159265358979f;

// The game's coordinates (y as stored) to the file's.
AodVector File(float x, float y, float z)
{
    // Flipping one axis mirrors the shape, which is why corners listed clockwise in the game's
    // coordinates end up counter-clockwise in the stored ones. Normals take the same path, so they
    // stay on the same side as their faces.
    return {x, -y, z};
}

// Like the two helpers after it, returns the index of the entry just added, which is the list's
// size less one. Callers keep these indices, so entries must not be removed or reordered while a
// shape is being built.
int32_t AddVertex(AodObject& object, float x, float y, float z)
{
    object.vertices.push_back(File(x, y, z));
    return static_cast<int32_t>(object.vertices.size()) - 1;
}

int32_t AddNormal(AodObject& object, float x, float y, float z)
{
    object.normals.push_back(File(x, y, z));
    return static_cast<int32_t>(object.normals.size()) - 1;
}

int32_t AddUV(AodObject& object, float u, float v)
{
    object.uvs.push_back({u, v});
    return static_cast<int32_t>(object.uvs.size()) - 1;
}

// A quad of four corners seen from outside in the order a, b, c, d going clockwise in the game's coordinates (the
// file's mirror turns it counter-clockwise there), with one normal, as two faces.
void AddQuad(AodObject& object, const std::array<int32_t, 4>& p, const std::array<int32_t, 4>& t, int32_t normal,
             int32_t material)
{
    // Both triangles start at corner a and share the diagonal from a to c: (a, b, c) and (a, c,
    // d). That keeps the winding of the quad in each of them.
    object.faces.push_back({{p[0], p[1], p[2]}, {t[0], t[1], t[2]}, {normal, normal, normal}, material, 0});
    object.faces.push_back({{p[0], p[2], p[3]}, {t[0], t[2], t[3]}, {normal, normal, normal}, material, 0});
}

struct Point3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

Point3 operator+(const Point3& a, const Point3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Point3 operator*(const Point3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// Curved geometry: positions by key so that neighbouring patches share corners and edge points.
class PatchNet
{
public:
    // The object is kept by reference and has to outlive the net.
    explicit PatchNet(AodObject& object) : m_object(object) {}

    // The first call for a key makes the vertex and fixes its place. Later calls with that key get
    // the same index and their p is ignored, so a key has to name one point, whichever patch asks
    // for it.
    int32_t Vertex(const std::string& key, const Point3& p)
    {
        const auto found = m_vertices.find(key);
        if (found != m_vertices.end())
            return found->second;
        const int32_t index = AddVertex(m_object, p.x, p.y, p.z);
        m_vertices.emplace(key, index);
        return index;
    }
    // UVs are added anew on each call and not shared: two patches can meet in one vertex and still
    // give it different UVs, as they do where the texture's end meets its start.
    int32_t UV(float u, float v) { return AddUV(m_object, u, v); }

private:
    AodObject& m_object;
    // Belongs to one net, so two shapes added to the same object do not share vertices even where
    // they touch.
    std::map<std::string, int32_t> m_vertices;
};

// The colons keep the numbers apart: without them 1 and 12 would read the same as 11 and 2.
// Key("c", 1, 12) gives "c:1:12:0".
std::string Key(const char* kind, int32_t a, int32_t b, int32_t c = 0)
{
    return std::string(kind) + ":" + std::to_string(a) + ":" + std::to_string(b) + ":" + std::to_string(c);
}

// A patch quad of corners c[0..3] (clockwise from outside in the game's coordinates) whose edge k runs from corner k
// to corner k + 1 with the control points e[2k] (next to corner k) and e[2k + 1].
void AddPatchQuad(AodObject& object, PatchNet& net, const std::array<int32_t, 4>& corners,
                  const std::array<int32_t, 8>& edges, const std::array<AodUV, 4>& uv, int32_t material)
{
    AodPatch patch;
    patch.corners = 4;
    patch.positions = corners;
    patch.edges = edges;
    for (int32_t k = 0; k < 4; ++k)
    {
        const AodUV& a = uv[static_cast<size_t>(k)];
        const AodUV& b = uv[static_cast<size_t>((k + 1) % 4)];
        patch.uvs[static_cast<size_t>(k)] = net.UV(a.u, a.v);
        // The UVs of the two control points lie at one third and two thirds of the straight line
        // between the corners' UVs, so the texture runs evenly along the edge: from u 0 to u 0.75
        // they get 0.25 and 0.5.
        patch.edgeUVs[static_cast<size_t>(2 * k)] = net.UV(a.u + (b.u - a.u) / 3.0f, a.v + (b.v - a.v) / 3.0f);
        patch.edgeUVs[static_cast<size_t>(2 * k + 1)] =
            net.UV(a.u + 2.0f * (b.u - a.u) / 3.0f, a.v + 2.0f * (b.v - a.v) / 3.0f);
    }
    patch.material = material;
    object.patches.push_back(patch);
}

// The same for three corners: edge k runs from corner k to corner (k + 1) % 3 and has its control
// points at 2k and 2k + 1, six in all.
void AddPatchTriangle(AodObject& object, PatchNet& net, const std::array<int32_t, 3>& corners,
                      const std::array<int32_t, 6>& edges, const std::array<AodUV, 3>& uv, int32_t material)
{
    AodPatch patch;
    patch.corners = 3;
    for (int32_t k = 0; k < 3; ++k)
    {
        // Copied one by one because the patch has room for four corners; a triangle leaves the
        // fourth as AodPatch sets it.
        patch.positions[static_cast<size_t>(k)] = corners[static_cast<size_t>(k)];
        const AodUV& a = uv[static_cast<size_t>(k)];
        const AodUV& b = uv[static_cast<size_t>((k + 1) % 3)];
        patch.uvs[static_cast<size_t>(k)] = net.UV(a.u, a.v);
        patch.edgeUVs[static_cast<size_t>(2 * k)] = net.UV(a.u + (b.u - a.u) / 3.0f, a.v + (b.v - a.v) / 3.0f);
        patch.edgeUVs[static_cast<size_t>(2 * k + 1)] =
            net.UV(a.u + 2.0f * (b.u - a.u) / 3.0f, a.v + 2.0f * (b.v - a.v) / 3.0f);
    }
    for (size_t k = 0; k < 6; ++k)
        patch.edges[k] = edges[k];
    patch.material = material;
    object.patches.push_back(patch);
}

// The length of the tangents that make a cubic curve follow a circular arc of the given angle and radius.
float ArcHandle(float angle, float radius)
{
    // The angle is in radians. For a quarter turn tan(angle / 4) is about 0.4142, which makes the
    // handle about 0.5523 times the radius.
    return 4.0f / 3.0f * std::tan(angle / 4.0f) * radius;
}

} // namespace

void AddBoxGeometry(AodObject& object, float x0, float y0, float z0, float x1, float y1, float z1, int32_t material)
{
    // These four UVs serve all six sides; vertices are not shared between sides, because each side
    // has its own normal.
    const int32_t t0 = AddUV(object, 0.0f, 0.0f);
    const int32_t t1 = AddUV(object, 1.0f, 0.0f);
    const int32_t t2 = AddUV(object, 1.0f, 1.0f);
    const int32_t t3 = AddUV(object, 0.0f, 1.0f);
    // Each side: four corners clockwise seen from outside, starting at the bottom left of its texture.
    struct Side
    {
        float n[3];
        float corners[4][3];
    };
    // The orders hold for x0 < x1, y0 < y1 and z0 < z1. Swapping the ends of one axis would turn
    // the sides inside out.
    const Side sides[6] = {
        {{0, 0, 1}, {{x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1}}},
        {{0, 0, -1}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}},
        {{1, 0, 0}, {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}},
        {{-1, 0, 0}, {{x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {x0, y0, z0}}},
        {{0, 1, 0}, {{x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {x0, y1, z0}}},
        {{0, -1, 0}, {{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}}},
    };
    for (const Side& side : sides)
    {
        std::array<int32_t, 4> p{};
        for (size_t k = 0; k < 4; ++k)
            p[k] = AddVertex(object, side.corners[k][0], side.corners[k][1], side.corners[k][2]);
        const int32_t normal = AddNormal(object, side.n[0], side.n[1], side.n[2]);
        AddQuad(object, p, {t0, t3, t2, t1}, normal, material);
    }
}

// Makes one column of a lower and an upper vertex for each step round the circle and one more to
// close it. Twelve segments give 13 columns, so 28 vertices with the two cap centres, and 48
// faces. The number of segments is a divisor here and has to be above zero.
void AddCylinderGeometry(AodObject& object, float x, float y, float radius, float z0, float z1, int32_t segments,
                         int32_t material)
{
    const int32_t top = AddNormal(object, 0.0f, 0.0f, 1.0f);
    const int32_t bottom = AddNormal(object, 0.0f, 0.0f, -1.0f);
    const int32_t topCentre = AddVertex(object, x, y, z1);
    const int32_t bottomCentre = AddVertex(object, x, y, z0);
    const int32_t centreUV = AddUV(object, 0.5f, 0.5f);
    std::vector<int32_t> lower;
    std::vector<int32_t> upper;
    std::vector<int32_t> normals;
    std::vector<int32_t> lowerUV;
    std::vector<int32_t> upperUV;
    std::vector<int32_t> capUV;
    for (int32_t i = 0; i <= segments; ++i)
    {
        // The remainder brings the last column back to angle 0, so it lies exactly on the first
        // one and not a rounding error beside it. It still needs its own entries because its u is
        // 1 where the first column has 0.
        const float angle = 2.0f * Pi * static_cast<float>(i % segments) / static_cast<float>(segments);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        lower.push_back(AddVertex(object, x + radius * c, y + radius * s, z0));
        upper.push_back(AddVertex(object, x + radius * c, y + radius * s, z1));
        // One normal per column, used by the segments on both sides of it; this is what makes the
        // side look round.
        normals.push_back(AddNormal(object, c, s, 0.0f));
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        lowerUV.push_back(AddUV(object, u, 0.0f));
        upperUV.push_back(AddUV(object, u, 1.0f));
        // Maps the rim onto a circle in the texture: c and s run from -1 to 1 and become 0 to 1
        // around the centre at (0.5, 0.5).
        capUV.push_back(AddUV(object, 0.5f + 0.5f * c, 0.5f + 0.5f * s));
    }
    for (size_t i = 0; i < static_cast<size_t>(segments); ++i)
    {
        // Going round counter-clockwise seen from above, the outside sees lower i, upper i, upper i+1, lower i+1
        // clockwise.
        object.faces.push_back({{lower[i], upper[i], upper[i + 1]},
                                {lowerUV[i], upperUV[i], upperUV[i + 1]},
                                {normals[i], normals[i], normals[i + 1]},
                                material,
                                0});
        object.faces.push_back({{lower[i], upper[i + 1], lower[i + 1]},
                                {lowerUV[i], upperUV[i + 1], lowerUV[i + 1]},
                                {normals[i], normals[i + 1], normals[i + 1]},
                                material,
                                0});
        // The caps reuse the rim vertices of the side but take the flat normals. The top one goes
        // from i + 1 back to i and the bottom one from i to i + 1, since they are seen from
        // opposite directions.
        object.faces.push_back(
            {{topCentre, upper[i + 1], upper[i]}, {centreUV, capUV[i + 1], capUV[i]}, {top, top, top}, material, 0});
        object.faces.push_back({{bottomCentre, lower[i], lower[i + 1]},
                                {centreUV, capUV[i], capUV[i + 1]},
                                {bottom, bottom, bottom},
                                material,
                                0});
    }
}

// Works column by column: a triangle at each pole and latitudes - 2 quads between them, so 8 by 4
// gives 16 triangles and 16 quads. At least two latitudes are needed for a ring of corners to lie
// between the poles.
void AddPatchSphereGeometry(AodObject& object, float x, float y, float z, float radius, int32_t longitudes,
                            int32_t latitudes, int32_t material)
{
    PatchNet net(object);
    const Point3 centre{x, y, z};
    const float stepTheta = Pi / static_cast<float>(latitudes);
    const float stepPhi = 2.0f * Pi / static_cast<float>(longitudes);
    // The point at latitude j (0 the north pole) and longitude i, and the unit directions along the meridian
    // (growing j) and the parallel (growing i).
    const auto at = [&](int32_t j, int32_t i)
    {
        const float theta = stepTheta * static_cast<float>(j);
        const float phi = stepPhi * static_cast<float>(i);
        return centre +
               Point3{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)} * radius;
    };
    // This is how the point moves as theta grows, without the radius. At the north pole it gives
    // (cos phi, sin phi, 0), so each meridian leaves the shared pole in its own direction.
    const auto meridian = [&](int32_t j, int32_t i)
    {
        const float theta = stepTheta * static_cast<float>(j);
        const float phi = stepPhi * static_cast<float>(i);
        return Point3{std::cos(theta) * std::cos(phi), std::cos(theta) * std::sin(phi), -std::sin(theta)};
    };
    // Takes no latitude: the direction along a parallel is level and depends on phi alone.
    const auto parallel = [&](int32_t i)
    {
        const float phi = stepPhi * static_cast<float>(i);
        return Point3{-std::sin(phi), std::cos(phi), 0.0f};
    };
    const auto wrap = [longitudes](int32_t i)
    {
        return (i % longitudes + longitudes) % longitudes;
    };
    const auto corner = [&](int32_t j, int32_t i)
    {
        // All columns meet in one vertex at each pole, whatever i is.
        if (j == 0)
            return net.Vertex("north", at(0, 0));
        if (j == latitudes)
            return net.Vertex("south", at(latitudes, 0));
        // Only the key is wrapped. With 8 longitudes, i = 8 asks for the key of column 0, which is
        // already there, and so the last column closes on the first one's vertices.
        return net.Vertex(Key("c", j, wrap(i)), at(j, i));
    };
    // The meridians are full circles of the sphere, so one length serves them all: steps of 45
    // degrees on radius 0.5 give about 0.133.
    const float meridianHandle = ArcHandle(stepTheta, radius);
    // The control point of the meridian edge (j, i) to (j + 1, i) next to latitude j (near) or j + 1 (far).
    const auto meridianPoint = [&](int32_t j, int32_t i, bool far)
    {
        // The far point lies back from the edge's end, hence the minus sign.
        const Point3 p =
            far ? at(j + 1, i) + meridian(j + 1, i) * -meridianHandle : at(j, i) + meridian(j, i) * meridianHandle;
        // The key names the edge by its starting corner, so the columns on both sides of a
        // meridian get the same control points and no crack opens between them.
        return net.Vertex(Key(far ? "mf" : "mn", j, wrap(i)), p);
    };
    // The control point of the parallel edge (j, i) to (j, i + 1) next to longitude i (near) or i + 1 (far).
    const auto parallelPoint = [&](int32_t j, int32_t i, bool far)
    {
        // A parallel is a smaller circle than the sphere. At latitude 1 of 4 on radius 0.5 its
        // radius is about 0.354, and with 8 longitudes the handle is about 0.094.
        const float handle = ArcHandle(stepPhi, radius * std::sin(stepTheta * static_cast<float>(j)));
        const Point3 p = far ? at(j, i + 1) + parallel(i + 1) * -handle : at(j, i) + parallel(i) * handle;
        return net.Vertex(Key(far ? "pf" : "pn", j, wrap(i)), p);
    };
    const auto uvAt = [&](int32_t j, float i)
    {
        // The longitude is a float so that a pole can take the u halfway across its column: 0.0625
        // for column 0 of 8, between 0 and 0.125. It is not wrapped, so the last column ends at u
        // = 1.
        return AodUV{i / static_cast<float>(longitudes), static_cast<float>(j) / static_cast<float>(latitudes)};
    };

    for (int32_t i = 0; i < longitudes; ++i)
    {
        // In the edge lists below, an edge that the patch follows backwards names its far point
        // before its near one. The cap's second edge runs from (1, i + 1) to (1, i), so it lists
        // the parallel's far point first.
        const float fi = static_cast<float>(i);
        // North cap: pole, then (1, i + 1), then (1, i): clockwise from outside.
        AddPatchTriangle(object, net, {corner(0, i), corner(1, i + 1), corner(1, i)},
                         {meridianPoint(0, i + 1, false), meridianPoint(0, i + 1, true), parallelPoint(1, i, true),
                          parallelPoint(1, i, false), meridianPoint(0, i, true), meridianPoint(0, i, false)},
                         {uvAt(0, fi + 0.5f), uvAt(1, fi + 1.0f), uvAt(1, fi)}, material);
        // Runs no times for two latitudes, where the two caps meet at the equator.
        for (int32_t j = 1; j + 1 < latitudes; ++j)
        {
            // Corners (j, i), (j, i + 1), (j + 1, i + 1), (j + 1, i): clockwise from outside.
            AddPatchQuad(object, net, {corner(j, i), corner(j, i + 1), corner(j + 1, i + 1), corner(j + 1, i)},
                         {parallelPoint(j, i, false), parallelPoint(j, i, true), meridianPoint(j, i + 1, false),
                          meridianPoint(j, i + 1, true), parallelPoint(j + 1, i, true), parallelPoint(j + 1, i, false),
                          meridianPoint(j, i, true), meridianPoint(j, i, false)},
                         {uvAt(j, fi), uvAt(j, fi + 1.0f), uvAt(j + 1, fi + 1.0f), uvAt(j + 1, fi)}, material);
        }
        // South cap: (L - 1, i), (L - 1, i + 1), pole.
        const int32_t last = latitudes - 1;
        // The second edge goes down meridian i + 1 to the pole and the third comes back up
        // meridian i, so only the third lists its points far before near.
        AddPatchTriangle(object, net, {corner(last, i), corner(last, i + 1), corner(latitudes, i)},
                         {parallelPoint(last, i, false), parallelPoint(last, i, true),
                          meridianPoint(last, i + 1, false), meridianPoint(last, i + 1, true),
                          meridianPoint(last, i, true), meridianPoint(last, i, false)},
                         {uvAt(last, fi), uvAt(last, fi + 1.0f), uvAt(latitudes, fi + 0.5f)}, material);
    }
}

// Makes the wall only, open at both ends, from sides times rings patches around the z axis.
void AddPatchTubeGeometry(AodObject& object, float radius, float z0, float z1, int32_t sides, int32_t rings,
                          int32_t material)
{
    PatchNet net(object);
    const float stepPhi = 2.0f * Pi / static_cast<float>(sides);
    // Rings are the bands between circles of corners, so there is one circle more than rings: two
    // rings from z 0 to 2 have corners at 0, 1 and 2.
    const float stepZ = (z1 - z0) / static_cast<float>(rings);
    // The radius is the same at each height, so one length does for every circle: four sides of
    // radius 0.25 give about 0.138.
    const float handle = ArcHandle(stepPhi, radius);
    const auto wrap = [sides](int32_t i)
    {
        return (i % sides + sides) % sides;
    };
    const auto at = [&](int32_t r, int32_t i)
    {
        const float phi = stepPhi * static_cast<float>(i);
        return Point3{radius * std::cos(phi), radius * std::sin(phi), z0 + stepZ * static_cast<float>(r)};
    };
    const auto corner = [&](int32_t r, int32_t i)
    {
        return net.Vertex(Key("c", r, wrap(i)), at(r, i));
    };
    // Control points of the circle's edge from side i to side i + 1. The patches above and below
    // that circle ask with the same key and share them.
    const auto around = [&](int32_t r, int32_t i, bool far)
    {
        const float phi = stepPhi * static_cast<float>(far ? i + 1 : i);
        const Point3 tangent{-std::sin(phi), std::cos(phi), 0.0f};
        const Point3 p = far ? at(r, i + 1) + tangent * -handle : at(r, i) + tangent * handle;
        return net.Vertex(Key(far ? "af" : "an", r, wrap(i)), p);
    };
    const auto up = [&](int32_t r, int32_t i, bool far)
    {
        // Upright edges are straight, so their control points simply lie at one third and two
        // thirds of the ring's height.
        const Point3 p = at(r, i) + Point3{0.0f, 0.0f, stepZ * (far ? 2.0f : 1.0f) / 3.0f};
        return net.Vertex(Key(far ? "uf" : "un", r, wrap(i)), p);
    };
    for (int32_t r = 0; r < rings; ++r)
    {
        for (int32_t i = 0; i < sides; ++i)
        {
            const float u0 = static_cast<float>(i) / static_cast<float>(sides);
            // Uses i + 1 unwrapped, so the last side ends at u = 1 although its corners are those
            // of side 0.
            const float u1 = static_cast<float>(i + 1) / static_cast<float>(sides);
            const float v0 = static_cast<float>(r) / static_cast<float>(rings);
            const float v1 = static_cast<float>(r + 1) / static_cast<float>(rings);
            // Corners (r, i), (r + 1, i), (r + 1, i + 1), (r, i + 1): clockwise from outside.
            AddPatchQuad(object, net, {corner(r, i), corner(r + 1, i), corner(r + 1, i + 1), corner(r, i + 1)},
                         {up(r, i, false), up(r, i, true), around(r + 1, i, false), around(r + 1, i, true),
                          up(r, i + 1, true), up(r, i + 1, false), around(r, i, true), around(r, i, false)},
                         {AodUV{u0, v0}, AodUV{u0, v1}, AodUV{u1, v1}, AodUV{u1, v0}}, material);
        }
    }
}

AodModel MakeBoxModel(const std::string& texture)
{
    AodModel model;
    model.materials = {texture};
    model.root.name = "Box";
    // One cell along each axis, centred on the origin in x and y and standing on z = 0. The last
    // argument is the index of the only material.
    AddBoxGeometry(model.root, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0);
    return model;
}

AodModel MakeCylinderModel(const std::string& texture)
{
    AodModel model;
    model.materials = {texture};
    model.root.name = "Cylinder";
    AddCylinderGeometry(model.root, 0.0f, 0.0f, 0.4f, 0.0f, 1.0f, 12, 0);
    return model;
}

AodModel MakePatchSphereModel(const std::string& texture, int32_t longitudes, int32_t latitudes)
{
    AodModel model;
    model.materials = {texture};
    model.root.name = "Sphere";
    // Centre height and radius are both 0.5, so the sphere rests on z = 0 and reaches up to 1.
    AddPatchSphereGeometry(model.root, 0.0f, 0.0f, 0.5f, 0.5f, longitudes, latitudes, 0);
    return model;
}

AodModel MakeTube2Model(const std::string& texture)
{
    AodModel model;
    model.materials = {texture};
    AodObject& skin = model.root;
    skin.name = "Tube";
    // Has to come before the weighing below, which goes through the vertices it adds. Four sides
    // and two rings give 52 vertices: 12 corners and 40 control points.
    AddPatchTubeGeometry(skin, 0.25f, 0.0f, 2.0f, 4, 2, 0);

    AodObject lower;
    lower.name = "Lower";
    lower.hasPosition = true;
    AodObject upper;
    upper.name = "Upper";
    upper.hasPosition = true;
    // The upper bone is placed at half the tube's height, where both bones have the same share.
    upper.position = File(0.0f, 0.0f, 1.0f);
    lower.skinned = true;
    upper.skinned = true;
    // Control points are weighed like corners, so the curves bend along with them. The divisor 2
    // is the tube's height: z = 0.5 gives the upper bone 0.25 and the lower one 0.75, and the two
    // shares add up to 1.
    for (size_t i = 0; i < skin.vertices.size(); ++i)
    {
        // Fully on the lower bone at the foot, fully on the upper one at the top, shared in between.
        const float share = std::fmin(std::fmax(skin.vertices[i].z / 2.0f, 0.0f), 1.0f);
        const auto index = static_cast<int32_t>(i);
        // A share of zero is left out, so the vertices at the foot and at the top are listed under
        // one bone only.
        if (share < 1.0f)
            lower.weights.emplace_back(index, 1.0f - share);
        if (share > 0.0f)
            upper.weights.emplace_back(index, share);
    }
    upper.animated = true;
    upper.frames = 3;
    // The two keys differ only in their last value, 0 at first and 0.6 at the end; the lower bone
    // gets no keys.
    upper.keys = {{AodKey::Rotation, 0, {1.0f, 0.0f, 0.0f, 0.0f}}, {AodKey::Rotation, 2, {1.0f, 0.0f, 0.0f, 0.6f}}};
    // Inner bone first: Upper has to be complete before it goes into Lower, and Lower before it
    // goes into the skin.
    lower.children.push_back(upper);
    skin.children.push_back(lower);
    return model;
}

// The "Animation", "WeightsList" and "BonesList" blocks of static mesh definitions.
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshTextLists.h"
#include "graphics/meshes/MeshTextLoad.h"
#include "graphics/meshes/MeshTextScan.h"
#include "graphics/resources/CMatrix4.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr uint16_t SteppedKeysVersion = 133;
constexpr int32_t TrackCount = 4;
// Frames count in 16 bits; a key beyond them could never be shown.
constexpr int32_t MaxFrame = 65535;
// Keys are indexed by 16-bit words.
constexpr int32_t MaxKeys = 65536;

// A per-frame key list: distinct values and one index per frame.
template <class T, class Equal>
bool EmitKey(CPlainArray<T>& values, CWordArray& index, const T& value, Equal equal)
{
    // Only the last stored value is compared, so a value that returns after another is stored
    // again. For A, A, B, A the values become A, B, A and the index 0, 0, 1, 2.
    if (values.IsEmpty() || !equal(values[values.GetSize() - 1], value))
    {
        if (values.GetSize() >= MaxKeys)
            return false;
        values.Add(value);
    }
    if (index.GetSize() >= MaxKeys * 4)
        return false;
    index.Add(static_cast<uint16_t>(values.GetSize() - 1));
    return true;
}

bool SameVector(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameMatrix(const Mat4& a, const Mat4& b)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        for (int32_t j = 0; j < 4; ++j)
        {
            if (!(a.m[i][j] == b.m[i][j]))
                return false;
        }
    }
    return true;
}

// The state of one kind of key: the last key's frame and value.
struct KeyTrack
{
    int32_t frame = 0;
    Vec3 value;
};

// The rotation of a key in the stored space, where y points the other way.
Mat4 StoredRotation(const CMatrix4& rotation)
{
    CMatrix4 result(MatrixIdentity());
    result.m[1][1] = -1.0f;
    result.Multiply(rotation);
    for (int32_t j = 0; j < 3; ++j)
        result.m[1][j] = -result.m[1][j];
    return result;
}

// One step of a rotation about the axis (ax, ay, az) by the angle.
CMatrix4 RotationStep(float ax, float ay, float az, float angle)
{
    // Wraps a turn about x between two turns that line x up with the axis. Both angles come from
    // ratios through atan2, so the axis needs no unit length. Axis (0, 0, 1) gives phi 0 and theta
    // -pi/2; a zero axis gives 0 for both and so a turn about x.
    float phi = 0.0f;
    if (std::fabs(ax) > 0.000001f || std::fabs(ay) > 0.000001f)
        phi = std::atan2(ay, ax);
    const float theta = std::atan2(-az, std::sqrt(ax * ax + ay * ay));
    CMatrix4 step(MatrixIdentity());
    step.RotateZ(phi);
    step.RotateY(theta);
    step.RotateX(-angle);
    step.RotateY(-theta);
    step.RotateZ(-phi);
    return step;
}

} // namespace

// Expands sparse keys into one entry per frame, so a frame can be looked up without searching.
// Translation and rotation go through EmitKey, which merges repeats; scale is stored in full.
// Returns 1 at the closing brace, otherwise 0 or what load.Fail gives.
int CStaticMesh::ReadAnimation(CMeshTextLoad& load, CMeshObject& object)
{
    int32_t header[2] = {};
    ScanMeshInts(MeshValues(load.Line(), "Animation"), header, 2);
    const int32_t track = header[0];
    const int32_t frames = header[1];
    if (track < 0 || track >= TrackCount)
        return load.Fail("animation track %d outside 0 to %d", track, TrackCount - 1);
    if (frames < 0 || frames > MaxFrame)
        return load.Fail("animation of %d frames", frames);
    object.m_nTrack = track;
    // The frame count is kept per track on the mesh, so objects on the same track share it and the
    // last block read sets it.
    m_awFrameCounts[track] = static_cast<uint16_t>(frames);
    // Only the index lists start over. Values already stored stay, and new indices count on from
    // the end of them.
    object.m_aTranslationIndex.SetSize(0);
    object.m_aRotationIndex.SetSize(0);
    if (!ReadMeshBlockOpen(load, "Animation"))
        return 0;

    const bool stepped = m_wTextVersion >= SteppedKeysVersion;
    KeyTrack translation;
    KeyTrack scale;
    scale.value = {1.0f, 1.0f, 1.0f};
    int32_t rotationFrame = 0;
    CMatrix4 rotation(MatrixIdentity());
    const auto emitTranslation = [&object](const Vec3& value)
    {
        return EmitKey(object.m_aTranslations, object.m_aTranslationIndex, value, SameVector);
    };
    const auto emitRotation = [&object, &rotation]()
    {
        return EmitKey(object.m_aRotations, object.m_aRotationIndex, StoredRotation(rotation), SameMatrix);
    };

    for (;;)
    {
        const char* line = load.Next();
        int32_t frame = 0;
        float v[4] = {};
        bool ok = true;
        if (MeshKeyword(line, "TcbRotation"))
        {
            ScanMeshIntFloats(MeshValues(line, "TcbRotation"), frame, v, 4);
            if (frame > MaxFrame)
                return load.Fail("key frame %d beyond %d", frame, MaxFrame);
            // A rotation key at frame 0 stores the rotation reached so far, the identity at the
            // start; its axis and angle are not used.
            if (frame == 0)
                ok = emitRotation();
            else
            {
                // Rotation keys are relative: the angle is spread evenly over the frames since the
                // previous key, and each step is applied to the accumulated rotation. A key of 1.0
                // at frame 10 after one at frame 0 adds ten steps of 0.1.
                const int64_t steps = static_cast<int64_t>(frame) - rotationFrame;
                if (steps > MaxFrame)
                    return load.Fail("key frames %d and %d too far apart", rotationFrame, frame);
                for (int64_t k = 0; k < steps && ok; ++k)
                {
                    CMatrix4 step = RotationStep(v[0], v[1], v[2], v[3] / static_cast<float>(steps));
                    step.Multiply(rotation);
                    rotation = step;
                    ok = emitRotation();
                }
            }
            rotationFrame = frame;
        }
        else if (MeshKeyword(line, "Translation"))
        {
            ScanMeshIntFloats(MeshValuesRightAfter(line, "Translation"), frame, v, 3);
            if (frame > MaxFrame)
                return load.Fail("key frame %d beyond %d", frame, MaxFrame);
            // y changes sign here to match the flipped y of the stored rotations.
            const Vec3 value{v[0], -v[1], v[2]};
            const int64_t d = static_cast<int64_t>(frame) - translation.frame;
            // frame is at most 65535 here, so the gap can pass that only when the previous key had
            // a negative frame. The 64-bit subtraction keeps such a gap from overflowing.
            if (d > MaxFrame)
                return load.Fail("key frames %d and %d too far apart", translation.frame, frame);
            if (frame == 0)
                ok = emitTranslation(value);
            else if (stepped)
            {
                // Frames strictly between the keys repeat the old value and the key's own frame
                // gets the new one. With keys at 0 and 4, three entries repeat the first and the
                // fourth takes the second.
                for (int64_t k = 1; k < d && ok; ++k)
                    ok = emitTranslation(translation.value);
                ok = ok && emitTranslation(value);
            }
            else
            {
                const Vec3 last = translation.value;
                const auto df = static_cast<float>(d);
                // k starts at 1 because the previous key already stored its own frame; k == d
                // reaches the new value. From 0 to 8 over four frames gives 2, 4, 6, 8.
                for (int64_t k = 1; k <= d && ok; ++k)
                {
                    const auto kf = static_cast<float>(k);
                    ok = emitTranslation({last.x + kf * (value.x - last.x) / df, last.y + kf * (value.y - last.y) / df,
                                          last.z + kf * (value.z - last.z) / df});
                }
            }
            translation = {frame, value};
        }
        else if (MeshKeyword(line, "TcbScale"))
        {
            ScanMeshIntFloats(MeshValues(line, "TcbScale"), frame, v, 3);
            if (frame > MaxFrame)
                return load.Fail("key frame %d beyond %d", frame, MaxFrame);
            const Vec3 value{v[0], v[1], v[2]};
            const int64_t d = static_cast<int64_t>(frame) - scale.frame;
            if (d > MaxFrame)
                return load.Fail("key frames %d and %d too far apart", scale.frame, frame);
            if (frame == 0)
                object.m_aScaleKeys.Add(value);
            else
            {
                const Vec3 last = scale.value;
                const auto df = static_cast<float>(d);
                // Scale changes by an equal ratio per frame instead of an equal amount: from 1 to
                // 4 over two frames gives 2, then 4.
                for (int64_t k = 1; k <= d; ++k)
                {
                    const float power = static_cast<float>(k) / df;
                    object.m_aScaleKeys.Add({last.x * std::pow(value.x / last.x, power),
                                             last.y * std::pow(value.y / last.y, power),
                                             last.z * std::pow(value.z / last.z, power)});
                }
            }
            if (object.m_aScaleKeys.GetSize() > MaxKeys * 4)
                return load.Fail("more scale keys than frames can reach");
            scale = {frame, value};
        }
        else if (!MeshKeyword(line, "Texture"))
            break;
        if (!ok)
            return load.Fail("more keys than 16-bit key indices reach");
    }
    // Texture lines are passed over; the first line with another keyword ends the loop and has to
    // be the closing brace.
    if (!MeshLineIs(load.Line(), "}"))
        return load.Fail("\"}\" expected to end \"Animation\"");
    return 1;
}

int CStaticMesh::ReadWeightsList(CMeshTextLoad& load, CMeshObject& object)
{
    int32_t count = 0;
    if (!ReadMeshListCount(load, "WeightsList", count))
        return 0;
    // The entry holds the object's address, so the object has to stay where it is for as long as
    // the list is used.
    load.weights.push_back({&object, load.LineNumber()});
    if (!ReadMeshBlockOpen(load, "WeightsList"))
        return 0;
    object.m_dwFlags |= CMeshObject::FlagSkinned;
    // The root carries the flag for the whole mesh: PrepareSkinning and Draw test only the root.
    m_root.m_dwFlags |= CMeshObject::FlagSkinned;
    object.m_aBoneIndices[0].SetSize(count);
    object.m_aBoneWeights[0].SetSize(count);
    for (int32_t i = 0;; ++i)
    {
        const char* line = load.Next();
        if (!MeshKeyword(line, "Weight"))
            break;
        // Both lists were sized from the count, so this stops a write past their end.
        if (i >= count)
            return load.Fail("more \"Weight\" lines than the count %d", count);
        int32_t index = 0;
        float weight = 0.0f;
        ScanMeshIntFloats(MeshValuesRightAfter(line, "Weight"), index, &weight, 1);
        object.m_aBoneIndices[0][i] = index;
        object.m_aBoneWeights[0][i] = weight;
    }
    if (!MeshLineIs(load.Line(), "}"))
        return load.Fail("\"}\" expected to end \"WeightsList\"");
    return 1;
}

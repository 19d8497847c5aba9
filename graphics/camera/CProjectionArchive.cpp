/*
 * Writes cameras to an archive and brings them back in two phases. A record names its camera by
 * world and by its ordinal among that world's cameras, so loading finds the right one only if the
 * cameras of a world stand in the same order as at the save. Reading collects and checks every
 * record into a CSavedCameras list without touching a camera; ApplySaved then changes the cameras.
 * Load and LoadWorld run both phases, while callers of ReadSaved or ReadSavedWorld must apply the
 * list themselves.
 */
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraWorld.h"
#include "graphics/camera/ProjectionState.h"

#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

// world, ordinal, tunnel, five floats and at least the identity of the followed object.
constexpr int32_t SmallestRecord = 9 * 4;

struct CameraRecord
{
    int32_t world = -1;
    int32_t ordinal = -1;
    int32_t tunnel = 0;
    float x = 0.0f;
    float y = 0.0f;
    float yaw = 0.0f;
    float distance = 0.0f;
    float heldPitch = 0.0f;
    CRefObject* followed = nullptr;
};

bool IsWorldIndex(int32_t world)
{
    return world >= 0 && world < CameraWorldCount;
}

int32_t WriteCameras(CObjectArchive& archive, bool oneWorld, int32_t world)
{
    const ProjectionState& s = Projection();
    int32_t count = 0;
    // Must use the same condition as the skip in the second loop, since the count stands ahead of
    // the records.
    for (const CCamera& c : s.cameras)
        count += !oneWorld || c.world == world ? 1 : 0;
    archive.WriteInt(count);
    int32_t ordinals[CameraWorldCount] = {};
    for (const CCamera& c : s.cameras)
    {
        // Counted before the world filter, so a camera gets the same ordinal in a full save and in
        // a one-world save. Cameras in worlds 0, 1, 0 get ordinals 0, 0, 1. A world out of range
        // gets -1, which FindCamera refuses.
        const int32_t ordinal = IsWorldIndex(c.world) ? ordinals[c.world]++ : -1;
        if (oneWorld && c.world != world)
            continue;
        archive.WriteInt(c.world);
        archive.WriteInt(ordinal);
        archive.WriteInt(c.tunnel);
        archive.WriteFloat(c.x);
        archive.WriteFloat(c.y);
        archive.WriteFloat(c.yaw);
        archive.WriteFloat(c.distance);
        archive.WriteFloat(c.heldPitch);
        archive.WriteObjectRef(c.GetFollowed());
    }
    return archive.IsGood() ? 1 : 0;
}

// The reads must keep the order and types of the writes in WriteCameras.
bool ReadRecord(CObjectArchive& archive, CameraRecord& r)
{
    archive.ReadInt(r.world);
    archive.ReadInt(r.ordinal);
    archive.ReadInt(r.tunnel);
    archive.ReadFloat(r.x);
    archive.ReadFloat(r.y);
    archive.ReadFloat(r.yaw);
    archive.ReadFloat(r.distance);
    archive.ReadFloat(r.heldPitch);
    CSerializable* object = nullptr;
    archive.ReadObjectRef(object);
    if (!archive.IsGood())
        return false;
    // A null reference is valid and means that nothing is followed; an object of another type
    // fails the record.
    r.followed = dynamic_cast<CRefObject*>(object);
    if (object != nullptr && r.followed == nullptr)
        return false;
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.yaw) && std::isfinite(r.distance) &&
           std::isfinite(r.heldPitch);
}

// The ordinal-th camera (from 0) among those of a world, or null.
CCamera* FindCamera(int32_t world, int32_t ordinal)
{
    // A negative ordinal would never count down to 0.
    if (ordinal < 0)
        return nullptr;
    for (CCamera& c : Projection().cameras)
    {
        // The ordinal drops only at cameras of the wanted world. With worlds 0, 1, 0, ordinal 1 of
        // world 0 skips the middle camera and returns the third.
        if (c.world == world && ordinal-- == 0)
            return &c;
    }
    return nullptr;
}

// Fills the list only after all checks have passed, so a failure leaves it empty. With oneWorld
// the cameras are looked up in the given world and the saved one is ignored, so a world's cameras
// can be loaded into another.
int32_t ReadCameras(CObjectArchive& archive, bool oneWorld, int32_t world, CSavedCameras& out)
{
    out.clear();
    int32_t count = 0;
    archive.ReadInt(count);
    // Checked before the vector is sized, so that a damaged count cannot ask for memory the data
    // does not justify.
    if (!archive.IsGood() || !archive.CheckCount(count, SmallestRecord))
    {
        TraceLog("Cameras: the saved camera count %d does not fit the data\n", count);
        return 0;
    }
    std::vector<CameraRecord> records(static_cast<size_t>(count));
    for (CameraRecord& r : records)
    {
        if (!ReadRecord(archive, r))
        {
            archive.SetState(CStream::StateNotAllowed);
            TraceLog("Cameras: a saved camera record is damaged\n");
            return 0;
        }
    }
    // A camera named by several records takes the last of them.
    ProjectionState& s = Projection();
    std::unordered_map<const CCamera*, size_t> lastRecord;
    std::vector<std::pair<CCamera*, size_t>> assigned;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const CameraRecord& r = records[i];
        // Such a record is dropped without failing the load, as is one whose ordinal finds no
        // camera.
        if (!oneWorld && !IsWorldIndex(r.world))
            continue;
        if (CCamera* c = FindCamera(oneWorld ? world : r.world, r.ordinal))
        {
            // If records 0 and 2 name one camera, both pairs stay in the list but only index 2
            // matches lastRecord afterwards.
            lastRecord[c] = i;
            assigned.emplace_back(c, i);
        }
    }
    // The saved count of a followed object holds the references of the cameras that follow it, which take them over.
    // A save that counts fewer than the cameras it names is damaged: taking it would free the object under a camera.
    std::unordered_map<CRefObject*, int32_t> adoptions;
    // Only winning records count, since only they become followers. Two cameras on one object need
    // a count of at least 2.
    for (const auto& [c, i] : assigned)
    {
        if (lastRecord[c] == i && records[i].followed != nullptr)
            ++adoptions[records[i].followed];
    }
    for (const auto& [object, adopted] : adoptions)
    {
        if (object->GetRefCount() < adopted)
        {
            archive.SetState(CStream::StateNotAllowed);
            TraceLog("Cameras: a followed object counts fewer references than the cameras that follow it\n");
            return 0;
        }
    }
    for (const auto& [c, i] : assigned)
    {
        if (lastRecord[c] != i)
            continue;
        const CameraRecord& r = records[i];
        CSavedCamera saved;
        // The position in the camera array, which ApplySaved hands to GetCamera; the array must
        // not be reordered in between.
        saved.camera = static_cast<int32_t>(c - s.cameras.data());
        saved.tunnel = r.tunnel;
        saved.x = r.x;
        saved.y = r.y;
        saved.yaw = r.yaw;
        saved.distance = r.distance;
        saved.heldPitch = r.heldPitch;
        saved.followed = r.followed;
        out.push_back(saved);
    }
    return 1;
}

} // namespace

int32_t CProjection::Save(CObjectArchive& archive)
{
    return WriteCameras(archive, false, -1);
}

int32_t CProjection::SaveWorld(CObjectArchive& archive, int32_t world)
{
    return WriteCameras(archive, true, world);
}

int32_t CProjection::ReadSaved(CObjectArchive& archive, CSavedCameras& out)
{
    return ReadCameras(archive, false, -1, out);
}

int32_t CProjection::ReadSavedWorld(CObjectArchive& archive, int32_t world, CSavedCameras& out)
{
    return ReadCameras(archive, true, world, out);
}

void CProjection::ApplySaved(const CSavedCameras& cameras)
{
    for (const CSavedCamera& saved : cameras)
    {
        CCamera* c = GetCamera(saved.camera);
        if (c == nullptr)
            continue;
        c->tunnel = saved.tunnel;
        c->snapHeight = 1;
        // Takes over a reference the object's saved count already holds, so a list must be applied
        // only once.
        c->AdoptFollowed(saved.followed);
        c->SetView(saved.x, saved.y, saved.distance, saved.yaw, saved.heldPitch, 1);
    }
}

int32_t CProjection::Load(CObjectArchive& archive)
{
    CSavedCameras cameras;
    // A failed read returns before any camera has changed.
    if (ReadSaved(archive, cameras) == 0)
        return 0;
    ApplySaved(cameras);
    return 1;
}

int32_t CProjection::LoadWorld(CObjectArchive& archive, int32_t world)
{
    CSavedCameras cameras;
    if (ReadSavedWorld(archive, world, cameras) == 0)
        return 0;
    ApplySaved(cameras);
    return 1;
}

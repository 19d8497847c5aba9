/*
 * Supplies the game side that camera tests need without running a game. FakeCameraWorld answers a
 * camera's questions from plain public members that a test sets, and records the calls by which
 * the camera code changes the current world or asks for a level. It reads place, visibility and
 * life straight from FollowedObject, so the two belong together. FollowedObjectFactory makes the
 * same objects by class id when an archive is read.
 */
#pragma once

#include "core/CClassFactory.h"
#include "core/CRefObject.h"
#include "core/CStream.h"
#include "graphics/camera/CameraWorld.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// Worlds and objects of a test's own making for the camera system.

// An object a camera can follow; the test decides where it stands and whether it is seen and alive.
class FollowedObject : public CRefObject
{
public:
    static constexpr uint32_t ClassId = 0x7A01;
    uint32_t GetClassId() const override { return ClassId; }
    int Load(CStream& stream) override
    {
        // The base part comes first and then x, y and z, in the order Save writes them. The
        // direction, visible and alive are not stored and keep the values they have.
        CRefObject::Load(stream);
        stream.ReadInt(place.x).ReadInt(place.y).ReadInt(place.z);
        // The stream is asked once after all reads, so a failure in any of them gives 0, possibly
        // with place partly changed.
        return stream.IsGood() ? 1 : 0;
    }
    int Save(CStream& stream) override
    {
        CRefObject::Save(stream);
        stream.WriteInt(place.x).WriteInt(place.y).WriteInt(place.z);
        return stream.IsGood() ? 1 : 0;
    }

    FollowedPlace place;
    bool visible = true;
    bool alive = true;
};

// Worlds, ground and objects of the test's own making.
class FakeCameraWorld : public CCameraWorldReader
{
public:
    // One height per corner of a 256 x 256 grid, row by row, all 0 at first.
    FakeCameraWorld() : ground(256 * 256, 0) {}

    bool GetWorld(int32_t world, CameraWorldInfo& info) override
    {
        // A number out of range and a slot never filled give the same answer, and info is then
        // left untouched.
        if (world < 0 || world >= CameraWorldCount || !worlds[world])
            return false;
        info = *worlds[world];
        return true;
    }
    // The index is not checked, so x and y must both lie in 0 to 255.
    int32_t GetCornerGround(int32_t x, int32_t y) override { return ground[y * 256 + x]; }
    int32_t GetCurrentWorld() override { return currentWorld; }
    void SetCurrentWorld(int32_t world) override
    {
        currentWorld = world;
        worldsMadeCurrent.push_back(world);
    }
    bool GetVisiblePlace(CRefObject* object, FollowedPlace& place) override
    {
        // The cast is unchecked: a test may only let cameras follow objects of type
        // FollowedObject.
        auto* followed = static_cast<FollowedObject*>(object);
        if (!followed->visible)
            return false;
        place = followed->place;
        return true;
    }
    // With z = (1 << 13) | 300 this gives level 1; the 300 is the height part.
    int32_t GetLevel(CRefObject* object) override { return static_cast<FollowedObject*>(object)->place.z >> 13; }
    bool IsAlive(CRefObject* object) override { return static_cast<FollowedObject*>(object)->alive; }
    // The member is handed out as it is, so the test itself must see that the object is alive.
    CRefObject* FirstLiveSelectedObject() override { return selected; }
    bool IsCameraMovementDisabled() override { return movementDisabled; }
    void ShowWorldLevel(int32_t view, bool surface) override { levelRequests.emplace_back(view, surface); }

    // A flat world of the given rectangle with a border.
    void AddWorld(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t border)
    {
        CameraWorldInfo info;
        info.left = left;
        info.top = top;
        info.right = right;
        info.bottom = bottom;
        info.border = border;
        // Replaces an earlier world in the slot. Its limits go back to their defaults, so a test
        // has to set them after this call.
        worlds[index] = info;
    }
    void SetGround(int32_t x, int32_t y, int32_t height) { ground[y * 256 + x] = height; }
    void FillGround(int32_t height) { std::fill(ground.begin(), ground.end(), height); }

    std::optional<CameraWorldInfo> worlds[CameraWorldCount];
    std::vector<int32_t> ground;
    int32_t currentWorld = -1;
    std::vector<int32_t> worldsMadeCurrent;
    CRefObject* selected = nullptr;
    bool movementDisabled = false;
    std::vector<std::pair<int32_t, bool>> levelRequests;
};

// Creates followed objects for archives read in tests.
class FollowedObjectFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        if (classId != FollowedObject::ClassId)
            return nullptr;
        auto* object = new FollowedObject;
        created.push_back(object);
        // The caller gets the object with its first reference; the list takes none of its own.
        return object;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == FollowedObject::ClassId; }
    void ReleaseObject(CSerializable* object) const override { static_cast<FollowedObject*>(object)->Release(); }

    // Every object made, in order.
    mutable std::vector<FollowedObject*> created;
};

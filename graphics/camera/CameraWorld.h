#pragma once

#include <cstdint>

class CGeneric;
class CSerializable;

// What cameras read of the game: the worlds they look at with their ground, the objects they follow, and the
// interface's say over camera movement.

// The rectangles of a world, in cells.
struct CameraWorldInfo
{
    // The world's map rectangle; right and bottom exclusive.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // Cells kept free at each edge.
    int32_t border = 0;
    // The limiting rectangle; an x1 or y1 of 0 means no limit on that side.
    int32_t limitX0 = 0;
    int32_t limitY0 = 0;
    int32_t limitX1 = 0;
    int32_t limitY1 = 0;
};

inline constexpr int32_t CameraWorldCount = 4;

// False when no world has that index.
bool GetCameraWorld(int32_t world, CameraWorldInfo& info);
// The ground at a corner of the shared cell space in 1/256 cell: the larger of the terrain height (its low 13 bits)
// and the second height layer. Corners outside the space are read at the nearest edge.
int32_t GetCornerGround(int32_t x, int32_t y);

// The index of the current world, the world that world queries act on; -1 when none.
int32_t GetCurrentWorldIndex();
// Makes the world of that index current (nothing for an index without a world).
void SetCurrentWorldIndex(int32_t world);

// Keeps the current world and puts it back at the end of the scope.
class CurrentWorldKeeper
{
public:
    CurrentWorldKeeper();
    ~CurrentWorldKeeper();
    CurrentWorldKeeper(const CurrentWorldKeeper&) = delete;
    CurrentWorldKeeper& operator=(const CurrentWorldKeeper&) = delete;

private:
    void* m_world;
};

// Where a followed object stands: map position in 1/256 cell (z: level in the top 3 bits, height in the low 13) and
// its direction byte.
struct FollowedPlace
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t direction = 0;
};

// True, with its place, when the object stands on the map and the local player sees it.
bool GetVisibleFollowedPlace(CGeneric* object, FollowedPlace& place);
// The object's level (the top 3 bits of its position's z).
int32_t GetObjectLevel(CGeneric* object);
// False once the object is gone.
bool IsObjectAlive(CGeneric* object);
void AddObjectReference(CGeneric* object);
void ReleaseObjectReference(CGeneric* object);
// The object as saved games write it, and back (null for an object that is no game object).
CSerializable* AsSerializable(CGeneric* object);
CGeneric* AsFollowable(CSerializable* object);

// The first object of the local player's selection in the current world that is still alive (dead ones are
// dropped from the front of the selection on the way); null when there is none.
CGeneric* FirstLiveSelectedObject();

// True while a script has disabled the player's camera movement; cameras lift their limits then.
bool IsCameraMovementDisabled();
// Asks the interface to show the surface (true) or the tunnel level of the current view's world, when the view is
// one of the interface's layouts.
void ShowWorldLevelOfView(int32_t view, bool surface);

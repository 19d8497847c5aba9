#pragma once

#include "core/TService.h"

#include <cstdint>

class CRefObject;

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

// Where a followed object stands: map position in 1/256 cell (z: level in the top 3 bits, height in the low 13) and
// its direction byte.
struct FollowedPlace
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t direction = 0;
};

// What cameras read of the game: the worlds they look at with their ground, the objects they follow, the local
// player's selection, and the interface's say over camera movement. These bodies stand for a game without worlds
// (no world exists, no object is seen, nothing is selected) and ask the interface through the graphics hooks. The
// program installs the reader of the running game; tests install worlds of their own.
class CCameraWorldReader
{
public:
    virtual ~CCameraWorldReader() = default;

    // False when no world has that index.
    virtual bool GetWorld(int32_t world, CameraWorldInfo& info);
    // The ground at a corner of the shared 256 x 256 cell space in 1/256 cell: the larger of the terrain height (its
    // low 13 bits) and the second height layer. Callers keep the corner inside the space.
    virtual int32_t GetCornerGround(int32_t x, int32_t y);
    // The index of the current world, the world that world queries act on; -1 when none.
    virtual int32_t GetCurrentWorld();
    // Makes the world of that index current (-1: none).
    virtual void SetCurrentWorld(int32_t world);

    // True, with its place, when the object stands on the map and the local player sees it.
    virtual bool GetVisiblePlace(CRefObject* object, FollowedPlace& place);
    // The object's level (the top 3 bits of its position's z).
    virtual int32_t GetLevel(CRefObject* object);
    // False once the object is gone.
    virtual bool IsAlive(CRefObject* object);
    // The first object of the local player's selection in the current world that is still alive (dead ones are
    // dropped from the front of the selection on the way); null when there is none.
    virtual CRefObject* FirstLiveSelectedObject();

    // True while a script has disabled the player's camera movement; cameras lift their limits then.
    virtual bool IsCameraMovementDisabled();
    // Asks the interface to show the surface (true) or the tunnel level of the view's world, when the view is one
    // of the interface's layouts.
    virtual void ShowWorldLevel(int32_t view, bool surface);
};

inline CCameraWorldReader& CameraWorld()
{
    return TService<CCameraWorldReader>::Get();
}

// The ground at a corner, read at the nearest corner of the shared cell space for corners outside it.
int32_t CornerGroundAt(int32_t x, int32_t y);

// Keeps the current world and puts it back at the end of the scope.
class CurrentWorldKeeper
{
public:
    CurrentWorldKeeper() : m_world(CameraWorld().GetCurrentWorld()) {}
    ~CurrentWorldKeeper() { CameraWorld().SetCurrentWorld(m_world); }
    CurrentWorldKeeper(const CurrentWorldKeeper&) = delete;
    CurrentWorldKeeper& operator=(const CurrentWorldKeeper&) = delete;

private:
    int32_t m_world;
};

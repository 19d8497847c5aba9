#pragma once

#include <cstdint>

class CMeshInfo;
class CW;

// The objects of the demo scene: buildings, tanks, foot soldiers and trees standing on the demo terrain, seen by
// every side, their animations running as they are drawn. Each asks for its mesh by name with one reference
// ("Demo\Hall", "Demo\Tank", "Demo\Soldier", "Demo\Tree"); the objects give the references back when they go.
using DemoMeshSource = CMeshInfo* (*)(const char* name);

// Places the demo objects into the world's object grid at fixed cells (the ground height under them); answers how
// many were placed (an object whose mesh is missing is left out).
int32_t AddDemoObjects(CW& world, DemoMeshSource meshFor);
// The number of demo objects the scene places.
inline constexpr int32_t DemoObjectCount = 22;

#pragma once

#include <cstdint>

class CNativeTable;

// The natives of the game-object script class that order units, read their modes, weapons and magic, search for
// targets, run the role-playing operations, and answer what any game object or the game is (class tests, naming,
// distances). One bind function per file; each binds its rows by their fixed index.
void BindGameObjectGameNatives(CNativeTable& table);   // GameObjectNativesGame.cpp
void BindGameObjectOrderNatives(CNativeTable& table);  // GameObjectNativesOrders.cpp
void BindGameObjectModeNatives(CNativeTable& table);   // GameObjectNativesModes.cpp
void BindGameObjectWeaponNatives(CNativeTable& table); // GameObjectNativesWeapons.cpp
void BindGameObjectTargetNatives(CNativeTable& table); // GameObjectNativesTargets.cpp
void BindGameObjectRPGNatives(CNativeTable& table);    // GameObjectNativesRPG.cpp

namespace gameobjectnatives
{

// Distance estimates: the larger difference plus half the smaller; in three dimensions the largest plus half the
// middle plus a quarter of the smallest (integer halves and quarters).
int32_t Octile(int32_t dx, int32_t dy);
int32_t Octile3(int32_t dx, int32_t dy, int32_t dz);
// Between two cells, in cells.
int32_t GetCellDistanceBetween(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

} // namespace gameobjectnatives

#pragma once

#include <cstdint>

class CAIW;
class CGeneric;
class CNativeTable;

// Binds the mission natives that put objects named by their type into the host's world, preload types, and create,
// find and remove the artefacts lying on the map: CreateObject, CacheObject, the two members each of CreateArtefact,
// CreateArtefact2 and RemoveArtefact, GetArtefactFromPoint, GetCostCategory and ReplaceLoadObject.
void BindMissionObjectNatives(CNativeTable& table);

// What the host's CreateObject native does for a type name, for callers in the engine: the object placed (the map
// holds it), or null; failures are reported as the native reports them.
CGeneric* CreateMissionObject(CAIW* host, int32_t x, int32_t y, int32_t level, int32_t direction,
                              const char* typeName);

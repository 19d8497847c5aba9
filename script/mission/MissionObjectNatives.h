#pragma once

#include <cstdint>

class CNativeTable;

// Binds the mission natives that put objects named by their type into the host's world, preload types, and create,
// find and remove the artefacts lying on the map: CreateObject, CacheObject, the two members each of CreateArtefact,
// CreateArtefact2 and RemoveArtefact, GetArtefactFromPoint, GetCostCategory and ReplaceLoadObject.
void BindMissionObjectNatives(CNativeTable& table);

#pragma once

#include "graphics/device/Math3D.h"

#include <cstdint>

class CGeneric;
class CMesh;
class CMeshInfo;
class CMeshSlot;
class CStaticMesh;

// The steps every object pass takes before it draws an object.

// The mesh of the graphics subsystem behind a mesh record; for a plain record (the mesh registry's) the mesh cache's
// mesh of its name; null when there is none.
CMesh* MeshOf(CMeshInfo* info);
// Makes the object's position and angles the current placement (direction replaced when directionOverride is not
// -1) and its angles the model angles, barrel 0.
void PlaceObject(CGeneric* object, int32_t directionOverride = -1);
// The object's four animation frames become the mesh's current frames, each within the mesh's frame count.
void HandFramesOver(CGeneric* object, CMesh* mesh);

// A static mesh whose root object has no texture at all is drawn anyway; the first time, "SimpleMesh error" goes to
// the trace log and the console with the mesh's name.
void ReportUntexturedMesh(CStaticMesh* mesh);

// The squared eye distances (cells) beyond which objects are drawn with their second and their third mesh.
struct LodThresholds
{
    float nearDistance = 400.0f;
    float farDistance = 625.0f;
};
LodThresholds& ObjectLodThresholds();
// The thresholds of a "DetailsLevel" value (0..2; others are ignored).
void SetObjectLodThresholds(int32_t detailsLevel);

// The mesh and detail an object is drawn with at a squared eye distance: its first mesh near, its second beyond the
// near threshold, its third beyond the far one. A missing second or third mesh falls back to the first; mesh is null
// when the first is missing too.
struct LodChoice
{
    CMesh* mesh = nullptr;
    int32_t detail = 0;
};
LodChoice ChooseObjectLod(CGeneric* object, float distanceSquared);
// The squared distance in cells from the eye (cells) to the object's position.
float EyeDistanceSquared(CGeneric* object, const float eye[3]);

// The local matrix of an attachment slot: turned about the vertical by the slot's direction and moved to its
// position (1/256 of a cell).
Mat4 AttachmentSlotMatrix(const CMeshSlot& slot);

#pragma once

#include "graphics/resources/CMatrix4.h"

#include <cstdint>

class CMeshObject;

// Composes a mesh object's placement at an animation frame onto the matrix (M <- local x M) in its rest pose: the
// pivot or translation key, the rotation key and the scale key, with barrels, rotors and viewer-facing parts not
// turned. The skinning preparation places the bones this way. Frames beyond a key list take its last key.
void ApplyMeshObjectRestTransform(const CMeshObject& object, int32_t frame, CMatrix4& matrix);

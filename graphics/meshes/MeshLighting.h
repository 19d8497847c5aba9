#pragma once

#include <cstdint>

class CGeneric;
class CTexture;

// How a model is lit and fogged on the device: the scene's ambient and sun colours with the terrain's light and the
// ground tint of the object, and the fog factor of the ground under it.
struct MeshObjectLight
{
    float ambient[3] = {};
    float sun[3] = {};
};

// The object at the top of the carrier chain (the object itself when nothing carries it); null for none.
CGeneric* TopCarrier(CGeneric* object);
// The terrain light (added red, green, blue) of the view's vertex (x, y); 0 outside the view.
void TerrainLightAt(int32_t x, int32_t y, float out[3]);
// The fog factor 0..255 of the view's vertex nearest to (x, y) (clamped into the view); 255 without a view.
float TerrainFogAt(int32_t x, int32_t y);
// Multiplies ambient and sun by the ground tint of the object's cell when the object is a passive object on the
// surface whose type asks for the tint and the cell has one.
void ApplyCellTint(CGeneric* object, float ambient[3], float sun[3]);
// The light of a rigid model: ambient and sun, tinted for the top carrier, the terrain light under the top carrier
// (one cell, or the average over the cells its footprint covers) added to the ambient colour, clamped to 0..1.
MeshObjectLight RigidMeshLight(CGeneric* object);

// Texture kinds of the device paths: alpha-tested (drawn with the opaque parts), blended (drawn after them, without
// depth writes) and with a highlight.
bool IsAlphaTested(const CTexture* texture);
bool IsBlended(const CTexture* texture);
bool HasHighlight(const CTexture* texture);

#pragma once

#include "tools/meshtext/AodModel.h"

#include <string>

// Procedural models for tests and the demo data. Sizes are in cells; every generator writes geometry in the file's
// coordinates with faces wound so that the game sees their outsides (a face that looks up gets the "looks up" flag).

// Adds a box of plain faces to an object: x from x0 to x1, y from y0 to y1 and z from z0 to z1 in the game's
// coordinates (y as the game stores it), one normal per side, the texture once per side; 12 faces, 24 vertices.
void AddBoxGeometry(AodObject& object, float x0, float y0, float z0, float x1, float y1, float z1, int32_t material);
// Adds a cylinder of plain faces standing on the point (x, y, z0) up to z1: smooth sides of the given number of
// segments and flat caps.
void AddCylinderGeometry(AodObject& object, float x, float y, float radius, float z0, float z1, int32_t segments,
                         int32_t material);
// Adds a sphere of patch faces around (x, y, z): quads between the latitudes and triangles at the poles.
void AddPatchSphereGeometry(AodObject& object, float x, float y, float z, float radius, int32_t longitudes,
                            int32_t latitudes, int32_t material);
// Adds a tube of patch quads along z from z0 to z1 in the given number of rings.
void AddPatchTubeGeometry(AodObject& object, float radius, float z0, float z1, int32_t sides, int32_t rings,
                          int32_t material);

// Whole models, one texture each.
AodModel MakeBoxModel(const std::string& texture);
AodModel MakeCylinderModel(const std::string& texture);
AodModel MakePatchSphereModel(const std::string& texture, int32_t longitudes = 8, int32_t latitudes = 4);
// A patch tube of two rings bent by two bones: the root holds the skin, "Lower" and "Upper" (inside "Lower") weigh
// its vertices by height.
AodModel MakeTube2Model(const std::string& texture);

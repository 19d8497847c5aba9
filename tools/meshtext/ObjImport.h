#pragma once

#include "tools/meshtext/AodModel.h"

#include <string>

// Wavefront OBJ models as static mesh definitions. Positions, texture coordinates and normals keep the OBJ's
// values: OBJ files are right-handed with v growing upwards in the picture, as the definitions are, and the game's
// loader turns both its way (y negated, v flipped). Faces become triangles (polygons as fans), "usemtl" names a
// material whose "map_Kd" picture becomes a material texture, "o" and "g" start objects. Normals missing from a face
// are the face's own. yUp turns models made with y pointing up into the game's z-up frame.
struct ObjImportOptions
{
    bool yUp = false;
};

// Reads the OBJ text; mtlText is the text of the library its "mtllib" names (empty when there is none). False with
// error set for a text that is not an OBJ model this import understands (faces naming missing vertices, no faces).
bool ImportObj(const std::string& objText, const std::string& mtlText, const ObjImportOptions& options, AodModel& model,
               std::string& error);
// The name of the material library an OBJ text names, or empty.
std::string ObjMaterialLibrary(const std::string& objText);

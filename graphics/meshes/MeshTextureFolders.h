#pragma once

#include "core/CStr.h"

class CTexture;

// The folders mesh textures are found in: the level's own and the main one, each with a variant for bump-mapped
// meshes. The level environment sets them; the main folder starts as "Textures".
const CStr& MeshTextureFolder();     // the level folder, the bump variant while bump mapping is on
const CStr& MainMeshTextureFolder(); // likewise for the main folder
void SetMeshTextureFolder(const char* folder);
void SetBumpMeshTextureFolder(const char* folder);
void SetMainMeshTextureFolder(const char* folder);
void SetBumpMainMeshTextureFolder(const char* folder);
// Bump-mapped meshes on or off (the graphics feature word's bump bit); chooses the folder variants.
void SetMeshBumpMapping(bool on);
bool IsMeshBumpMapping();
// Back to the start: no level folders, main folder "Textures", bump mapping off.
void ResetMeshTextureFolders();

// The texture of a mesh's texture name (a file name without folder), with one reference: the first that loads of
// the level folder, the main folder (both bump-aware and only where the file exists), the plain level folder (where
// the file exists) and the plain main folder, which falls back to the default texture.
CTexture* ResolveMeshTexture(const char* name);
// Points a loaded texture at its short name in the level folder, the main folder (bump-aware), the plain level
// folder or the plain main folder, the first that can be used. Answers 1 when one could.
int32_t RepointMeshTexture(CTexture* texture);

#pragma once

#include <cstdint>

class CMesh;
class CStream;

// The mesh factory behind MeshGet: a composite name ("base#texture,texture@scale") makes an instance of the base;
// any other name is found as "MeshesGF2\name.msh", "MeshesGF2\name.aod", "Meshes\name.msh", "Meshes\name.aod" and
// then the same for "XXDEFAULT", and read as a binary mesh or a definition text of the kind it holds. A given mesh
// to reload is read again in place (same object, same references); a composite name's mesh is then left as it is.
// Answers the mesh with one reference (a reloaded one unchanged), or null with a trace line.
CMesh* MeshLoad(const char* name, int32_t number, CMesh* reload);

class CStr;

// The four files a mesh name is looked for in, in search order: binary, text, binary, text.
inline constexpr int32_t MeshFileCount = 4;
void MeshFilePaths(const char* name, CStr (&paths)[MeshFileCount]);

// The type word of a binary mesh's file-system entry, when it has one, gives its kind (1 effect, 2 emitter, any
// other a static mesh); without one the header's kind does.
inline constexpr int32_t NoTypeWord = -1;

// A binary mesh from an open stream at its first byte. A header kind that contradicts the type word is refused.
CMesh* MeshLoadBinary(CStream& stream, const char* name, int32_t number, CMesh* reload, int64_t typeWord);
// A definition text from an open text stream at its first line, which chooses the kind.
CMesh* MeshLoadText(CStream& stream, const char* name, int32_t number, CMesh* reload);

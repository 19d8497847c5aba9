#pragma once

#include <cstdint>

class CGeneric;

// What the mesh drawing asks of a game object about the objects attached to its mesh slots: how many there are, each
// of them, an attached object's attachment group (-1 for none), its spin byte (the low byte turns rotors), whether a
// carrier mounts what it carries by their slot 70, and an object's colour byte. The object model installs the
// queries as it gains attached objects; until then objects carry nothing and answer -1 and 0.
struct MeshAttachmentQueries
{
    int32_t (*count)(CGeneric* object) = nullptr;
    CGeneric* (*attached)(CGeneric* object, int32_t index) = nullptr;
    int32_t (*group)(CGeneric* object) = nullptr;
    int32_t (*spin)(CGeneric* object) = nullptr;
    int32_t (*mountsBySlot)(CGeneric* object) = nullptr;
    int32_t (*colourByte)(CGeneric* object) = nullptr;
};

// The installed queries, every empty one replaced by its default.
const MeshAttachmentQueries& GetMeshAttachmentQueries();
void SetMeshAttachmentQueries(const MeshAttachmentQueries& queries);

/*
 * Moves vertices and triangles between memory and a stream one field at a time, so the record
 * layout does not depend on struct padding. Each Read and its Write list the same fields in the
 * same order and must change together.
 */
#include "graphics/meshes/CMeshVertex.h"

#include "core/CStream.h"
#include "graphics/meshes/MeshBinary.h"

void CMeshVertex::Read(CStream& stream)
{
    ReadVec3(stream, position);
    ReadVec3(stream, normal);
    ReadVec3(stream, tangentS);
    ReadVec3(stream, tangentT);
    ReadVec3(stream, tangentSxT);
    stream.ReadFloat(u).ReadFloat(v).ReadFloat(spare);
    // Five vectors of 12 bytes, three floats and four 16-bit words add up to FileSize, 80.
    stream.ReadShort(sameNormal).ReadShort(positionHead).ReadShort(nextHead).ReadShort(spareWord);
}

void CMeshVertex::Write(CStream& stream) const
{
    WriteVec3(stream, position);
    WriteVec3(stream, normal);
    WriteVec3(stream, tangentS);
    WriteVec3(stream, tangentT);
    WriteVec3(stream, tangentSxT);
    stream.WriteFloat(u).WriteFloat(v).WriteFloat(spare);
    stream.WriteShort(sameNormal).WriteShort(positionHead).WriteShort(nextHead).WriteShort(spareWord);
}

void CMeshFace::Read(CStream& stream)
{
    stream.ReadUShort(a).ReadUShort(b).ReadUShort(c).ReadUShort(flags);
}

void CMeshFace::Write(CStream& stream) const
{
    stream.WriteUShort(a).WriteUShort(b).WriteUShort(c).WriteUShort(flags);
}

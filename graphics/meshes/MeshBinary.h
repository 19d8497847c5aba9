#pragma once

#include "core/CDynArray.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "graphics/device/Math3D.h"

#include <cstdint>

class CTexture;

// Longest name a .msh file may hold (texture and material names).
inline constexpr int32_t MeshMaxNameLength = 259;

// Vectors and matrices of mesh files: three and sixteen little-endian floats.
void ReadVec3(CStream& stream, Vec3& v);
void WriteVec3(CStream& stream, const Vec3& v);
void ReadMatrix(CStream& stream, Mat4& m);
void WriteMatrix(CStream& stream, const Mat4& m);

// Reads n bytes and drops them; 1 when the read succeeded (also for n = 0).
int SkipBytes(CStream& stream, int64_t n);

// Reading the lists of a mesh body: every count is checked against the bytes the stream can still deliver before
// anything is allocated, so a damaged file is refused instead of trusted. The first failure names itself in problem.
class MeshBinaryReader
{
public:
    MeshBinaryReader(CStream& stream, const char*& problem) : m_stream(stream), m_problem(problem) {}

    bool Ok()
    {
        if (m_stream.GetState() == CStream::StateOk)
            return true;
        if (m_problem == nullptr)
            m_problem = "the file ends early";
        return false;
    }
    int Fail(const char* problem)
    {
        if (m_problem == nullptr)
            m_problem = problem;
        return 0;
    }
    // The element count of the list read last.
    int32_t LastCount() const { return m_lastCount; }

    // A list: an int32 count, then the elements. With skip set the elements are read and dropped and the list keeps
    // what it held.
    template <class Array, class ReadElement>
    bool ReadList(Array& list, int32_t elementSize, bool skip, ReadElement read)
    {
        if (!ReadCount(elementSize))
            return false;
        if (skip)
            return SkipBytes(m_stream, static_cast<int64_t>(m_lastCount) * elementSize) != 0 || Ok();
        list.SetSize(m_lastCount);
        for (int32_t i = 0; i < m_lastCount; ++i)
            read(m_stream, list[i]);
        return Ok();
    }
    // A list whose elements are read and dropped.
    bool SkipList(int32_t elementSize)
    {
        return ReadCount(elementSize) &&
               (SkipBytes(m_stream, static_cast<int64_t>(m_lastCount) * elementSize) != 0 || Ok());
    }
    // A name: int32 length, then that many bytes without terminator.
    bool ReadName(CStr& name);

private:
    bool ReadCount(int32_t elementSize);

    CStream& m_stream;
    const char*& m_problem;
    int32_t m_lastCount = 0;
};

// Writes a name as its length and its bytes.
void WriteMeshName(CStream& stream, const char* name);
// The part of a texture's file name after its last backslash; empty without a texture.
const char* TextureNameWithoutFolder(const CTexture* texture);

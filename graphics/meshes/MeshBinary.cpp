/*
 * Reads and writes the small pieces that mesh files are built from: vectors, matrices, counts and
 * names. Counts pass through ReadCount, which rejects bad values before a list or name is sized by
 * them. Failures show in the return value and in the stream's state.
 */
#include "graphics/meshes/MeshBinary.h"

#include "graphics/meshes/MeshTextureHooks.h"

#include <algorithm>
#include <cstring>
#include <vector>

void ReadVec3(CStream& stream, Vec3& v)
{
    stream.ReadFloat(v.x).ReadFloat(v.y).ReadFloat(v.z);
}

void WriteVec3(CStream& stream, const Vec3& v)
{
    stream.WriteFloat(v.x).WriteFloat(v.y).WriteFloat(v.z);
}

void ReadMatrix(CStream& stream, Mat4& m)
{
    for (auto& row : m.m)
        for (float& value : row)
            stream.ReadFloat(value);
}

void WriteMatrix(CStream& stream, const Mat4& m)
{
    for (const auto& row : m.m)
        for (float value : row)
            stream.WriteFloat(value);
}

int SkipBytes(CStream& stream, int64_t n)
{
    // Skipped data passes through a scratch buffer that grows in steps of 64 KiB up to that size.
    constexpr int64_t Step = 65536;
    thread_local std::vector<uint8_t> scratch;
    if (scratch.empty())
        scratch.resize(static_cast<size_t>(Step));
    while (n > 0 && stream.GetState() == CStream::StateOk)
    {
        // 150000 bytes are read as 65536, 65536 and 18928.
        const int32_t piece = static_cast<int32_t>(std::min<int64_t>(n, Step));
        stream.read(scratch.data(), piece);
        n -= piece;
    }
    return stream.GetState() == CStream::StateOk ? 1 : 0;
}

bool MeshBinaryReader::ReadCount(int32_t elementSize)
{
    // Cleared first, so LastCount is 0 after a failed read.
    m_lastCount = 0;
    int32_t count = 0;
    m_stream.ReadInt(count);
    if (!Ok())
        return false;
    if (count < 0)
        return Fail("a negative count") != 0;
    if (!m_stream.CheckCount(count, elementSize))
        return Fail("a count larger than the file") != 0;
    m_lastCount = count;
    return true;
}

bool MeshBinaryReader::ReadName(CStr& name)
{
    name.Empty();
    if (!ReadCount(1))
        return false;
    // The limit is repeated in the message, so change both together.
    if (m_lastCount > MeshMaxNameLength)
        return Fail("a name longer than 259 characters") != 0;
    if (m_lastCount == 0)
        return true;
    char* buffer = name.GetBuffer(m_lastCount);
    m_stream.read(buffer, m_lastCount);
    // The name ends at the first zero byte, if there is one within the stored length.
    name.ReleaseBuffer(static_cast<int32_t>(strnlen(buffer, static_cast<size_t>(m_lastCount))));
    return Ok();
}

void WriteMeshName(CStream& stream, const char* name)
{
    // A null name is written as length 0, which ReadName turns into an empty name.
    const int32_t length = name != nullptr ? static_cast<int32_t>(std::strlen(name)) : 0;
    stream.WriteInt(length);
    if (length > 0)
        stream.write(name, length);
}

const char* TextureNameWithoutFolder(const CTexture* texture)
{
    if (texture == nullptr)
        return "";
    const char* name = MeshTextureFileName(texture);
    const char* slash = std::strrchr(name, '\\');
    // Points into the texture's name, so the caller must not free it. Forward slashes are kept.
    return slash != nullptr ? slash + 1 : name;
}

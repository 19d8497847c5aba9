/*
 * Hashes the type word and the written body twice with FNV-1a and packs both 64-bit results into a
 * GUID, so equal input gives an equal identity.
 */
#include "script/runtime/ModuleGuid.h"

#include "core/CMemoryStream.h"
#include "script/runtime/CCompiledScriptBody.h"

namespace
{

// 64-bit FNV-1a from a given start.
uint64_t Fnv1a(const uint8_t* bytes, int32_t count, uint64_t hash)
{
    for (int32_t i = 0; i < count; ++i)
    {
        hash = (hash ^ bytes[i]) * 0x100000001B3ULL;
    }
    return hash;
}

} // namespace

CGuid ModuleGuid(const CCompiledScriptBody& body, uint32_t typeWord)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        stream.WriteUInt(typeWord);
        body.WriteBody(stream);
        stream.Close();
    }
    const uint64_t high = Fnv1a(block, size, 0xCBF29CE484222325ULL);
    // The second start swaps the 32-bit halves of the standard offset basis and mixes in the first
    // hash, so the two results differ for the same bytes.
    const uint64_t low = Fnv1a(block, size, 0x84222325CBF29CE4ULL ^ high);
    delete[] block;
    uint8_t bytes[16];
    for (int i = 0; i < 8; ++i)
    {
        // Shifting puts the low byte first whatever the byte order of the host.
        bytes[i] = static_cast<uint8_t>(high >> (8 * i));
        bytes[8 + i] = static_cast<uint8_t>(low >> (8 * i));
    }
    // A name-based identity of our own: version 8, variant 10.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x80);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return CGuid::FromBytes(bytes);
}

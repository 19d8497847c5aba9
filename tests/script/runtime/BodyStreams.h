/*
 * Converts a compiled script body to and from a byte vector through in-memory streams, using heap
 * blocks that are freed before returning.
 */
#pragma once

#include "core/CStream.h"
#include "script/runtime/CCompiledScriptBody.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Reads a body from bytes in memory; answers ReadBody's result.
inline int ReadBodyBytes(const std::vector<uint8_t>& bytes, CCompiledScriptBody& body, CStr* problem = nullptr)
{
    int32_t size = static_cast<int32_t>(bytes.size());
    // The spare byte keeps the allocation non-empty for empty input; size leaves it out.
    uint8_t* block = new uint8_t[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    int result = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        result = body.ReadBody(stream, problem);
    }
    delete[] block;
    return result;
}

inline std::vector<uint8_t> WriteBodyBytes(const CCompiledScriptBody& body)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The stream holds the addresses of block and size, so both are read only after it is
        // closed and destroyed.
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        body.WriteBody(stream);
        stream.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

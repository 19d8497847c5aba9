#pragma once

#include "core/CMemoryStream.h"

#include <cstdint>
#include <vector>

namespace playerstest
{

// What `save` writes to a memory stream.
template <class SaveFn>
std::vector<uint8_t> SavedBytes(SaveFn save)
{
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&buffer, &size, CStream::ModeWrite);
        save(stream);
        stream.Close();
    }
    std::vector<uint8_t> bytes(buffer, buffer + size);
    delete[] buffer;
    return bytes;
}

// Runs `load` over a memory stream of the bytes; answers the stream's state afterwards.
template <class LoadFn>
int32_t LoadFromBytes(const std::vector<uint8_t>& bytes, LoadFn load)
{
    auto* buffer = new uint8_t[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), buffer);
    auto size = static_cast<int32_t>(bytes.size());
    int32_t state = 0;
    {
        CMemoryStream stream(&buffer, &size, CStream::ModeRead);
        load(stream);
        state = stream.GetState();
    }
    delete[] buffer;
    return state;
}

} // namespace playerstest

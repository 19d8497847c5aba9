#pragma once

// Writing an object through an object archive with a test's classes, and reading it back.
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "objects/CClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace playertests
{

// The record written by an object archive with the registry's classes.
inline std::vector<uint8_t> SaveThrough(const CClassRegistry& registry, CSerializable* object)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
        archive.SetClassFactory(&registry);
        archive.WriteObjectRef(object);
        EXPECT_TRUE(archive.IsGood());
        archive.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// The object read back as a T (null when it is none), and the archive's state afterwards.
template <class T>
T* LoadThrough(const CClassRegistry& registry, const std::vector<uint8_t>& bytes, int32_t& state)
{
    int32_t size = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), block);
    CSerializable* object = nullptr;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        archive.SetClassFactory(&registry);
        archive.ReadObjectRef(object);
        state = archive.GetState();
    }
    delete[] block;
    return dynamic_cast<T*>(object);
}

} // namespace playertests

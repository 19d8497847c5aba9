#pragma once

#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Script natives called the way compiled code calls them: through the native table, with texts in guest memory.
namespace testsupport
{

// The guest address of a copy of the text with its terminator (0 for null).
inline uint32_t GuestText(CGuestMemory& memory, const char* text)
{
    if (text == nullptr)
        return 0;
    const auto size = static_cast<uint32_t>(std::strlen(text) + 1);
    const uint32_t address = memory.Allocate(size);
    EXPECT_TRUE(memory.Write(address, text, size));
    return address;
}

// The table index of an occurrence of a native by class, name and parameter list (a failure when there is none).
inline int32_t NativeIndex(const char* className, const char* name, const char* parameters, int32_t occurrence = 0)
{
    const int32_t index = CNativeTable::Instance().Find(className, name, parameters, occurrence);
    EXPECT_GE(index, 0) << className << "." << name << "(" << parameters << ")";
    return index;
}

// Calls the native at the index with its argument words.
inline uint32_t CallNativeAt(CGuestMemory& memory, int32_t index, std::vector<uint32_t> arguments)
{
    return CNativeTable::Instance().Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory});
}

} // namespace testsupport

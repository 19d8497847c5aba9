#pragma once

#include "core/CWStr.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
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

// The same for a narrow text that may hold zeros of its own.
inline uint32_t GuestText(CGuestMemory& memory, const std::string& text)
{
    const auto size = static_cast<uint32_t>(text.size() + 1);
    const uint32_t address = memory.Allocate(size);
    EXPECT_TRUE(memory.Write(address, text.c_str(), size));
    return address;
}

// The guest address of a copy of the 16-bit text with its terminator.
inline uint32_t GuestWide(CGuestMemory& memory, const std::u16string& text)
{
    const auto size = static_cast<uint32_t>(2 * (text.size() + 1));
    const uint32_t address = memory.Allocate(size);
    EXPECT_TRUE(memory.Write(address, text.c_str(), size));
    return address;
}

// A text argument as a test writes it: an int, a 16-bit text, or a null string.
struct NullText
{
};
using TextArgument = std::variant<int32_t, std::u16string, NullText>;

// The argument's word: the int, the guest address of the text, or 0.
inline uint32_t TextArgumentWord(CGuestMemory& memory, const TextArgument& argument)
{
    if (const int32_t* value = std::get_if<int32_t>(&argument))
        return static_cast<uint32_t>(*value);
    if (const std::u16string* text = std::get_if<std::u16string>(&argument))
        return GuestWide(memory, *text);
    return 0;
}

inline std::u16string Chars(const CWStr& text)
{
    return std::u16string(text.c_str(), static_cast<size_t>(text.GetLength()));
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

// Calls the first native of the class by name and parameter list with its argument words (a failure, and 0, when
// there is none; a failure when it has no thunk bound).
inline uint32_t CallNamedNative(CGuestMemory& memory, const char* className, const char* name, const char* parameters,
                                std::vector<uint32_t> arguments)
{
    CNativeTable& table = CNativeTable::Instance();
    const int32_t index = table.Find(className, name, parameters);
    EXPECT_GE(index, 0) << name << "(" << parameters << ")";
    if (index < 0)
        return 0;
    EXPECT_NE(table.Get(index)->thunk, nullptr) << name << "(" << parameters << ") is not bound";
    return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory, nullptr});
}

} // namespace testsupport

#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

// Turns a C++ function into a native: each parameter takes one argument word of the call, the first first, and
// the result becomes the 32-bit answer (0 for a function without result).
template <class T>
struct CNativeArgument;

template <>
struct CNativeArgument<int32_t>
{
    static int32_t From(const CNativeCall& call, int32_t i) { return static_cast<int32_t>(call.arguments[i]); }
};

template <>
struct CNativeArgument<uint32_t>
{
    static uint32_t From(const CNativeCall& call, int32_t i) { return call.arguments[i]; }
};

// A text argument: the guest address of zero-terminated characters, read on demand through the checked guest
// memory (null for address 0 or when no memory is given; cut at the first unreadable byte).
class CGuestText
{
public:
    CGuestText(const CGuestMemory* memory, uint32_t address) : m_memory(memory), m_address(address) {}

    uint32_t GetAddress() const { return m_address; }
    bool IsNull() const { return m_address == 0; }
    std::optional<CStr> Narrow() const { return m_memory != nullptr ? m_memory->ReadNarrow(m_address) : std::nullopt; }
    std::optional<CWStr> Wide() const { return m_memory != nullptr ? m_memory->ReadWide(m_address) : std::nullopt; }

private:
    const CGuestMemory* m_memory;
    uint32_t m_address;
};

template <>
struct CNativeArgument<CGuestText>
{
    static CGuestText From(const CNativeCall& call, int32_t i) { return CGuestText(call.memory, call.arguments[i]); }
};

template <auto Function>
struct CNativeFunction;

template <class Result, class... Args, Result (*Function)(Args...)>
struct CNativeFunction<Function>
{
    static constexpr int32_t kArity = static_cast<int32_t>(sizeof...(Args));

    static uint32_t Thunk(const CNativeCall& call)
    {
        // The caller hands over exactly the native's argument words; a shorter call reads none of them.
        if (call.count < kArity || (kArity > 0 && call.arguments == nullptr))
        {
            return 0;
        }
        return Invoke(call, std::index_sequence_for<Args...>{});
    }

private:
    template <size_t... I>
    static uint32_t Invoke(const CNativeCall& call, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<Result>)
        {
            Function(CNativeArgument<Args>::From(call, static_cast<int32_t>(I))...);
            return 0;
        }
        else
        {
            return static_cast<uint32_t>(Function(CNativeArgument<Args>::From(call, static_cast<int32_t>(I))...));
        }
    }
};

// Binds the native at an index, or every registration of a native by class, name and parameter list, to a
// function. False when a native is missing or refuses the binding.
template <auto Function>
bool BindNative(CNativeTable& table, int32_t index)
{
    return table.Bind(index, &CNativeFunction<Function>::Thunk, CNativeFunction<Function>::kArity);
}

template <auto Function>
bool BindNative(CNativeTable& table, std::string_view className, std::string_view name, std::string_view parameters)
{
    bool any = false;
    for (int32_t occurrence = 0;; ++occurrence)
    {
        const int32_t index = table.Find(className, name, parameters, occurrence);
        if (index < 0)
        {
            return any;
        }
        if (!BindNative<Function>(table, index))
        {
            return false;
        }
        any = true;
    }
}

#pragma once

#include "core/CStream.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// Element rules of the growable arrays: how new elements come to life when the count grows, and what happens to
// dropped elements when it shrinks or the array is cleared or destroyed. A rule may also give the element's stream
// form (Read, Write and StreamSize, the least number of bytes one element takes in a stream); arrays whose rule
// has none are not saved.

namespace arraydetail
{
template <class T>
void ZeroFill(T* first, int32_t n)
{
    if (n > 0)
    {
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the element type may itself be a pointer
        std::memset(static_cast<void*>(first), 0, sizeof(T) * static_cast<size_t>(n));
    }
}
} // namespace arraydetail

// Arrays copy element by element unless their rule owns what the slots point at (CopiesElements = false).
template <class T, class Rule>
concept RuleHasStreamForm = requires(CStream& stream, T& value, const T& constValue)
{
    Rule::StreamSize;
    Rule::Read(stream, value);
    Rule::Write(stream, constValue);
};

template <class Rule>
concept RuleCopiesElements = !requires
{
    Rule::CopiesElements;
}
|| Rule::CopiesElements;

// New elements are all zero bytes; dropped elements need nothing.
template <class T>
struct CPlainRule
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "plain elements are raw bytes");
    static void Construct(T* first, int32_t n) { arraydetail::ZeroFill(first, n); }
    static void Destroy(T*, int32_t) {}
};

// 32-bit values: plain elements with a stream form of one little-endian word each.
template <class T>
struct CInt32Rule : CPlainRule<T>
{
    static_assert(sizeof(T) == 4 && std::is_integral_v<T>);
    static constexpr int32_t StreamSize = 4;
    static void Read(CStream& stream, T& value)
    {
        uint32_t word = 0;
        stream.ReadUInt(word);
        value = static_cast<T>(word);
    }
    static void Write(CStream& stream, const T& value) { stream.WriteUInt(static_cast<uint32_t>(value)); }
};

// New elements are zero-filled and then constructed in place; dropped elements are destroyed in place.
template <class T>
struct CConstructedRule
{
    static void Construct(T* first, int32_t n)
    {
        arraydetail::ZeroFill(first, n);
        for (int32_t i = 0; i < n; ++i)
        {
            new (first + i) T();
        }
    }
    static void Destroy(T* first, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            first[i].~T();
        }
    }
};

// Records with constructors and their own stream form: T::Load(stream) and T::Save(stream); MinStreamSize is the
// least number of bytes one record takes in a stream.
template <class T, int32_t MinStreamSize>
struct CStreamedRecordRule : CConstructedRule<T>
{
    static constexpr int32_t StreamSize = MinStreamSize;
    static void Read(CStream& stream, T& value) { value.Load(stream); }
    static void Write(CStream& stream, const T& value) { value.Save(stream); }
};

// Slots own the object they point at: new slots are null; a dropped slot deletes its object. Dropped slots are
// handled from the last to the first.
template <class T>
struct COwnedRule
{
    static constexpr bool CopiesElements = false;
    static void Construct(T** first, int32_t n) { arraydetail::ZeroFill(first, n); }
    static void Destroy(T** first, int32_t n)
    {
        for (int32_t i = n - 1; i >= 0; --i)
        {
            delete first[i];
        }
    }
};

// Releases an object by its own rule (its Release operation).
struct CReleaseByOwnRule
{
    template <class T>
    static void Release(T* object)
    {
        object->Release();
    }
};

// Slots hold one reference each: new slots are null; a dropped slot that is not null is released through
// Releaser::Release (by default the object's own Release; textures and waves name their own releaser).
template <class T, class Releaser = CReleaseByOwnRule>
struct CReleaseRule
{
    static constexpr bool CopiesElements = false;
    static void Construct(T** first, int32_t n) { arraydetail::ZeroFill(first, n); }
    static void Destroy(T** first, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            if (first[i] != nullptr)
            {
                Releaser::Release(first[i]);
            }
        }
    }
};

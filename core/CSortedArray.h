#pragma once

#include "core/CDynArray.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// A growable array with a less-than callback that answers nonzero when a orders before b.
template <class T, class Rule = CPlainRule<T>>
class CSortedArray : public CDynArray<T, Rule>
{
public:
    using LessFn = int (*)(const T& a, const T& b);

    CSortedArray() = default;
    explicit CSortedArray(LessFn less) : m_less(less != nullptr ? less : &DefaultLess) {}

    // Makes the array empty and ordered by less.
    void Init(LessFn less)
    {
        this->RemoveAll();
        SetLess(less);
    }

    LessFn GetLess() const { return m_less; }
    void SetLess(LessFn less) { m_less = less != nullptr ? less : &DefaultLess; }

    // The default order: the elements' first 32-bit words as unsigned numbers (pointers by address).
    static int DefaultLess(const T& a, const T& b) { return FirstWord(a) < FirstWord(b) ? 1 : 0; }

    // Sorts the elements start..end (end -1: the last element) with the less-than callback. A range outside the
    // array changes nothing.
    void Sort(int32_t start = 0, int32_t end = -1)
    {
        if (end == -1)
        {
            end = this->GetSize() - 1;
        }
        if (start < 0 || end >= this->GetSize() || start >= end)
        {
            return;
        }
        SortRange(start, end);
    }

private:
    static auto FirstWord(const T& value)
    {
        if constexpr (std::is_pointer_v<T>)
        {
            return reinterpret_cast<uintptr_t>(value);
        }
        else
        {
            uint32_t word = 0;
            std::memcpy(&word, static_cast<const void*>(&value), sizeof(T) < 4 ? sizeof(T) : 4);
            return word;
        }
    }

    // Quicksort around a copy of the middle element. With a proper order the pivot's value, or a value already
    // swapped past them, stops each scan; the bounds only guard against a callback that is no order at all.
    void SortRange(int32_t start, int32_t end)
    {
        T* data = this->GetData();
        const T pivot = data[start + (end - start) / 2];
        int32_t i = start;
        int32_t j = end;
        for (;;)
        {
            while (i < end && m_less(data[i], pivot) != 0)
            {
                ++i;
            }
            while (j > start && m_less(pivot, data[j]) != 0)
            {
                --j;
            }
            if (i > j)
            {
                break;
            }
            std::swap(data[i], data[j]);
            ++i;
            --j;
            if (i >= j)
            {
                break;
            }
        }
        if (start < j)
        {
            SortRange(start, j);
        }
        if (i < end)
        {
            SortRange(i, end);
        }
    }

    LessFn m_less = &DefaultLess;
};

using CSortedPtrArray = CSortedArray<void*>;

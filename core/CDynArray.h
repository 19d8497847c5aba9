#pragma once

#include "core/ArrayRules.h"
#include "core/CSerializable.h"
#include "core/CStream.h"
#include "core/TraceLog.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// The growable array: a contiguous block of elements with a count, a capacity and a growth step. Instances differ
// only in their element rule (see ArrayRules.h). Elements are moved between blocks without knowing it, so element
// types must not keep pointers to themselves.
template <class T, class Rule = CPlainRule<T>>
class CDynArray : public CSerializable
{
public:
    using ElementType = T;
    using RuleType = Rule;

    // Automatic growth: one eighth of the count, at least MinAutoStep and at most MaxAutoStep.
    static constexpr int32_t MinAutoStep = 4;
    static constexpr int32_t MaxAutoStep = 1024;
    // Largest growth step a stream may set: a damaged step must not make the next append allocate gigabytes.
    static constexpr int32_t MaxStoredStep = 65536;

    CDynArray() = default;
    CDynArray(const CDynArray& other) requires RuleCopiesElements<Rule> : CSerializable() { CopyFrom(other); }
    CDynArray(CDynArray&& other) noexcept : CSerializable() { Swap(other); }
    CDynArray& operator=(const CDynArray& other) requires RuleCopiesElements<Rule>
    {
        if (this != &other)
        {
            CopyFrom(other);
        }
        return *this;
    }
    CDynArray& operator=(CDynArray&& other) noexcept
    {
        if (this != &other)
        {
            SetSize(0, -1, 1);
            Swap(other);
        }
        return *this;
    }
    ~CDynArray() override { SetSize(0, -1, 1); }

    // Resizes to n elements. growBy -1 keeps the growth step, any other value replaces it (0: automatic); a step
    // that Load would refuse is clamped to 0..MaxStoredStep, so that Save never writes an array Load refuses.
    // n 0 with freeAll releases the block; otherwise the block never shrinks. A negative n changes nothing.
    void SetSize(int32_t n, int32_t growBy = -1, int freeAll = 1)
    {
        if (growBy != -1)
        {
            m_growBy = std::clamp(growBy, 0, MaxStoredStep);
        }
        if (n < 0)
        {
            return;
        }
        if (n == 0 && freeAll != 0)
        {
            Rule::Destroy(m_data, m_count);
            Free(m_data);
            m_data = nullptr;
            m_count = 0;
            m_capacity = 0;
            return;
        }
        if (m_data == nullptr)
        {
            if (n > 0)
            {
                m_data = Allocate(n);
                Rule::Construct(m_data, n);
            }
            m_count = n;
            m_capacity = n;
            return;
        }
        if (n <= m_capacity)
        {
            if (n > m_count)
            {
                Rule::Construct(m_data + m_count, n - m_count);
            }
            else if (n < m_count)
            {
                Rule::Destroy(m_data + n, m_count - n);
            }
            m_count = n;
            return;
        }
        int64_t capacity = static_cast<int64_t>(m_capacity) + NextStep();
        capacity = std::min<int64_t>(capacity, INT32_MAX);
        if (n > capacity)
        {
            capacity = n;
        }
        T* block = Allocate(static_cast<int32_t>(capacity));
        Relocate(block, m_data, m_count);
        Rule::Construct(block + m_count, n - m_count);
        Free(m_data);
        m_data = block;
        m_count = n;
        m_capacity = static_cast<int32_t>(capacity);
    }

    // Makes room for n elements without changing the count, so that n appends allocate nothing more. The growth
    // rule goes on from the larger capacity.
    void Reserve(int32_t n)
    {
        if (n <= m_capacity)
        {
            return;
        }
        T* block = Allocate(n);
        Relocate(block, m_data, m_count);
        Free(m_data);
        m_data = block;
        m_capacity = n;
    }

    int32_t GetSize() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetGrowBy() const { return m_growBy; }
    bool IsEmpty() const { return m_count == 0; }

    T* GetData() { return m_data; }
    const T* GetData() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

    // No bounds check in release builds: callers keep i within 0..count-1.
    T& operator[](int32_t i)
    {
        assert(i >= 0 && i < m_count);
        return m_data[i];
    }
    const T& operator[](int32_t i) const
    {
        assert(i >= 0 && i < m_count);
        return m_data[i];
    }
    T* ElementAt(int32_t i) { return &(*this)[i]; }
    const T* ElementAt(int32_t i) const { return &(*this)[i]; }

    // Stream form, for arrays whose element rule has one: the 32-bit count, the 32-bit growth step, then each
    // element. Loading replaces the growth step unless the stored one is -1, empties the array and appends the
    // elements one at a time, so the capacity follows the growth rule. A stored count of 0 or less gives an empty
    // array. A count larger than the stream can still deliver, a damaged step or a damaged element sets the
    // stream's failure state and leaves the array empty. Both answer 0 when the stream is in error afterwards, else 1.
    // Arrays without a stream form read and write nothing and answer 1.
    int Load(CStream& stream) override
    {
        if constexpr (RuleHasStreamForm<T, Rule>)
        {
            int32_t count = 0;
            int32_t step = 0;
            stream.ReadInt(count).ReadInt(step);
            SetSize(0, -1, 1);
            if (!stream.IsGood())
            {
                return 0;
            }
            if (step < -1 || step > MaxStoredStep)
            {
                TraceLog("Array refused: bad growth step %d\n", step);
                stream.SetState(CStream::StateFailure);
                return 0;
            }
            if (step != -1)
            {
                m_growBy = step;
            }
            if (count <= 0)
            {
                return 1;
            }
            if (!stream.CheckCount(count, Rule::StreamSize))
            {
                return 0;
            }
            for (int32_t i = 0; i < count; ++i)
            {
                SetSize(m_count + 1, -1, 1);
                Rule::Read(stream, m_data[m_count - 1]);
                if (!stream.IsGood())
                {
                    SetSize(0, -1, 1);
                    return 0;
                }
            }
            return 1;
        }
        else
        {
            return CSerializable::Load(stream);
        }
    }

    int Save(CStream& stream) override
    {
        if constexpr (RuleHasStreamForm<T, Rule>)
        {
            stream.WriteInt(m_count).WriteInt(m_growBy);
            for (int32_t i = 0; i < m_count && stream.IsGood(); ++i)
            {
                Rule::Write(stream, m_data[i]);
            }
            return stream.IsGood() ? 1 : 0;
        }
        else
        {
            return CSerializable::Save(stream);
        }
    }

    // Appends one element (the count grows by one by the growth rule); answers its index.
    int32_t Add(T value)
    {
        SetSize(m_count + 1, -1, 1);
        m_data[m_count - 1] = std::move(value);
        return m_count - 1;
    }

    // Inserts at index, moving the elements from there up by one; an index at or beyond the count grows the array
    // to index + 1 and stores the value there. A negative index changes nothing.
    void InsertAt(int32_t index, T value)
    {
        if (index < 0)
        {
            return;
        }
        if (index >= m_count)
        {
            SetSize(index + 1, -1, 1);
        }
        else
        {
            SetSize(m_count + 1, -1, 1);
            std::rotate(m_data + index, m_data + m_count - 1, m_data + m_count);
        }
        m_data[index] = std::move(value);
    }

    // Drops n elements from index by the element rule and moves the rest down; the block is kept. Parts out of
    // range are ignored.
    void RemoveAt(int32_t index, int32_t n = 1)
    {
        if (index < 0 || n <= 0 || index >= m_count)
        {
            return;
        }
        n = std::min(n, m_count - index);
        Rule::Destroy(m_data + index, n);
        Relocate(m_data + index, m_data + index + n, m_count - index - n);
        m_count -= n;
    }

    // Drops every element and frees the block.
    void RemoveAll() { SetSize(0, -1, 1); }

    // Index of the first element equal to value, or -1.
    int32_t Find(const T& value) const
    {
        for (int32_t i = 0; i < m_count; ++i)
        {
            if (m_data[i] == value)
            {
                return i;
            }
        }
        return -1;
    }

    void Swap(CDynArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_growBy, other.m_growBy);
    }

protected:
    int32_t NextStep() const
    {
        if (m_growBy != 0)
        {
            return m_growBy;
        }
        return std::clamp(m_count / 8, MinAutoStep, MaxAutoStep);
    }

private:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    // NOLINTNEXTLINE(bugprone-sizeof-expression): the element type may itself be a pointer
    static T* Allocate(int32_t n) { return static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(n))); }
    static void Free(T* block) { ::operator delete(static_cast<void*>(block)); }

    // Moves n elements to raw memory at to (below from or in another block), leaving raw memory behind.
    static void Relocate(T* to, T* from, int32_t n)
    {
        if (n <= 0)
        {
            return;
        }
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            // NOLINTNEXTLINE(bugprone-sizeof-expression): the element type may itself be a pointer
            std::memmove(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T) * static_cast<size_t>(n));
        }
        else
        {
            for (int32_t i = 0; i < n; ++i)
            {
                new (to + i) T(std::move(from[i]));
                from[i].~T();
            }
        }
    }

    void CopyFrom(const CDynArray& other)
    {
        SetSize(0, -1, 1);
        m_growBy = other.m_growBy;
        SetSize(other.m_count, -1, 1);
        for (int32_t i = 0; i < m_count; ++i)
        {
            m_data[i] = other.m_data[i];
        }
    }

    T* m_data = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growBy = 0;
};

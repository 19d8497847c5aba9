#pragma once

#include "core/CDynArray.h"
#include "core/CStream.h"
#include "core/TraceLog.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

// A member table of a side: a growable array whose saved form is the element count, the growth step and the
// elements (through the element rule). Saves are exchanged between peers, so a load trusts no count: one above
// MaxStoredCount, or more elements than the bytes left can hold, fails the stream with state 2 before anything is
// allocated, as does an element that fails to load (the table is then left empty).
template <class T, class Rule>
class TPlayerTable : public CDynArray<T, Rule>
{
public:
    static constexpr int32_t MaxStoredCount = 1 << 20;

    // The saved form of a table held as a constant (what Save writes).
    void SaveTo(CStream& stream) const
    {
        stream.WriteInt(this->GetSize()).WriteInt(this->GetGrowBy());
        for (int32_t i = 0; i < this->GetSize() && stream.IsGood(); ++i)
            Rule::Write(stream, (*this)[i]);
    }

    int Load(CStream& stream) override
    {
        int32_t count = 0;
        int32_t step = 0;
        stream.ReadInt(count).ReadInt(step);
        this->SetSize(0, -1, 1);
        if (!stream.IsGood())
            return 0;
        if (step < -1 || step > CDynArray<T, Rule>::MaxStoredStep)
            return Refuse(stream, "growth step", step);
        // A step of -1 keeps the table's own.
        if (step != -1)
            this->SetSize(0, step, 1);
        if (count <= 0)
            return 1;
        if (count > MaxStoredCount || static_cast<int64_t>(count) * Rule::StreamSize > stream.GetReadableBound())
            return Refuse(stream, "count", count);
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t at = this->GetSize();
            this->SetSize(at + 1, -1, 1);
            Rule::Read(stream, (*this)[at]);
            if (!stream.IsGood())
            {
                this->SetSize(0, -1, 1);
                stream.SetState(CStream::StateNotAllowed);
                return 0;
            }
        }
        return 1;
    }

private:
    static int Refuse(CStream& stream, const char* what, int32_t value)
    {
        TraceLog("Player table refused: bad %s %d\n", what, value);
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
};

// A member table kept in ascending order of its elements' keys, found by binary search. KeyOf(element) gives the
// key; its type gives the order: object-type ids (uint32_t) compare unsigned, command numbers and group keys
// (int32_t) signed.
template <class T, class Rule, class Key, Key (*KeyOf)(const T&)>
class TSortedPlayerTable : public TPlayerTable<T, Rule>
{
    static_assert(std::is_same_v<Key, int32_t> || std::is_same_v<Key, uint32_t>);

public:
    // The first element whose key is not less than key (the count when there is none).
    int32_t LowerBound(Key key) const
    {
        const T* found = std::lower_bound(this->begin(), this->end(), key,
                                          [](const T& element, Key sought) { return KeyOf(element) < sought; });
        return static_cast<int32_t>(found - this->begin());
    }
    // The index of the element with that key, or -1.
    int32_t FindExact(Key key) const
    {
        const int32_t at = LowerBound(key);
        return at < this->GetSize() && KeyOf((*this)[at]) == key ? at : -1;
    }
    // Inserts at the lower bound of the element's key, ahead of any equal key; answers the index.
    int32_t Insert(T value)
    {
        const int32_t at = LowerBound(KeyOf(value));
        this->InsertAt(at, std::move(value));
        return at;
    }
    bool IsSorted() const
    {
        return std::is_sorted(this->begin(), this->end(), [](const T& a, const T& b) { return KeyOf(a) < KeyOf(b); });
    }

    // A damaged save can hold any order, and a key whose record the database lacks reads as -1: the order is checked
    // after a load and, when broken, made again (stably, so equal keys keep their saved order).
    int Load(CStream& stream) override
    {
        const int result = TPlayerTable<T, Rule>::Load(stream);
        if (!IsSorted())
        {
            TraceLog("Player table loaded out of order: sorted again\n");
            std::stable_sort(this->begin(), this->end(), [](const T& a, const T& b) { return KeyOf(a) < KeyOf(b); });
        }
        return result;
    }
};

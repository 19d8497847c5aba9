#pragma once

#include "ai/AIStreams.h"
#include "core/ArrayRules.h"
#include "core/CDynArray.h"
#include "core/CStream.h"

#include <cstdint>
#include <utility>

// A table of the computer player's records: the growable array's growth rule, each new slot holding the record's
// default (its default constructor), records moved (never copied) when the block grows, and each record releasing
// what it owns (lists, counted references) when it is dropped.
//
// Stream form: int32 count, int32 growth step (-1 keeps the table's own), then each record's own form
// (T::Save / T::Load; T::MinStreamBytes is the least a record takes). Loading drops the old records first; a count
// the stream cannot hold is refused (state 2, see aistream). Load and Save answer 1 and leave failures to the
// stream's state.
template <class T>
class CAITable : public CDynArray<T, CConstructedRule<T>>
{
public:
    using Base = CDynArray<T, CConstructedRule<T>>;

    int Load(CStream& stream) override
    {
        int32_t count = 0;
        int32_t growBy = -1;
        const bool accepted = aistream::ReadListHeader(stream, T::MinStreamBytes, count, growBy, T::ListName);
        this->SetSize(0, accepted ? growBy : -1, 1);
        for (int32_t i = 0; accepted && i < count; ++i)
        {
            const int32_t n = this->GetSize();
            this->SetSize(n + 1, -1, 1);
            (*this)[n].Load(stream);
            if (!stream.IsGood())
            {
                this->SetSize(n, -1, 1);
                break;
            }
        }
        return 1;
    }

    int Save(CStream& stream) override
    {
        stream.WriteInt(this->GetSize()).WriteInt(this->GetGrowBy());
        for (const T& record : *this)
            record.Save(stream);
        return 1;
    }
};

// A table kept in the order of Less (a comes before b when Less(a, b) is not 0), searched by bisection.
template <class T, int (*Less)(const T&, const T&)>
class CAISortedTable : public CAITable<T>
{
public:
    // The first index whose record does not come before key (the count when every one does).
    int32_t LowerBound(const T& key) const
    {
        int32_t lo = 0;
        int32_t hi = this->GetSize();
        while (lo < hi)
        {
            const int32_t mid = (lo + hi) / 2;
            if (Less((*this)[mid], key) != 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // The index of a record equal to key in the order, or -1.
    int32_t Find(const T& key) const
    {
        const int32_t lo = LowerBound(key);
        return lo < this->GetSize() && Less(key, (*this)[lo]) == 0 ? lo : -1;
    }

    // Inserts a copy of the record before the first one that does not come before it (so before equal keys);
    // answers its index. The records after it move up one slot, keeping what they hold.
    int32_t InsertSorted(const T& record)
    {
        T copy(record);
        const int32_t lo = LowerBound(copy);
        const int32_t count = this->GetSize();
        this->SetSize(count + 1, -1, 1);
        if (lo < count)
        {
            T* data = this->GetData();
            for (int32_t i = count; i > lo; --i)
                data[i] = std::move(data[i - 1]);
        }
        (*this)[lo] = std::move(copy);
        return lo;
    }
};

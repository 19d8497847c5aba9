#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// A map from pointers or nonzero integers to small values, in one array with open addressing: the object archives
// look up every reference they write or read, often hundreds of thousands per file, and a node per entry made that
// bookkeeping cost more than the compression. The zero key (a null pointer, identity 0) cannot be stored. Nothing
// iterates the map, so its order never reaches a file.
template <class Key, class Value>
class TFlatIdMap
{
public:
    TFlatIdMap() = default;
    TFlatIdMap(const TFlatIdMap&) = delete;
    TFlatIdMap& operator=(const TFlatIdMap&) = delete;
    ~TFlatIdMap()
    {
        // A large array is kept, cleared, for the next large map of the thread: fresh memory costs a page fault per
        // page, which made growing the table of a big save cost as much as filling it.
        if (m_slots.size() < KeptMinimum || m_slots.size() <= Spare().size())
            return;
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
        Spare().swap(m_slots);
    }

    // The value of key, or null.
    Value* Find(Key key)
    {
        if (m_count == 0 || key == Key{})
            return nullptr;
        for (size_t slot = Home(key);; slot = (slot + 1) & m_mask)
        {
            if (m_slots[slot].key == key)
                return &m_slots[slot].value;
            if (m_slots[slot].key == Key{})
                return nullptr;
        }
    }

    // The entry of key and whether it was added (with value) just now. Adding may move every entry: pointers from
    // earlier calls are then stale. The zero key gets a scratch entry outside the table.
    std::pair<Value*, bool> TryEmplace(Key key, Value value)
    {
        if (key == Key{})
        {
            m_scratch = value;
            return {&m_scratch, false};
        }
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        size_t slot = Home(key);
        for (; m_slots[slot].key != Key{}; slot = (slot + 1) & m_mask)
        {
            if (m_slots[slot].key == key)
                return {&m_slots[slot].value, false};
        }
        m_slots[slot] = {key, value};
        ++m_count;
        return {&m_slots[slot].value, true};
    }

    Value& operator[](Key key) { return *TryEmplace(key, Value{}).first; }

    void Erase(Key key)
    {
        if (m_count == 0 || key == Key{})
            return;
        size_t slot = Home(key);
        while (m_slots[slot].key != key)
        {
            if (m_slots[slot].key == Key{})
                return;
            slot = (slot + 1) & m_mask;
        }
        // Entries after the hole move back into it when their home lies at or before it, so that every probe
        // sequence stays unbroken.
        size_t hole = slot;
        for (size_t next = (hole + 1) & m_mask; m_slots[next].key != Key{}; next = (next + 1) & m_mask)
        {
            const size_t home = Home(m_slots[next].key);
            if (((next - home) & m_mask) >= ((next - hole) & m_mask))
            {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{};
        --m_count;
    }

    // Starts loading the entry where key is looked for first.
    void Prefetch(Key key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[Home(key)]);
    }

    size_t Size() const { return m_count; }

private:
    size_t Home(Key key) const
    {
        constexpr uint64_t Golden = 0x9E3779B97F4A7C15ull;
        if constexpr (std::is_pointer_v<Key>)
        {
            // Fibonacci hashing: the top bits of the product spread aligned addresses.
            return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * Golden) >> m_shift) & m_mask;
        }
        else
        {
            // Numbers given in order (identities) stay in order, so that a file's references mostly find their
            // entries next to the previous one; the bits above the table's size are mixed in.
            const auto bits = static_cast<uint64_t>(key);
            return static_cast<size_t>(bits + (bits >> (64 - m_shift)) * Golden) & m_mask;
        }
    }

    void Grow()
    {
        size_t capacity = m_slots.empty() ? 64 : m_slots.size() * 2;
        std::vector<Slot> old;
        std::vector<Slot>& spare = Spare();
        if (capacity >= KeptMinimum && spare.size() >= capacity)
        {
            capacity = spare.size();
            old.swap(spare);
        }
        else
            old.resize(capacity);
        std::swap(old, m_slots);
        m_mask = capacity - 1;
        m_shift = 64 - std::countr_zero(capacity);
        for (const Slot& entry : old)
        {
            if (entry.key == Key{})
                continue;
            size_t slot = Home(entry.key);
            while (m_slots[slot].key != Key{})
                slot = (slot + 1) & m_mask;
            m_slots[slot] = entry;
        }
    }

    struct Slot
    {
        Key key{};
        Value value{};
    };

    static constexpr size_t KeptMinimum = 4096;

    static std::vector<Slot>& Spare()
    {
        static thread_local std::vector<Slot> spare;
        return spare;
    }

    std::vector<Slot> m_slots;
    Value m_scratch{};
    size_t m_count = 0;
    size_t m_mask = 0;
    int m_shift = 64;
};

#pragma once

#include "core/BlockList.h"
#include "core/CGuid.h"
#include "core/CSerializable.h"
#include "core/Hash.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// The look-up table of the program: a fixed table of bucket chains whose nodes come from blocks of block-size
// nodes, recycled through a free list. The bucket count is fixed when the table is first allocated (17 unless the
// owner sets another before the first insertion); within a bucket the newest key comes first. Keys and values are
// destroyed by their own C++ rules (strings released, holders released) when an entry is removed. Maps are not
// saved by themselves: Load and Save keep the defaults.
//
// KeyTraits gives: Arg (the type look-ups take), Hash(Arg), Equal(const Key&, Arg).
template <class Key, class Value, class KeyTraits>
class CHashMap : public CSerializable
{
public:
    using KeyArg = typename KeyTraits::Arg;

    static constexpr uint32_t DefaultBucketCount = 17;
    static constexpr int32_t DefaultBlockSize = 10;

    CHashMap() = default;
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;
    ~CHashMap() override { RemoveAll(); }

    // Sets the bucket count and allocates the bucket table. Entries already present move to their new buckets.
    // A count of 0 is refused.
    void InitHashTable(uint32_t buckets)
    {
        if (buckets == 0)
        {
            return;
        }
        Node** table = NewTable(buckets);
        for (uint32_t b = 0; b < m_bucketCount && m_table != nullptr; ++b)
        {
            for (Node* node = m_table[b]; node != nullptr;)
            {
                Node* next = node->next;
                node->bucket = KeyTraits::Hash(node->GetKey()) % buckets;
                node->next = table[node->bucket];
                table[node->bucket] = node;
                node = next;
            }
        }
        delete[] m_table;
        m_table = table;
        m_bucketCount = buckets;
    }

    // Number of nodes allocated at a time; takes effect for the next block. Values below 1 are refused.
    void SetBlockSize(int32_t nodes)
    {
        if (nodes > 0)
        {
            m_blockSize = nodes;
        }
    }

    uint32_t GetHashTableSize() const { return m_bucketCount; }
    int32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Whether the bucket table exists (it is made by the first insertion and freed when the map empties).
    bool HasHashTable() const { return m_table != nullptr; }
    // Number of node blocks allocated.
    int32_t GetBlockCount() const
    {
        int32_t blocks = 0;
        for (const CBlockLink* block = m_blocks; block != nullptr; block = block->next)
        {
            ++blocks;
        }
        return blocks;
    }

    // The value stored under key, or null.
    Value* Find(KeyArg key)
    {
        Node* node = FindNode(key);
        return node != nullptr ? &node->GetValue() : nullptr;
    }
    const Value* Find(KeyArg key) const { return const_cast<CHashMap*>(this)->Find(key); }

    // Answers true and copies the value out when key is present; leaves out alone otherwise.
    bool Lookup(KeyArg key, Value& out) const
    {
        const Value* value = Find(key);
        if (value == nullptr)
        {
            return false;
        }
        out = *value;
        return true;
    }

    // The value under key, or fallback (name tables of integers answer -1 for an absent key).
    Value LookupOr(KeyArg key, Value fallback) const
    {
        const Value* value = Find(key);
        return value != nullptr ? *value : fallback;
    }

    // The value slot of key, made (zero or empty) when the key is absent.
    Value& operator[](KeyArg key)
    {
        uint32_t bucket = KeyTraits::Hash(key) % m_bucketCount;
        if (m_table != nullptr)
        {
            for (Node* node = m_table[bucket]; node != nullptr; node = node->next)
            {
                if (KeyTraits::Equal(node->GetKey(), key))
                {
                    return node->GetValue();
                }
            }
        }
        else
        {
            m_table = NewTable(m_bucketCount);
        }
        Node* node = NewNode(key);
        node->bucket = bucket;
        node->next = m_table[bucket];
        m_table[bucket] = node;
        return node->GetValue();
    }

    void SetAt(KeyArg key, Value value) { (*this)[key] = std::move(value); }

    // Removes key's entry; answers false when it is absent. Removing the last entry clears the map as RemoveAll.
    bool RemoveKey(KeyArg key)
    {
        if (m_table == nullptr)
        {
            return false;
        }
        Node** link = &m_table[KeyTraits::Hash(key) % m_bucketCount];
        for (Node* node = *link; node != nullptr; link = &node->next, node = node->next)
        {
            if (KeyTraits::Equal(node->GetKey(), key))
            {
                *link = node->next;
                FreeNode(node);
                if (m_count == 0)
                {
                    RemoveAll();
                }
                return true;
            }
        }
        return false;
    }

    // Destroys every entry and frees the bucket table and every node block; the bucket count stays.
    void RemoveAll()
    {
        if (m_table != nullptr)
        {
            for (uint32_t b = 0; b < m_bucketCount; ++b)
            {
                for (Node* node = m_table[b]; node != nullptr; node = node->next)
                {
                    node->GetKey().~Key();
                    node->GetValue().~Value();
                }
            }
            delete[] m_table;
            m_table = nullptr;
        }
        m_count = 0;
        m_freeList = nullptr;
        BlockListFree(m_blocks);
        m_blocks = nullptr;
    }

    // Calls f(key, value) for every entry, bucket by bucket, newest first within a bucket. f must not change the
    // map.
    template <class F>
    void ForEach(F&& f)
    {
        for (uint32_t b = 0; b < m_bucketCount && m_table != nullptr; ++b)
        {
            for (Node* node = m_table[b]; node != nullptr; node = node->next)
            {
                f(static_cast<const Key&>(node->GetKey()), node->GetValue());
            }
        }
    }
    template <class F>
    void ForEach(F&& f) const
    {
        const_cast<CHashMap*>(this)->ForEach([&f](const Key& key, Value& value)
                                             { f(key, static_cast<const Value&>(value)); });
    }

private:
    struct Node
    {
        Node* next;
        uint32_t bucket;
        alignas(Key) unsigned char key[sizeof(Key)];
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the value type may itself be a pointer
        alignas(Value) unsigned char value[sizeof(Value)];

        Key& GetKey() { return *std::launder(reinterpret_cast<Key*>(key)); }
        Value& GetValue() { return *std::launder(reinterpret_cast<Value*>(value)); }
    };

    static Node** NewTable(uint32_t buckets)
    {
        Node** table = new Node*[buckets];
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the element type may itself be a pointer
        std::memset(static_cast<void*>(table), 0, sizeof(Node*) * buckets);
        return table;
    }

    Node* FindNode(KeyArg key)
    {
        if (m_table == nullptr)
        {
            return nullptr;
        }
        for (Node* node = m_table[KeyTraits::Hash(key) % m_bucketCount]; node != nullptr; node = node->next)
        {
            if (KeyTraits::Equal(node->GetKey(), key))
            {
                return node;
            }
        }
        return nullptr;
    }

    // Takes a free node (a new block when none is left, its nodes handed out in address order) and constructs its
    // key from key and its value empty.
    Node* NewNode(KeyArg key)
    {
        if (m_freeList == nullptr)
        {
            CBlockLink* block = BlockListAlloc(m_blocks, m_blockSize, sizeof(Node));
            Node* nodes = static_cast<Node*>(block->Data());
            for (int32_t i = m_blockSize - 1; i >= 0; --i)
            {
                nodes[i].next = m_freeList;
                m_freeList = &nodes[i];
            }
        }
        Node* node = m_freeList;
        m_freeList = node->next;
        ++m_count;
        std::memset(node->key, 0, sizeof(node->key));
        std::memset(node->value, 0, sizeof(node->value));
        new (node->key) Key(key);
        new (node->value) Value();
        return node;
    }

    void FreeNode(Node* node)
    {
        node->GetKey().~Key();
        node->GetValue().~Value();
        node->next = m_freeList;
        m_freeList = node;
        --m_count;
    }

    Node** m_table = nullptr;
    uint32_t m_bucketCount = DefaultBucketCount;
    int32_t m_count = 0;
    Node* m_freeList = nullptr;
    CBlockLink* m_blocks = nullptr;
    int32_t m_blockSize = DefaultBlockSize;
};

// Integer keys of any width up to 32 bits, hashed as unsigned values shifted right by 4.
template <class Int>
struct CIntKeyTraits
{
    using Arg = Int;
    static uint32_t Hash(Int key)
    {
        return HashInt(static_cast<uint32_t>(static_cast<std::make_unsigned_t<Int>>(key)));
    }
    static bool Equal(Int a, Int b) { return a == b; }
};

struct CGuidKeyTraits
{
    using Arg = const CGuid&;
    static uint32_t Hash(const CGuid& key) { return HashGuid(key); }
    static bool Equal(const CGuid& a, const CGuid& b) { return a == b; }
};

// Object addresses as keys (in memory only: addresses are never stored). Both halves of a 64-bit address count.
struct CPtrKeyTraits
{
    using Arg = const void*;
    static uint32_t Hash(const void* key)
    {
        uint64_t address = reinterpret_cast<uintptr_t>(key);
        return static_cast<uint32_t>(address >> 4) ^ static_cast<uint32_t>(address >> 36);
    }
    static bool Equal(const void* a, const void* b) { return a == b; }
};

template <class Value>
using CIntMap = CHashMap<int32_t, Value, CIntKeyTraits<int32_t>>;
template <class Value>
using CUIntMap = CHashMap<uint32_t, Value, CIntKeyTraits<uint32_t>>;
template <class Value>
using CWordMap = CHashMap<uint16_t, Value, CIntKeyTraits<uint16_t>>;
template <class Value>
using CGuidMap = CHashMap<CGuid, Value, CGuidKeyTraits>;
template <class Value>
using CPtrMap = CHashMap<const void*, Value, CPtrKeyTraits>;

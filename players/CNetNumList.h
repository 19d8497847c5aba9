#pragma once

#include <cstdint>

// A growable list of network numbers: the selections that command packets describe. Capacity only grows; a
// steady game allocates nothing per command.
class CNetNumList
{
public:
    CNetNumList() = default;
    ~CNetNumList();
    CNetNumList(const CNetNumList&) = delete;
    CNetNumList& operator=(const CNetNumList&) = delete;

    // Copies another list (reallocated to exactly its count when the capacity is too small).
    void Assign(const CNetNumList& other);
    // Replaces the list by the values; a count of 0 empties it.
    void SetFrom(const int32_t* values, int32_t count);
    // Appends the values; the capacity grows to exactly the new count.
    void Append(const int32_t* values, int32_t count);
    // Drops one element per given value, keeping the order of the rest.
    void RemoveValues(const int32_t* values, int32_t count);
    // Appends one value; the capacity grows by 10 when full.
    void Push(int32_t value);
    void Clear() { m_nCount = 0; }

    int32_t GetCount() const { return m_nCount; }
    int32_t GetCapacity() const { return m_nCapacity; }
    const int32_t* GetData() const { return m_pData; }
    int32_t operator[](int32_t index) const { return m_pData[index]; }
    bool Equals(const CNetNumList& other) const;

private:
    void Reserve(int32_t capacity);

    int32_t m_nCapacity = 0;
    int32_t m_nCount = 0;
    int32_t* m_pData = nullptr;
};

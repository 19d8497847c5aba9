/*
 * Keeps numbers packed in one buffer whose first m_nCount slots are in use. The methods that add
 * values grow the buffer through Reserve before they write. Removing or emptying just lowers the
 * count, so the buffer stays for the next use.
 */
#include "players/CNetNumList.h"

#include <algorithm>
#include <vector>

CNetNumList::~CNetNumList()
{
    delete[] m_pData;
}

void CNetNumList::Reserve(int32_t capacity)
{
    if (capacity <= m_nCapacity)
        return;
    auto* data = new int32_t[static_cast<size_t>(capacity)]();
    if (m_nCount > 0)
        std::copy(m_pData, m_pData + m_nCount, data);
    delete[] m_pData;
    m_pData = data;
    m_nCapacity = capacity;
}

void CNetNumList::Assign(const CNetNumList& other)
{
    if (&other == this)
        return;
    SetFrom(other.m_pData, other.m_nCount);
}

void CNetNumList::SetFrom(const int32_t* values, int32_t count)
{
    // Zeroing first leaves an empty list on null or empty input and gives Reserve no old values to
    // copy.
    m_nCount = 0;
    if (values == nullptr || count <= 0)
        return;
    Reserve(count);
    std::copy(values, values + count, m_pData);
    m_nCount = count;
}

void CNetNumList::Append(const int32_t* values, int32_t count)
{
    if (values == nullptr || count <= 0)
        return;
    Reserve(m_nCount + count);
    std::copy(values, values + count, m_pData + m_nCount);
    m_nCount += count;
}

void CNetNumList::RemoveValues(const int32_t* values, int32_t count)
{
    if (values == nullptr || count <= 0 || m_nCount == 0)
        return;
    // Grown when too small and kept, like the list itself.
    static thread_local std::vector<int32_t> scratch;
    scratch.assign(values, values + count);
    int32_t kept = 0;
    for (int32_t i = 0; i < m_nCount; ++i)
    {
        const int32_t value = m_pData[i];
        auto found = std::find(scratch.begin(), scratch.end(), value);
        // A match uses up one entry of the scratch copy, so duplicates count: {5, 7, 5, 9} without
        // {5, 9} leaves {7, 5}.
        if (found != scratch.end())
        {
            *found = scratch.back();
            scratch.pop_back();
            continue;
        }
        m_pData[kept++] = value;
    }
    m_nCount = kept;
}

void CNetNumList::Push(int32_t value)
{
    if (m_nCount == m_nCapacity)
        Reserve(m_nCapacity + 10);
    m_pData[m_nCount++] = value;
}

bool CNetNumList::Equals(const CNetNumList& other) const
{
    return m_nCount == other.m_nCount && std::equal(m_pData, m_pData + m_nCount, other.m_pData);
}

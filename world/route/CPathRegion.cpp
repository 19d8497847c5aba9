#include "world/route/CPathRegion.h"

#include "objects/CObjectPoolBase.h"

#include <new>

namespace
{

// Never destroyed: regions still held when the program ends (by routes of objects that outlive the world) are
// released after every static destructor may have run, and their blocks stay valid until then.
CObjectPoolBase& RegionPool()
{
    static CObjectPoolBase& pool = *new CObjectPoolBase(static_cast<int32_t>(sizeof(CPathRegion)), 0);
    return pool;
}

} // namespace

void* CPathRegion::operator new(size_t size)
{
    void* block = size == sizeof(CPathRegion) ? RegionPool().Alloc() : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CPathRegion::operator delete(void* block)
{
    if (block != nullptr)
        RegionPool().Free(block);
}

CPathRegion::~CPathRegion()
{
    Dismantle();
}

void CPathRegion::AddLink(CPathRegion* other, uint16_t word)
{
    other->AddRef();
    m_links.push_back(other);
    m_words.push_back(word);
}

void CPathRegion::RemoveLinkAt(int32_t i)
{
    CPathRegion* other = m_links[static_cast<size_t>(i)];
    m_links.erase(m_links.begin() + i);
    m_words.erase(m_words.begin() + i);
    other->Release();
}

bool CPathRegion::RemoveLastLinkTo(const CPathRegion* other)
{
    for (int32_t i = GetLinkCount() - 1; i >= 0; --i)
    {
        if (m_links[static_cast<size_t>(i)] == other)
        {
            RemoveLinkAt(i);
            return true;
        }
    }
    return false;
}

void CPathRegion::Dismantle()
{
    m_flags &= static_cast<uint8_t>(~FlagLive);
    // Holds this region while its neighbours let go of it.
    AddRef();
    while (!m_links.empty())
    {
        const int32_t last = GetLinkCount() - 1;
        m_links[static_cast<size_t>(last)]->RemoveLastLinkTo(this);
        RemoveLinkAt(last);
    }
    --m_refCount;
}

void CPathRegion::SetLinkBlocked(int32_t index, int32_t flag)
{
    if (index < 0 || index >= GetLinkCount())
        return;
    uint16_t& word = m_words[static_cast<size_t>(index)];
    word = flag != 0 ? static_cast<uint16_t>(word | LinkBlocked) : static_cast<uint16_t>(word & ~LinkBlocked);
}

int32_t CPathRegion::FindLink(const CPathRegion* other) const
{
    for (int32_t i = GetLinkCount() - 1; i >= 0; --i)
    {
        if (m_links[static_cast<size_t>(i)] == other)
            return i;
    }
    return 0;
}

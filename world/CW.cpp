#include "world/CW.h"

#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"

#include <atomic>

namespace
{

std::atomic<bool> s_readingLevelObjects{false};

} // namespace

CW::CW() = default;

CW::~CW()
{
    CW::Unlink();
}

uint32_t CW::GetClassId() const
{
    return ClassIds::W;
}

uint32_t CW::Unlink()
{
    // The grid's references go; objects that nothing else holds go with them.
    while (m_grid.GetSize() > 0)
    {
        CGeneric* object = m_grid[m_grid.GetSize() - 1];
        m_grid.RemoveAt(m_grid.GetSize() - 1);
        if (auto* mapObject = dynamic_cast<CMapObject*>(object))
            mapObject->ForgetGridWorld(this);
        object->Release();
    }
    return CRefObject::Unlink();
}

void CW::Step(uint32_t)
{
    ++m_tickCount;
}

int32_t CW::GetTypeReplacement(int32_t typeId, int32_t& replacement) const
{
    return m_replacements.Lookup(typeId, replacement) ? 1 : 0;
}

void CW::SetTypeReplacement(int32_t typeId, int32_t replacement)
{
    m_replacements.SetAt(typeId, replacement);
}

void CW::AddObjectToGrid(CGeneric* object, int32_t, int32_t)
{
    if (object == nullptr)
        return;
    object->AddRef();
    m_grid.Add(object);
}

void CW::RemoveObjectFromGrid(CGeneric* object, int32_t, int32_t)
{
    const int32_t index = m_grid.Find(object);
    if (index < 0)
        return;
    m_grid.RemoveAt(index);
    object->Release();
}

bool CW::IsReadingLevelObjects()
{
    return s_readingLevelObjects;
}

void CW::SetReadingLevelObjects(bool reading)
{
    s_readingLevelObjects = reading;
}

#include "objects/CClassRegistry.h"

#include "core/CSerializable.h"
#include "core/TraceLog.h"

CClassRegistry& CClassRegistry::Program()
{
    static CClassRegistry registry;
    return registry;
}

bool CClassRegistry::Register(const CClassInfo& info)
{
    if (info.classId == 0 || !info.create || !info.release || Find(info.classId))
    {
        TraceLog("class registry: class 0x%x refused\n", info.classId);
        return false;
    }
    m_byId[info.classId] = m_classes.size();
    m_classes.push_back(info);
    return true;
}

bool CClassRegistry::RegisterTable(const CClassInfo* table, int32_t count)
{
    bool all = true;
    for (int32_t i = 0; i < count; ++i)
        all = Register(table[i]) && all;
    return all;
}

const CClassInfo* CClassRegistry::Find(uint32_t classId) const
{
    // The class found last on this thread is tried first: a load asks for the same class many times in a row. An id
    // is registered once, so a class of that id at the remembered place is the one the map would find.
    static thread_local size_t t_lastFound = 0;
    if (t_lastFound < m_classes.size() && m_classes[t_lastFound].classId == classId)
        return &m_classes[t_lastFound];
    const auto found = m_byId.find(classId);
    if (found == m_byId.end())
        return nullptr;
    t_lastFound = found->second;
    return &m_classes[found->second];
}

CSerializable* CClassRegistry::CreateObject(uint32_t classId) const
{
    const CClassInfo* info = Find(classId);
    return info ? info->create() : nullptr;
}

bool CClassRegistry::IsRegistered(uint32_t classId) const
{
    return Find(classId) != nullptr;
}

void CClassRegistry::ReleaseObject(CSerializable* object) const
{
    if (!object)
        return;
    const CClassInfo* info = Find(object->GetClassId());
    if (info)
        info->release(object);
    else
        delete object;
}

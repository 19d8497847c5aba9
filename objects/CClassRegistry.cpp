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
    const auto found = m_byId.find(classId);
    return found != m_byId.end() ? &m_classes[found->second] : nullptr;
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

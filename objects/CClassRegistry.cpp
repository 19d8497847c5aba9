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
    if (classId == 0)
        return nullptr;
    for (const CClassInfo& info : m_classes)
    {
        if (info.classId == classId)
            return &info;
    }
    return nullptr;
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

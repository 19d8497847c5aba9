#pragma once

#include "core/CClassFactory.h"
#include "objects/CClassInfo.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The classes that can be created by class id. The start-up sequence registers them from one explicit, ordered
// table before any thread starts; afterwards the registry is only read, without a lock.
class CClassRegistry : public CClassFactory
{
public:
    // The program's registry, which the start-up sequence fills and installs as the archives' default factory.
    static CClassRegistry& Program();

    // Adds a class; refused (false, with a trace line) for id 0, an id already registered or no create function.
    bool Register(const CClassInfo& info);
    // Registers a table in order; false when any entry was refused.
    bool RegisterTable(const CClassInfo* table, int32_t count);

    const CClassInfo* Find(uint32_t classId) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_classes.size()); }

    // A new object of a registered class, or null for an unknown id.
    CSerializable* CreateObjectById(uint32_t classId) const { return CreateObject(classId); }

    CSerializable* CreateObject(uint32_t classId) const override;
    bool IsRegistered(uint32_t classId) const override;
    void ReleaseObject(CSerializable* object) const override;

private:
    std::vector<CClassInfo> m_classes;           // in registration order
    std::unordered_map<uint32_t, size_t> m_byId; // class id -> index into m_classes
};

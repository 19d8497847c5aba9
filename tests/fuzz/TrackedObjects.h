// Counted objects a harness lets an archive make from arbitrary bytes. Their stored counts are whatever the bytes
// say, so their own counting cannot be trusted to free them: every one made is tracked until it dies, and the
// harness deletes the ones still alive once it knows which references really hold them.
#pragma once

#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

namespace fuzzsupport
{

inline std::set<CRefObject*>& TrackedObjects()
{
    static std::set<CRefObject*> live;
    return live;
}

template <uint32_t Id>
class TrackedObject : public CRefObject
{
public:
    static constexpr uint32_t ClassId = Id;
    TrackedObject() { TrackedObjects().insert(this); }
    ~TrackedObject() override { TrackedObjects().erase(this); }
    uint32_t GetClassId() const override { return ClassId; }
    void SetCount(int32_t count) { m_refCount = count; }
};

// Makes T, the one class the bytes may name.
template <class T>
class TrackedFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        return classId == T::ClassId ? new T : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == T::ClassId; }
    void ReleaseObject(CSerializable* object) const override { delete object; }
};

// Runs read on an object archive over a copy of the bytes whose factory makes T.
template <class T, class Read>
void ReadTrackedArchive(const uint8_t* data, size_t size, Read&& read)
{
    TrackedFactory<T> factory;
    int32_t length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size != 0)
        std::memcpy(buffer, data, size);
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        read(archive);
    }
    delete[] buffer;
}

} // namespace fuzzsupport

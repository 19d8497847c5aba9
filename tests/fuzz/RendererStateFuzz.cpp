// Reads the frame renderer's record of a saved game from arbitrary bytes: whatever the record names, the load keeps
// no object.
#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"
#include "graphics/frame/FrameEffects.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

namespace
{

std::set<CRefObject*>& LiveObjects()
{
    static std::set<CRefObject*> live;
    return live;
}

// An object as the record names them (selection, followed objects, the picked item).
class FuzzObject : public CRefObject
{
public:
    static constexpr uint32_t ClassId = 0x7A02;
    FuzzObject() { LiveObjects().insert(this); }
    ~FuzzObject() override { LiveObjects().erase(this); }
    uint32_t GetClassId() const override { return ClassId; }
};

class FuzzFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        return classId == FuzzObject::ClassId ? new FuzzObject : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == FuzzObject::ClassId; }
    void ReleaseObject(CSerializable* object) const override { delete object; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FuzzFactory factory;
    int32_t length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size != 0)
        std::memcpy(buffer, data, size);
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        GraphLoadState(archive);
    }
    delete[] buffer;
    // The load lets go of what it read: an object still alive here is one an archive reference held back, which
    // the load must not keep either.
    const std::set<CRefObject*> live = LiveObjects();
    for (CRefObject* object : live)
        delete object;
    return 0;
}

// Reads saved cameras from arbitrary bytes into a fixed set of cameras, then lets them step.
#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

namespace
{

std::set<CRefObject*>& LiveObjects()
{
    static std::set<CRefObject*> live;
    return live;
}

// An object as saved games write followed objects; its count is whatever the bytes say until the harness sets it
// to the references that really hold it.
class FuzzObject : public CRefObject
{
public:
    static constexpr uint32_t ClassId = 0x7A01;
    FuzzObject() { LiveObjects().insert(this); }
    ~FuzzObject() override { LiveObjects().erase(this); }
    uint32_t GetClassId() const override { return ClassId; }
    void SetCount(int32_t count) { m_refCount = count; }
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

// The first byte picks the whole load or the load of one world's cameras.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    InitMathTables();
    ResetProjection();
    CProjection::SetGameState(1);
    const int32_t worlds[] = {0, 0, 1, 3, -1};
    for (int32_t world : worlds)
        CProjection::GetCamera(CProjection::AddCamera())->world = world;

    const uint8_t mode = data[0];
    ++data;
    --size;
    FuzzFactory factory;
    int32_t length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size)
        std::memcpy(buffer, data, size);
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        if (mode % 5 == 4)
            CProjection::Load(archive);
        else
            CProjection::LoadWorld(archive, mode % 5 - 1);
    }
    delete[] buffer;
    CProjection::Step();
    CProjection::TickCameras();

    std::map<CRefObject*, int32_t> held;
    for (int32_t i = 0; i < CProjection::GetCameraCount(); ++i)
    {
        if (CRefObject* followed = CProjection::GetCamera(i)->GetFollowed())
            ++held[followed];
    }
    const std::set<CRefObject*> live = LiveObjects();
    for (CRefObject* object : live)
    {
        if (held.count(object) == 0)
            delete object;
        else
            static_cast<FuzzObject*>(object)->SetCount(held[object]);
    }
    ResetProjection();
    return 0;
}

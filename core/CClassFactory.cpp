/*
 * Writes class ids to a stream and turns them back into objects through the virtual methods of a
 * concrete factory.
 */
#include "core/CClassFactory.h"

#include "core/CSerializable.h"
#include "core/CStream.h"

namespace
{

// Only borrowed: nothing here deletes it, so an installed factory must outlive its use.
const CClassFactory* g_defaultFactory = nullptr;

} // namespace

CClassFactory::~CClassFactory() = default;

int32_t CClassFactory::WriteClassId(CStream& stream, CSerializable& object) const
{
    const uint32_t classId = object.GetClassId();
    // Both cases leave before the stream is touched.
    if (classId == 0 || !IsRegistered(classId))
        return 0;
    stream.WriteUInt(classId);
    return stream.IsGood() ? 1 : 0;
}

CSerializable* CClassFactory::ReadAndCreateObject(CStream& stream) const
{
    uint32_t classId = 0;
    stream.ReadUInt(classId);
    if (!stream.IsGood())
        return nullptr;
    return CreateObject(classId);
}

const CClassFactory* CClassFactory::GetDefault()
{
    return g_defaultFactory;
}

void CClassFactory::SetDefault(const CClassFactory* factory)
{
    g_defaultFactory = factory;
}

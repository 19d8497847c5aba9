#include "core/CRefObject.h"

#include "core/CStream.h"
#include "core/ReferenceResetFlag.h"

namespace
{

// Held as the count while a dying object unlinks, so that a reference taken and dropped again by the links being
// released cannot delete the object a second time.
constexpr int32_t kDyingCount = 0x3fffffff;

} // namespace

int CRefObject::Load(CStream& stream)
{
    stream.ReadUInt(m_flags);
    NoteUnlinked();
    stream.ReadInt(m_refCount);
    // A stored dialog scene holds the object once; its readers count the further holders themselves.
    if (GetReferenceResetFlag())
        m_refCount = 1;
    return StreamResult(stream);
}

int CRefObject::Save(CStream& stream)
{
    stream.WriteUInt(m_flags);
    stream.WriteInt(m_refCount);
    return StreamResult(stream);
}

int32_t CRefObject::ReleaseLast()
{
    m_refCount = 0;
    if ((m_flags & FlagLinked) != 0)
    {
        m_refCount = kDyingCount;
        Unlink();
    }
    delete this;
    return 0;
}

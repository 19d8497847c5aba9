/*
 * Streams and copies lists of counted object references. Load and Save take a path of their own
 * when the stream is an object archive and fall back to the plain list helpers otherwise; the copy
 * keeps the counts right slot by slot.
 */
#include "world/snapshot/CObjectRefList.h"

#include "core/CObjectArchive.h"
#include "core/CObjectRefRule.h"
#include "world/snapshot/ListStreams.h"
#include "world/snapshot/ObjectRefListRead.h"

void CObjectRefListRule::Read(CStream& stream, CRefObject*& object)
{
    CObjectRefRule<CRefObject>::Read(stream, object);
}

void CObjectRefListRule::Write(CStream& stream, CRefObject* const& object)
{
    CObjectRefRule<CRefObject>::Write(stream, object);
}

int CObjectRefList::Load(CStream& stream)
{
    CObjectArchive* archive = ObjectListArchive(stream);
    if (archive == nullptr)
        return liststream::Load(stream, *this, "Object list");
    const int32_t count = liststream::ReadHeader(stream, *this, CObjectRefListRule::StreamSize, "Object list");
    ReadObjectRefElements(*archive, count,
                          [this](CRefObject* element)
                          {
                              // The list grows by one slot per element that arrives, not to the
                              // announced count up front. The slot takes over the reference the
                              // element came with, so there is no AddRef here.
                              const int32_t n = GetSize();
                              SetSize(n + 1, -1, 1);
                              (*this)[n] = element;
                          });
    return 1;
}

int CObjectRefList::Save(CStream& stream)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
        return liststream::Save(stream, *this);
    // The list form of the element rule. Writing an element defines its object the first time, which takes long
    // enough to bring the next one's table entry and first bytes into the cache meanwhile: the grid's buckets hold
    // objects scattered over memory.
    stream.WriteInt(GetSize()).WriteInt(GetGrowBy());
    for (int32_t i = 0; i < GetSize() && stream.IsGood(); ++i)
    {
        if (i + 1 < GetSize())
            archive->PrefetchObjectRef((*this)[i + 1]);
        archive->WriteObjectRef((*this)[i]);
    }
    return 1;
}

void CopyObjectRefList(CObjectRefList*& dst, const CObjectRefList* src)
{
    if (src == nullptr || src->GetSize() == 0)
    {
        if (dst != nullptr)
            dst->SetSize(0, -1, 0);
        return;
    }
    if (dst == nullptr)
        dst = new CObjectRefList;
    // Slots beyond src's length are released here, and added ones start null, which the loop below
    // relies on when it releases old values.
    dst->SetSize(src->GetSize(), -1, 1);
    for (int32_t i = 0; i < src->GetSize(); ++i)
    {
        CRefObject* incoming = (*src)[i];
        // The new reference is taken before the old one is released: if both slots hold the same
        // object with count 1, releasing first would delete it.
        if (incoming != nullptr)
            incoming->AddRef();
        CRefObject* old = (*dst)[i];
        (*dst)[i] = incoming;
        if (old != nullptr)
            old->Release();
    }
}

void LoadOptionalObjectRefList(CObjectRefList*& dst, CStream& stream)
{
    uint8_t present = 0;
    stream.ReadByte(present);
    // A zero byte or a failed read leaves the list already in dst untouched.
    if (!stream.IsGood() || present == 0)
        return;
    delete dst;
    dst = new CObjectRefList;
    dst->Load(stream);
}

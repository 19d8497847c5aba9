#include "core/CObjectArchive.h"

#include "core/CClassFactory.h"
#include "core/CRefObject.h"
#include "core/CSerializable.h"
#include "core/TraceLog.h"

namespace
{

// The archive's buffered (and possibly compressing) layer replaces the inner stream's: it moves bytes through the
// inner stream's raw operations only. Those are protected members of CStream, reached here through pointers to
// members named in a derived class.
struct InnerAccess : CStream
{
    using CStream::GetLength;
    using CStream::GetStart;
    using CStream::m_flags;
    using CStream::RawFlush;
    using CStream::RawRead;
    using CStream::RawWrite;
};

constexpr uint32_t ModeBits = CStream::ModeRead | CStream::ModeWrite;

} // namespace

CObjectArchive::CObjectArchive() = default;

CObjectArchive::CObjectArchive(CStream* inner)
{
    Attach(inner);
}

CObjectArchive::~CObjectArchive()
{
    Close();
}

int CObjectArchive::Attach(CStream* inner)
{
    if (!inner || m_inner)
        return 0;
    m_inner = inner;
    const int32_t start = (inner->*&InnerAccess::GetStart)();
    const int32_t length = (inner->*&InnerAccess::GetLength)();
    if (!inner->IsOpen() || !Open(inner->GetFlags(), start, length))
        return 0;
    TakeInnerModeAndState();
    return 1;
}

int CObjectArchive::Close()
{
    const bool wasOpen = IsOpen();
    const bool writing = wasOpen && (GetFlags() & ModeWrite) != 0;
    // Answers 0 when pending bytes could not be written, so a failed save is not taken for a good one.
    int result = CStream::Close() || !wasOpen ? 1 : 0;
    // References their readers did not keep: nothing read through this archive resolves to them any more.
    std::vector<CSerializable*> givenBack;
    givenBack.swap(m_givenBack);
    for (CSerializable* object : givenBack)
        static_cast<void>(dynamic_cast<CRefObject*>(object)->Release());
    // Refused objects, in the order they were refused (inner ones first).
    std::vector<CSerializable*> refused;
    refused.swap(m_refused);
    for (CSerializable* object : refused)
        ReleaseReadObject(object);
    if (m_inner)
    {
        // A write that failed on the way fails its file too, which then never replaces the one of its name.
        if (writing && result == 0)
            m_inner->SetState(StateFailure);
        // The inner stream's compressor was never used; it must not try to finish one of its own.
        (m_inner->*&InnerAccess::m_flags) &= ~CStream::ModeLevelMask;
        if (!m_inner->Close() && wasOpen)
            result = 0;
        TakeInnerModeAndState();
        delete m_inner;
        m_inner = nullptr;
    }
    return result;
}

void CObjectArchive::WriteObjectRef(CSerializable* object)
{
    if (!object)
    {
        WriteUInt(0);
        return;
    }
    auto [identity, added] = m_written.TryEmplace(object, m_lastIdentity + 1);
    if (added && *identity == 0)
    {
        // Identities ran out; nothing is written that a reader would misread.
        m_written.Erase(object);
        SetState(StateNotAllowed);
        return;
    }
    WriteUInt(*identity);
    if (!added)
        return;
    ++m_lastIdentity;
    // The object is in the table before its data is written, so references back to it write the identity alone.
    if (!EnterDefinition())
        return;
    if (!WriteNewObject(object))
        SetState(StateNotAllowed);
    --m_depth;
}

void CObjectArchive::ReadObjectRef(CSerializable*& object)
{
    object = nullptr;
    m_lastReadDefined = false;
    bool defined = false;
    uint32_t identity = 0;
    ReadUInt(identity);
    m_lastReadIdentity = identity;
    if (!IsGood() || identity == 0)
        return;
    if (CSerializable** found = FindRead(identity))
    {
        object = *found;
        if (!object)
            SetState(StateNotAllowed);
        else
            ++m_resolved[identity];
    }
    else if (EnterDefinition())
    {
        if (!ReadNewObject(identity, object))
            SetState(StateNotAllowed);
        --m_depth;
        defined = true;
    }
    if (!IsGood())
        object = nullptr;
    m_lastReadDefined = defined && object != nullptr;
    // Set again: the definition read above may have read references of its own.
    m_lastReadIdentity = identity;
}

void CObjectArchive::ReadCountedObjectRef(CSerializable*& object)
{
    ReadObjectRef(object);
    auto* counted = dynamic_cast<CRefObject*>(object);
    if (counted == nullptr)
        return;
    const int32_t holders = ++m_countedReads[m_lastReadIdentity];
    // The tally only grows while the archive reads, so raising at each read leaves the count the load ends with.
    const int32_t stored = counted->GetRefCount();
    if (counted->RaiseRefCount(holders))
        TraceLog("object archive: an object of class 0x%x stored a reference count of %d but is held %d times; "
                 "the count is raised\n",
                 object->GetClassId(), stored, holders);
}

void CObjectArchive::ReleaseReadObject(CSerializable* object)
{
    const CClassFactory* factory = Factory();
    if (object != nullptr && factory != nullptr)
        factory->ReleaseObject(object);
}

void CObjectArchive::ReleaseRefusedObject(CSerializable* object, uint32_t identity)
{
    // Whatever its record stored, a refused object has at most these holders: the reading that made it and each
    // reference that resolved to it while it was still live (objects read inside it may point back to it). A
    // larger stored count would leak it. It has at least the reading that made it and one count for each counted
    // read of it, which its holders give back when they go.
    if (auto* counted = dynamic_cast<CRefObject*>(object))
    {
        const int32_t* resolved = m_resolved.Find(identity);
        const int32_t* countedReads = m_countedReads.Find(identity);
        counted->LowerRefCount(1 + (resolved != nullptr ? *resolved : 0));
        counted->RaiseRefCount(1 + (countedReads != nullptr ? *countedReads : 0));
    }
    // Let go when the archive closes, not now: what the refused object holds may be an object whose own load is
    // still running further out (it read the refused one, which read back to it), and releasing that holder now
    // could free it under its own load.
    m_refused.push_back(object);
}

void CObjectArchive::GiveBackCountedRead(CSerializable* read)
{
    if (dynamic_cast<CRefObject*>(read) != nullptr)
        m_givenBack.push_back(read);
}

void CObjectArchive::RefuseWrongClass(CSerializable* read)
{
    SetState(StateNotAllowed);
    DropLastReadObject(read);
}

void CObjectArchive::DropLastReadObject(CSerializable* read)
{
    if (!m_lastReadDefined || read == nullptr)
        return;
    if (CSerializable** entry = FindRead(m_lastReadIdentity))
        *entry = nullptr;
    else
        AddRead(m_lastReadIdentity, nullptr);
    m_lastReadDefined = false;
    ReleaseRefusedObject(read, m_lastReadIdentity);
}

int32_t CObjectArchive::WriteNewObject(CSerializable* object)
{
    const CClassFactory* factory = Factory();
    const uint32_t classId = object->GetClassId();
    if (!factory || !factory->WriteClassId(*this, *object))
    {
        TraceLog("object archive: cannot write an object of class 0x%x\n", classId);
        return 0;
    }
    return object->Save(*this) ? 1 : 0;
}

int32_t CObjectArchive::ReadNewObject(uint32_t identity, CSerializable*& object)
{
    object = nullptr;
    const CClassFactory* factory = Factory();
    CSerializable* created = factory ? factory->ReadAndCreateObject(*this) : nullptr;
    if (!created)
    {
        if (IsGood())
            TraceLog("object archive: unknown class in object %u\n", identity);
        return 0;
    }
    // In the table before loading, so that references to the object from inside its own data resolve to it.
    AddRead(identity, created);
    if (!created->Load(*this) || !IsGood())
    {
        // Objects loaded inside it may point to it: it is released by its own rule rather than destroyed
        // outright, and its entry stays dead so that nothing more resolves to it (found again: the objects read
        // inside it may have moved the table's entries).
        *FindRead(identity) = nullptr;
        ReleaseRefusedObject(created, identity);
        return 0;
    }
    object = created;
    return 1;
}

CSerializable** CObjectArchive::FindRead(uint32_t identity)
{
    if (identity != 0 && identity < m_readInOrder.size())
        return &m_readInOrder[identity];
    return m_readOther.Find(identity);
}

int CObjectArchive::RawRead(void* buffer, int32_t& count, int32_t position)
{
    if (!m_inner)
    {
        count = 0;
        return 0;
    }
    const int result = (m_inner->*&InnerAccess::RawRead)(buffer, count, position);
    TakeInnerModeAndState();
    return result;
}

int CObjectArchive::RawWrite(const void* buffer, int32_t& count, int32_t position)
{
    if (!m_inner)
    {
        count = 0;
        return 0;
    }
    const int result = (m_inner->*&InnerAccess::RawWrite)(buffer, count, position);
    // The background compressor's failures reach the archive through its own wait.
    if (!OnBackgroundCompressor())
        TakeInnerModeAndState();
    return result;
}

int CObjectArchive::RawFlush()
{
    if (!m_inner)
        return 0;
    const int result = (m_inner->*&InnerAccess::RawFlush)();
    TakeInnerModeAndState();
    return result;
}

bool CObjectArchive::EnterDefinition()
{
    // Definitions nest by recursion through the objects' own Load and Save; a limit on the depth and on the stack
    // used since the outermost one turns a hostile or runaway graph into a failed archive instead of a crash.
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (m_depth == 0)
        m_stackTop = here;
    const uintptr_t used = m_stackTop > here ? m_stackTop - here : here - m_stackTop;
    if (m_depth >= MaxNestingDepth || used > MaxNestingStack)
    {
        TraceLog("object archive: objects nested too deep (%d levels, %d bytes of stack)\n", m_depth,
                 static_cast<int32_t>(used));
        SetState(StateNotAllowed);
        return false;
    }
    ++m_depth;
    return true;
}

void CObjectArchive::TakeInnerModeAndState()
{
    if (!m_inner)
        return;
    m_flags = (m_flags & ~ModeBits) | (m_inner->GetFlags() & ModeBits);
    if (m_inner->GetState() != StateOk)
        SetState(m_inner->GetState());
}

const CClassFactory* CObjectArchive::Factory() const
{
    return m_factory ? m_factory : CClassFactory::GetDefault();
}

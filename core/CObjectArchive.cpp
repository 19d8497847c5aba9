#include "core/CObjectArchive.h"

#include "core/CClassFactory.h"
#include "core/CSerializable.h"
#include "core/TraceLog.h"

namespace
{

// The archive's buffered (and possibly compressing) layer replaces the inner stream's: it moves bytes through the
// inner stream's raw operations only. Those are protected members of CStream, reached here through pointers to
// members named in a derived class.
struct InnerAccess : CStream
{
    using CStream::m_flags;
    using CStream::RawFlush;
    using CStream::RawRead;
    using CStream::RawWrite;
};

constexpr uint32_t ModeBits = CStream::ModeRead | CStream::ModeWrite;
constexpr uint32_t CompressionLevelBits = 0xF000;

// Nesting guard for the definitions being written or read.
class DepthGuard
{
public:
    explicit DepthGuard(int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int32_t& m_depth;
};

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
    if (!Open(inner->GetFlags(), 0, -1))
        return 0;
    TakeInnerModeAndState();
    return 1;
}

int CObjectArchive::Close()
{
    CStream::Close();
    if (m_inner)
    {
        // The inner stream's compressor was never used; it must not try to finish one of its own.
        (m_inner->*&InnerAccess::m_flags) &= ~CompressionLevelBits;
        m_inner->Close();
        TakeInnerModeAndState();
        delete m_inner;
        m_inner = nullptr;
    }
    return 1;
}

void CObjectArchive::WriteObjectRef(CSerializable* object)
{
    if (!object)
    {
        WriteUInt(0);
        return;
    }
    auto [entry, added] = m_written.try_emplace(object, m_lastIdentity + 1);
    if (added && entry->second == 0)
    {
        // Identities ran out; nothing is written that a reader would misread.
        m_written.erase(entry);
        SetState(StateNotAllowed);
        return;
    }
    WriteUInt(entry->second);
    if (!added)
        return;
    ++m_lastIdentity;
    // The object is in the table before its data is written, so references back to it write the identity alone.
    if (m_depth >= MaxNestingDepth)
    {
        TraceLog("object archive: objects nested deeper than %d\n", MaxNestingDepth);
        SetState(StateNotAllowed);
        return;
    }
    DepthGuard depth(m_depth);
    if (!WriteNewObject(object))
        SetState(StateNotAllowed);
}

void CObjectArchive::ReadObjectRef(CSerializable*& object)
{
    object = nullptr;
    uint32_t identity = 0;
    ReadUInt(identity);
    if (!IsGood() || identity == 0)
        return;
    auto found = m_read.find(identity);
    if (found != m_read.end())
    {
        object = found->second;
        if (!object)
            SetState(StateNotAllowed);
    }
    else if (m_depth >= MaxNestingDepth)
    {
        TraceLog("object archive: objects nested deeper than %d\n", MaxNestingDepth);
        SetState(StateNotAllowed);
    }
    else
    {
        DepthGuard depth(m_depth);
        if (!ReadNewObject(identity, object))
            SetState(StateNotAllowed);
    }
    if (!IsGood())
        object = nullptr;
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
    auto entry = m_read.emplace(identity, created).first;
    if (!created->Load(*this) || !IsGood())
    {
        // Objects loaded inside it may point to it: it is released by its own rule rather than destroyed
        // outright, and its entry stays dead so that nothing more resolves to it.
        entry->second = nullptr;
        factory->ReleaseObject(created);
        return 0;
    }
    object = created;
    return 1;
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

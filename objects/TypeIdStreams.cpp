#include "objects/TypeIdStreams.h"

#include "core/CStream.h"
#include "objects/CParamDatabase.h"

#include <cstring>

namespace
{

void WriteName(CStream& stream, const char* name)
{
    const CStr text(name);
    stream.WriteInt(text.GetLength());
    if (!text.IsEmpty())
        stream.write(text.c_str(), text.GetLength());
}

// Reads a name and answers its id through the look-up, or -1.
template <class Lookup>
int32_t ReadNameAsId(CStream& stream, Lookup lookup)
{
    int32_t length = 0;
    stream.ReadInt(length);
    if (!stream.IsGood() || length == 0 || !stream.CheckCount(length, 1))
        return -1;
    // Record names are short: a load reads one per object, so most take no allocation.
    char shortName[128];
    if (length < static_cast<int32_t>(sizeof shortName))
    {
        stream.read(shortName, length);
        shortName[length] = '\0';
        return stream.IsGood() ? lookup(shortName) : -1;
    }
    CStr name;
    char* chars = name.GetBuffer(length);
    stream.read(chars, length);
    name.ReleaseBuffer(length);
    return stream.IsGood() ? lookup(name.c_str()) : -1;
}

template <class Lookup>
void ReadIdArray(CStream& stream, CIntArray& ids, Lookup lookup)
{
    int32_t count = 0;
    stream.ReadInt(count);
    if (!stream.IsGood() || !stream.CheckCount(count, 4))
    {
        ids.SetSize(0, -1, 1);
        return;
    }
    ids.SetSize(count, -1, 1);
    for (int32_t i = 0; i < count; ++i)
        ids[i] = ReadNameAsId(stream, lookup);
}

// The name ReadTypeIdByName read last and its id, while a CTypeNameMemo is alive.
struct STypeNameMemo
{
    int32_t scopes = 0;
    bool held = false;
    char name[128] = {};
    int32_t length = 0; // of name
    int32_t id = -1;
};

STypeNameMemo& Memo()
{
    static thread_local STypeNameMemo memo;
    return memo;
}

int32_t FindRecordRemembered(const char* name)
{
    STypeNameMemo& memo = Memo();
    if (memo.scopes == 0)
        return FindRecordByName(name);
    if (memo.held && std::strcmp(name, memo.name) == 0)
        return memo.id;
    const int32_t id = FindRecordByName(name);
    const size_t length = std::strlen(name);
    memo.held = length < sizeof memo.name;
    if (memo.held)
    {
        std::memcpy(memo.name, name, length + 1);
        memo.length = static_cast<int32_t>(length);
        memo.id = id;
    }
    return id;
}

const char* ResearchName(int32_t researchId)
{
    const CResearchArray& research = CParamDatabase::Instance().GetResearch();
    return researchId >= 0 && researchId < research.GetSize() ? research[researchId].GetName() : nullptr;
}

} // namespace

void WriteTypeIdAsName(CStream& stream, int32_t typeId)
{
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    const int32_t category = (typeId >> 16) & 0x7FFF;
    if (typeId == -1 || category >= categories.GetSize() || categories[category].GetCount() == 0)
    {
        stream.WriteInt(0);
        return;
    }
    const CParCategory& records = categories[category];
    const int32_t index = typeId & 0xFFFF;
    WriteName(stream, records.GetRecord(index < records.GetCount() ? index : 0)->GetName());
}

namespace
{

// The read without the remembered name's shortcut, kept out of line so that the shortcut needs no frame for it.
[[gnu::noinline]] int32_t ReadTypeIdByNameRead(CStream& stream)
{
    return ReadNameAsId(stream, [](const char* name) { return FindRecordRemembered(name); });
}

// Whether n bytes equal: names are short, so word by word here rather than through a library call.
bool SameBytes(const uint8_t* a, const char* b, int32_t n)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            return false;
    }
    for (; i < n; ++i)
    {
        if (a[i] != static_cast<uint8_t>(b[i]))
            return false;
    }
    return true;
}

} // namespace

void ReadTypeIdByName(CStream& stream, int32_t& typeId)
{
    // The remembered name is compared where it lies in the stream's buffer: a world's objects mostly repeat the
    // type of the one before. A name of another length, or not wholly in the buffer, is read as before.
    const STypeNameMemo& memo = Memo();
    if (memo.scopes > 0 && memo.held)
    {
        if (const uint8_t* bytes = stream.PeekBuffered(4 + memo.length))
        {
            const int32_t length =
                static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
            if (length == memo.length && length != 0 && SameBytes(bytes + 4, memo.name, memo.length))
            {
                // The steps of ReadNameAsId, on bytes known to be there.
                stream.SkipBuffered(4);
                if (!stream.CheckCount(length, 1))
                {
                    typeId = -1;
                    return;
                }
                stream.SkipBuffered(length);
                typeId = memo.id;
                return;
            }
        }
    }
    typeId = ReadTypeIdByNameRead(stream);
}

CTypeNameMemo::CTypeNameMemo()
{
    ++Memo().scopes;
}

CTypeNameMemo::~CTypeNameMemo()
{
    STypeNameMemo& memo = Memo();
    if (--memo.scopes == 0)
        memo.held = false;
}

void WriteTypeIdArray(CStream& stream, const CIntArray& typeIds)
{
    stream.WriteInt(typeIds.GetSize());
    for (int32_t typeId : typeIds)
        WriteTypeIdAsName(stream, typeId);
}

void ReadTypeIdArray(CStream& stream, CIntArray& typeIds)
{
    ReadIdArray(stream, typeIds, [](const char* name) { return FindRecordByName(name); });
}

void WriteResearchIdArray(CStream& stream, const CIntArray& researchIds)
{
    stream.WriteInt(researchIds.GetSize());
    for (int32_t researchId : researchIds)
        WriteName(stream, ResearchName(researchId));
}

void ReadResearchIdArray(CStream& stream, CIntArray& researchIds)
{
    ReadIdArray(stream, researchIds, [](const char* name) { return FindResearchByName(name); });
}

/*
 * Reads, writes, checks and compares the contents of a compiled module. Reading and checking are
 * separate steps: ReadBody only makes sure that the sections are complete and within their size
 * limits, while Validate follows the offsets stored in them, so a body that was read successfully
 * can still be refused there. A failed read leaves the body empty, whereas Validate changes
 * nothing and reports the first problem it meets as text. ReadBody and WriteBody must go through
 * the sections in the same order with the same field sizes, since the format has no section tags
 * that would show a mismatch.
 */
#include "script/runtime/CCompiledScriptBody.h"

#include "core/CStream.h"
#include "core/Format.h"
#include "core/TraceLog.h"

#include <cstring>

namespace
{

// A section of the file: what its count is called, and what the section is called.
struct Section
{
    // Both texts are placed after "the" in the refusal messages, so they are lower case and carry
    // no article.
    const char* count;
    const char* name;
    // Bytes one element takes in the file, which must match what ReadBody reads for it: two words
    // make 8 for a native call, two words and 12 reserved bytes make 20 for a command.
    int32_t elementSize;
};
constexpr Section kDataBlock = {"data block length", "data block", 1};
constexpr Section kDataRelocations = {"data relocation count", "data relocations", 4};
constexpr Section kNativeCalls = {"native-call relocation count", "native-call relocations", 8};
constexpr Section kStates = {"state count", "state entries", 4};
constexpr Section kCommands = {"command count", "command entries", 20};
constexpr Section kEvents = {"event count", "event entries", 4};
constexpr Section kCode = {"code length", "code", 1};

// Reads a section's count and checks it against the stream and the section limit.
bool ReadCount(CStream& stream, const Section& section, int32_t& count, CStr& problem)
{
    stream.ReadInt(count);
    if (!stream.IsGood())
    {
        problem = StrFormat("the file ends before the %s", section.count);
        return false;
    }
    if (count < 0)
    {
        problem = StrFormat("the %s %d is negative", section.count, count);
        return false;
    }
    // Multiplied in 64 bits because a large count would overflow 32. For commands of 20 bytes,
    // 838860 gives 16777200 and passes, while 838861 gives 16777220 and exceeds the limit of
    // 16777216.
    if (static_cast<int64_t>(count) * section.elementSize > CCompiledScriptBody::kMaxSectionBytes)
    {
        problem = StrFormat("the %s %d makes the %s larger than 16 MiB", section.count, count, section.name);
        return false;
    }
    // Tested before the caller sizes its array, so a short file that claims a huge count is
    // refused without the memory being allocated.
    if (!stream.CheckCount(count, section.elementSize))
    {
        problem = StrFormat("the %s %d is beyond the end of the file", section.count, count);
        return false;
    }
    return true;
}

// Called once after a section's elements were read: the read loops don't test the stream
// themselves, so elements read past the end may hold anything until this answer is known.
bool SectionRead(const CStream& stream, const Section& section, CStr& problem)
{
    if (stream.IsGood())
    {
        return true;
    }
    problem = StrFormat("the file ends inside the %s", section.name);
    return false;
}

// Reads a count and then that many 32-bit words. A count of 0 is valid and gives an empty array.
template <class Array>
bool ReadWords(CStream& stream, const Section& section, Array& words, CStr& problem)
{
    int32_t count = 0;
    if (!ReadCount(stream, section, count, problem))
    {
        return false;
    }
    words.SetSize(count);
    for (uint32_t& word : words)
    {
        stream.ReadUInt(word);
    }
    return SectionRead(stream, section, problem);
}

bool ReadBytes(CStream& stream, const Section& section, CByteArray& bytes, CStr& problem)
{
    int32_t count = 0;
    if (!ReadCount(stream, section, count, problem))
    {
        return false;
    }
    bytes.SetSize(count);
    // An empty array may have no storage to point at, so nothing is read for a length of 0.
    if (count > 0)
    {
        stream.read(bytes.GetData(), count);
    }
    return SectionRead(stream, section, problem);
}

// Counterpart of ReadWords: the count comes first, even when it is 0, because the reader expects
// one for an empty table too.
void WriteWords(CStream& stream, const CUIntArray& words)
{
    stream.WriteInt(words.GetSize());
    for (uint32_t word : words)
    {
        stream.WriteUInt(word);
    }
}

void WriteBytes(CStream& stream, const CByteArray& bytes)
{
    stream.WriteInt(bytes.GetSize());
    if (bytes.GetSize() > 0)
    {
        stream.write(bytes.GetData(), bytes.GetSize());
    }
}

} // namespace

void CCompiledScriptBody::Clear()
{
    m_code.RemoveAll();
    m_data.RemoveAll();
    m_nativeCalls.RemoveAll();
    m_dataRelocations.RemoveAll();
    m_commands.RemoveAll();
    m_events.RemoveAll();
    m_states.RemoveAll();
    m_dataSize = 0;
}

int CCompiledScriptBody::ReadBody(CStream& stream, CStr* problem)
{
    Clear();
    CStr reason;
    // Common exit for refusals: drops the sections read so far, traces the reason and hands it to
    // the caller if wanted. After a successful read *problem is left as it was.
    auto refuse = [&]
    {
        Clear();
        TraceLog("Compiled script refused: %s\n", reason.c_str());
        if (problem != nullptr)
        {
            *problem = reason;
        }
        return 0;
    };
    uint32_t magic = 0;
    uint32_t version = 0;
    stream.ReadUInt(magic);
    // The value is judged only if it was really read. A file too short for it falls through to the
    // header check below and is reported as ending early, not as having a wrong magic.
    if (stream.IsGood() && magic != kMagic)
    {
        reason = "not a compiled script (wrong magic)";
        return refuse();
    }
    stream.ReadUInt(version);
    if (stream.IsGood() && version != kVersion)
    {
        reason = StrFormat("version 0x%08X is not 0x%08X", version, kVersion);
        return refuse();
    }
    // Stored without a range check; Validate compares it with kMinDataSize and kMaxDataSize.
    stream.ReadInt(m_dataSize);
    if (!stream.IsGood())
    {
        reason = "the file ends inside the header";
        return refuse();
    }
    // The || chains here and below stop at the first section that fails, so the reason names that
    // section and nothing after it is read.
    if (!ReadBytes(stream, kDataBlock, m_data, reason) ||
        !ReadWords(stream, kDataRelocations, m_dataRelocations, reason))
    {
        return refuse();
    }
    int32_t count = 0;
    if (!ReadCount(stream, kNativeCalls, count, reason))
    {
        return refuse();
    }
    m_nativeCalls.SetSize(count);
    for (CNativeCallRelocation& call : m_nativeCalls)
    {
        stream.ReadUInt(call.offset).ReadUInt(call.native);
    }
    if (!SectionRead(stream, kNativeCalls, reason) || !ReadWords(stream, kStates, m_states, reason) ||
        !ReadCount(stream, kCommands, count, reason))
    {
        return refuse();
    }
    m_commands.SetSize(count);
    for (CCommandEntry& command : m_commands)
    {
        // The reserved bytes are read along with the entry so that WriteBody can put them back
        // unchanged.
        stream.ReadUInt(command.code).ReadUInt(command.options).read(command.reserved, sizeof command.reserved);
    }
    if (!SectionRead(stream, kCommands, reason) || !ReadWords(stream, kEvents, m_events, reason) ||
        !ReadBytes(stream, kCode, m_code, reason))
    {
        return refuse();
    }
    return 1;
}

// Writes the tables as they stand, without validating them. Errors aren't tested between sections;
// the state of the stream at the end decides the answer.
int CCompiledScriptBody::WriteBody(CStream& stream) const
{
    stream.WriteUInt(kMagic).WriteUInt(kVersion).WriteInt(m_dataSize);
    WriteBytes(stream, m_data);
    WriteWords(stream, m_dataRelocations);
    stream.WriteInt(m_nativeCalls.GetSize());
    for (const CNativeCallRelocation& call : m_nativeCalls)
    {
        stream.WriteUInt(call.offset).WriteUInt(call.native);
    }
    WriteWords(stream, m_states);
    stream.WriteInt(m_commands.GetSize());
    for (const CCommandEntry& command : m_commands)
    {
        stream.WriteUInt(command.code).WriteUInt(command.options).write(command.reserved, sizeof command.reserved);
    }
    WriteWords(stream, m_events);
    WriteBytes(stream, m_code);
    return StreamResult(stream);
}

bool CCompiledScriptBody::ReadDataWord(uint32_t offset, uint32_t& value) const
{
    const auto size = static_cast<uint32_t>(m_data.GetSize());
    // The size is tested first because size - 4 would wrap around for a block under 4 bytes. In a
    // block of 10 bytes, offset 6 is the last one accepted.
    if (size < 4 || offset > size - 4)
    {
        return false;
    }
    const uint8_t* bytes = m_data.GetData() + offset;
    // Put together byte by byte, lowest byte first, so the offset needs no alignment.
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

bool CCompiledScriptBody::IsDataText(uint32_t offset) const
{
    const auto size = static_cast<uint32_t>(m_data.GetSize());
    // The search is limited to the bytes left in the block. A zero byte at the offset itself
    // counts as an empty text.
    return offset < size && std::memchr(m_data.GetData() + offset, 0, size - offset) != nullptr;
}

// Checks sizes first, then relocations, then entry points, and returns at the first problem. The
// section limits are tested again because the body can also be filled through its non-const
// getters, without ReadBody.
CStr CCompiledScriptBody::Validate(int32_t nativeCount) const
{
    if (m_dataSize < kMinDataSize || m_dataSize > kMaxDataSize)
    {
        return StrFormat("the instance data size %d is outside %d to %d", m_dataSize, kMinDataSize, kMaxDataSize);
    }
    if (m_data.GetSize() > kMaxSectionBytes || m_code.GetSize() > kMaxSectionBytes)
    {
        return "the data block or the code is larger than 16 MiB";
    }
    const auto codeLength = static_cast<uint32_t>(m_code.GetSize());
    // A 32-bit field at o lies inside the code when o + 4 <= L.
    auto fieldInCode = [codeLength](uint32_t offset)
    {
        return codeLength >= 4 && offset <= codeLength - 4;
    };
    for (int32_t i = 0; i < m_dataRelocations.GetSize(); ++i)
    {
        if (!fieldInCode(m_dataRelocations[i]))
        {
            return StrFormat("data relocation %d at code offset 0x%X is outside the code of %u bytes", i,
                             m_dataRelocations[i], codeLength);
        }
    }
    for (int32_t i = 0; i < m_nativeCalls.GetSize(); ++i)
    {
        const CNativeCallRelocation& call = m_nativeCalls[i];
        if (!fieldInCode(call.offset))
        {
            return StrFormat("native call %d at code offset 0x%X is outside the code of %u bytes", i, call.offset,
                             codeLength);
        }
        // A negative nativeCount counts as 0, so the cast can't turn it into a huge limit; any
        // native call is then refused.
        if (call.native >= static_cast<uint32_t>(nativeCount < 0 ? 0 : nativeCount))
        {
            return StrFormat("native call %d names native %u; there are %d", i, call.native, nativeCount);
        }
    }
    for (int32_t i = 0; i < m_states.GetSize(); ++i)
    {
        // Offset 0 is a valid start for a state, unlike for events and commands, where 0 marks a
        // missing entry.
        if (m_states[i] >= codeLength)
        {
            return StrFormat("state %d starts at 0x%X, outside the code of %u bytes", i, m_states[i], codeLength);
        }
    }
    for (int32_t i = 0; i < m_events.GetSize(); ++i)
    {
        if (m_events[i] != 0 && m_events[i] >= codeLength)
        {
            return StrFormat("event %d starts at 0x%X, outside the code of %u bytes", i, m_events[i], codeLength);
        }
    }
    for (int32_t i = 0; i < m_commands.GetSize(); ++i)
    {
        const uint32_t code = m_commands[i].code;
        // The options field of a command that isn't implemented is skipped along with it, so it
        // may hold any value.
        if (code == 0)
        {
            continue;
        }
        if (code >= codeLength)
        {
            return StrFormat("command %d starts at 0x%X, outside the code of %u bytes", i, code, codeLength);
        }
        CStr problem = ValidateOptions(i);
        if (!problem.IsEmpty())
        {
            return problem;
        }
    }
    return CStr();
}

// Follows the option descriptor of one implemented command through the data block. The order
// matters: the count is capped before it is used in arithmetic, and the end of the records is
// checked before they are read.
CStr CCompiledScriptBody::ValidateOptions(int32_t command) const
{
    const uint32_t descriptor = m_commands[command].options;
    uint32_t count = 0;
    uint32_t variable = 0;
    // A descriptor whose first two words do not lie in the data block declares no option list.
    if (!ReadDataWord(descriptor, count) || !ReadDataWord(descriptor + 4, variable) || descriptor + 4 < descriptor ||
        (count == 0 && variable == 0))
    {
        return CStr();
    }
    if (count > static_cast<uint32_t>(kMaxOptions))
    {
        return StrFormat("command %d has %u options; at most %d are allowed", command, count, kMaxOptions);
    }
    // The cap above keeps the 32-bit product at 1025 * 12 = 12300 or less. With a descriptor at 64
    // and 2 options the end is 64 + 16 + 3 * 12 = 116, so the block needs at least 116 bytes.
    const uint64_t end = static_cast<uint64_t>(descriptor) + kOptionHeaderSize + (count + 1) * kOptionRecordSize;
    if (end > static_cast<uint64_t>(m_data.GetSize()))
    {
        return StrFormat("the option descriptor of command %d at data offset 0x%X runs past the data block", command,
                         descriptor);
    }
    // Added in 64 bits, since an offset such as 0xFFFFFFFE would wrap to 2 and pass.
    if (static_cast<uint64_t>(variable) + 4 > static_cast<uint64_t>(m_dataSize))
    {
        return StrFormat("the option variable of command %d at 0x%X is outside the instance data of %d bytes", command,
                         variable, m_dataSize);
    }
    // Runs up to and including count, because the record after the options, which describes the
    // command itself, needs the same checks.
    for (uint32_t record = 0; record <= count; ++record)
    {
        const uint32_t at = descriptor + kOptionHeaderSize + record * kOptionRecordSize;
        uint32_t value = 0;
        uint32_t key = 0;
        uint32_t hint = 0;
        // The results need no test here: the end check above has shown that the three words lie
        // inside the block.
        ReadDataWord(at, value);
        ReadDataWord(at + 4, key);
        ReadDataWord(at + 8, hint);
        uint32_t ignored = 0;
        // The record holds the offset of the value, not the value itself, so the word it points at
        // must lie in the block as well. Its content doesn't matter here.
        if (!ReadDataWord(value, ignored))
        {
            return StrFormat("option %u of command %d has its value outside the data block", record, command);
        }
        if (!IsDataText(key) || !IsDataText(hint))
        {
            return StrFormat("option %u of command %d has a key or hint that does not end inside the data block",
                             record, command);
        }
    }
    return CStr();
}

bool operator==(const CCompiledScriptBody& a, const CCompiledScriptBody& b)
{
    // Compares sizes before elements, so the loop can index both arrays with one counter. For
    // commands the element comparison includes the reserved bytes.
    auto same = [](const auto& x, const auto& y)
    {
        if (x.GetSize() != y.GetSize())
        {
            return false;
        }
        for (int32_t i = 0; i < x.GetSize(); ++i)
        {
            if (!(x[i] == y[i]))
            {
                return false;
            }
        }
        return true;
    };
    return a.m_dataSize == b.m_dataSize && same(a.m_code, b.m_code) && same(a.m_data, b.m_data) &&
           same(a.m_nativeCalls, b.m_nativeCalls) && same(a.m_dataRelocations, b.m_dataRelocations) &&
           same(a.m_commands, b.m_commands) && same(a.m_events, b.m_events) && same(a.m_states, b.m_states);
}

// Writing the text form of parameter files, and their bytes.
#include "tools/partext/ParText.h"

#include "core/CEntryHeader.h"
#include "core/CMemoryStream.h"
#include "core/Format.h"
#include "objects/CParReader.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Memory streams grow by this much at a time: large databases are written without copying their bytes over and over.
constexpr int32_t WriteStep = 1 << 20;

// An empty text comes out as the bare word null, with no quotes, and ExpectText reads that back as
// an empty CStr. Any other text is quoted with the same escapes LexText undoes, so the two must
// change together.
std::string Quote(const CStr& text)
{
    if (text.IsEmpty())
        return "null";
    std::string out = "\"";
    for (int32_t i = 0; i < text.GetLength(); ++i)
    {
        // The cast keeps bytes from 0x80 up positive where char is signed; without it the range
        // test and the %02X below would see a negative number.
        const auto byte = static_cast<unsigned char>(text.c_str()[i]);
        if (byte < 0x20 || byte > 0x7E || byte == '"' || byte == '%')
        {
            // Room for '%', two hex digits and the terminating zero: a '"' is byte 0x22 and
            // becomes %22.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            out += escape;
        }
        else
            out += static_cast<char>(byte);
    }
    return out + "\"";
}

// digits is a minimum width filled with zeros: Hex(0x300, 8) gives 0x00000300, Hex(0x300) gives
// 0x300.
std::string Hex(uint32_t value, int digits = 0)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Fields holding integer 0 are left out, so the size on the first line is what brings trailing
// ones back. A record of 5 fields with zeros in 3 and 4 lists only @0 to @2, and ParseRecord pads
// it to 5 again.
void FormatRecord(std::string& out, const CParRecord& record)
{
    out += "record " + Quote(record.GetNameText()) + " size " + std::to_string(record.GetFieldCount()) + "\n";
    const CParNameList& required = record.GetRequiredResearch();
    for (int32_t i = 0; i < required.GetCount(); ++i)
        out += "  requires " + Quote(required.GetNameText(i)) + "\n";
    for (int32_t i = 0; i < record.GetFieldCount(); ++i)
    {
        const uint8_t kind = record.GetKind(i);
        const std::string at = "  @" + std::to_string(i) + " ";
        if (kind == CParRecord::KindInt)
        {
            // Integer zeros are what a field not given holds; class ids read best in hex.
            const int32_t value = record.GetInt(i);
            // A negative value in field 0 is printed as its 32-bit pattern, -1 as 0xFFFFFFFF;
            // ExpectInt turns that back into -1.
            if (value != 0)
                out += at + (i == 0 ? Hex(static_cast<uint32_t>(value)) : std::to_string(value)) + "\n";
        }
        else
        {
            // Texts are written even when they are null, because their kind differs from the
            // integer 0 that a missing field stands for. Kind 2 with no text gives k2:null.
            const std::string prefix = kind == CParRecord::KindText ? "" : "k" + std::to_string(kind) + ":";
            out += at + prefix + Quote(record.GetFieldText(i)) + "\n";
        }
    }
}

// Zero numbers and empty texts are skipped, since ParseEntry sets only what the text names.
void FormatEntry(std::string& out, const CResearchEntry& entry)
{
    out += "entry " + Quote(entry.GetNameText()) + " race " + std::to_string(entry.GetRace()) + "\n";
    // One nonzero value brings out all four, as ParseEntry demands four numbers after the keyword:
    // 0, 0, 7, 0 is written as "values 0 0 7 0".
    if (entry.GetValue(0) != 0 || entry.GetValue(1) != 0 || entry.GetValue(2) != 0 || entry.GetValue(3) != 0)
    {
        out += "  values";
        for (int32_t i = 0; i < 4; ++i)
            out += " " + std::to_string(entry.GetValue(i));
        out += "\n";
    }
    if (!entry.GetTextText().IsEmpty())
        out += "  text " + Quote(entry.GetTextText()) + "\n";
    if (entry.GetValue5() != 0)
        out += "  value5 " + std::to_string(entry.GetValue5()) + "\n";
    if (!entry.GetMeshText().IsEmpty())
        out += "  mesh " + Quote(entry.GetMeshText()) + "\n";
    if (entry.GetValue6() != 0)
        out += "  value6 " + std::to_string(entry.GetValue6()) + "\n";
    const CParNameList& prereqs = entry.GetPrereqs();
    for (int32_t i = 0; i < prereqs.GetCount(); ++i)
        out += "  prereq " + Quote(prereqs.GetNameText(i)) + "\n";
}

// Both builders come through here, so the plain and the compressed form hold the same body. The
// order of magic, version, categories and research must match the reads in ReadParFileBytes.
void WriteBody(CStream& stream, CParFile& file)
{
    stream.WriteUInt(ParMagic).WriteUInt(file.version);
    file.categories.Save(stream);
    file.research.Save(stream);
}

// Takes ownership of block: it is copied, then freed with delete[], and the caller must not use it
// afterwards.
std::vector<uint8_t> TakeBlock(uint8_t* block, int32_t size)
{
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

} // namespace

// The order of the lines is the one ParseFile insists on: version, guid, name and supplementary
// before either table, and the categories before the research line.
std::string FormatParText(const CParFile& file)
{
    std::string out;
    out += "version " + Hex(file.version, 8) + "\n";
    if (file.hasGuid)
        out += "guid \"" + std::string(file.guid.ToText().data()) + "\"\n";
    if (!file.displayName.IsEmpty())
        out += "name " + Quote(file.displayName) + "\n";
    if (file.supplementary)
        out += "supplementary\n";
    out += "\ncategories grow " + std::to_string(file.categories.GetFileGrowBy()) + "\n";
    for (const CParCategory& category : file.categories)
    {
        out += "\ncategory race " + std::to_string(category.GetRace()) + " type " + std::to_string(category.GetType()) +
               "\n";
        for (int32_t r = 0; r < category.GetCount(); ++r)
            FormatRecord(out, *category.GetRecord(r));
    }
    out += "\nresearch grow " + std::to_string(file.research.GetFileGrowBy()) + "\n";
    for (const CResearchEntry& entry : file.research)
        FormatEntry(out, entry);
    return out;
}

std::vector<uint8_t> BuildParBody(CParFile& file)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The stream is given the addresses of block and size. The inner scope ends its life
        // before TakeBlock reads them and frees the block; keep the braces.
        CMemoryStream stream(&block, &size, CStream::ModeWrite, -1, WriteStep);
        WriteBody(stream, file);
    }
    return TakeBlock(block, size);
}

std::vector<uint8_t> BuildParFile(CParFile& file)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::WriteCompressed, -1, WriteStep);
        // Kept in a local so that the pointer handed to WriteEntryHeader stays valid during the
        // call.
        const auto guid = file.guid.ToBytes();
        const uint32_t typeWord = ParFileTypeWord | (file.supplementary ? ParSupplementaryBit : 0);
        WriteEntryHeader(stream, file.hasGuid ? guid.data() : nullptr,
                         file.displayName.IsEmpty() ? nullptr : file.displayName.c_str(), typeWord, 1);
        WriteBody(stream, file);
    }
    return TakeBlock(block, size);
}

// The outcome has three forms: false with a reason, true with an empty error, and true with a
// warning in error. Callers that care about damage must therefore look at error even after true.
bool ReadParFileBytes(const std::vector<uint8_t>& bytes, CParFile& file, std::string& error)
{
    // Start from a fresh file, so nothing from an earlier read is left among the results.
    file = CParFile();
    error.clear();
    CEntryHeader header;
    const auto result = CEntryHeader::Parse(bytes.data(), static_cast<int32_t>(bytes.size()), header);
    if (result == CEntryHeader::Result::Refused)
    {
        error = std::string("damaged entry header: ") + (header.problem != nullptr ? header.problem : "?");
        return false;
    }
    // Plain reading is the default; only a header that was read and carries the compressed flag
    // changes it.
    uint32_t flags = CStream::ModeRead;
    if (result == CEntryHeader::Result::Read)
    {
        file.hasGuid = header.hasGuid;
        file.guid = CGuid::FromBytes(header.guid);
        file.displayName = header.name;
        file.supplementary = (header.typeWord & ParSupplementaryBit) != 0;
        if ((header.flags & CEntryHeader::FlagCompressed) != 0)
            flags = CStream::ReadCompressed;
    }
    // The stream takes a pointer to non-const bytes, hence the const_cast; both flags used here
    // are read modes.
    auto* body = const_cast<uint8_t*>(bytes.data()) + header.bodyOffset;
    int32_t size = static_cast<int32_t>(bytes.size()) - header.bodyOffset;
    CMemoryStream stream(&body, &size, flags);
    uint32_t magic = 0;
    stream.ReadUInt(magic).ReadUInt(file.version);
    if (!stream.IsGood() || magic != ParMagic)
    {
        error = "not a parameter file (no \"PAR\" magic)";
        return false;
    }
    // Only the low 16 bits must match. The upper half stays in file.version, so the text form
    // shows it and packing writes it back.
    if ((file.version & 0xFFFF) != ParVersion)
    {
        error = "version " + Hex(file.version, 8) + " is not one the game reads";
        return false;
    }
    CParReader reader(stream, nullptr);
    file.categories.Read(reader);
    file.research.Read(reader);
    // Damage is reported ahead of leftover bytes, because after a broken read the rest of the
    // stream says nothing about what follows the table.
    if (reader.IsDamaged() || !stream.IsGood())
        error = "the file is damaged; what could be read is shown";
    else if (stream.CanRead())
        error = "bytes follow the research table; the game ignores them and they are not shown";
    return true;
}

namespace
{

// build picks the form of the result. When the text parses, error is left as it was, so callers
// tell failure by the empty vector.
std::vector<uint8_t> ParTextToBytes(std::string_view text, std::string* error,
                                    std::vector<uint8_t> (*build)(CParFile& file))
{
    CParFile file;
    std::string problem;
    if (!ParseParText(text, file, problem))
    {
        if (error != nullptr)
            *error = problem;
        return {};
    }
    return build(file);
}

} // namespace

std::vector<uint8_t> ParTextToBody(std::string_view text, std::string* error)
{
    return ParTextToBytes(text, error, &BuildParBody);
}

std::vector<uint8_t> ParTextToFile(std::string_view text, std::string* error)
{
    return ParTextToBytes(text, error, &BuildParFile);
}

bool LoadParTextIntoDatabase(std::string_view text, std::string* error)
{
    const std::vector<uint8_t> body = ParTextToBody(text, error);
    // A body that was built starts with the magic and version words, so empty means the text did
    // not parse. Returning here leaves the database as it was.
    if (body.empty())
        return false;
    int32_t size = static_cast<int32_t>(body.size());
    // The stream wants a writable pointer and body is const, so it reads from a copy. This
    // function owns the copy and frees it once the stream is gone.
    auto* block = new uint8_t[body.size()];
    std::copy(body.begin(), body.end(), block);
    CParamDatabase& database = CParamDatabase::Instance();
    database.Empty();
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        database.ReadParFile(stream, "text");
    }
    delete[] block;
    // Runs after the whole file has been read into the emptied database.
    database.RunLoadSteps();
    return true;
}

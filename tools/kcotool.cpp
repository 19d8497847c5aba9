// Makes and inspects compiled script modules (.kco): assemble a module from its text form, and show a module
// section by section with the reason it would be refused.

#include "core/CEntryHeader.h"
#include "core/CFileStream.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/GuidText.h"
#include "core/TraceLog.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CModuleDisassembler.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ModuleGuid.h"
#include "script/runtime/NativeListing.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptNativeCount.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

// Goes to stderr, with exit code 2, for a command line that main or Assemble does not accept. It
// describes the options as well as the text form, so a change to either has to be repeated here.
const char* const kUsage =
    "usage: kcotool asm IN.kas OUT.kco [--guid GUID] [--type WORD] [--raw]\n"
    "       kcotool dump FILE.kco\n"
    "       kcotool disasm FILE.kco\n"
    "       kcotool scan FILE.kco\n"
    "       kcotool check FILE.kco\n"
    "       kcotool natives [CLASS | --summary]\n"
    "\n"
    "asm writes the module behind an entry header with its identity (the GUID given, else one derived from the\n"
    "module's bytes) and type word (the script kind, default 0), so that the file system finds it by identity;\n"
    "--raw writes the bare module. dump shows every section and the verdict; it exits with 1 for a module that\n"
    "would be refused; each native call is named by the class and name this game registers at its index.\n"
    "disasm shows the code as the processor decodes it, with the entries, data addresses and\n"
    "native calls marked. scan follows the code from every entry and lists the instructions the processor would\n"
    "refuse to run; it exits with 1 when there are any. check loads the module as the game does (checked\n"
    "against the native table, mapped, bound and relocated) and prints the verdict; it exits with 1 when refused.\n"
    "natives lists the native table: index, class, name and parameters, result, call kind (0: the\n"
    "object first), the argument words the native removes, and whether the game has built it or a stub answers.\n"
    "--summary counts the bound natives and the stubs of every class instead.\n"
    "\n"
    "The text form (.kas), one item a line, \";\" starts a comment, \"name:\" places a label:\n"
    "  datasize BYTES                    the data area of every instance (at least 8)\n"
    "  data                              data block items follow:\n"
    "    str \"text\" | wstr \"text\"       narrow or UTF-16 text with its terminating zero\n"
    "    dd 1, 2, 3 | db 1, 2, 3         32-bit words, bytes\n"
    "    options var=N param=N flags=N   an option descriptor, followed by its lines\n"
    "    option VALUE, \"key\", \"hint\"     one per option, the command's own record last\n"
    "  code                              instructions follow, in Intel syntax:\n"
    "    mov eax, dword [ebx+esi*4+8]    registers, memory, numbers\n"
    "    push @label                     the address of a data label\n"
    "    call native 25                  a call of native 25\n"
    "    call native ScriptPlayer.AddMoney(int)   by name; [n] after it picks the n-th of one signature\n"
    "    jne short label                 jumps, calls and loops to code labels\n"
    "  state N label | event N label | command N label [options=label]\n"
    "Macros:\n"
    "  var NAME [int|ref|player]         a data-area variable from word 2 on; datasize follows unless given\n"
    "  proc NAME, N ... return [V] ... endp   a stdcall function of N arguments: ebx the data area, argN,\n"
    "                                    [NAME] a variable\n"
    "  invoke NATIVE, a, b, ...          pushes the arguments last first ([NAME], argN, @label, numbers,\n"
    "                                    registers, self: the engine object) and calls the native\n"
    "  serialize                         command 1: every variable through SerializeInt, Ref or PlayerRef\n";

// Reads the file in binary mode, so its line ends reach the assembler unchanged. An empty file is
// no error: it gives an empty text and true.
bool ReadText(const char* path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

// Accepts a whole argument as an unsigned 32-bit number and leaves value alone when it refuses.
// Base 0 lets the prefix choose the notation: "16", "0x10" and "020" all give 16.
bool ParseWord(const char* text, uint32_t& value)
{
    char* end = nullptr;
    // Parsed in a wider type so that 0x100000000 is seen to be too large and is not cut to 0.
    const unsigned long long parsed = std::strtoull(text, &end, 0);
    // end equal to text means that no digits were found, and a character left at end means
    // trailing text such as "12x". strtoull accepts a minus sign and wraps the value, hence the
    // separate test for it.
    if (end == text || *end != '\0' || parsed > 0xFFFFFFFFull || text[0] == '-')
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// Relies on main for argv[2] and argv[3]. Answers 2 for a bad command line, 1 when reading,
// assembling, checking or writing fails, and 0 otherwise. The target is opened only after the
// module has passed its check, so a faulty source does not touch an existing file.
int Assemble(int argc, char** argv)
{
    const char* source = argv[2];
    const char* target = argv[3];
    bool raw = false;
    bool hasGuid = false;
    CGuid guid;
    uint32_t typeWord = 0;
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--raw") == 0)
            raw = true;
        else if (std::strcmp(argv[i], "--guid") == 0 && i + 1 < argc)
        {
            // The index moves on to the option's value, which is why the message below prints
            // argv[i]. An option given last, without a value, fails the i + 1 test and ends in the
            // usage text.
            guid = ParseGuid(argv[++i]);
            if (!guid.IsSet())
            {
                std::fprintf(stderr, "kcotool: '%s' is not a GUID\n", argv[i]);
                return 2;
            }
            hasGuid = true;
        }
        else if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc)
        {
            if (!ParseWord(argv[++i], typeWord))
            {
                std::fprintf(stderr, "kcotool: '%s' is not a 32-bit type word\n", argv[i]);
                return 2;
            }
        }
        else
        {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Identity and type word live in the entry header, which a raw module lacks. An explicit
    // --type 0 passes, because it equals the default.
    if (raw && (hasGuid || typeWord != 0))
    {
        std::fprintf(stderr, "kcotool: --raw writes no entry header, so it takes neither --guid nor --type\n");
        return 2;
    }
    std::string text;
    if (!ReadText(source, text))
    {
        std::fprintf(stderr, "kcotool: cannot read %s\n", source);
        return 1;
    }
    CCompiledScriptBody body;
    CStr problem;
    // The assembler is given the source's path, and its message is printed without adding the path
    // again.
    if (!CKasAssembler().Assemble(text, source, body, &problem))
    {
        std::fprintf(stderr, "kcotool: %s\n", problem.c_str());
        return 1;
    }
    // An empty text means that the module is accepted. Dump ends with the same check against the
    // same native count.
    problem = body.Validate(kScriptNativeCount);
    if (!problem.IsEmpty())
    {
        std::fprintf(stderr, "kcotool: %s: the module would be refused: %s\n", source, problem.c_str());
        return 1;
    }
    // Derived from the finished body and the type word, so it can only be computed after
    // assembling. With --raw it is not written or printed.
    if (!hasGuid)
        guid = ModuleGuid(body, typeWord);
    CFileStream out;
    if (!out.Open(target, CStream::ModeWrite))
    {
        std::fprintf(stderr, "kcotool: cannot write %s\n", target);
        return 1;
    }
    // The header has to be written before the body, because readers expect it at the start of the
    // file.
    if (!raw)
        WriteEntryHeader(out, guid.ToBytes().data(), nullptr, typeWord, 0);
    body.WriteBody(out);
    // A result of 0 from Close counts as a failed write. The target is then removed so that no
    // incomplete module stays behind.
    if (out.Close() == 0)
    {
        std::fprintf(stderr, "kcotool: writing %s failed\n", target);
        std::remove(target);
        return 1;
    }
    // The line on stdout is meant to be easy to split: the path alone for a raw module, else path,
    // identity and type word separated by tabs.
    if (raw)
        std::printf("%s\n", target);
    else
        std::printf("%s\t%s\t%u\n", target, FormatGuid(guid).c_str(), typeWord);
    return 0;
}

// A key or hint of the data block, quoted and cut to a readable length.
std::string Quoted(const CCompiledScriptBody& body, uint32_t offset)
{
    // The loop below runs to the terminating zero without a bound of its own, so it depends on
    // this test.
    if (!body.IsDataText(offset))
        return "(not a text inside the data block)";
    const auto* text = reinterpret_cast<const char*>(body.GetDataBlock().GetData() + offset);
    std::string quoted = "\"";
    for (size_t i = 0; text[i] != '\0'; ++i)
    {
        // The limit counts bytes of the text, not characters printed, and an escaped byte takes
        // four of those. A text of exactly 60 bytes ends at its zero first and gets no dots.
        if (i == 60)
        {
            quoted += "...";
            break;
        }
        // Unsigned, so that bytes from 0x80 up do not become negative and %02x prints two digits:
        // 0xE9 gives \xe9.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\')
            quoted += {'\\', static_cast<char>(c)};
        else if (c < 0x20 || c >= 0x7F)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            quoted += escape;
        }
        else
            quoted += static_cast<char>(c);
    }
    return quoted + "\"";
}

// Prints 16 bytes a row: the offset, the bytes in hex and their printable ASCII characters, with a
// dot for others. Missing bytes of the last row are filled with three spaces each to keep the text
// column in line: 20 bytes give a second row with 4 bytes and 36 spaces. An empty array prints
// nothing.
void HexDump(const CByteArray& bytes)
{
    for (int32_t row = 0; row < bytes.GetSize(); row += 16)
    {
        std::printf("  %06x ", row);
        std::string text;
        for (int32_t i = row; i < row + 16; ++i)
        {
            if (i < bytes.GetSize())
            {
                std::printf(" %02x", bytes[i]);
                text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
            }
            else
                std::printf("   ");
        }
        std::printf("  %s\n", text.c_str());
    }
}

// Follows a command's descriptor through the data block. It can run on a module that has not
// passed Validate, so each word is fetched with ReadDataWord, whose failure is printed in place of
// the data.
void DumpOptions(const CCompiledScriptBody& body, uint32_t descriptor)
{
    uint32_t count = 0;
    uint32_t variable = 0;
    uint32_t parameter = 0;
    uint32_t flags = 0;
    // The descriptor starts with four 32-bit words, at offsets 0, 4, 8 and 12. The records follow
    // behind that header.
    if (!body.ReadDataWord(descriptor, count) || !body.ReadDataWord(descriptor + 4, variable) ||
        !body.ReadDataWord(descriptor + 8, parameter) || !body.ReadDataWord(descriptor + 12, flags))
    {
        std::printf("      option descriptor outside the data block\n");
        return;
    }
    std::printf("      %u options, selection at instance+0x%x, parameter %u, flags 0x%x\n", count, variable, parameter,
                flags);
    // The count comes from the file and may be damaged. Above 1024 the loop below runs just once,
    // while the line above still shows the number as stored.
    const uint32_t shown = count > 1024 ? 0 : count;
    // The bound is inclusive because the command's own record follows the options: with a count of
    // 3, records 0 to 2 are options and record 3 is the command.
    for (uint32_t i = 0; i <= shown; ++i)
    {
        const uint32_t record =
            descriptor + CCompiledScriptBody::kOptionHeaderSize + i * CCompiledScriptBody::kOptionRecordSize;
        uint32_t valueAt = 0;
        uint32_t key = 0;
        uint32_t hint = 0;
        uint32_t value = 0;
        const std::string label = i == shown ? "command" : "option " + std::to_string(i);
        // Records lie at rising offsets, so the listing ends at the first one that cannot be read.
        if (!body.ReadDataWord(record, valueAt) || !body.ReadDataWord(record + 4, key) ||
            !body.ReadDataWord(record + 8, hint))
        {
            std::printf("      %s: record outside the data block\n", label.c_str());
            break;
        }
        // A record holds the offset of its value, not the value itself, so a second read is
        // needed. If that fails, only the value is marked and the listing goes on. Values are
        // shown as signed numbers.
        const std::string valueText =
            body.ReadDataWord(valueAt, value) ? std::to_string(static_cast<int32_t>(value)) : "(outside)";
        std::printf("      %s: value %s, key %s, hint %s\n", label.c_str(), valueText.c_str(),
                    Quoted(body, key).c_str(), Quoted(body, hint).c_str());
    }
}

// The index is printed for empty slots too, so the numbers match the positions in the table.
// Events use 0 for an empty slot. For states Dump passes false, and 0 is shown as the code offset
// it is.
void DumpEntries(const char* title, const CUIntArray& entries, bool zeroIsNone)
{
    std::printf("%s: %d\n", title, entries.GetSize());
    for (int32_t i = 0; i < entries.GetSize(); ++i)
    {
        if (zeroIsNone && entries[i] == 0)
            std::printf("  %4d  -\n", i);
        else
            std::printf("  %4d  code+0x%04x\n", i, entries[i]);
    }
}

// Reads the module of a file, behind an entry header or bare, the way the game's file system delivers it.
// Answers 1, or 0 with the reason.
// A file system holding one loose file under its base name, the program's while it lives.
struct SingleFile
{
    // The program-wide instance points to this member, so the object has to outlive every read
    // that goes through it.
    CSWDFileSystem fileSystem;
    std::string name;

    // Splits at the last slash: "mods/a.kco" gives folder "mods" and name "a.kco", and a bare
    // "a.kco" gets the folder ".". Files are then opened by the base name, as the instance set
    // here knows them.
    explicit SingleFile(const char* path)
    {
        const std::string full = path;
        const size_t slash = full.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : full.substr(0, slash);
        name = slash == std::string::npos ? full : full.substr(slash + 1);
        fileSystem.AddFile(folder.c_str(), name.c_str());
        CSWDFileSystem::SetInstance(&fileSystem);
    }
    // Clears the instance and does not restore an earlier one, so the lifetimes of two such
    // objects must not overlap.
    ~SingleFile() { CSWDFileSystem::SetInstance(nullptr); }
    // The destructor of a copy would clear the instance while the original is still in use.
    SingleFile(const SingleFile&) = delete;
    SingleFile& operator=(const SingleFile&) = delete;
};

int ReadModule(const char* path, CCompiledScriptBody& body, CStr& problem)
{
    // Declared before the file, so it is destroyed after it: the file is closed while its file
    // system still exists.
    SingleFile single(path);
    CSWDFile file(single.name.c_str(), CStream::ModeRead);
    if (!file.IsOpen())
    {
        problem = "the file cannot be opened";
        return 0;
    }
    return body.ReadBody(file, &problem);
}

// Works from the outside in: entry header, body, then each section, with the verdict last. A file
// that cannot be opened is reported on stderr, while a refused module gets its verdict on stdout
// with the rest of the listing. Both answer 1.
int Dump(const char* path)
{
    CEntryHeader header;
    const CEntryHeader::Result headerResult = CEntryHeader::ReadFile(path, header);
    // A file that cannot be opened and a damaged header share the result Refused and differ only
    // in the problem text. The wording here has to match the one CEntryHeader sets.
    if (headerResult == CEntryHeader::Result::Refused && std::strcmp(header.problem, "the file cannot be opened") == 0)
    {
        std::fprintf(stderr, "kcotool: cannot read %s\n", path);
        return 1;
    }
    std::printf("file: %s\n", path);
    switch (headerResult)
    {
        // A module without a header is no error, for asm --raw writes such files. Reading goes on
        // with the body.
        case CEntryHeader::Result::None:
            std::printf("entry header: none\n");
            break;
        case CEntryHeader::Result::Refused:
            std::printf("entry header: damaged (%s)\nverdict: refused: the entry header is damaged\n", header.problem);
            return 1;
        case CEntryHeader::Result::Read:
            std::printf("entry header: identity %s, type word %u%s\n",
                        header.hasGuid ? FormatGuid(CGuid::FromBytes(header.guid)).c_str() : "none", header.typeWord,
                        (header.flags & CEntryHeader::FlagCompressed) != 0 ? ", compressed" : "");
            break;
    }
    CCompiledScriptBody body;
    CStr problem;
    if (ReadModule(path, body, problem) == 0)
    {
        std::printf("verdict: refused: %s\n", problem.c_str());
        return 1;
    }
    std::printf("version: 0x%08x\ninstance data size: %d\n", CCompiledScriptBody::kVersion, body.GetDataSize());
    std::printf("data block: %d bytes\n", body.GetDataBlock().GetSize());
    HexDump(body.GetDataBlock());
    std::printf("data relocations: %d\n", body.GetDataRelocations().GetSize());
    for (uint32_t offset : body.GetDataRelocations())
    {
        const CByteArray& code = body.GetCode();
        // Added in 64 bits, because offset + 4 could wrap in 32: 0xFFFFFFFE would become 2 and
        // pass the test.
        if (static_cast<uint64_t>(offset) + 4 <= static_cast<uint64_t>(code.GetSize()))
        {
            // The word is put together from bytes, lowest first, so neither alignment nor the
            // host's byte order matters: 78 56 34 12 gives 0x12345678. The cast keeps the top byte
            // from being shifted into the sign bit of an int.
            const uint8_t* word = code.GetData() + offset;
            std::printf("  code+0x%04x -> data+0x%04x\n", offset,
                        word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24);
        }
        else
            std::printf("  code+0x%04x (outside the code)\n", offset);
    }
    std::printf("native calls: %d\n", body.GetNativeCalls().GetSize());
    for (const CNativeCallRelocation& call : body.GetNativeCalls())
    {
        // The module expects the native of this registration order at the index: name it as this game has it.
        const CNativeEntry* entry = CNativeTable::Instance().Get(static_cast<int32_t>(call.native));
        std::printf("  code+0x%04x native %u %s\n", call.offset, call.native,
                    entry != nullptr ? entry->Describe().c_str() : "(no such native)");
    }
    DumpEntries("states", body.GetStates(), false);
    std::printf("commands: %d\n", body.GetCommands().GetSize());
    for (int32_t i = 0; i < body.GetCommands().GetSize(); ++i)
    {
        const CCommandEntry& command = body.GetCommands()[i];
        // A code offset of 0 marks an unused command number. It has no options to follow, but
        // keeps its line in the list.
        if (command.code == 0)
        {
            std::printf("  %4d  -\n", i);
            continue;
        }
        std::printf("  %4d  code+0x%04x, options at data+0x%04x\n", i, command.code, command.options);
        DumpOptions(body, command.options);
    }
    DumpEntries("events", body.GetEvents(), true);
    std::printf("code: %d bytes\n", body.GetCode().GetSize());
    HexDump(body.GetCode());
    // Checked only after everything has been printed, so that a module that would be refused can
    // still be looked at. The code above therefore tests offsets itself.
    problem = body.Validate(kScriptNativeCount);
    if (!problem.IsEmpty())
    {
        std::printf("verdict: refused: %s\n", problem.c_str());
        return 1;
    }
    std::printf("verdict: valid\n");
    return 0;
}

// Reads a module for disasm and scan; prints the reason and answers false when it cannot be read.
bool ReadForCode(const char* path, CCompiledScriptBody& body)
{
    CStr problem;
    // Only the reading has to succeed. Validate is not called, so code can be shown and scanned
    // even when dump would refuse the module.
    if (ReadModule(path, body, problem) == 0)
    {
        std::fprintf(stderr, "kcotool: %s: %s\n", path, problem.c_str());
        return false;
    }
    return true;
}

// Answers 0 whenever the module could be read, whatever its code looks like. Judging the code is
// left to Scan.
int Disassemble(const char* path)
{
    CCompiledScriptBody body;
    if (!ReadForCode(path, body))
        return 1;
    std::printf("code: %d bytes\n%s", body.GetCode().GetSize(), CModuleDisassembler(body).Disassemble().c_str());
    return 0;
}

int Scan(const char* path)
{
    CCompiledScriptBody body;
    if (!ReadForCode(path, body))
        return 1;
    uint32_t reached = 0;
    // Scan reports the number of instructions it reached through the pointer. Code that no entry
    // leads to is not part of that count.
    const std::vector<CModuleDisassembler::Finding> findings = CModuleDisassembler(body).Scan(&reached);
    for (const CModuleDisassembler::Finding& finding : findings)
        std::printf("  code+0x%04x  %s\n", finding.offset, finding.text.c_str());
    std::printf("%u instructions reached from the entries, %zu outside what the processor runs\n", reached,
                findings.size());
    // The exit code tells scripts whether there were findings, so they need not read the listing.
    return findings.empty() ? 0 : 1;
}

// Loads the module as the game does: checked against the program's native table, mapped into the sandbox, bound
// and relocated.
int Check(const char* path)
{
    // Set beforehand for the case where the file does not open, since ReadModule is not called
    // then and cannot give a reason.
    CStr problem = "the file cannot be opened";
    CCompiledScript* module = nullptr;
    bool identified = false;
    {
        // The inner block ends the file and its file system before the verdict is printed. The
        // module is used after that, so only the pointer and the identity flag are carried out of
        // it.
        SingleFile single(path);
        CSWDFile file(single.name.c_str(), CStream::ModeRead);
        if (file.IsOpen())
            module = CCompiledScript::ReadModule(file, &problem);
        CSWDFileInfo info;
        // Has to be asked while the single file system is alive. It is true only when the entry is
        // found and has an identity.
        identified = single.fileSystem.Lookup(single.name.c_str(), info) != nullptr && info.guid;
    }
    if (module == nullptr)
    {
        std::printf("verdict: refused: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%d states, %d commands, %d events, %d native calls, %d data relocations\n",
                module->GetStates().GetSize(), module->GetCommands().GetSize(), module->GetEvents().GetSize(),
                module->GetNativeCalls().GetSize(), module->GetDataRelocations().GetSize());
    // Only a note: the module itself loaded, so the verdict stays ok and the exit code 0.
    if (!identified)
        std::printf("note: the file has no identity, so the game's file system cannot find it\n");
    std::printf("verdict: ok\n");
    // Gives up the reference obtained from ReadModule, after the last use of the module.
    module->Release();
    return 0;
}

// A null class name lists the whole table. Otherwise the class is compared without regard to case,
// and a name that matches nothing is an error with exit code 1.
int Natives(const char* className)
{
    const CNativeTable& table = CNativeTable::Instance();
    int32_t shown = 0;
    for (int32_t i = 0; i < table.GetCount(); ++i)
    {
        const CNativeEntry& entry = *table.Get(i);
        if (className != nullptr && strcasecmp(entry.className.c_str(), className) != 0)
            continue;
        // The index is the position in the whole table, also when one class is listed, so it is
        // the number that "call native" takes. An entry without a thunk is shown as a stub.
        std::printf("%4d  %s -> %s  kind %d  arity %d  %s\n", i, entry.Describe().c_str(), entry.result.c_str(),
                    entry.callKind, entry.arity, entry.thunk != nullptr ? "bound" : "stub");
        ++shown;
    }
    if (shown == 0)
    {
        std::fprintf(stderr, "kcotool: no natives of a class %s\n", className);
        return 1;
    }
    return 0;
}

// Prints one row for each class and adds the counts up on the way for a last row named "all".
int NativesSummary()
{
    int32_t bound = 0;
    int32_t stubs = 0;
    for (const SNativeClassCount& count : CountNativesByClass(CNativeTable::Instance()))
    {
        std::printf("%-20s bound %4d  stub %d\n", count.className.c_str(), count.bound, count.stubs);
        bound += count.bound;
        stubs += count.stubs;
    }
    std::printf("%-20s bound %4d  stub %d\n", "all", bound, stubs);
    return 0;
}

} // namespace

// Prepares the natives, picks the command by name and argument count, and returns its exit code: 0
// for success, 1 for a failure or a refused module, 2 for wrong usage.
int main(int argc, char** argv)
{
    DiscardTraceLog();
    // Natives are named by class and signature in the text form and in the listing.
    RegisterScriptClasses();
    // Registration and binding come before any command, because Assemble looks natives up by name
    // and the listings tell bound ones from stubs.
    BindScriptNatives();
    // Stays 2 when no command matches. In the chain below, "natives --summary" is tested before
    // the general form, which would otherwise take --summary for a class name.
    int result = 2;
    if (argc >= 4 && std::strcmp(argv[1], "asm") == 0)
        result = Assemble(argc, argv);
    else if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
        result = Dump(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "disasm") == 0)
        result = Disassemble(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "scan") == 0)
        result = Scan(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        result = Check(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "natives") == 0 && std::strcmp(argv[2], "--summary") == 0)
        result = NativesSummary();
    else if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "natives") == 0)
        result = Natives(argc == 3 ? argv[2] : nullptr);
    else
        std::fputs(kUsage, stderr);
    // Output is buffered, so a full disk or a closed pipe may show only when it is flushed. A
    // listing that was cut short must not end with exit code 0.
    if (std::fflush(stdout) != 0)
        result = 1;
    return result;
}

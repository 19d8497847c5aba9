/*
 * Drives kcotool through its asm, dump, check, natives, disasm and scan commands and compares the
 * printed text and exit code with expected values. Module sources are written to a temporary
 * directory, assembled, and then read back by another command, by comparison with the fixture
 * bytes, or once through CSWDFileSystem by identity. Damaged modules are made by editing the
 * fixture bytes at offsets from ModuleLayout. The size of the native table, 2484, is checked in
 * the listing and the summary and also sets the limit in the refusal test.
 */
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/GuidText.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Runs kcotool with the arguments; answers standard output and error, and the exit code.
std::string Kcotool(const std::string& arguments, int& code)
{
    // Without the variable the tool is looked for in the current directory.
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    const std::string command = std::string(bin != nullptr ? bin : ".") + "/kcotool " + arguments + " 2>&1";
    return testsupport::RunCommand(command, code);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ModuleTool, AsmOfTheFixtureSourceGivesItsBytesAndTheFileSystemFindsItByIdentity)
{
    testsupport::TempDir dir;
    std::ofstream(dir / "m.kas") << testsupport::kModuleSource;
    int code = 0;
    // With --raw the file has no entry header, so it can be compared with the fixture bytes
    // directly.
    Kcotool("asm '" + dir / "m.kas" + "' '" + dir / "raw.kco" + "' --raw", code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "raw.kco"),
              std::vector<unsigned char>(testsupport::kModuleBytes.begin(), testsupport::kModuleBytes.end()));

    // Behind an entry header: built twice, the same file; the identity is derived unless given.
    Kcotool("asm '" + dir / "m.kas" + "' '" + dir / "a.kco" + "' --type 11", code);
    ASSERT_EQ(code, 0);
    Kcotool("asm '" + dir / "m.kas" + "' '" + dir / "b.kco" + "' --type 11", code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "a.kco"), testsupport::ReadFileBytes(dir / "b.kco"));
    const std::string guidText = "01234567-89ab-cdef-0123-456789abcdef";
    Kcotool("asm '" + dir / "m.kas" + "' '" + dir / "c.kco" + "' --guid " + guidText + " --type 3", code);
    ASSERT_EQ(code, 0);

    CSWDFileSystem fileSystem;
    // The file is added by directory and name but opened below by guid alone, so it is found only
    // if the identity in its entry header was read.
    fileSystem.AddFile(dir.Path().string().c_str(), "c.kco");
    // CSWDFile takes no file system argument, so the shared instance has to be set before the file
    // is opened.
    CSWDFileSystem::SetInstance(&fileSystem);
    {
        CSWDFile file(ParseGuid(guidText.c_str()), CStream::ModeRead);
        ASSERT_TRUE(file.IsOpen());
        // Eight bytes more than the module, so that extra data after it would be read too and make
        // the comparison fail. The vector is then shrunk to the count really read.
        std::vector<uint8_t> bytes(testsupport::kModuleBytes.size() + 8);
        int32_t count = 0;
        file.ReadSome(bytes.data(), static_cast<int32_t>(bytes.size()), count);
        bytes.resize(static_cast<size_t>(count));
        EXPECT_EQ(bytes, testsupport::kModuleBytes);
    }
    // The file system is a local object, and the shared pointer must not outlive it.
    CSWDFileSystem::SetInstance(nullptr);

    const std::string dump = Kcotool("dump '" + dir / "c.kco" + "'", code);
    EXPECT_EQ(code, 0) << dump;
    EXPECT_TRUE(Contains(dump, "entry header: identity " + guidText + ", type word 3")) << dump;
}

TEST(ModuleTool, DumpShowsEveryEntryKind)
{
    testsupport::TempDir dir;
    // The offsets expected below follow from this source. The name has 16 characters and a
    // terminating zero, so o4 starts at data+0x0011. In the code, mov and ret 4 take 5 and 3
    // bytes, which puts s1 at 8; its push has a one-byte opcode, so the relocated address is at 9
    // and the call's operand at 0x0e. The call ends at 0x12, xor takes 2 bytes and ret 3, so c2 is
    // at 0x17, c4 at 0x1a and e3 at 0x1d, for 32 bytes in all.
    std::ofstream(dir / "m.kas") << R"(datasize 64
data
name: str "Tarnhelve \"test\""
o4:   options var=12 param=7 flags=5
      option 10, "translateFast", "translateFastHint"
      option 20, "translateSlow", "translateSlowHint"
      option 0, "translateSpeed", "translateSpeedHint"
code
s0:   mov eax, 1
      ret 4
s1:   push @name
      call native ScriptPlayer.CreateDepot(ScriptUnit,string,int,int,int,int)
      xor eax, eax
      ret 4
c2:   ret 4
c4:   ret 8
e3:   ret 12
state 0 s0
state 1 s1
command 2 c2
command 4 c4 options=o4
event 3 e3
)";
    int code = 0;
    const std::string written = Kcotool("asm '" + dir / "m.kas" + "' '" + dir / "m.kco" + "'", code);
    ASSERT_EQ(code, 0) << written;
    const std::string dump = Kcotool("dump '" + dir / "m.kco" + "'", code);
    EXPECT_EQ(code, 0) << dump;
    // Tables run up to the highest number used: command 4 gives five slots and event 3 gives four,
    // with a dash for empty ones. The option with value 0 is not counted among the two but printed
    // as the command's own line. Command 2 names no options, yet an options address is expected
    // for it.
    const char* const lines[] = {
        "instance data size: 64\n",
        "data relocations: 1\n  code+0x0009 -> data+0x0000\n",
        "native calls: 1\n  code+0x000e native 2483 ScriptPlayer.CreateDepot(ScriptUnit,string,int,int,int,int)\n",
        "states: 2\n     0  code+0x0000\n     1  code+0x0008\n",
        "commands: 5\n     0  -\n     1  -\n     2  code+0x0017, options at data+0x00b3\n",
        "     4  code+0x001a, options at data+0x0011\n"
        "      2 options, selection at instance+0xc, parameter 7, flags 0x5\n"
        "      option 0: value 10, key \"translateFast\", hint \"translateFastHint\"\n"
        "      option 1: value 20, key \"translateSlow\", hint \"translateSlowHint\"\n"
        "      command: value 0, key \"translateSpeed\", hint \"translateSpeedHint\"\n",
        "events: 4\n     0  -\n     1  -\n     2  -\n     3  code+0x001d\n",
        "code: 32 bytes\n",
        "verdict: valid\n",
    };
    for (const char* line : lines)
        EXPECT_TRUE(Contains(dump, line)) << line << "\n--- dump:\n" << dump;
}

TEST(ModuleTool, DamagedModulesAreRefusedWithTheReason)
{
    testsupport::TempDir dir;
    std::vector<unsigned char> bytes(testsupport::kModuleBytes.begin(), testsupport::kModuleBytes.end());
    // Made before bytes is edited below, so the lost tail is the only damage in this file.
    testsupport::WriteFileBytes(dir / "cut.kco", std::vector<unsigned char>(bytes.begin(), bytes.end() - 3));
    // The index is stored low byte first: B4 09 reads as 0x09B4. The table ends at 2483, so 2484
    // is the first number beyond it.
    bytes[testsupport::ModuleLayout::kNativeCalls + 8] = 0xB4; // native 0x9B4 = 2484
    bytes[testsupport::ModuleLayout::kNativeCalls + 9] = 0x09;
    testsupport::WriteFileBytes(dir / "native.kco", bytes);
    struct Case
    {
        const char* file;
        const char* verdict;
    };
    const Case cases[] = {
        {"cut.kco", "verdict: refused: the code length 24 is beyond the end of the file\n"},
        {"native.kco", "verdict: refused: native call 0 names native 2484; there are 2484\n"},
    };
    // dump reads and checks; check loads the module as the game does, with the same reasons.
    for (const Case& c : cases)
    {
        for (const char* command : {"dump '", "check '"})
        {
            int code = 0;
            const std::string output = Kcotool(command + dir / c.file + "'", code);
            EXPECT_EQ(code, 1) << command << c.file;
            EXPECT_TRUE(Contains(output, c.verdict)) << output;
        }
    }
    int code = 0;
    // The dump still names what the module asks for: an index beyond the table is no native of this game.
    EXPECT_TRUE(Contains(Kcotool("dump '" + dir / "native.kco" + "'", code), " native 2484 (no such native)\n"));
    // The fixture bytes have no entry header, hence the note about identity below; that alone does
    // not make check fail.
    testsupport::WriteFileBytes(dir / "good.kco", std::vector<unsigned char>(testsupport::kModuleBytes.begin(),
                                                                             testsupport::kModuleBytes.end()));
    const std::string good = Kcotool("check '" + dir / "good.kco" + "'", code);
    EXPECT_EQ(code, 0) << good;
    EXPECT_TRUE(Contains(good, "1 states, 1 commands, 2 events, 1 native calls, 1 data relocations\n"
                               "note: the file has no identity, so the game's file system cannot find it\n"
                               "verdict: ok\n"))
        << good;
    EXPECT_TRUE(Contains(Kcotool("check '" + dir / "missing.kco" + "'", code), "cannot be opened"));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(Contains(Kcotool("dump '" + dir / "missing.kco" + "'", code), "cannot read"));
    EXPECT_EQ(code, 1);
    // Four operands stand on the second line, and the message must give the file name and that
    // line, counted from 1.
    std::ofstream(dir / "bad.kas") << "code\n  mov eax, ebx, ecx, edx\n";
    const std::string error = Kcotool("asm '" + dir / "bad.kas" + "' '" + dir / "bad.kco" + "'", code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(Contains(error, "bad.kas:2: an instruction has at most three operands")) << error;
    // The source can be parsed, but asm refuses it for the module it would make: 4 is below the
    // smallest instance data size, 8.
    std::ofstream(dir / "small.kas") << "datasize 4\ncode\ns: ret\nstate 0 s\n";
    EXPECT_TRUE(Contains(Kcotool("asm '" + dir / "small.kas" + "' '" + dir / "small.kco" + "'", code),
                         "the module would be refused: the instance data size 4 is outside 8 to 1048576"));
    EXPECT_EQ(code, 1);
}

// In the lines expected below, kind 0 has an arity one above the number of listed parameters, as
// RegisterGoal(int,string) with 3, while kind 1 has exactly that number, as GetDistance with 4.
TEST(ModuleTool, NativesListsTheTableWithWhatIsBuilt)
{
    int code = 0;
    const std::string player = Kcotool("natives ScriptPlayer", code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Contains(player, "1714  ScriptPlayer.PlayerCommand(int) -> int  kind 0  arity 2  bound\n")) << player;
    EXPECT_TRUE(Contains(player, "2483  ScriptPlayer.CreateDepot(ScriptUnit,string,int,int,int,int) -> ScriptUnit"));
    for (const char* bound : {"1603  ScriptPlayer.SetConsoleText(string) -> void  kind 0  arity 2  bound\n",
                              "1533  ScriptPlayer.RegisterGoal(int,string) -> void  kind 0  arity 3  bound\n",
                              "1390  ScriptPlayer.SetConsoleText2(string,int) -> void  kind 0  arity 3  bound\n",
                              "1516  ScriptPlayer.RegisterGoal(int,string,int) -> void  kind 0  arity 4  bound\n"})
        EXPECT_TRUE(Contains(player, bound)) << bound;
    EXPECT_FALSE(Contains(player, "ScriptRoot."));
    const std::string all = Kcotool("natives", code);
    EXPECT_TRUE(Contains(all, "   4  ScriptRoot.GetDistance(int,int,int,int) -> int  kind 1  arity 4  bound\n"));
    EXPECT_TRUE(Contains(all, "2405  int[].GetAt(int[],int) -> int  kind 1  arity 2  bound\n"));
    // An unknown class is an error, not an empty listing.
    Kcotool("natives NoSuchClass", code);
    EXPECT_EQ(code, 1);
}

// Every native of the shipped table is built: the summary counts no stub in any class and the listing has one line
// per native, none of them a stub.
TEST(ModuleTool, NativesSummaryCountsNoStub)
{
    int code = 0;
    const std::string summary = Kcotool("natives --summary", code);
    EXPECT_EQ(code, 0);
    std::istringstream lines(summary);
    std::string line;
    int32_t classes = 0;
    while (std::getline(lines, line))
    {
        ++classes;
        // The last eight characters must be two spaces, stub and 0, so a count such as 10 cannot
        // match. The size test comes first because size() - 8 would wrap around on a shorter line
        // and make compare throw.
        EXPECT_TRUE(line.size() > 8 && line.compare(line.size() - 8, 8, "  stub 0") == 0) << line;
    }
    EXPECT_EQ(classes, 21) << summary; // the 20 classes that register natives, then "all"
    EXPECT_TRUE(Contains(summary, "all                  bound 2484  stub 0\n")) << summary;
    const std::string all = Kcotool("natives", code);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2484);
    EXPECT_FALSE(Contains(all, "stub"));
}

TEST(ModuleTool, DisasmShowsTheCodeAndScanFailsOnlyOnReachableFaults)
{
    testsupport::TempDir dir;
    std::ofstream(dir / "clean.kas") << "datasize 8\ncode\ns0:\n  mov eax, 3\n  call native 25\n  ret 4\n"
                                        "state 0 s0\n";
    // The assembler accepts the port read, so the module can be built; reporting it is left to
    // scan.
    std::ofstream(dir / "faulty.kas") << "datasize 8\ncode\ns0:\n  in al, dx\n  ret 4\nstate 0 s0\n";
    int code = 0;
    for (const char* name : {"clean", "faulty"})
    {
        Kcotool("asm '" + dir / (std::string(name) + ".kas") + "' '" + dir / (std::string(name) + ".kco") + "'", code);
        ASSERT_EQ(code, 0) << name;
    }
    std::string text = Kcotool("disasm '" + dir / "clean.kco" + "'", code);
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("state 0:"), std::string::npos) << text;
    EXPECT_NE(text.find("call native 25"), std::string::npos) << text;

    text = Kcotool("scan '" + dir / "clean.kco" + "'", code);
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("3 instructions reached from the entries, 0 outside"), std::string::npos) << text;

    text = Kcotool("scan '" + dir / "faulty.kco" + "'", code);
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find("code+0x0000  I/O instruction: ec"), std::string::npos) << text;

    text = Kcotool("scan '" + dir / "missing.kco" + "'", code);
    EXPECT_EQ(code, 1) << text;
}

/*
 * Compares assembled script bodies with bytes and tables worked out by hand, for both ways of
 * writing code: the CScriptAssembler builder and the text form read by CKasAssembler. The builder
 * collects instructions, labels, data and entries, and Build then resolves them into a
 * CCompiledScriptBody or gives a problem text. The text tests go through Assemble when the source
 * is good and call the assembler directly when it must be refused. Expected offsets depend on the
 * length of every earlier instruction, so a change in one moves those after it.
 */
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptAssembler.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/X86Mnemonics.h"
#include "tests/script/runtime/BodyStreams.h"
#include "tests/support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using Op = CX86Operand;

namespace
{

// The code as hexadecimal text, so that a difference shows where it is.
std::string Code(const CCompiledScriptBody& body)
{
    std::string text;
    // Two digits, the space and the terminating zero fill the four characters.
    char piece[4];
    for (uint8_t b : body.GetCode())
    {
        std::snprintf(piece, sizeof piece, "%02x ", b);
        text += piece;
    }
    return text;
}

// Passes the expected bytes through a body so that Code formats both sides of a comparison alike.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    CCompiledScriptBody body;
    body.GetCode().SetSize(static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), body.GetCode().begin());
    return Code(body);
}

std::vector<uint32_t> Words(const CUIntArray& array)
{
    return std::vector<uint32_t>(array.begin(), array.end());
}

// A failed assembly is recorded but does not stop the test, because a function that returns a
// value cannot use ASSERT; the caller then goes on with whatever the body holds.
CCompiledScriptBody Assemble(const std::string& text)
{
    CCompiledScriptBody body;
    CStr problem;
    EXPECT_TRUE(CKasAssembler().Assemble(text, "t.kas", body, &problem)) << problem.c_str();
    return body;
}

} // namespace

TEST(ScriptAssembler, TheFixtureSourceGivesTheHandWrittenBytes)
{
    // Compares the whole written body, so tables and data count as well as the code.
    EXPECT_EQ(WriteBodyBytes(Assemble(testsupport::kModuleSource)), testsupport::kModuleBytes);
}

TEST(ScriptAssembler, BuilderRecordsLabelsNativeCallsAndDataAddresses)
{
    CScriptAssembler a;
    a.SetDataSize(12);
    // The text takes three bytes with its terminating zero, so the dword after it sits at offset
    // 3, without alignment.
    const int32_t text = a.AddString("hi");
    const int32_t word = a.AddDword(7);
    const CScriptAssembler::Label done = a.NewLabel();
    // Function places its label at the current position, here offset 0, whereas a label from
    // NewLabel has no place until Bind.
    const CScriptAssembler::Label state = a.Function(1);
    const CScriptAssembler::Label top = a.NewLabel();
    a.Bind(top);
    a.Emit(x86::FindInstruction("dec"), {Op::Reg(x86::ECX)});
    a.Branch(x86::FindInstruction("jne"), top);  // backward, in reach: 8 bits
    a.Branch(x86::FindInstruction("jmp"), done); // forward: 32 bits
    a.PushData(text);
    a.CallNative(1700);
    a.MovData(x86::EDX, word);
    // The last argument names operand 0 as the one holding the data address. Its displacement at
    // offset 25 is therefore relocated, while the 1000 at offset 29 stays a plain number.
    a.EmitData(x86::FindInstruction("mov"), {Op::Mem(4, x86::EBX, 0, 1, word), Op::Imm(1000)}, 0);
    a.Bind(done);
    a.Return();
    a.SetState(1, state);
    a.SetEvent(3, done);
    CCompiledScriptBody body;
    CStr problem;
    ASSERT_TRUE(a.Build(body, &problem)) << problem.c_str();
    // Branch distances count from the end of the branch. The jne ends at 3 and goes back to 0,
    // which is -3 or 0xFD; the jmp ends at 8 and done is at 33, which is 25 or 0x19.
    const std::vector<uint8_t> expected = {
        0x49,                                                       // dec ecx
        0x75, 0xFD,                                                 // jne top
        0xE9, 0x19, 0x00, 0x00, 0x00,                               // jmp done
        0x68, 0x00, 0x00, 0x00, 0x00,                               // push text
        0xE8, 0x00, 0x00, 0x00, 0x00,                               // call native 1700
        0xBA, 0x03, 0x00, 0x00, 0x00,                               // mov edx, word
        0xC7, 0x83, 0x03, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, // mov [ebx+word], 1000
        0xC2, 0x04, 0x00,                                           // done: ret 4
    };
    EXPECT_EQ(Code(body), Hex(expected));
    // These are the offsets of the address fields and not of their instructions: the push starts
    // at 8 and its address at 9.
    EXPECT_EQ(Words(body.GetDataRelocations()), (std::vector<uint32_t>{9, 19, 25}));
    ASSERT_EQ(body.GetNativeCalls().GetSize(), 1);
    // The call's distance is left zero in the code; this record holds the place of that field, 14,
    // and the native's index.
    EXPECT_EQ(body.GetNativeCalls()[0], (CNativeCallRelocation{14, 1700}));
    EXPECT_EQ(Words(body.GetStates()), (std::vector<uint32_t>{0, 0}));
    // The table reaches up to the highest event set, and the events before it hold 0.
    EXPECT_EQ(Words(body.GetEvents()), (std::vector<uint32_t>{0, 0, 0, 33}));
    EXPECT_EQ(body.GetDataSize(), 12);
}

TEST(ScriptAssembler, BuildRefusesWhatCannotBeResolved)
{
    {
        CScriptAssembler a;
        const CScriptAssembler::Label nowhere = a.NewLabel();
        a.Branch(x86::FindInstruction("jmp"), nowhere);
        CCompiledScriptBody body;
        CStr problem;
        EXPECT_FALSE(a.Build(body, &problem));
        // The offset in the message is the end of the branch: the long jmp takes 5 bytes, and the
        // short je below takes 2.
        EXPECT_STREQ(problem.c_str(), "a branch at code offset 0x5 goes to a label that is never placed");
    }
    {
        CScriptAssembler a;
        const CScriptAssembler::Label far = a.NewLabel();
        // The last argument demands the 8-bit form, which reaches at most 127 bytes forward, so
        // 200 one-byte instructions are too many.
        a.Branch(x86::FindInstruction("je"), far, true);
        for (int i = 0; i < 200; ++i)
            a.Emit(x86::FindInstruction("nop"));
        a.Bind(far);
        CCompiledScriptBody body;
        CStr problem;
        EXPECT_FALSE(a.Build(body, &problem));
        EXPECT_STREQ(problem.c_str(), "the short branch at code offset 0x2 does not reach its label (200 bytes)");
    }
    {
        // A command at code offset 0 would read as "not implemented".
        CScriptAssembler a;
        a.SetCommand(2, a.Function(1));
        a.Return();
        CCompiledScriptBody body;
        CStr problem;
        EXPECT_FALSE(a.Build(body, &problem));
        EXPECT_STREQ(problem.c_str(), "command 2 starts at code offset 0, which marks a missing entry");
    }
}

TEST(ScriptAssembler, TextFormCoversOperandsDataAndEntries)
{
    const CCompiledScriptBody body = Assemble(R"(
datasize 32
data
w:    wstr "h\xC3\xA9"        ; UTF-8 in the source
bytes: db 1, 255, -1
words: dd 0x11223344, -2
code
      nop
s1:   mov al, 0xF0            ; unsigned bytes become the signed forms
      mov eax, [esp+4]
      mov dword [eax + 4*ecx - 8], 7
      mov ecx, [@words + 4]
      cmp dword [ebx+@words], 1000
      lea edx, [ebp+esi]
      rep movsd
      lock xadd [eax], ecx
      movzx eax, byte ptr [esi]
      shl dword [eax], cl
back: jmp short back
      jecxz back
      call s1
      int 0x80
      ret 0xFFFF
c2:   xor eax, eax
      retf
state 1 s1
command 2 c2
event 0 back
)");
    // The code labels fall at s1 = 1, back = 46 and c2 = 60. The call to s1 ends at 55, so its
    // distance is 1 - 55 = -54, or 0xCA with the sign extended.
    const std::vector<uint8_t> expected = {
        0x90,                                                       // nop
        0xB0, 0xF0,                                                 // mov al, 0xF0
        0x8B, 0x44, 0x24, 0x04,                                     // mov eax, [esp+4]
        0xC7, 0x44, 0x88, 0xF8, 0x07, 0x00, 0x00, 0x00,             // mov dword [eax+ecx*4-8], 7
        0x8B, 0x0D, 0x0D, 0x00, 0x00, 0x00,                         // mov ecx, [@words+4]
        0x81, 0xBB, 0x09, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, // cmp dword [ebx+@words], 1000
        0x8D, 0x54, 0x35, 0x00,                                     // lea edx, [ebp+esi]  (base EBP, displacement 0)
        0xF3, 0xA5,                                                 // rep movsd
        0xF0, 0x0F, 0xC1, 0x08,                                     // lock xadd [eax], ecx
        0x0F, 0xB6, 0x06,                                           // movzx eax, byte [esi]
        0xD3, 0x20,                                                 // shl dword [eax], cl
        0xEB, 0xFE,                                                 // back: jmp short back
        0xE3, 0xFC,                                                 // jecxz back
        0xE8, 0xCA, 0xFF, 0xFF, 0xFF,                               // call s1
        0xCD, 0x80,                                                 // int 0x80
        0xC2, 0xFF, 0xFF,                                           // ret 0xFFFF
        0x31, 0xC0,                                                 // c2: xor eax, eax
        0xCB,                                                       // retf
    };
    EXPECT_EQ(Code(body), Hex(expected));
    // The wide text takes bytes 0 to 5 with its zero, the three bytes follow at 6, and words
    // starts at 9. That is why @words + 4 appears in the code as 0x0D.
    const std::vector<uint8_t> data = {'h',  0,    0xE9, 0,    0,    0,    1,    0xFF, 0xFF,
                                       0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF};
    // Command 2, given no options, points at a shared descriptor without options after the data.
    const CByteArray& block = body.GetDataBlock();
    ASSERT_EQ(block.GetSize(), 17 + 34);
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 17), data);
    // Offset 17 is the first byte after the source's own data, where the 34 descriptor bytes
    // begin.
    EXPECT_EQ(body.GetCommands()[2].options, 17u);
    EXPECT_TRUE(body.Validate(2484).IsEmpty()) << body.Validate(2484).c_str();
    // Only the two instructions that use @words are listed; distances to code labels need no
    // relocation.
    EXPECT_EQ(Words(body.GetDataRelocations()), (std::vector<uint32_t>{17, 23}));
    EXPECT_EQ(Words(body.GetStates()), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(body.GetCommands()[2].code, 60u);
    EXPECT_EQ(Words(body.GetEvents()), (std::vector<uint32_t>{46}));
    EXPECT_EQ(body.GetDataSize(), 32);
}

TEST(ScriptAssembler, ErrorsNameTheLine)
{
    struct Case
    {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"code\n  mov eax", "t.kas:2: 'mov' has no encoding for these operands"},
        {"code\n\n  frob eax, 1", "t.kas:3: unknown instruction 'frob'"},
        {"  nop", "t.kas:1: 'data' or 'code' must come first"},
        {"code\n  mov al, 300", "t.kas:2: 'mov' has no encoding for these operands"},
        {"code\n  mov eax, [ebx+esp*2]", "t.kas:2: 'mov' has no encoding for these operands"},
        {"code\n  jmp nowhere", "t.kas:2: the code label 'nowhere' is never placed"},
        {"code\nx: nop\nx: nop", "t.kas:3: the label 'x' is defined twice"},
        {"code\n  push @missing", "t.kas:2: 'missing' is not a data label"},
        {"data\n s: str \"open", "t.kas:2: the text has no closing quote"},
        {"data\n option 1, \"a\", \"b\"", "t.kas:2: 'option' lines follow an 'options' line"},
        {"data\n o: options var=4\n p: str \"x\"", "t.kas:3: an options block needs at least the command's own"},
        {"data\n v: dd 0x100000000", "t.kas:2: '0x100000000' does not fit 32 bits"},
        {"data\n v: db 256", "t.kas:2: a byte holds -128 to 255"},
        {"data\n v: dd @v", "t.kas:2: data cannot hold addresses"},
        {"code\n  movzx eax, [esi]", "t.kas:2: give the size of the memory operand (byte or word)"},
        {"code\ns: ret\nstate 70000 s", "t.kas:3: state numbers run from 0 to 65535"},
        {"data\nd: dd 1\ncode\nstate 0 d", "t.kas:4: 'd' is a data label, not code"},
        {"code\n  mov eax, 1 $", "t.kas:2: unexpected character '$'"},
        {"code\nc: ret\ncommand 1 c", "t.kas: command 1 starts at code offset 0"},
        {"code\n  jmp short far\n  dd\nfar: ret", "t.kas:3: unknown instruction 'dd'"},
    };
    for (const Case& c : cases)
    {
        CCompiledScriptBody body;
        CStr problem;
        EXPECT_FALSE(CKasAssembler().Assemble(c.source, "t.kas", body, &problem)) << c.source;
        // Searching backward from position 0 can match only at the start, so each expected text is
        // a prefix and the message may say more after it.
        EXPECT_EQ(std::string(problem.c_str()).rfind(c.error, 0), 0u) << c.source << "\n -> " << problem.c_str();
    }
}

TEST(ScriptAssembler, NativesAreCalledByClassNameAndParameters)
{
    // The names in the source can be resolved only once the script classes are registered.
    RegisterScriptClasses();
    const CCompiledScriptBody body = Assemble(R"(
datasize 8
code
s0: call native ScriptPlayer.AddMoney(int)
    call native ScriptPlayer.PlayerCommand(int)[2]
    call native int[].GetAt(int[],int)
    call native scriptroot.noop()
    call native 25
    ret 4
state 0 s0
)");
    std::vector<uint32_t> natives;
    for (const CNativeCallRelocation& call : body.GetNativeCalls())
        natives.push_back(call.native);
    // In order of the calls: the name in lower case still finds native 12, and a plain number such
    // as 25 is taken as the index itself. 2405 is the GetAt of int[].
    EXPECT_EQ(natives, (std::vector<uint32_t>{1709, 1712, 2405, 12, 25}));

    CCompiledScriptBody refused;
    CStr problem;
    EXPECT_FALSE(CKasAssembler().Assemble("code\n  call native ScriptPlayer.PlayerCommand(int)[5]\n", "t.kas", refused,
                                          &problem));
    // The message gives the name in lower case whatever the source wrote, and the occurrence that
    // was asked for.
    EXPECT_STREQ(problem.c_str(), "t.kas:2: there is no native scriptplayer.playercommand(int)[5]");
    // A name without its class is refused as a mistake of form, with the expected form as the
    // message.
    EXPECT_FALSE(CKasAssembler().Assemble("code\n  call native AddMoney(int)\n", "t.kas", refused, &problem));
    EXPECT_STREQ(problem.c_str(), "t.kas:2: write: call native Class.Name(parameters)");
}

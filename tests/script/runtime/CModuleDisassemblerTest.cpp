#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CModuleDisassembler.h"

#include <gtest/gtest.h>

#include <string>

namespace module_disassembler_test
{

CCompiledScriptBody Assemble(const std::string& source)
{
    CCompiledScriptBody body;
    CStr problem;
    EXPECT_TRUE(CKasAssembler().Assemble(source, "test.kas", body, &problem)) << problem.c_str();
    return body;
}

// State 0 calls native 25 with a text and skips an INT 3 when the native answers 0; event 1 halts; after the last
// RET lie bytes no entry reaches.
const char* const Source = R"(datasize 8
data
msg:
  str "hi"
code
s0:
  mov eax, 3
  push @msg
  call native 25
  test eax, eax
  je done
  int 3
done:
  ret 4
e1:
  hlt
unreached:
  cli
state 0 s0
event 1 e1
)";

TEST(ModuleDisassembler, MarksEntriesDataAddressesAndNativeCalls)
{
    CCompiledScriptBody body = Assemble(Source);
    std::string text = CModuleDisassembler(body).Disassemble();
    EXPECT_NE(text.find("state 0:\n  000000  b8 03 00 00 00"), std::string::npos) << text;
    EXPECT_NE(text.find("push 0x0    ; data+0x0000"), std::string::npos) << text;
    EXPECT_NE(text.find("call native 25"), std::string::npos) << text;
    EXPECT_NE(text.find("event 1:\n  00001b  f4"), std::string::npos) << text;
    EXPECT_NE(text.find("00001c  fa"), std::string::npos) << text;
}

TEST(ModuleDisassembler, ScanFollowsEveryEntryAndListsWhatWouldFault)
{
    CCompiledScriptBody body = Assemble(Source);
    uint32_t reached = 0;
    std::vector<CModuleDisassembler::Finding> findings = CModuleDisassembler(body).Scan(&reached);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].offset, 0x17u);
    EXPECT_EQ(findings[0].fault, X86Fault::Interrupt);
    EXPECT_EQ(findings[0].text, "interrupt: cc");
    EXPECT_EQ(findings[1].offset, 0x1Bu);
    // Both paths of the branch, not the unreached CLI, not into the native.
    EXPECT_EQ(reached, 8u);

    // A clean module; a branch out of the code; code cut off at its end.
    struct Case
    {
        const char* source;
        size_t findings;
        X86Fault fault;
    };
    const Case cases[] = {
        {"datasize 8\ncode\ns0:\n  xor eax, eax\n  ret 4\nstate 0 s0\n", 0, X86Fault::None},
        {"datasize 8\ncode\ns0:\n  jmp s0\nstate 0 s0\n", 0, X86Fault::None},
        {"datasize 8\ncode\ns0:\n  loop s0\n  ret 4\nstate 0 s0\n", 0, X86Fault::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        findings = CModuleDisassembler(Assemble(c.source)).Scan();
        ASSERT_EQ(findings.size(), c.findings);
    }
    CCompiledScriptBody outside = Assemble("datasize 8\ncode\ns0:\n  ret 4\nstate 0 s0\n");
    // jmp -0x10 and a MOV whose immediate runs past the end.
    const uint8_t bytes[] = {0xEB, 0xEE, 0xB8, 0x01};
    outside.GetCode().SetSize(0);
    for (uint8_t b : bytes)
        outside.GetCode().Add(b);
    outside.GetStates()[0] = 0;
    outside.GetEvents().Add(2);
    findings = CModuleDisassembler(outside).Scan();
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].offset, 2u);
    EXPECT_EQ(findings[0].fault, X86Fault::ExecuteAccess);
    EXPECT_EQ(findings[1].offset, 0xFFFFFFF0u);
}

} // namespace module_disassembler_test

// kcotool disasm and scan on modules made with kcotool asm.
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

std::string Kcotool(const std::string& arguments, int& code)
{
    // Without the variable the tool is looked for in the current directory; 2>&1 puts error
    // messages into the returned text.
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    return testsupport::RunCommand(std::string(bin != nullptr ? bin : ".") + "/kcotool " + arguments + " 2>&1", code);
}

} // namespace

// The clean module must pass scan, while the faulty one must fail because its port read is the
// first instruction reached from state 0.
TEST(ModuleCodeTool, DisasmShowsTheCodeAndScanFailsOnlyOnReachableFaults)
{
    testsupport::TempDir dir;
    std::ofstream(dir / "clean.kas") << "datasize 8\ncode\ns0:\n  mov eax, 3\n  call native 25\n  ret 4\n"
                                        "state 0 s0\n";
    std::ofstream(dir / "faulty.kas") << "datasize 8\ncode\ns0:\n  in al, dx\n  ret 4\nstate 0 s0\n";
    int code = 0;
    for (const char* name : {"clean", "faulty"})
    {
        // The / binds tighter than +, so each path is complete before the quotes are added around
        // it.
        Kcotool("asm '" + dir / (std::string(name) + ".kas") + "' '" + dir / (std::string(name) + ".kco") + "'",
                code);
        ASSERT_EQ(code, 0) << name;
    }
    std::string text = Kcotool("disasm '" + dir / "clean.kco" + "'", code);
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("state 0:"), std::string::npos) << text;
    EXPECT_NE(text.find("call native 25"), std::string::npos) << text;

    text = Kcotool("scan '" + dir / "clean.kco" + "'", code);
    EXPECT_EQ(code, 0) << text;
    // The three are mov, call and ret, all reached from state 0.
    EXPECT_NE(text.find("3 instructions reached from the entries, 0 outside"), std::string::npos) << text;

    text = Kcotool("scan '" + dir / "faulty.kco" + "'", code);
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find("code+0x0000  I/O instruction: ec"), std::string::npos) << text;

    // A file that does not exist gives the same exit code as a fault in the code.
    text = Kcotool("scan '" + dir / "missing.kco" + "'", code);
    EXPECT_EQ(code, 1) << text;
}

/*
 * Runs the built rescomp as a separate process and judges it by exit status and printed text.
 * Sources are written into a temporary folder, compiled to a pack, and the pack is read back with
 * --dump, so compiler and dumper are checked together. The second test takes its pack out of
 * freshly made development data instead of compiling one.
 */
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

namespace
{

// Binary mode keeps the bytes as given. The stream closes on return, so the tool started next
// reads a complete file.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

TEST(ResourceCompiler, PackFromAScriptDumpsItsFieldsAndErrorsNameTheLine)
{
    testsupport::TempDir dir;
    // The dump must show 1387 for the control, which proves that the include was followed and the
    // name replaced.
    WriteText(dir / "ids.rh", "#define IDC_NAME 1387\n");
    WriteText(dir / "mod.rc", "#include \"ids.rh\"\n"
                              "Mod_Screen DIALOGEX 1, 2, 30, 40\nSTYLE 0x80000000\nCAPTION \"translateModTitle\"\n"
                              "BEGIN\n    LTEXT \"translateModName\", IDC_NAME, 3, 4, 20, 8\nEND\n"
                              "7 MENU\nBEGIN\n    POPUP \"p\"\n    BEGIN\n        MENUITEM \"m\", 9, MENUBARBREAK\n"
                              "    END\nEND\n");
    int status = 0;
    RunCommand(Quote(Tool("rescomp")) + " " + Quote(dir / "mod.rc") + " -o " + Quote(dir / "mod.rpk") + " 2>&1",
               status);
    ASSERT_EQ(status, 0);
    const std::string dump = RunCommand(Quote(Tool("rescomp")) + " --dump " + Quote(dir / "mod.rpk"), status);
    EXPECT_EQ(status, 0);
    // Each fragment is searched for on its own, so their order is not checked. The LTEXT line
    // gives no style, so 0x50020000 is what the compiler supplies; MENUBARBREAK shows as type
    // 0x20.
    for (const char* field :
         {"dialog \"Mod_Screen\": ", "extended style 0x80000000 exStyle 0x0 help 0 rect 1 2 30 40 items 1",
          "title \"translateModTitle\"", "item 0: id 1387 class atom 0x82 style 0x50020000",
          "title \"translateModName\"", "menu 7: ", "item \"m\" id 9 type 0x20 state 0x0"})
        EXPECT_NE(dump.find(field), std::string::npos) << field << "\n" << dump;

    WriteText(dir / "bad.rc", "1 DIALOGEX 0, 0, 1, 1\nBEGIN\n    LTEXT \"x\", NOPE, 0, 0, 1, 1\nEND\n");
    const std::string error = RunCommand(
        Quote(Tool("rescomp")) + " " + Quote(dir / "bad.rc") + " -o " + Quote(dir / "bad.rpk") + " 2>&1", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(error.find("bad.rc:3: the name NOPE is not defined"), std::string::npos) << error;

    // A damaged pack is dumped as far as it reads and fails with its reason.
    WriteText(dir / "junk.rpk", "TRPK\x01");
    const std::string refused =
        RunCommand(Quote(Tool("rescomp")) + " --dump " + Quote(dir / "junk.rpk") + " 2>&1", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(refused.find("the header runs past the pack"), std::string::npos) << refused;
}

TEST(ResourceCompiler, DevelopmentDataHoldTheAlternativeLoadingScreens)
{
    testsupport::TempDir dir;
    const std::string dataPath = toolrunner::MakeDevelopmentData(dir / "dd");
    ASSERT_FALSE(dataPath.empty());
    int status = 0;
    // The single quotes keep the shell from treating the backslash as an escape. Redirecting to a
    // file hands the binary pack on without passing it through the captured text.
    RunCommand(Quote(Tool("wdtool")) + " cat " + Quote(dataPath) + " 'Interface\\Alt.rpk' > " + Quote(dir / "alt.rpk"),
               status);
    ASSERT_EQ(status, 0);
    const std::string dump = RunCommand(Quote(Tool("rescomp")) + " --dump " + Quote(dir / "alt.rpk"), status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(dump.find("dialog 15531: "), std::string::npos) << dump;
    EXPECT_NE(dump.find("dialog 15563: "), std::string::npos) << dump;
    EXPECT_NE(dump.find("title \"translateLoadingAlt\""), std::string::npos) << dump;
}

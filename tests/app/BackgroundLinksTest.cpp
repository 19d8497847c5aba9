/*
 * Checks the table that links one interface file name to another, read from a text file on the
 * first lookup and then kept. Each test writes its own file into a temporary folder and asks for
 * links by name or by number. Because the table outlives a lookup, the fixture forgets it before
 * and after each test.
 */
#include "ui/BackgroundLinks.h"

#include "core/CSWDFileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

// Interface\BkgLinks.dat with the given text, in a file system of the test's own.
class BackgroundLinks : public ::testing::Test
{
protected:
    void Write(const std::string& text)
    {
        std::filesystem::create_directories(m_dir.Path() / "Interface");
        testsupport::WriteFileBytes(m_dir / "Interface/BkgLinks.dat",
                                    std::vector<unsigned char>(text.begin(), text.end()));
        // The file has to be listed in the file system as well as lie on disk, since lookups go
        // through that instance.
        m_files.AddFile(m_dir.Path().string().c_str(), "Interface\\BkgLinks.dat");
    }
    BackgroundLinks()
    {
        CSWDFileSystem::SetInstance(&m_files);
        ForgetBackgroundLinks();
    }
    ~BackgroundLinks() override
    {
        // The instance is taken away here because m_files dies with the fixture.
        ForgetBackgroundLinks();
        CSWDFileSystem::SetInstance(nullptr);
    }

    testsupport::TempDir m_dir;
    CSWDFileSystem m_files;
};

TEST_F(BackgroundLinks, LinesLinkANameToTheRestOfTheLine)
{
    Write("// comments and single words are skipped\r\n"
          "  // indented comment\n"
          "lonely\n"
          "\n"
          "Interface\\Bkg0125.tex   Interface\\Race Two\\Victory.tex  \r\n"
          "Title.tex first.tex\n"
          "TITLE.TEX second.tex\n"
          "last.tex end.tex");
    // The number is written as four hex digits, so 0x125 finds Bkg0125.tex. The target keeps its
    // inner space, loses the blanks around it and comes back in lower case.
    const char* linked = FindBackgroundLinkById(0x125);
    ASSERT_NE(linked, nullptr);
    EXPECT_STREQ(linked, "interface\\race two\\victory.tex");
    // Of two lines for the same name the later one counts.
    EXPECT_STREQ(FindBackgroundLink("title.TEX"), "second.tex");
    EXPECT_STREQ(FindBackgroundLink("LAST.tex"), "end.tex");
    for (const char* name : {"lonely", "//", "indented", "Interface\\Bkg0126.tex", " title.tex", ""})
        EXPECT_EQ(FindBackgroundLink(name), nullptr) << name;
    EXPECT_EQ(FindBackgroundLink(nullptr), nullptr);
}

TEST_F(BackgroundLinks, TheFileIsReadOnceAndAMissingFileLinksNothing)
{
    EXPECT_EQ(FindBackgroundLink("a.tex"), nullptr);
    // Read on the first lookup: a file that appears later counts only after the table is forgotten.
    Write("a.tex b.tex\n");
    EXPECT_EQ(FindBackgroundLink("a.tex"), nullptr);
    ForgetBackgroundLinks();
    EXPECT_STREQ(FindBackgroundLink("a.tex"), "b.tex");
}

} // namespace

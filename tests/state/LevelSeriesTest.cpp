/*
 * Checks how a level's series is found by name, and that the record arrays keep their contents
 * through a save and a load. The series tests write a small archive of named levels and register
 * their ids with the game module, because the lookup goes from the registered ids to the file
 * names. The array tests need no game: they write to a memory block, check its size and read it
 * back.
 */
#include "app/state/LevelSeries.h"

#include "app/state/GameModule.h"
#include "core/CArchiveWriter.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "tests/core/StreamTestSupport.h"
#include "tests/state/GameFixture.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{

CGuid SeriesGuid(uint8_t n)
{
    CGuid guid;
    guid.data1 = 0x5E51E500u + n;
    return guid;
}

// Levels X, X_1, X_12 and X_a in an archive, their ids the game's RPG level ids, in a file system of the test's own.
class LevelSeriesTest : public GameFixture
{
protected:
    LevelSeriesTest()
    {
        m_dir.UseForProgramPaths();
        const std::filesystem::path data = m_dir.Path() / "data";
        std::filesystem::create_directories(data);
        CArchiveWriter archive;
        // The position in this list is the id number: X is 0, X_1 is 1 and Y is 4.
        const char* names[] = {"Levels\\X.mis", "Levels\\X_1.mis", "Levels\\X_12.mis", "Levels\\X_a.mis",
                               "Levels\\Y.mis"};
        uint8_t n = 0;
        for (const char* name : names)
        {
            CArchiveWriter::Entry entry;
            entry.name = name;
            entry.data = {'m'};
            entry.hasGuid = true;
            const auto bytes = SeriesGuid(n++).ToBytes();
            std::copy(bytes.begin(), bytes.end(), entry.guid);
            archive.entries.push_back(entry);
        }
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // write is only reported.
        EXPECT_TRUE(archive.Write((data / "Levels.wd").string().c_str()));
        m_fs.AddFile(data.string().c_str(), "Levels.wd");
        CSWDFileSystem::SetInstance(&m_fs);
        for (uint8_t i = 0; i < 5; ++i)
            Module().rpgLevelGuids.push_back(SeriesGuid(i));
    }
    ~LevelSeriesTest() override
    {
        // The module outlives the test, so its ids are removed before another test can see them.
        Module().rpgLevelGuids.clear();
        CSWDFileSystem::SetInstance(nullptr);
    }

    testsupport::TempDir m_dir;
    CSWDFileSystem m_fs;
};

TEST_F(LevelSeriesTest, SeriesHoldsTheLevelAndItsOneDigitFollowers)
{
    CGuidArray list;
    // An unrelated id is put in first to show that listing empties the array before filling it.
    list.Add(SeriesGuid(9));
    // Lower case finds the levels all the same. X_12 has two digits and X_a a letter, so neither
    // belongs to the series.
    ListLevelSeries("x", list);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0], SeriesGuid(0));
    EXPECT_EQ(list[1], SeriesGuid(1));
    ListLevelSeries("Z", list);
    EXPECT_EQ(list.GetSize(), 0);

    EXPECT_EQ(HasNextLevel(), 0);
    AddWorlds(1);
    EXPECT_EQ(HasNextLevel(), 0); // world 0 is named W0
    CGame::GetWorld(0)->m_levelName = "Y";
    // Y has no followers, but its series holds Y itself, and that is enough.
    EXPECT_EQ(HasNextLevel(), 1);
}

TEST(RecordArrayTest, ArraysRoundTripAndStepMinusOneKeepsTheirOwn)
{
    CRectArray rects;
    rects.Add(CInt4(1, -2, 3, 4));
    rects.SetSize(1, 5, 1);
    MemoryBlock block;
    {
        CMemoryStream out(&block.data, &block.size, CStream::ModeWrite);
        rects.Save(out);
        out.Close();
    }
    // 4 bytes of count, 4 of growth step and 16 for one rectangle.
    ASSERT_EQ(block.size, 24);
    // Bytes 4 to 7 hold the growth step; all ones make it -1, so the loading array must keep its
    // own 9 and not take the saved 5.
    block.data[4] = 0xFF;
    block.data[5] = 0xFF;
    block.data[6] = 0xFF;
    block.data[7] = 0xFF;
    CRectArray back;
    back.SetSize(0, 9, 1);
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    back.Load(in);
    EXPECT_TRUE(in.IsGood());
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back[0], CInt4(1, -2, 3, 4));
    EXPECT_EQ(back.GetGrowBy(), 9);

    CGuidArray guids;
    guids.Add(SeriesGuid(3));
    MemoryBlock guidBlock;
    {
        CMemoryStream out(&guidBlock.data, &guidBlock.size, CStream::ModeWrite);
        guids.Save(out);
        out.Close();
    }
    CGuidArray guidsBack;
    CMemoryStream guidIn(&guidBlock.data, &guidBlock.size, CStream::ModeRead);
    guidsBack.Load(guidIn);
    ASSERT_EQ(guidsBack.GetSize(), 1);
    EXPECT_EQ(guidsBack[0], SeriesGuid(3));

    CPairArray pairs;
    pairs.Add(SPair{7, -8});
    MemoryBlock pairBlock;
    {
        CMemoryStream out(&pairBlock.data, &pairBlock.size, CStream::ModeWrite);
        pairs.Save(out);
        out.Close();
    }
    // The same 8 bytes of header, then two 32-bit values.
    EXPECT_EQ(pairBlock.size, 16);
}

} // namespace

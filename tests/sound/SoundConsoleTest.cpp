// The developers' sound commands (playing a wave, picking from a pack, reloading the packs) and the profiler's
// timers of the sound layer.
#include "core/CConsole.h"
#include "core/CTimerTable.h"
#include "graphics/CDebugScreen.h"
#include "sound/SoundLooped.h"
#include "sound/SoundPlay.h"
#include "sound/SoundTimers.h"
#include "tests/sound/SoundWorld.h"
#include "tests/support/CountingCycleClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace soundtest;

// Each test gets a fresh console over the sound world. Its output is gathered in m_printed, so a
// command is checked by its text as well as by the sounds it leaves in the shared sound state.
class SoundConsoleTest : public SoundWorldTest
{
protected:
    void SetUp() override
    {
        SoundWorldTest::SetUp();
        CConsole::SetInstance(&m_console);
        // The callback keeps a pointer to this fixture and narrows each 16-bit unit to one char,
        // which is enough for the ASCII text compared here.
        m_console.SetOutput(
            [this](const char16_t* text)
            {
                for (; *text != 0; ++text)
                    m_printed.push_back(static_cast<char>(*text));
            });
        // Registration takes no console argument, so the instance has to be set before it.
        RegisterSoundConsoleEntries();
    }
    void TearDown() override
    {
        // The global pointer is cleared while m_console still exists, and the sound world goes
        // down last, the reverse of SetUp.
        CConsole::SetInstance(nullptr);
        SoundWorldTest::TearDown();
    }
    // Runs a line; what the command printed is in m_printed.
    void Run(const std::string& line)
    {
        // Text of the line before is dropped, so an empty string afterwards proves that this
        // command printed nothing.
        m_printed.clear();
        m_console.ExecuteLine(line.c_str(), 0, 0);
    }
    static std::vector<WAVESound*>& Normal() { return DXSoundState().normalSounds; }

    CConsole m_console;
    std::string m_printed;
};

TEST_F(SoundConsoleTest, PlayStartsAnInterfaceSoundOfAWaveThatLoads)
{
    Start(true);
    Run("Sound.Play missing.wav");
    EXPECT_NE(m_printed.find("Sound.Play: the wave cannot be loaded"), std::string::npos) << m_printed;
    EXPECT_TRUE(Normal().empty());
    Run("Sound.Play b.wav");
    EXPECT_EQ(m_printed, "");
    ASSERT_EQ(Normal().size(), 1u);
    const WAVESound& sound = *Normal().front();
    EXPECT_STREQ(sound.m_pWave->m_strName.c_str(), "b.wav");
    EXPECT_EQ(sound.m_pSource, nullptr);
    EXPECT_EQ(sound.m_byPriority, 255);
    // The product is formed before the shift: two volumes of 255 would give 65025 >> 8 = 254 as
    // the table index.
    EXPECT_EQ(sound.m_lVolume, SoundVolumeTable[GetSoundVolume(0) * GetSoundVolume(7) >> 8]);
}

TEST_F(SoundConsoleTest, PackPicksPrintsAndPlaysTheVariantOfItsGroup)
{
    Start(true);
    AddPack("SND_DEFAULT", Pack({Record("a.wav")}));
    // Each group holds a single record, so the pick is certain and the expected text can be exact.
    // Records are numbered across the groups: the first one of group 1 prints as record 1.
    AddPack("steps", Pack({Record("b.wav", 0, 140)}, {Record("c.wav", 0, 90)}));
    struct Case
    {
        const char* line;
        const char* printed; // a part of what the command prints
        const char* played;  // the wave of the sound it starts, or null for none
    };
    const Case cases[] = {
        {"Sound.Pack steps 2", "Sound.Pack NAME [GROUP]: a wave pack of the sounds folder, group 0 or 1", nullptr},
        {"Sound.Pack steps x", "group 0 or 1", nullptr},
        {"Sound.Pack steps", "Sound.Pack steps: record 0, b.wav, volume 100, priority 140", "b.wav"},
        {"Sound.Pack steps 1", "Sound.Pack steps: record 1, c.wav, volume 100, priority 90", "c.wav"},
        // A pack that is missing gives the fallback pack, under its own name.
        {"Sound.Pack nothing", "Sound.Pack SND_DEFAULT: record 0, a.wav", "a.wav"},
    };
    for (const Case& c : cases)
    {
        // Nothing clears the list between the cases, so each line is judged by the change it makes
        // to the size.
        const size_t before = Normal().size();
        Run(c.line);
        EXPECT_NE(m_printed.find(c.printed), std::string::npos) << c.line << ": " << m_printed;
        if (c.played == nullptr)
        {
            EXPECT_EQ(Normal().size(), before) << c.line;
            continue;
        }
        ASSERT_EQ(Normal().size(), before + 1) << c.line;
        EXPECT_STREQ(Normal().back()->m_pWave->m_strName.c_str(), c.played) << c.line;
    }
}

TEST_F(SoundConsoleTest, PackWithoutAnyPackSaysSoAndPlaysNothing)
{
    // No pack is added in this test, not even the fallback, so both lookups fail and the command
    // has nothing to play.
    Start(true);
    Run("Sound.Pack steps");
    EXPECT_NE(m_printed.find("neither the pack nor SND_DEFAULT"), std::string::npos) << m_printed;
    EXPECT_TRUE(Normal().empty());
}

TEST_F(SoundConsoleTest, ReloadPacksReadsThePackFilesAgain)
{
    Start(true);
    AddPack("steps", Pack({Record("a.wav")}));
    // The pointer is taken before the reload and used after it: the variant count going from 1 to
    // 2 on the same object shows that a reload refills a loaded pack in place, so its holders can
    // keep their pointer.
    CWavePack* pack = WavePackGet("steps");
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->m_aVariants.size(), 1u);
    AddPack("steps", Pack({Record("b.wav"), Record("c.wav")}));
    Run("Sound.ReloadPacks");
    ASSERT_EQ(pack->m_aVariants.size(), 2u);
    EXPECT_STREQ(pack->m_aVariants[0].m_pWave->m_strName.c_str(), "b.wav");
    Run("Sound.Pack steps");
    // With two records in one group either may be picked, so the expected text stops before the
    // record number.
    EXPECT_NE(m_printed.find("Sound.Pack steps: record"), std::string::npos) << m_printed;
    pack->Release();
}

TEST_F(SoundConsoleTest, TheTimersAreEnteredOnceAndMeasureTheirSections)
{
    RegisterSoundTimers();
    RegisterSoundTimers();
    CTimerTable& table = CTimerTable::Instance();
    const char* names[] = {"Timer_DXSoundStep",
                           "Timer_DXSoundPlayNormal",
                           "Timer_DXSoundPlayLooped",
                           "Timer_DXSoundLoadCWave",
                           "Timer_DXSoundCreateBuffer",
                           "Timer_DXSoundCreateBuffer3D",
                           "Timer_DXSoundCreateFromCache",
                           "Timer_DXSoundReadData",
                           "WAVESound_GetActualPos",
                           "WAVESound_GetActualFreq",
                           "NewDoubleSoundLooped",
                           "PL_Timer1",
                           "PL_Timer2",
                           "PL_Timer3",
                           "PL_Timer4",
                           "PL_Timer5",
                           "PN_Timer1",
                           "PN_Timer2",
                           "PN_Timer3",
                           "PN_Timer4",
                           "PN_Timer5",
                           "PN_Timer6",
                           "PN_Timer7",
                           "PN_Timer8"};
    // Counting the name over the whole table shows duplicates, which Find, giving a single index,
    // cannot.
    int32_t entries = 0;
    for (int32_t i = 0; i < table.GetCount(); ++i)
        entries += std::string(table.GetName(i)) == "Timer_DXSoundStep" ? 1 : 0;
    EXPECT_EQ(entries, 1) << "a second registration adds nothing";
    for (const char* name : names)
        EXPECT_GE(table.Find(name), 0) << name;

    Start(true);
    testsupport::CountingCycleClock clock;
    // This is a copy, while after refers to the running totals. A reference here would follow
    // those totals, and no comparison could see growth.
    const SoundTimers before = GetSoundTimers();
    SoundPlayParams play;
    // A sound with a source in the 3D world goes through section 5 and must leave section 6
    // untouched.
    play.source = Object(2 * Cell, 0);
    play.wave = Wave("a.wav");
    ASSERT_EQ(SoundPlay(play), 1);
    SoundPlayLoopedParams loop;
    loop.source = Object(0, 3 * Cell);
    loop.wave = Wave("b.wav");
    // The double flag selects the path on which the checks of newDoubleLooped and of the first
    // looped section depend.
    loop.flags = LoopedFlags::Double;
    ASSERT_EQ(SoundPlayLooped(loop), 1);
    DXSoundStep();
    const SoundTimers& after = GetSoundTimers();
    EXPECT_GT(after.playNormal, before.playNormal);
    EXPECT_GT(after.playNormalSection[1], before.playNormalSection[1]) << "the same-variant scan";
    EXPECT_GT(after.playNormalSection[4], before.playNormalSection[4]) << "making the sound";
    EXPECT_GT(after.playNormalSection[5], before.playNormalSection[5]) << "3D volume";
    EXPECT_EQ(after.playNormalSection[6], before.playNormalSection[6]) << "no 2D placing";
    EXPECT_GT(after.playLooped, before.playLooped);
    EXPECT_GT(after.playLoopedSection[0], before.playLoopedSection[0]) << "the double sound's same-source scan";
    EXPECT_GT(after.newDoubleLooped, before.newDoubleLooped);
    EXPECT_GT(after.loadWave, before.loadWave);
    EXPECT_GT(after.createBuffer3D, before.createBuffer3D);
    EXPECT_GT(after.readData, before.readData);
    EXPECT_GT(after.step, before.step);
}

TEST_F(SoundConsoleTest, TheStepWritesItsCountsOnTheDebugScreen)
{
    Start(true);
    CDebugScreen::Clear();
    SoundPlayParams play;
    play.wave = Wave("a.wav");
    ASSERT_EQ(SoundPlay(play), 1);
    DXSoundStep();
    // The expected counts are built from the cache size plus the one sound started above; an empty
    // cache would give 0, 1 and 1 on the three rows.
    const size_t cached = DXSoundState().cache.size();
    const auto line = [](int32_t row, const std::string& text)
    {
        // Only as many characters as the expected text has are read, so its trailing blanks are
        // compared but nothing after them.
        EXPECT_EQ(CDebugScreen::GetText(20, row, static_cast<int32_t>(text.size())), text) << "row " << row;
    };
    line(20, "CacheListSize:" + std::to_string(cached) + "  ");
    line(21, "PlayedBuffers:1  ");
    line(22, "AllUsedBuffers:" + std::to_string(cached + 1) + "  ");
    CDebugScreen::Clear();
}

} // namespace

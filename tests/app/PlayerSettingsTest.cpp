// The player settings block, capture and apply, the defaults with the profile script, and the settings command.
#include "app/PlayerSettings.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "core/CConsole.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "core/Network/CDPNetVoice.h"
#include "graphics/RenderSettings.h"
#include "graphics/setup/QualitySettings.h"
#include "sound/SoundSettings.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/TempDir.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/KeyBindingTable.h"
#include "ui/profiles/CPlayerProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace player_settings_test
{

// A stream over a byte vector of the test's: reading gives the bytes, writing appends to them.
class VectorStream : public CMemoryStream
{
public:
    // Copies the vector into a buffer of its own, and the stream then works only on that copy.
    // Code that writes through it sees the vector change only once the stream is destroyed, which
    // is why the tests close each stream's scope before they look at the bytes.
    VectorStream(std::vector<uint8_t>& bytes, uint32_t flags) : m_bytes(bytes)
    {
        m_size = static_cast<int32_t>(bytes.size());
        // One byte more than needed, so that an empty vector still gives a buffer with an element
        // in it.
        m_buffer = new uint8_t[bytes.size() + 1];
        // An empty vector may hand out a null data pointer, which memcpy must not get even for a
        // length of zero.
        if (!bytes.empty())
            std::memcpy(m_buffer, bytes.data(), bytes.size());
        // The stream gets the addresses of the buffer pointer and the size, not their values, so
        // the destructor can read from both members what the stream left there. Writing passes -1
        // where reading passes the byte count.
        Open(&m_buffer, &m_size, flags, (flags & ModeWrite) != 0 ? -1 : m_size);
    }
    ~VectorStream() override
    {
        // Asked while the stream is still open; the answer decides after Close whether the buffer
        // goes back to the vector.
        const bool writing = CanWrite() != 0;
        Close();
        // Replaces the whole vector. It already began as the buffer's contents, so bytes that were
        // there before a write are not doubled.
        if (writing)
            m_bytes.assign(m_buffer, m_buffer + m_size);
        delete[] m_buffer;
    }

private:
    // Held by reference, so for a writing stream the vector must outlive the stream.
    std::vector<uint8_t>& m_bytes;
    uint8_t* m_buffer = nullptr;
    int32_t m_size = 0;
};

// Every engine value the settings touch is put back after each test; settings files go to a folder of the test's.
class PlayerSettings : public ::testing::Test
{
protected:
    // The member initialisers below have already copied the engine's values when this body runs,
    // so whatever it or a test changes can be put back by the destructor.
    PlayerSettings()
    {
        m_folder.UseForProgramPaths();
        std::memcpy(m_keys.data(), GetKeyBindingTable(), sizeof(KeyBinding) * KeyBindingCount);
        CConsole::SetInstance(&console);
        console.SetFileOpener(
            [this](const char* name) -> std::unique_ptr<CStream>
            {
                // The name must match a key of the map exactly, backslashes and case included; any
                // other file counts as missing and gives a null stream.
                auto found = scripts.find(name);
                if (found == scripts.end())
                    return nullptr;
                // A reading stream copies these bytes when it is built and does not go back to the
                // vector, so the growth of m_opened, which may move its elements, leaves streams
                // opened earlier intact.
                m_opened.emplace_back(found->second.begin(), found->second.end());
                return std::make_unique<VectorStream>(m_opened.back(), CStream::ModeRead | CStream::ModeText);
            });
        RegisterSettingsConsoleEntries();
    }
    ~PlayerSettings() override
    {
        // The console is a member and dies after this body, so the global pointer to it is cleared
        // first.
        CConsole::SetInstance(nullptr);
        InterfaceOptions() = m_interface;
        SoundSettings() = m_sound;
        RenderSettings() = m_render;
        StoreQualitySettings(m_quality);
        std::memcpy(GetKeyBindingTable(), m_keys.data(), sizeof(KeyBinding) * KeyBindingCount);
        CDPNetVoice::SetEnabled(m_voice);
        g_nGameRate = m_rate;
        CGame::WriteState(m_state);
    }

    // Takes the line without the command's own name; lines that go through the console or the
    // profile script carry ConsoleNames::ProfileSetting in front.
    static int32_t Setting(const char* line) { return ConsoleSettingsCommand(line); }

    CConsole console;
    // Script texts by file name. A test fills this before the call that opens the script.
    std::map<std::string, std::string> scripts;

private:
    testsupport::TempDir m_folder;
    // This and the members below take their copies during construction, before a test body can
    // touch the engine.
    InterfaceOptionsState m_interface = InterfaceOptions();
    SoundSettingsState m_sound = SoundSettings();
    RenderSettingsState m_render = RenderSettings();
    QualitySettings m_quality = GetQualitySettings();
    std::array<KeyBinding, KeyBindingCount> m_keys{};
    int32_t m_voice = CDPNetVoice::IsEnabled();
    uint32_t m_rate = g_nGameRate;
    int32_t m_state = CGame::GetState();
    std::vector<std::vector<uint8_t>> m_opened;
};

// Writes the lowest byte first whatever the machine's byte order: 0x3FC00000 becomes 00 00 C0 3F.
template <class Bytes>
void PutInt(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Builds the expected bytes by hand from literal offsets, so a field that is moved, resized or
// left out shows as a difference. Many fields hold a number taken from their own offset, which
// makes a mismatch easy to trace to its field.
TEST_F(PlayerSettings, EveryFieldSitsAtItsOffset)
{
    CSettingsBlock block;
    block.mouseScroll = 1.5f;
    block.keyboardScroll = 2.5f;
    block.sensitivity = 0.25f;
    block.reverseMouse = 0x0C;
    block.talkTooltips = 0x10;
    block.interfaceTooltips = 0x14;
    block.showUnitsListDialog = 0x18;
    block.autoZoom = 0x2000;
    block.autosaveInterval = 0x20;
    block.gameRate = 0x24;
    block.rpgInventoryNoAutoBuySold = 0x28;
    std::strcpy(block.interfaceSet.data(), "Gold");
    block.keys[0] = {0x1E, 0x1D};
    // The last binding. At 8 bytes each, 197 bindings from 0x12C end at 0x754, exactly where
    // screenWidth begins.
    block.keys[196] = {0x30, 0x2A};
    block.screenWidth = 1024;
    block.screenWidthAgain = 1025;
    block.bitDepth = 32;
    block.refreshRate = 60;
    for (int i = 0; i < CSettingsBlock::QualityCount; ++i)
        block.quality[static_cast<size_t>(i)] = 0x70 + i;
    block.tunnelAmbient = 0.3f;
    block.gamma = {1.0f, 2.0f, -1.0f};
    for (int i = 0; i < CSettingsBlock::VolumeCount; ++i)
        block.volumes[static_cast<size_t>(i)] = 0x90 + i;
    block.musicTrackType = 0xB4;
    block.swapChannels = 0xB8;
    block.useNetVoice = 0xBC;
    block.reduceMouseLag = 0xC0;
    block.mouseButtonsSwapped = 0xC4;
    block.networkAutosave = 0xC8;
    block.rpgDepotNoAuto = 0xCC;
    // The reserved bytes run from 0x7D0, so index 255 lands at 0x8CF.
    block.reserved[255] = 0xEE;

    // Starts as zeros, so the comparison also demands that whatever the test leaves unset is
    // written as zero.
    std::vector<uint8_t> expected(CSettingsBlock::Size, 0);
    // Floats are expected as their IEEE bit patterns: 1.5f is 0x3FC00000.
    PutInt(expected, 0x000, 0x3FC00000);
    PutInt(expected, 0x004, 0x40200000);
    PutInt(expected, 0x008, 0x3E800000);
    // Each integer here equals its offset, except autoZoom at 0x01C, which was given 0x2000.
    for (uint32_t offset = 0x00C; offset <= 0x028; offset += 4)
        PutInt(expected, offset, offset == 0x01C ? 0x2000 : offset);
    std::memcpy(&expected[0x02C], "Gold", 4);
    PutInt(expected, 0x12C, 0x1E);
    PutInt(expected, 0x130, 0x1D);
    PutInt(expected, 0x12C + 196 * 8, 0x30);
    PutInt(expected, 0x130 + 196 * 8, 0x2A);
    PutInt(expected, 0x754, 1024);
    PutInt(expected, 0x758, 1025);
    PutInt(expected, 0x75C, 32);
    PutInt(expected, 0x760, 60);
    for (uint32_t i = 0; i < 10; ++i)
        PutInt(expected, 0x764 + 4 * i, 0x70 + i);
    PutInt(expected, 0x78C, 0x3E99999A);
    PutInt(expected, 0x790, 0x3F800000);
    PutInt(expected, 0x794, 0x40000000);
    PutInt(expected, 0x798, 0xBF800000);
    for (uint32_t i = 0; i < 6; ++i)
        PutInt(expected, 0x79C + 4 * i, 0x90 + i);
    // These seven fields hold the low byte of their offset: musicTrackType at 0x7B4 holds 0xB4.
    for (uint32_t offset = 0x7B4; offset <= 0x7CC; offset += 4)
        PutInt(expected, offset, offset - 0x700);
    expected[0x8CF] = 0xEE;

    const CSettingsBlock::Bytes bytes = block.ToBytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
    CSettingsBlock back;
    back.FromBytes(bytes);
    EXPECT_EQ(back, block);
}

// Compares the whole block byte for byte after the round trip, so a setting that is captured but
// not applied again shows up if its live value was changed in between.
TEST_F(PlayerSettings, CaptureWriteReadApplyCaptureKeepsTheBlock)
{
    InterfaceOptions().mouseScroll = 1.75f;
    InterfaceOptions().talkTooltips = 0;
    InterfaceOptions().autosaveInterval = 12;
    InterfaceOptions().interfaceSet = "Silver";
    InterfaceOptions().mouseButtonsSwapped = 1;
    GetKeyBindingTable()[5].key = 0x21;
    GetKeyBindingTable()[5].modifier = 0x1D;
    SetSoundVolume(4, 17);
    // Music must be on here, because with music off the track type is captured as 0 and the 3 set
    // next would be lost.
    SetMusicEnabled(1);
    SetMusicTrackType(3);
    SetRenderGamma(1.25f, 1.0f, 0.75f);
    CDPNetVoice::SetEnabled(1);
    g_nGameRate = 45;
    // A state outside the front end, since the front end does not take over a block's game rate
    // and the 45 could not come back.
    CGame::WriteState(CGame::StateSingle);

    std::vector<uint8_t> file;
    {
        VectorStream out(file, CStream::ModeWrite);
        ASSERT_EQ(WriteSettings(out), 1);
    }
    ASSERT_EQ(file.size(), size_t(CSettingsBlock::Size));

    // Another player's values in between.
    InterfaceOptions() = InterfaceOptionsState();
    // Values unlike the captured ones, so that the second capture can only match if reading really
    // applied the file.
    SetSoundVolume(4, 200);
    SetMusicTrackType(1);
    SetRenderGamma(1.0f, 1.0f, 1.0f);
    CDPNetVoice::SetEnabled(0);
    g_nGameRate = 30;

    {
        VectorStream in(file, CStream::ModeRead);
        ASSERT_EQ(ReadSettings(in), 1);
    }
    CSettingsBlock again;
    CaptureSettings(again);
    const CSettingsBlock::Bytes bytes = again.ToBytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), file);
    EXPECT_EQ(again.gameRate, 45);
    EXPECT_EQ(again.musicTrackType, 3);
}

// Damages single fields of a valid block and checks that each is repaired or dropped on its own
// while the rest is still applied.
TEST_F(PlayerSettings, ProfileBlocksAreOutsideInput)
{
    CSettingsBlock block;
    CaptureSettings(block);
    CSettingsBlock::Bytes bytes = block.ToBytes();
    // The field is 256 bytes long, so the name is cut to 255 characters to leave room for the
    // terminator.
    std::memset(&bytes[0x02C], 'A', 256); // no terminator
    // Binding i has its key at 0x12C + 8 * i and its modifier 4 bytes later: 0x134 is the key of
    // binding 1, 0x140 the modifier of binding 2.
    PutInt(bytes, 0x12C, 0x1F);           // binding 0: kept
    PutInt(bytes, 0x134, 300);            // binding 1: a key past the codes, dropped
    PutInt(bytes, 0x140, uint32_t(-1));   // binding 2: a negative modifier, dropped
    PutInt(bytes, 0x020, 0);              // autosave interval 0
    // Set after the capture, so the live table differs from the block and a dropped binding is
    // recognised by its live value staying.
    GetKeyBindingTable()[1].key = 0x11;
    GetKeyBindingTable()[2].key = 0x12;
    GetKeyBindingTable()[2].modifier = 0x1D;
    std::vector<uint8_t> file(bytes.begin(), bytes.end());
    {
        VectorStream in(file, CStream::ModeRead);
        ASSERT_EQ(ReadSettings(in), 1);
    }
    EXPECT_EQ(InterfaceOptions().interfaceSet, CStr(std::string(255, 'A').c_str()));
    EXPECT_EQ(GetKeyBindingTable()[0].key, 0x1F);
    EXPECT_EQ(GetKeyBindingTable()[1].key, 0x11);
    // A bad modifier drops the whole binding: the key beside it in the block is not taken either.
    EXPECT_EQ(GetKeyBindingTable()[2].key, 0x12);
    EXPECT_EQ(GetKeyBindingTable()[2].modifier, 0x1D);
    // An interval of 0 is replaced by 5.
    EXPECT_EQ(InterfaceOptions().autosaveInterval, 5);

    // A short stream is refused and applies nothing.
    InterfaceOptions().autosaveInterval = 9;
    // One byte short is enough for the refusal. The 9 set above differs from the 5 that applying
    // this block would give.
    file.resize(CSettingsBlock::Size - 1);
    {
        VectorStream in(file, CStream::ModeRead);
        EXPECT_EQ(ReadSettings(in), 0);
    }
    EXPECT_EQ(InterfaceOptions().autosaveInterval, 9);
}

// Type 0 in the block stands for music off, so the type chosen before, here 2, does not survive a
// capture with music off; applying such a block leaves type 1.
TEST_F(PlayerSettings, MusicOffIsCapturedAsTypeZeroAndAppliedAsOff)
{
    SetMusicTrackType(2);
    SetMusicEnabled(0);
    CSettingsBlock block;
    CaptureSettings(block);
    EXPECT_EQ(block.musicTrackType, 0);
    SetMusicEnabled(1);
    // The counters keep running through the process, so the test compares with the value before
    // the call.
    const int32_t fades = SoundSettings().musicFadeOuts;
    ApplySettings(block, 1);
    EXPECT_EQ(IsMusicEnabled(), 0);
    EXPECT_EQ(GetMusicTrackType(), 1);
    EXPECT_EQ(SoundSettings().soundMode, 0);
    EXPECT_EQ(SoundSettings().musicFadeOuts, fades + 1);

    // A new type switches music on and starts it again.
    block.musicTrackType = 4;
    const int32_t stops = SoundSettings().musicStops;
    ApplySettings(block, 1);
    EXPECT_EQ(IsMusicEnabled(), 1);
    EXPECT_EQ(GetMusicTrackType(), 4);
    EXPECT_EQ(SoundSettings().musicStops, stops + 1);
}

// The second argument of ApplySettings chooses the reduced apply (1) or the full one (0). The same
// block goes through both, and only the full one may change the quality or reload the interface.
TEST_F(PlayerSettings, ReducedApplyLeavesQualityAndTheInterfaceReload)
{
    CGame::WriteState(CGame::StateSingle);
    CSettingsBlock block;
    CaptureSettings(block);
    const QualitySettings before = GetQualitySettings();
    // Picks whichever of 0 and 1 is not current, so the block differs from the live quality on any
    // machine.
    block.quality[1] = before.textureQuality == 1 ? 0 : 1;
    block.talkTooltips = block.talkTooltips != 0 ? 0 : 1;
    std::strcpy(block.interfaceSet.data(), "Bronze");
    const int32_t reloads = InterfaceOptions().interfaceReloads;
    ApplySettings(block, 1);
    EXPECT_EQ(GetQualitySettings(), before);
    EXPECT_EQ(InterfaceOptions().interfaceReloads, reloads);
    EXPECT_EQ(InterfaceOptions().interfaceSet, CStr("Bronze"));

    // Flipped once more, so that the block differs again from a live value the reduced call has
    // taken over.
    block.talkTooltips = block.talkTooltips != 0 ? 0 : 1;
    ApplySettings(block, 0);
    EXPECT_EQ(GetQualitySettings().textureQuality, block.quality[1]);
    // The render mode runs opposite to the quality: quality 1 gives mode 0, quality 0 gives mode
    // 1.
    EXPECT_EQ(RenderSettings().textureMode, block.quality[1] == 1 ? 0 : 1);
    EXPECT_EQ(InterfaceOptions().interfaceReloads, reloads + 1);
}

TEST_F(PlayerSettings, ProfileScriptAdjustsTheDefaultsInThreeRuns)
{
    // Every run executes all three lines, but a target refuses settings that are not its own: the
    // tooltips go to the game defaults, the volume to the sound defaults, and the game rate is
    // taken by the live run alone.
    scripts["Players\\player_init.con"] = std::string(ConsoleNames::ProfileSetting) + " TalkTooltips 0\n" +
                                           ConsoleNames::ProfileSetting + " GameRate 40\n" +
                                           ConsoleNames::ProfileSetting + " GeneralVolume 100\n";
    // Outside the front end the block's rate (30) wins over the live run's 40.
    CGame::WriteState(CGame::StateStartUp);
    // A volume other than the script's, so the 100 below must come from the reset.
    SetSoundVolume(0, 1);
    ResetPlayerSettings();
    EXPECT_EQ(InterfaceOptions().talkTooltips, 0);
    EXPECT_EQ(GetSoundVolume(0), 100);
    EXPECT_EQ(g_nGameRate.load(), 30u);
    // In the front end the block's rate is not applied: the live run's stays.
    CGame::WriteState(CGame::StateFrontEnd);
    ResetPlayerSettings();
    EXPECT_EQ(g_nGameRate.load(), 40u);
}

// With a target set, the command writes into that block instead of the engine and answers 0 for a
// setting the target does not take.
TEST_F(PlayerSettings, SettingsCommandTargets)
{
    CSettingsBlock block;
    GetSettingsTargets().gameDefaults = &block;
    EXPECT_EQ(Setting("TalkTooltips 0"), 1);
    EXPECT_EQ(Setting("GameRate 40"), 0);
    EXPECT_EQ(Setting("GeneralVolume 10"), 0);
    // The target points at a local block, so it is cleared before the block goes out of scope.
    GetSettingsTargets().gameDefaults = nullptr;
    EXPECT_EQ(block.talkTooltips, 0);

    GetSettingsTargets().soundDefaults = &block;
    // The command knows this setting by exactly this spelling; it is volume 5, the last in the
    // block.
    EXPECT_EQ(Setting("EnviromentVolume 77"), 1);
    EXPECT_EQ(Setting("SoundTrackType 0"), 1);
    EXPECT_EQ(Setting("TalkTooltips 1"), 0);
    GetSettingsTargets().soundDefaults = nullptr;
    EXPECT_EQ(block.volumes[5], 77);
    EXPECT_EQ(block.musicTrackType, 0);
    // The refused line above asked for 1; the 0 from the first target has to remain.
    EXPECT_EQ(block.talkTooltips, 0);
}

// With no target set, the lines act on the engine itself.
TEST_F(PlayerSettings, SettingsCommandOnTheEngine)
{
    struct Line
    {
        const char* text;
        int32_t result;
    };
    // Pairs accepted lines with close misses: binding 196 is the last one and 197 is refused, key
    // code 256 is too high, and SetSelections needs all five numbers.
    const Line lines[] = {
        {"KeyBinding 196 30 42", 1}, {"KeyBinding 197 30 42", 0}, {"KeyBinding 5 256 0", 0},
        {"KeyBinding 5 30", 0},      {"AutosaveTime 0", 1},       {"GammaG 1.5", 1},
        {"DrawTunnels 0", 1},        {"WhiteFog 1", 1},           {"SetSelections 1 2 3 4", 0},
        {"SetSelections 1 2 3 4 5", 1}, {"InterfaceScheme 1 x 3", 0}, {"SetAutoZoom 2 0.5 1.5 2.5", 1},
        {"GameRate 0", 1},           {"BuildingsVolume 9", 1},    {"EnableCampaign Skirmish", 1},
        {"DetailsLevel 1", 1},       {"Unknown 1", 0},            {"GameRate", 0},
        {"", 0},
    };
    for (const Line& line : lines)
        EXPECT_EQ(Setting(line.text), line.result) << line.text;
    EXPECT_EQ(GetKeyBindingTable()[196].key, 30);
    EXPECT_EQ(GetKeyBindingTable()[196].modifier, 42);
    // AutosaveTime 0 is accepted, yet stored as 5, the same repair a block's interval of 0 gets.
    EXPECT_EQ(InterfaceOptions().autosaveInterval, 5);
    EXPECT_EQ(RenderSettings().gamma[1], 1.5f);
    EXPECT_EQ(RenderSettings().switches[7], 0);
    // WhiteFog 1 is stored as fog mode 2, not as a switch of its own.
    EXPECT_EQ(RenderSettings().fogMode, 2);
    EXPECT_EQ(RenderSettings().selections[4], 5);
    EXPECT_EQ(RenderSettings().autoZoomValues[2], 2.5f);
    // GameRate 0 is raised to 1, and the later GameRate line without a number is refused and
    // leaves that.
    EXPECT_EQ(g_nGameRate.load(), 1u);
    // Volume 6 lies past the six volumes of the settings block, so only the live command reaches
    // it.
    EXPECT_EQ(GetSoundVolume(6), 9);
    const CStrArray& enabled = CPlayerProfile::GetNameListA();
    ASSERT_FALSE(enabled.IsEmpty());
    // The list may already hold other names, so only its last entry is checked.
    EXPECT_EQ(enabled[enabled.GetSize() - 1], CStr("Skirmish"));
    EXPECT_EQ(RenderSettings().detailsLevel, 1);
    // Through the console, as the profile script's lines run.
    EXPECT_EQ(console.ExecuteLine((std::string(ConsoleNames::ProfileSetting) + " OutputLines 9").c_str(), 0, 0), 1);
    EXPECT_EQ(InterfaceOptions().outputLines, 9);
}

TEST_F(PlayerSettings, AProfileFileKeepsTheSettingsRecordAndAppliesItWhenLoaded)
{
    scripts["Players\\player_init.con"] = std::string(ConsoleNames::ProfileSetting) + " TalkTooltips 0\n";
    testsupport::TempDir output;
    CSWDFileSystem files;
    files.SetOutputFolder(output.Path().string().c_str());
    CSWDFileSystem::SetInstance(&files);
    // The fixture does not restore the hooks, so the test keeps them and puts them back at its
    // end.
    const UiHooks hooks = GetUiHooks();
    InstallProfileSettingsHooks();
    CPlayerProfile::Forget();

    // The opposite of the script's value, so the 0 expected after Create cannot be a leftover.
    InterfaceOptions().talkTooltips = 1;
    ASSERT_EQ(CPlayerProfile::Create(u"Settings"), 1);
    EXPECT_EQ(InterfaceOptions().talkTooltips, 0) << "a new profile has the defaults and the profile script's values";
    ASSERT_EQ(CPlayerProfile::Load(u"Settings"), 1);
    InterfaceOptions().talkTooltips = 1;
    InterfaceOptions().autosaveInterval = 17;
    ASSERT_EQ(CPlayerProfile::Save(), 1);
    // The record lies after the version, the name, the two lobby strings, four empty lists and two empty character
    // lists: the block the running settings give.
    CSettingsBlock captured;
    CaptureSettings(captured);
    std::array<uint8_t, CSettingsBlock::Size> stored{};
    {
        CSWDFile file("Players\\Settings\\UserInfo.dat", CStream::ReadCompressed);
        // 96 bytes in all: the version (4), the name's length (4) and its eight two-byte
        // characters (16), two empty strings (8), four empty lists (32) and two empty character
        // lists (32). A profile name of another length would shift the record.
        std::array<uint8_t, 4 + 4 + 16 + 8 + 32 + 32> before{};
        file.read(before.data(), static_cast<int32_t>(before.size()));
        file.read(stored.data(), CSettingsBlock::Size);
        EXPECT_TRUE(file.IsGood());
    }
    EXPECT_EQ(stored, captured.ToBytes());

    // Both values are moved away from the saved ones, so only the load can bring back 1 and 17.
    InterfaceOptions().talkTooltips = 0;
    InterfaceOptions().autosaveInterval = 3;
    ASSERT_EQ(CPlayerProfile::Load(u"Settings"), 1);
    EXPECT_EQ(InterfaceOptions().talkTooltips, 1);
    EXPECT_EQ(InterfaceOptions().autosaveInterval, 17);

    CPlayerProfile::Forget();
    SetUiHooks(hooks);
    // The file system is a local of this test, so the global pointer must not outlast it.
    CSWDFileSystem::SetInstance(nullptr);
}

// With a benchmark campaign named, entering the front end uses up the name and resets the
// settings: the tooltips come from the script, the interval of 5 from the defaults.
TEST_F(PlayerSettings, BenchmarkStartAppliesTheProfileDefaults)
{
    scripts["Players\\player_init.con"] = std::string(ConsoleNames::ProfileSetting) + " TalkTooltips 0\n";
    FakeClock clock;
    CMainWnd window(clock);
    InterfaceOptions().talkTooltips = 1;
    InterfaceOptions().autosaveInterval = 17;
    // Writes the state directly, so that the SetGameState call below is a real change from
    // start-up to the front end.
    CGame::WriteState(CGame::StateStartUp);
    Shell().benchmarkCampaign = "Bench";
    SetGameState(CGame::StateFrontEnd);
    EXPECT_TRUE(Shell().benchmarkCampaign.empty());
    EXPECT_EQ(InterfaceOptions().talkTooltips, 0);
    EXPECT_EQ(InterfaceOptions().autosaveInterval, 5);
    CGame::CloseGame();
    // The campaign named stays for the process (a benchmark run); the tests after this one run none.
    Module().benchmarkCampaign = CStr();
}

} // namespace player_settings_test

namespace
{

// Counts matches instead of looking for one, so a name stored twice in different case is noticed.
int32_t CountNoCase(const CStrArray& list, const char* name)
{
    return static_cast<int32_t>(
        std::count_if(list.begin(), list.end(), [name](const CStr& entry) { return CStr::EqualNoCase(entry, name); }));
}

// The second argument of MoveToNameList picks the destination: 0 is list A, 1 is list B. Repeated
// moves and a further add in other letter cases must still leave a single entry.
TEST(PlayerProfileCampaigns, AMovedCampaignLeavesTheOtherListAndIsKeptOnceWhateverItsCase)
{
    CPlayerProfile::AddToNameListB("Campaigns1\\MoveMe");
    CPlayerProfile::MoveToNameList("campaigns1\\MOVEME", 0);
    CPlayerProfile::MoveToNameList("Campaigns1\\MoveMe", 0);
    CPlayerProfile::AddToNameListA("CAMPAIGNS1\\moveme");
    EXPECT_EQ(CountNoCase(CPlayerProfile::GetNameListA(), "Campaigns1\\MoveMe"), 1);
    EXPECT_EQ(CountNoCase(CPlayerProfile::GetNameListB(), "Campaigns1\\MoveMe"), 0);
    // The way back has to clear list A as well, so the rule holds in both directions.
    CPlayerProfile::MoveToNameList("Campaigns1\\MoveMe", 1);
    EXPECT_EQ(CountNoCase(CPlayerProfile::GetNameListA(), "Campaigns1\\MoveMe"), 0);
    EXPECT_EQ(CountNoCase(CPlayerProfile::GetNameListB(), "Campaigns1\\MoveMe"), 1);
}

} // namespace

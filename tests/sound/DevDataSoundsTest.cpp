// The demo sounds of make-devdata: the same bytes on every run, every wave loads at both rates, every tune streams
// whole, the skirmish's unit types hold sound sets of demo packs, their spoken replies play, and the races find
// their tunes through their music packs.
#include "app/state/GameFlowValues.h"
#include "core/CSWDFile.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "sound/CSoundSets.h"
#include "sound/CWave.h"
#include "sound/CWavePack.h"
#include "sound/GameSoundService.h"
#include "sound/MusicDecisions.h"
#include "sound/SoundSettings.h"
#include "sound/SoundPlay.h"
#include "sound/mpeg/MpegVideoDecoder.h"
#include "sound/mpeg/WaveStream.h"
#include "tests/sound/SoundFiles.h"
#include "tests/sound/SoundWorld.h"
#include "tests/support/DevelopmentTypes.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using soundtest::SoundFilesTest;
using soundtest::SoundWorldTest;

// Runs make-devdata into the folder; the bytes of its "Sounds.wd".
std::vector<unsigned char> MakeDevSounds(const std::filesystem::path& folder)
{
    // The helper returns a value, so it can only use non-fatal checks; when the variable is
    // missing the test is marked failed and the code runs on with "." as the folder, which keeps a
    // null pointer out of the std::string.
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    EXPECT_NE(bin, nullptr);
    // Starting at -1 means that a status that never gets written also fails the check for 0.
    int status = -1;
    testsupport::RunCommand(
        "'" + std::string(bin != nullptr ? bin : ".") + "/make-devdata' '" + folder.string() + "' >/dev/null", status);
    EXPECT_EQ(status, 0);
    // Callers treat an empty result as the failure of the whole step and stop there with a fatal
    // check.
    return testsupport::ReadFileBytes((folder / "WDFiles" / "Sounds.wd").string());
}

// Each call writes to its own subfolder of the fixture's temporary folder, so two runs can stand
// side by side and be compared, and a test can mount the archive of either.
class DevDataSounds : public SoundFilesTest
{
protected:
    std::vector<unsigned char> MakeSounds(const std::string& folder) { return MakeDevSounds(m_dir.Path() / folder); }
};

// The game values a music pack choice reads, put back as they were.
class MusicChoiceValues
{
public:
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // later tests in the same process don't inherit its game kind or track type.
    ~MusicChoiceValues()
    {
        g_nGameKind = m_kind;
        g_bRPGGame = m_rpg;
        g_bMenuScene = m_scene;
        SetMusicTrackType(m_type);
    }
    void Set(int32_t type, int32_t kind, int32_t rpg, int32_t scene)
    {
        SetMusicTrackType(type);
        g_nGameKind = kind;
        g_bRPGGame = rpg;
        g_bMenuScene = scene;
    }

private:
    // These initialisers take the snapshot when the object is built, so it has to exist before the
    // first change to the values; one made after a change would put the changed values back.
    int32_t m_kind = g_nGameKind.load();
    int32_t m_rpg = g_bRPGGame.load();
    int32_t m_scene = g_bMenuScene.load();
    int32_t m_type = GetMusicTrackType();
};

// Copies the entries into standard strings, in list order, so that gtest can compare whole lists
// and print them when they differ.
std::vector<std::string> Names(const CStrArray& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetSize(); ++i)
        names.emplace_back(list[i].c_str());
    return names;
}

// The list is taken by value, so the caller's order stays as it was.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DevDataSounds, AreTheSameOnEveryRunAndLoadAtBothRates)
{
    // The two runs go to different folders and are compared byte for byte; anything in the tool
    // that depended on time, folder name or unseeded numbers would show here. Only the archive
    // from "a" is mounted afterwards.
    const std::vector<unsigned char> first = MakeSounds("a");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(MakeSounds("b"), first);
    m_files.AddFile((m_dir.Path() / "a" / "WDFiles").string().c_str(), "Sounds.wd");
    // The output rate is set before anything is loaded, because the waves are expected to come out
    // at that rate. The kept packs are dropped at the end of each pass, so the second pass can't
    // be answered with packs loaded at 22050.
    for (const int32_t rate : {22050, 44100})
    {
        DXSoundState().outputRate = rate;
        for (const char* name : {"Default\\Default.wav", "special\\rain.wav", "special\\wind.wav",
                                 "Interface\\Click.wav", "Interface\\Countdown.wav"})
        {
            CWave* wave = WaveGet(name, 0, 0);
            ASSERT_NE(wave, nullptr) << name << " at " << rate;
            EXPECT_EQ(wave->m_nRate, static_cast<uint32_t>(rate)) << name;
            EXPECT_EQ(wave->m_bStereo, 0) << name;
            EXPECT_GT(wave->m_nDataBytes, 1000u) << name;
            EXPECT_EQ(wave->m_bLoaded, 1) << name;
            wave->Release();
        }
        // The wind is the Ogg file: decoded, not rounded to 8 bytes like a RIFF file's data.
        CWave* wind = WaveGet("special\\wind.wav", 0, 1);
        ASSERT_NE(wind, nullptr);
        // Three seconds of 16-bit mono: 3 * 22050 * 2 = 132300 bytes at the low rate and 264600 at
        // the high one. The 4096 bytes of tolerance are 2048 samples, about 93 ms and 46 ms.
        EXPECT_NEAR(wind->m_nDataBytes, 3.0 * rate * 2, 4096.0);
        wind->Release();
        // Every demo pack loads under its own name, and each of its variants finds its wave.
        for (const char* name : {"SND_DEFAULT", "InterfaceClick", "DevWeaponShot", "DevImpact", "DevBuildingHum",
                                 "DevSwordSwing", "DevBowTwang", "DevMasonHammer", "DevCatapultThrow", "DevRotor"})
        {
            CWavePack* pack = WavePackGet(name);
            ASSERT_NE(pack, nullptr) << name;
            // Comparing the name catches a substitute pack, which the null check alone would let
            // through. The m_bDefault check below does the same for each variant's wave.
            EXPECT_STREQ(pack->m_strName.c_str(), name);
            ASSERT_FALSE(pack->m_aVariants.empty()) << name;
            for (const CWaveVariant& variant : pack->m_aVariants)
            {
                ASSERT_NE(variant.m_pWave, nullptr) << name;
                EXPECT_EQ(variant.m_pWave->m_bDefault, 0) << name << ": " << variant.m_pWave->m_strName.c_str();
                EXPECT_EQ(variant.m_pWave->m_nRate, static_cast<uint32_t>(rate)) << name;
            }
            pack->Release();
        }
        // The loop has already released its reference, yet the pack is still looked up in the
        // cache, so this check has to come before ReleaseKeptWavePacks().
        EXPECT_EQ(FindCachedWavePack("DevImpact")->m_nGroup1, 1u);
        ReleaseKeptWavePacks();
    }
    // Every demo tune streams whole from the archive: 30 seconds of pairs at 22050 a second.
    for (const char* race : {"Settlers", "Nomads"})
    {
        for (const char* mood : {"Menu", "Day", "Night", "Battle", "Statistics"})
        {
            const std::string name = std::string("Music\\") + race + mood + ".tws";
            CWaveStream* track = new CWaveStream(name.c_str());
            ASSERT_EQ(track->Load(1, 0), 1) << name;
            EXPECT_EQ(track->PairRate(), 22050) << name;
            // Load() has already brought in the first block, so the total starts with its samples;
            // the loop then adds m_nSamples after each GetLength() call that answers non-zero.
            // Starting at 0 would lose the first block.
            uint64_t pairs = track->m_nSamples;
            uint32_t position = 0;
            while (track->GetLength(position) != 0)
                pairs += track->m_nSamples;
            // The total must lie from 661500 up to, but not including, 683550 pairs: no tune may
            // be cut short, and less than one second of excess is accepted.
            EXPECT_GE(pairs, 30u * 22050u) << name;
            EXPECT_LT(pairs, 31u * 22050u) << name;
            // A result of 0 shows that the test held the last reference, so nothing else still
            // keeps the stream.
            EXPECT_EQ(track->Release(), 0);
        }
    }
    // Checked after both rates and all tunes, this catches a wave still held by a pack or by a
    // missed Release().
    EXPECT_EQ(CachedWaveCount(), 0);
}

// Picture and sound are separate files in the archive, so the test decodes each to its end and
// checks that their lengths agree.
TEST_F(DevDataSounds, IntroVideoDecodesWholeBesideItsSoundTrack)
{
    ASSERT_FALSE(MakeSounds("a").empty());
    m_files.AddFile((m_dir.Path() / "a" / "WDFiles").string().c_str(), "Sounds.wd");
    CSWDFile* file = new CSWDFile;
    ASSERT_EQ(file->open("video\\intro0.twv", 1), 1);
    CMpegVideoDecoder video;
    ASSERT_EQ(video.Open(file), 1);
    EXPECT_EQ(video.Width(), 640);
    EXPECT_EQ(video.Height(), 256);
    // The rate is a fixed-point number with 16 fraction bits: 25 pictures a second is 25 * 65536 =
    // 1638400.
    EXPECT_EQ(video.FrameRate(), 25 << 16);
    int32_t pictures = 0;
    while (video.DecodePicture() != 0)
        ++pictures;
    // 125 pictures at 25 a second last 5 seconds, the same length the sound track is held to
    // below.
    EXPECT_EQ(pictures, 125);
    // Faults are checked apart from the count, since a decoder that carries on after a damaged
    // picture could still reach 125.
    EXPECT_EQ(video.Faults(), 0);
    video.Release();
    CWaveStream* track = new CWaveStream("video\\intro0.tws");
    ASSERT_EQ(track->Load(1, 0), 1);
    uint64_t pairs = track->m_nSamples;
    uint32_t position = 0;
    while (track->GetLength(position) != 0)
        pairs += track->m_nSamples;
    // From 5 seconds (110250 pairs) up to just under 6 (132300), so the sound can't end before the
    // picture does.
    EXPECT_GE(pairs, 5u * 22050u);
    EXPECT_LT(pairs, 6u * 22050u);
    EXPECT_EQ(track->Release(), 0);
}

TEST_F(DevDataSounds, EverySkirmishUnitTypeHoldsASetOfDemoPacks)
{
    ASSERT_FALSE(MakeSounds("a").empty());
    m_files.AddFile((m_dir.Path() / "a" / "WDFiles").string().c_str(), "Sounds.wd");
    // A fatal failure inside a helper only leaves the helper; this wrapper makes the test stop as
    // well instead of going on with types that didn't load.
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadDevelopmentTypes());
    CGameSoundService service;
    for (const char* type : {"Swordsman", "Bowman", "Mason", "Catapult", "Gyrocopter", "Harvester"})
    {
        const CParRecord* record = GetParamRecord(FindRecordByName(type));
        ASSERT_NE(record, nullptr) << type;
        // Value 16 of the unit's record gives the sound set's id, with -1 standing in when the
        // record has no such value. The set is given back through the service, not deleted.
        auto* set = static_cast<CGameSoundSet*>(service.GetSoundSet(record->GetIntOr(16, -1)));
        ASSERT_NE(set, nullptr) << type;
        int32_t packs = 0;
        // Slots may be empty and are skipped, but a filled slot must not hold the default pack. At
        // least two filled slots are needed for the type to pass.
        for (int32_t slot = 0; slot < set->GetCount(); ++slot)
        {
            if (const CWavePack* pack = set->GetPack(slot))
            {
                ++packs;
                EXPECT_STRNE(pack->m_strName.c_str(), "SND_DEFAULT") << type << " slot " << slot;
            }
        }
        EXPECT_GE(packs, 2) << type;
        service.ReleaseSoundSet(set);
    }
    ReleaseKeptWavePacks();
    // The cache can only be empty here because every set was released in the loop and the kept
    // packs were dropped just before.
    EXPECT_EQ(CachedWavePackCount(), 0);
}

// The skirmish's unit types and the replies they speak, by voice slot: selected (0 free, 1 confined), a command
// taken (2 confined, 3 free), sent to attack (4).
const char* const kReplyUnits[] = {"Swordsman", "Bowman", "Mason", "Catapult", "Gyrocopter", "Harvester"};
// The index is the voice slot, so the order matters and the five entries match the five slots the
// test walks. Slot 3 of the Mason, for example, must hold "DevReplyMasonMove".
const char* const kReplySlots[] = {"Select", "Select", "Move", "Move", "Attack"};
// Each reply appears once here, although two of them fill two slots; six units with three replies
// make 18 packs.
const char* const kReplies[] = {"Select", "Move", "Attack"};

// The root mean square of 16-bit samples.
double Loudness(const int16_t* samples, size_t count)
{
    // The cast comes before the multiplication, so squares and sum are doubles. In 32-bit integers
    // two samples of -32768 would already overflow, at 2^30 + 2^30.
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    // An empty buffer counts as silence, 0.0, instead of dividing by zero.
    return count != 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// -40 dBFS: speech is far louder, silence or a broken decode far quieter.
constexpr double Audible = 32768.0 / 100.0;

// make-devdata runs once for the suite; each test mounts its "Sounds.wd".
class DevDataReplies : public SoundWorldTest
{
protected:
    // The result is only stored here; each test's SetUp() asserts it, so a failed run of the tool
    // stops every test of the suite before its body starts.
    static void SetUpTestSuite()
    {
        s_data = std::make_unique<testsupport::TempDir>();
        s_made = !MakeDevSounds(s_data->Path()).empty();
    }
    // Dropping the pointer here removes the shared folder's owner after the last test of the
    // suite, rather than at the end of the process.
    static void TearDownTestSuite() { s_data.reset(); }
    void SetUp() override
    {
        SoundWorldTest::SetUp();
        ASSERT_TRUE(s_made);
        m_files.AddFile((s_data->Path() / "WDFiles").string().c_str(), "Sounds.wd");
    }

    static std::unique_ptr<testsupport::TempDir> s_data;
    static bool s_made;
};

std::unique_ptr<testsupport::TempDir> DevDataReplies::s_data;
bool DevDataReplies::s_made = false;

TEST_F(DevDataReplies, EverySkirmishUnitSpeaksItsRepliesAtBothRatesFromItsVoiceSlots)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadDevelopmentTypes());
    CGameSoundService service;
    for (const char* type : kReplyUnits)
    {
        const CParRecord* record = GetParamRecord(FindRecordByName(type));
        ASSERT_NE(record, nullptr) << type;
        auto* set = static_cast<CGameSoundSet*>(service.GetSoundSet(record->GetIntOr(16, -1)));
        ASSERT_NE(set, nullptr) << type;
        // Slots 0 to 4 are the spoken ones. Unlike the test of the whole set, an empty slot is a
        // failure here, and the pack's name must fit both the unit and the slot.
        for (int32_t slot = 0; slot < 5; ++slot)
        {
            const CWavePack* pack = set->GetPack(slot);
            ASSERT_NE(pack, nullptr) << type << " slot " << slot;
            EXPECT_EQ(std::string(pack->m_strName.c_str()), std::string("DevReply") + type + kReplySlots[slot])
                << type << " slot " << slot;
        }
        service.ReleaseSoundSet(set);
    }
    // The packs loaded through the sets are dropped, so the loop below loads them afresh at the
    // rate it has set.
    ReleaseKeptWavePacks();

    // Each reply decodes at both rates: mono speech of a fraction of a second to a few seconds, the 44.1 kHz wave
    // resampled from the 22.05 kHz one (twice its samples, as loud).
    std::map<std::string, std::pair<uint32_t, double>> spoken;
    // The low rate has to come first: it fills the map that the high rate is compared with. The
    // other way round, spoken[name] would create zero entries and the comparison would fail.
    for (const uint32_t rate : {22050u, 44100u})
    {
        DXSoundState().outputRate = static_cast<int32_t>(rate);
        for (const char* type : kReplyUnits)
        {
            for (const char* reply : kReplies)
            {
                const std::string name = std::string("DevReply") + type + reply;
                CWavePack* pack = WavePackGet(name.c_str());
                ASSERT_NE(pack, nullptr) << name;
                ASSERT_EQ(pack->m_strName.c_str(), name);
                ASSERT_EQ(pack->m_aVariants.size(), 1u) << name;
                const CWave* wave = pack->m_aVariants[0].m_pWave;
                ASSERT_NE(wave, nullptr) << name;
                ASSERT_EQ(wave->m_bDefault, 0) << name;
                ASSERT_EQ(wave->m_bLoaded, 1) << name;
                EXPECT_EQ(wave->m_nRate, rate) << name;
                EXPECT_EQ(wave->m_bStereo, 0) << name;
                // The data is 16-bit mono, two bytes a sample. The limits below are a fifth of a
                // second and three seconds: 4410 to 66150 samples at 22050, and 8820 to 132300 at
                // 44100.
                const uint32_t samples = wave->m_nDataBytes / 2;
                EXPECT_GT(samples, rate / 5) << name;
                EXPECT_LT(samples, rate * 3) << name;
                const double loudness = Loudness(wave->m_pData, samples);
                EXPECT_GT(loudness, Audible) << name;
                if (rate == 22050u)
                    spoken[name] = {samples, loudness};
                else
                {
                    // A RIFF file's data is rounded up to 8 bytes at load.
                    EXPECT_NEAR(samples, 2.0 * spoken[name].first, 8.0) << name;
                    // Resampling may shift the level slightly, so the loudness may differ by 5 per
                    // cent of the low rate's value, in either direction.
                    EXPECT_NEAR(loudness, spoken[name].second, spoken[name].second * 0.05) << name;
                }
                pack->Release();
            }
        }
        ReleaseKeptWavePacks();
    }
    // The second pass reuses the names of the first, so the map holds 6 * 3 = 18 entries, not 36;
    // a smaller number would mean two replies shared a name.
    EXPECT_EQ(spoken.size(), 18u);
}

TEST_F(DevDataReplies, TheRepliesPlayThroughTheSoundDeviceToTheirEnd)
{
    Start(false);
    for (const char* type : kReplyUnits)
    {
        for (const char* reply : kReplies)
        {
            const std::string name = std::string("DevReply") + type + reply;
            CWavePack* pack = WavePackGet(name.c_str());
            ASSERT_NE(pack, nullptr) << name;
            SWavePick pick;
            // PickVariant() also fills in pick, whose priority goes into the request below, so the
            // pick must come before the request is put together.
            CWave* wave = pack->PickVariant(pick, 0);
            ASSERT_NE(wave, nullptr) << name;
            SoundPlayParams request;
            request.wave = wave;
            request.variant = pack;
            // The shift binds tighter than the or: this sets bits 8 to 15 and leaves the other
            // bits of the picked priority alone. A priority of 3 becomes 0xFF03.
            request.priority = pick.priority | 255u << 8;
            request.volume = 255;
            request.leftVolume = 255;
            request.rightVolume = 255;
            request.kind = SoundKind::Reply;
            ASSERT_EQ(SoundPlay(request), 1) << name;
            // Exactly one sound is expected, so each reply depends on the one before it having
            // left the list.
            ASSERT_EQ(DXSoundState().normalSounds.size(), 1u) << name;
            // The whole reply and a little more: it is heard, and then it has ended.
            const std::vector<int16_t> heard = m_output->Render(static_cast<int32_t>(wave->m_nDataBytes / 2 + 2048));
            // The stretch rendered after the reply's end counts in the mean and lowers it, and the
            // limit here is half of Audible, about 164.
            EXPECT_GT(Loudness(heard.data(), heard.size()), Audible / 2) << name;
            // Rendering alone isn't relied on to shorten the list; this update comes between the
            // end of the reply and the check that its entry is gone.
            UpdateNormalSounds();
            EXPECT_EQ(DXSoundState().normalSounds.size(), 0u) << name << " played to its end";
            // The pack is held until its sound has left the list. The wave came from the pack and
            // isn't released separately.
            pack->Release();
        }
    }
}

TEST_F(DevDataSounds, TheRacesFindTheirTunesThroughTheirMusicPacks)
{
    ASSERT_FALSE(MakeSounds("a").empty());
    m_files.AddFile((m_dir.Path() / "a" / "WDFiles").string().c_str(), "Sounds.wd");
    testsupport::LoadDevelopmentTypes();
    const int32_t settlers = FindRecordByName("DevMusicSettlers");
    const int32_t common = FindRecordByName("DevMusicCommon");
    const int32_t nomads = FindRecordByName("DevMusicNomads");
    ASSERT_NE(settlers, -1);
    // An id carries the category in its upper half and the record's number in the lower 16 bits.
    // The mask keeps bits 16 to 30 and clears the number, so a settlers id of 0x00080000 would
    // make the common one 0x00080001.
    EXPECT_EQ(common, (settlers & 0x7FFF0000) | 1) << "the common soundtrack is record 1 of the pack category";
    EXPECT_EQ(nomads >> 16, settlers >> 16);

    // Built before the loop's first Set(), so that it remembers the values from before the test.
    MusicChoiceValues values;
    struct Choice
    {
        // The first four columns are game values given to Set(); menu, useFlag and flagValue are
        // arguments of MusicPackFor(), which takes menu last.
        int32_t type, kind, rpg, scene, menu, useFlag, flagValue;
        int32_t settlersPack, nomadsPack;
        const char* what;
    };
    // The rows with a fixed track type use states that would lead the automatic choice the other
    // way: the race's own holds in a campaign with every menu and role-playing value set, the
    // common one in a real-time single game. The last two rows do the same for the use flag: value
    // 0 gives the race's own pack in a campaign, and value 5 the common one in a real-time game,
    // so the flag outranks the state.
    const Choice choices[] = {
        {SoundTrackRace, GameStateCampaign, 1, 1, 1, 0, 0, settlers, nomads, "the race's own everywhere"},
        {SoundTrackCommon, GameStateSingle, 0, 0, 0, 0, 0, common, common, "the common one everywhere"},
        {7, GameStateCampaign, 0, 0, 0, 0, 0, settlers, nomads, "an unknown type: the race's own"},
        {SoundTrackAutomatic, GameStateSingle, 0, 0, 0, 0, 0, settlers, nomads, "real-time single game"},
        {SoundTrackAutomatic, GameStateNetwork, 0, 0, 0, 0, 0, settlers, nomads, "real-time network game"},
        {SoundTrackAutomatic, GameStateEditor, 0, 0, 0, 0, 0, settlers, nomads, "level editor"},
        {SoundTrackAutomatic, GameStateSingle, 1, 0, 0, 0, 0, common, common, "role-playing single game"},
        {SoundTrackAutomatic, GameStateNetwork, 1, 0, 0, 0, 0, common, common, "role-playing network game"},
        {SoundTrackAutomatic, GameStateCampaign, 0, 0, 0, 0, 0, common, common, "campaign"},
        {SoundTrackAutomatic, GameStateFrontEnd, 0, 0, 0, 0, 0, common, common, "front end"},
        {SoundTrackAutomatic, GameStateStartUp, 0, 0, 0, 0, 0, common, common, "start-up"},
        {SoundTrackAutomatic, GameStateSingle, 0, 1, 0, 0, 0, common, common, "main menu's background scene"},
        {SoundTrackAutomatic, GameStateSingle, 0, 0, 1, 0, 0, common, common, "asked for the menu"},
        {SoundTrackAutomatic, GameStateCampaign, 1, 1, 1, 1, 0, settlers, nomads, "use flag, value 0"},
        {SoundTrackAutomatic, GameStateSingle, 0, 0, 0, 1, 5, common, common, "use flag, value 5"},
    };
    for (const Choice& c : choices)
    {
        values.Set(c.type, c.kind, c.rpg, c.scene);
        EXPECT_EQ(MusicPackFor(1, c.useFlag, c.flagValue, c.menu), c.settlersPack) << c.what;
        EXPECT_EQ(MusicPackFor(2, c.useFlag, c.flagValue, c.menu), c.nomadsPack) << c.what;
    }
    // The last row's values are still in force, automatic in a real-time single game, where the
    // race's own pack is the one wanted; with no race record to name it, the answer is -1.
    EXPECT_EQ(MusicPackFor(0, 0, 0, 0), -1) << "the neutral race has no record";
    EXPECT_EQ(MusicPackFor(3, 0, 0, 0), -1) << "beyond the race table";

    // Each pack's lists hold the files of its patterns, pattern by pattern; "*" and "?" match.
    struct Lists
    {
        int32_t pack;
        std::vector<std::string> menu, day, night, battle;
    };
    // The day lists are compared in order, so they follow the patterns: the common pack has
    // Settlers before Nomads. The menu and night lists are compared with a sorted result and must
    // be written here in sorted order. Battle is sorted on both sides.
    const Lists packs[] = {
        {settlers,
         {"Music\\SettlersMenu.tws"},
         {"Music\\SettlersDay.tws"},
         {"Music\\SettlersNight.tws"},
         {"Music\\SettlersBattle.tws"}},
        {common,
         {"Music\\NomadsMenu.tws", "Music\\SettlersMenu.tws"},
         {"Music\\SettlersDay.tws", "Music\\NomadsDay.tws"},
         {"Music\\NomadsNight.tws", "Music\\SettlersNight.tws"},
         {"Music\\NomadsBattle.tws", "Music\\SettlersBattle.tws"}},
        {nomads,
         {"Music\\NomadsMenu.tws"},
         {"Music\\NomadsDay.tws"},
         {"Music\\NomadsNight.tws"},
         {"Music\\NomadsBattle.tws", "Music\\SettlersBattle.tws"}},
    };
    for (const Lists& expected : packs)
    {
        SCOPED_TRACE(GetParamRecord(expected.pack)->GetName());
        CStrArray day, night, battle, menu;
        // The stale entry must be gone after the call, which shows that FillMusicLists() empties
        // its lists before filling them.
        day.Add(CStr("stale"));
        FillMusicLists(expected.pack, day, night, battle);
        EXPECT_EQ(Names(day), expected.day);
        // Within one wildcard pattern the order is the file system's.
        EXPECT_EQ(Sorted(Names(night)), expected.night);
        EXPECT_EQ(Sorted(Names(battle)), Sorted(expected.battle));
        // FillMusicLists() covers day, night and battle only; the menu and statistics tunes are
        // fetched here by their own pattern words.
        AddMusicTracks(MusicPackPattern(expected.pack, MusicPackWords::Menu), menu);
        EXPECT_EQ(Sorted(Names(menu)), expected.menu);
        for (const int32_t word : {MusicPackWords::StatisticsFlagged, MusicPackWords::Statistics})
        {
            CStrArray statistics;
            AddMusicTracks(MusicPackPattern(expected.pack, word), statistics);
            EXPECT_GE(statistics.GetSize(), 1) << "word " << word;
        }
        // Words without a pattern add nothing.
        CStrArray none;
        // The three calls add to the same list, so the single size check below covers them all.
        AddMusicTracks(MusicPackPattern(expected.pack, MusicPackWords::FirstDay + 7), none);
        AddMusicTracks(MusicPackPattern(expected.pack, MusicPackWords::Count), none);
        AddMusicTracks("NoSuchTune", none);
        EXPECT_EQ(none.GetSize(), 0);
    }
    // The Nomads' second battle pattern comes after the first one's files.
    CStrArray day, night, battle;
    // The loop above compares the battle lists sorted and can't see their order, so it is checked
    // here on the unsorted list.
    FillMusicLists(nomads, day, night, battle);
    ASSERT_EQ(battle.GetSize(), 2);
    EXPECT_STREQ(battle[1].c_str(), "Music\\SettlersBattle.tws");
    // A pack id that names no record gives empty lists.
    FillMusicLists(-1, day, night, battle);
    // The lists still held the Nomads' tunes from the call before, so a sum of 0 also shows that
    // an unknown pack clears them.
    EXPECT_EQ(day.GetSize() + night.GetSize() + battle.GetSize(), 0);
}

// Uses a small database written in place: one race naming a pack, one naming none, and a pack
// category with a single record.
TEST(MusicPackChoice, APackAloneInItsCategoryServesEveryTrackType)
{
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase(R"(
category race 1 type 10
record "Alone" size 46
  @0 "Alone" 1 @36 "LonePack"
category race 2 type 10
record "Packless" size 46
  @0 "Packless" 1
category race 0 type 8
record "LonePack" size 27 "LoneMenu"
)",
                                        &error))
        << error;
    const int32_t pack = FindRecordByName("LonePack");
    ASSERT_NE(pack, -1);
    MusicChoiceValues values;
    for (const int32_t type : {SoundTrackAutomatic, SoundTrackRace, SoundTrackCommon})
    {
        // Automatic in a campaign, and the common type, chose the common record in the test above.
        // With only one pack in the category, every type must answer the race's own pack instead.
        values.Set(type, GameStateCampaign, 0, 1);
        EXPECT_EQ(MusicPackFor(1, 0, 0, 1), pack) << "type " << type;
        // The lone pack isn't handed to a race that names none, not even when the common
        // soundtrack is asked for.
        EXPECT_EQ(MusicPackFor(2, 0, 0, 1), -1) << "a race that names no pack, type " << type;
    }
}

} // namespace

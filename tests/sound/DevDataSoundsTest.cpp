// The demo sounds of make-devdata: the same bytes on every run, every wave loads at both rates, every tune streams
// whole, the skirmish's unit types hold sound sets of demo packs, and their spoken replies play.
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "sound/CSoundSets.h"
#include "sound/CWave.h"
#include "sound/CWavePack.h"
#include "sound/GameSoundService.h"
#include "sound/SoundPlay.h"
#include "sound/mpeg/WaveStream.h"
#include "tests/sound/SoundFiles.h"
#include "tests/sound/SoundWorld.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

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
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    EXPECT_NE(bin, nullptr);
    int status = -1;
    testsupport::RunCommand(
        "'" + std::string(bin != nullptr ? bin : ".") + "/make-devdata' '" + folder.string() + "' >/dev/null", status);
    EXPECT_EQ(status, 0);
    return testsupport::ReadFileBytes((folder / "WDFiles" / "Sounds.wd").string());
}

// The demo parameter database, as make-devdata packs it.
void LoadDemoDatabase()
{
    const char* source = std::getenv("TARNHELVE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::vector<unsigned char> text =
        testsupport::ReadFileBytes(std::string(source) + "/tools/data/demo-par.txt");
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase(std::string(text.begin(), text.end()), &error)) << error;
}

class DevDataSounds : public SoundFilesTest
{
protected:
    std::vector<unsigned char> MakeSounds(const std::string& folder) { return MakeDevSounds(m_dir.Path() / folder); }
};

TEST_F(DevDataSounds, AreTheSameOnEveryRunAndLoadAtBothRates)
{
    const std::vector<unsigned char> first = MakeSounds("a");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(MakeSounds("b"), first);
    m_files.AddFile((m_dir.Path() / "a" / "WDFiles").string().c_str(), "Sounds.wd");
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
        EXPECT_NEAR(wind->m_nDataBytes, 3.0 * rate * 2, 4096.0);
        wind->Release();
        // Every demo pack loads under its own name, and each of its variants finds its wave.
        for (const char* name : {"SND_DEFAULT", "InterfaceClick", "DevWeaponShot", "DevImpact", "DevBuildingHum",
                                 "DevSwordSwing", "DevBowTwang", "DevMasonHammer", "DevCatapultThrow", "DevRotor"})
        {
            CWavePack* pack = WavePackGet(name);
            ASSERT_NE(pack, nullptr) << name;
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
            uint64_t pairs = track->m_nSamples;
            uint32_t position = 0;
            while (track->GetLength(position) != 0)
                pairs += track->m_nSamples;
            EXPECT_GE(pairs, 30u * 22050u) << name;
            EXPECT_LT(pairs, 31u * 22050u) << name;
            EXPECT_EQ(track->Release(), 0);
        }
    }
    EXPECT_EQ(CachedWaveCount(), 0);
}

TEST_F(DevDataSounds, EverySkirmishUnitTypeHoldsASetOfDemoPacks)
{
    ASSERT_FALSE(MakeSounds("a").empty());
    m_files.AddFile((m_dir.Path() / "a" / "WDFiles").string().c_str(), "Sounds.wd");
    ASSERT_NO_FATAL_FAILURE(LoadDemoDatabase());
    CGameSoundService service;
    for (const char* type : {"Swordsman", "Bowman", "Mason", "Catapult", "Gyrocopter", "Harvester"})
    {
        const CParRecord* record = GetParamRecord(FindRecordByName(type));
        ASSERT_NE(record, nullptr) << type;
        auto* set = static_cast<CGameSoundSet*>(service.GetSoundSet(record->GetIntOr(16, -1)));
        ASSERT_NE(set, nullptr) << type;
        int32_t packs = 0;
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
    EXPECT_EQ(CachedWavePackCount(), 0);
}

// The skirmish's unit types and the replies they speak, by voice slot: selected (0 free, 1 confined), a command
// taken (2 confined, 3 free), sent to attack (4).
const char* const kReplyUnits[] = {"Swordsman", "Bowman", "Mason", "Catapult", "Gyrocopter", "Harvester"};
const char* const kReplySlots[] = {"Select", "Select", "Move", "Move", "Attack"};
const char* const kReplies[] = {"Select", "Move", "Attack"};

// The root mean square of 16-bit samples.
double Loudness(const int16_t* samples, size_t count)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return count != 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// -40 dBFS: speech is far louder, silence or a broken decode far quieter.
constexpr double Audible = 32768.0 / 100.0;

// make-devdata runs once for the suite; each test mounts its "Sounds.wd".
class DevDataReplies : public SoundWorldTest
{
protected:
    static void SetUpTestSuite()
    {
        s_data = std::make_unique<testsupport::TempDir>();
        s_made = !MakeDevSounds(s_data->Path()).empty();
    }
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
    ASSERT_NO_FATAL_FAILURE(LoadDemoDatabase());
    CGameSoundService service;
    for (const char* type : kReplyUnits)
    {
        const CParRecord* record = GetParamRecord(FindRecordByName(type));
        ASSERT_NE(record, nullptr) << type;
        auto* set = static_cast<CGameSoundSet*>(service.GetSoundSet(record->GetIntOr(16, -1)));
        ASSERT_NE(set, nullptr) << type;
        for (int32_t slot = 0; slot < 5; ++slot)
        {
            const CWavePack* pack = set->GetPack(slot);
            ASSERT_NE(pack, nullptr) << type << " slot " << slot;
            EXPECT_EQ(std::string(pack->m_strName.c_str()), std::string("DevReply") + type + kReplySlots[slot])
                << type << " slot " << slot;
        }
        service.ReleaseSoundSet(set);
    }
    ReleaseKeptWavePacks();

    // Each reply decodes at both rates: mono speech of a fraction of a second to a few seconds, the 44.1 kHz wave
    // resampled from the 22.05 kHz one (twice its samples, as loud).
    std::map<std::string, std::pair<uint32_t, double>> spoken;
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
                    EXPECT_NEAR(loudness, spoken[name].second, spoken[name].second * 0.05) << name;
                }
                pack->Release();
            }
        }
        ReleaseKeptWavePacks();
    }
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
            CWave* wave = pack->PickVariant(pick, 0);
            ASSERT_NE(wave, nullptr) << name;
            SoundPlayParams request;
            request.wave = wave;
            request.variant = pack;
            request.priority = pick.priority | 255u << 8;
            request.volume = 255;
            request.leftVolume = 255;
            request.rightVolume = 255;
            request.kind = SoundKind::Reply;
            ASSERT_EQ(SoundPlay(request), 1) << name;
            ASSERT_EQ(DXSoundState().normalSounds.size(), 1u) << name;
            // The whole reply and a little more: it is heard, and then it has ended.
            const std::vector<int16_t> heard = m_output->Render(static_cast<int32_t>(wave->m_nDataBytes / 2 + 2048));
            EXPECT_GT(Loudness(heard.data(), heard.size()), Audible / 2) << name;
            UpdateNormalSounds();
            EXPECT_EQ(DXSoundState().normalSounds.size(), 0u) << name << " played to its end";
            pack->Release();
        }
    }
}

} // namespace

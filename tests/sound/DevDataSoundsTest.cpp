// The demo sounds of make-devdata: the same bytes on every run, every wave loads at both rates, every tune streams
// whole, and the skirmish's unit types hold sound sets of demo packs.
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "sound/CSoundSets.h"
#include "sound/CWave.h"
#include "sound/CWavePack.h"
#include "sound/GameSoundService.h"
#include "sound/mpeg/WaveStream.h"
#include "tests/sound/SoundFiles.h"
#include "tests/support/RunCommand.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using soundtest::SoundFilesTest;

class DevDataSounds : public SoundFilesTest
{
protected:
    std::vector<unsigned char> MakeSounds(const std::string& folder)
    {
        const char* bin = std::getenv("TARNHELVE_BIN_DIR");
        EXPECT_NE(bin, nullptr);
        int status = -1;
        testsupport::RunCommand("'" + std::string(bin != nullptr ? bin : ".") + "/make-devdata' '" +
                                    (m_dir.Path() / folder).string() + "' >/dev/null",
                                status);
        EXPECT_EQ(status, 0);
        return testsupport::ReadFileBytes((m_dir.Path() / folder / "WDFiles" / "Sounds.wd").string());
    }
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
    const char* source = std::getenv("TARNHELVE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::vector<unsigned char> text =
        testsupport::ReadFileBytes(std::string(source) + "/tools/data/demo-par.txt");
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase(std::string(text.begin(), text.end()), &error)) << error;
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

} // namespace

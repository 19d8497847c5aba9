// Wave packs: the file form (hand-made bytes of both versions, the bounds, the text form), picking variants, the
// fallback pack, header-only waves, the keep-alive table and its purge, reloading; and the sound sets of records.
#include "sound/CSoundSets.h"
#include "sound/GameSoundService.h"
#include "tests/sound/SoundWorld.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

using namespace soundtest;

class WavePackTest : public SoundWorldTest
{
protected:
    // A pick's wave name, or "" for none.
    static std::string PickName(CWavePack* pack, int32_t group)
    {
        SWavePick pick;
        CWave* wave = pack->PickVariant(pick, group);
        // The wave is borrowed from the pack and not released here. Its name is copied into the
        // result, so it outlives the pack.
        return wave != nullptr ? wave->m_strName.c_str() : "";
    }
};

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first: 0x11 is written as 11 00 00 00.
    for (int32_t i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One record by hand: numbers at their packed offsets, then the name.
void PutRecord(std::vector<uint8_t>& out, uint32_t version, uint32_t volume, uint8_t priority, uint32_t flags,
               uint32_t loadFlags, uint32_t user, const char* name)
{
    // Fields are packed without padding: three numbers, two single bytes and the flags make 12 + 2
    // + 4 = 18 bytes, with the flags at offset 14. Version 1 adds 8 more, so its name starts at
    // 26.
    Put32(out, volume);
    Put32(out, 3);
    Put32(out, 40);
    out.push_back(priority);
    out.push_back(0xAB);
    Put32(out, flags);
    if (version == 1)
    {
        Put32(out, loadFlags);
        Put32(out, user);
    }
    // The added 1 copies the closing zero, which is what ends a name in the file.
    out.insert(out.end(), name, name + std::strlen(name) + 1);
}

std::vector<uint8_t> HandMade(uint32_t version)
{
    // The records are built first because the header in front of them carries their total size: 24
    // + 28 = 52 bytes in version 0, 32 + 36 = 68 in version 1.
    std::vector<uint8_t> data;
    PutRecord(data, version, 80, 200, 0x11, 1, 0xDEADBEEF, "a.wav");
    PutRecord(data, version, 120, 7, 0x80000002, 0, 5, "sub\\b.wav");
    std::vector<uint8_t> out = {'W', 'P', 'K', 0};
    Put32(out, version);
    Put32(out, 1);
    Put32(out, 1);
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(WavePackFormat, HandMadeFilesOfBothVersionsReadTheirPackedFields)
{
    for (uint32_t version : {0u, 1u})
    {
        const std::vector<uint8_t> bytes = HandMade(version);
        SWavePackFile pack;
        const char* why = "";
        ASSERT_TRUE(ParseWavePack(bytes.data(), bytes.size(), pack, &why)) << why;
        ASSERT_EQ(pack.records.size(), 2u);
        EXPECT_EQ(pack.group0, 1u);
        EXPECT_EQ(pack.group1, 1u);
        const SWavePackRecord& a = pack.records[0];
        EXPECT_EQ(a.volume, 80u);
        EXPECT_EQ(a.minDistance, 3u);
        EXPECT_EQ(a.maxDistance, 40u);
        EXPECT_EQ(a.priority, 200);
        EXPECT_EQ(a.extra, 0xAB);
        EXPECT_EQ(a.flags, 0x11u);
        // Version 0 has no room for the load flags and the user number, so they read as 0 whatever
        // was passed to PutRecord.
        EXPECT_EQ(a.loadFlags, version == 1 ? 1u : 0u);
        EXPECT_EQ(a.user, version == 1 ? 0xDEADBEEFu : 0u);
        EXPECT_EQ(a.wave, "a.wav");
        EXPECT_EQ(pack.records[1].flags, 0x80000002u);
        EXPECT_EQ(pack.records[1].wave, "sub\\b.wav");
        // Writing has to keep the version that was read, or the version 0 file would come back 8
        // bytes longer per record.
        EXPECT_EQ(WriteWavePack(pack), bytes) << "the writer gives the same bytes";
    }
}

TEST(WavePackFormat, DamagedOrOversizedFilesAreRefused)
{
    const auto header = [](uint32_t version, uint32_t g0, uint32_t g1, uint32_t size)
    {
        std::vector<uint8_t> out = {'W', 'P', 'K', 0};
        Put32(out, version);
        Put32(out, g0);
        Put32(out, g1);
        Put32(out, size);
        return out;
    };
    // The limit of 260 includes the closing zero: 260 letters and a zero take 261 bytes and are
    // refused, 259 and a zero just fit. The 18 zero bytes in front are the fixed part of a version
    // 0 record.
    std::vector<uint8_t> longName = header(0, 1, 0, 18 + 261);
    longName.resize(longName.size() + 18, 0);
    longName.insert(longName.end(), 260, 'x');
    longName.push_back(0);
    std::vector<uint8_t> maxName = header(0, 1, 0, 18 + 260);
    maxName.resize(maxName.size() + 18, 0);
    maxName.insert(maxName.end(), 259, 'x');
    maxName.push_back(0);
    // The data size of 20 is right for 18 fixed bytes and two letters, so the reader meets the end
    // of the data while still inside the name.
    std::vector<uint8_t> noZero = header(0, 1, 0, 20);
    noZero.resize(noZero.size() + 18, 0);
    noZero.insert(noZero.end(), {'a', 'b'});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // The bounds are tried just past their edge, as with 4000 + 97 = 4097 records. For the huge
    // group 1, 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so a check of the sum alone would let it
    // through.
    const Case cases[] = {
        {"empty pack", header(1, 0, 0, 0), true},
        {"short header",
         [&]
         {
             auto b = header(1, 0, 0, 0);
             b.pop_back();
             return b;
         }(),
         false},
        {"other magic",
         [&]
         {
             auto b = header(1, 0, 0, 0);
             b[3] = ' ';
             return b;
         }(),
         false},
        {"version 2", header(2, 0, 0, 0), false},
        {"group 0 above 4096", header(1, 4097, 0, 0), false},
        {"groups summing above 4096", header(1, 4000, 97, 0), false},
        {"huge group 1", header(1, 1, 0xFFFFFFFF, 0), false},
        {"data above 1 MiB", header(1, 0, 0, (1u << 20) + 1), false},
        {"data beyond the file", header(1, 0, 0, 10), false},
        {"a record past the data",
         [&]
         {
             // The file does hold its 10 bytes of data (20 + 10 = 30), so the refusal comes from
             // the record, which needs 18 before its name.
             auto b = header(0, 1, 0, 10);
             b.resize(30);
             return b;
         }(),
         false},
        {"a name without its zero", noZero, false},
        {"a name of 260 characters", longName, false},
        {"a name of 259 characters", maxName, true},
    };
    for (const Case& c : cases)
    {
        SWavePackFile pack;
        EXPECT_EQ(ParseWavePack(c.bytes.data(), c.bytes.size(), pack), c.accepted) << c.what;
    }
}

TEST(WavePackFormat, TheTextFormRoundTrips)
{
    SWavePackFile pack;
    // Data and size come from two separate temporaries. That works because both have the same
    // content and live until the call has returned.
    ASSERT_TRUE(ParseWavePack(HandMade(1).data(), HandMade(1).size(), pack));
    const std::string text = WriteWavePackText(pack);
    SWavePackFile again;
    int32_t bad = 0;
    ASSERT_TRUE(ParseWavePackText(text, again, &bad)) << bad << "\n" << text;
    EXPECT_EQ(WriteWavePack(again), HandMade(1));
    // The fourth number is the priority, and 300 does not fit its byte. The reported line counts
    // from 1, with the version line as the first.
    EXPECT_FALSE(ParseWavePackText("version 1\n100 0 0 300 0 0 0 0 a.wav\n", again, &bad));
    EXPECT_EQ(bad, 2) << "priority above 255";
    // Groups may not go backwards: records are stored group 0 first, so a return to group 0 on the
    // third line is refused.
    EXPECT_FALSE(ParseWavePackText("group 1\n100 0 0 1 0 0 0 0 a.wav\ngroup 0\n", again, &bad));
    EXPECT_EQ(bad, 3);
}

TEST_F(WavePackTest, PicksNeverRepeatAndFallBackToGroupZero)
{
    AddPack("one", Pack({Record("a.wav")}));
    AddPack("three", Pack({Record("a.wav"), Record("b.wav"), Record("c.wav")}));
    AddPack("empty", Pack({}));
    CWavePack* one = WavePackGet("one");
    // The file was added as "three"; pack names are matched without regard to case.
    CWavePack* three = WavePackGet("THREE");
    CWavePack* empty = WavePackGet("empty");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(empty, nullptr);
    std::set<std::string> seen;
    std::string last = PickName(three, 0);
    for (int32_t i = 0; i < 60; ++i)
    {
        // A pack with a single record is the exception to the rule against repeats: it gives that
        // record each time.
        EXPECT_EQ(PickName(one, 0), "a.wav");
        EXPECT_EQ(PickName(one, 1), "a.wav") << "no group 1: group 0";
        const std::string next = PickName(three, 0);
        EXPECT_NE(next, last);
        seen.insert(next);
        last = next;
    }
    EXPECT_EQ(seen.size(), 3u);
    SWavePick pick;
    pick.volume = 9;
    pick.priority = 9;
    EXPECT_EQ(empty->PickVariant(pick, 0), nullptr);
    EXPECT_EQ(pick.volume, 0u);
    EXPECT_EQ(pick.priority, 9) << "only volume and distances are cleared";
    // Three records have the indices 0 to 2, so 3 is the first one past the end and gives null.
    EXPECT_EQ(three->GetVariant(pick, 3, 0), nullptr);
    EXPECT_NE(three->GetVariant(pick, 2, 0), nullptr);
    for (CWavePack* pack : {one, three, empty})
        pack->Release();
}

TEST_F(WavePackTest, AMissingPackGivesTheDefaultPackAndIsNotCached)
{
    EXPECT_EQ(WavePackGet("X"), nullptr) << "no default pack either";
    AddPack("SND_DEFAULT", Pack({Record("b.wav")}));
    CWavePack* pack = WavePackGet("X");
    ASSERT_NE(pack, nullptr);
    EXPECT_STREQ(pack->m_strName.c_str(), "SND_DEFAULT");
    EXPECT_EQ(FindCachedWavePack("X"), nullptr);
    EXPECT_EQ(FindCachedWavePack("snd_default"), pack);
    // The failed lookup left nothing under "X" in the cache, so a file added afterwards is found
    // on the next request.
    AddPack("X", Pack({Record("a.wav")}));
    CWavePack* later = WavePackGet("X");
    EXPECT_STREQ(later->m_strName.c_str(), "X") << "the file is looked for again";
    EXPECT_EQ(WavePackGet("..\\outside"), pack) << "names leaving the folder are not opened";
    // Two references to the default pack are given back, one from the first request for "X" and
    // one from the refused name. The cache lookup in between took none.
    pack->Release();
    pack->Release();
    later->Release();
}

TEST_F(WavePackTest, LoadFlagBitZeroOpensTheWaveHeaderOnly)
{
    SWavePackFile file = Pack({Record("a.wav"), Record("b.wav")});
    // Only the first record gets the bit; the second shows that a wave is otherwise loaded
    // together with its pack.
    file.records[0].loadFlags = 1;
    AddPack("lazy", file);
    CWavePack* pack = WavePackGet("lazy");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->m_aVariants[0].m_pWave->m_bOnDemand, 1);
    EXPECT_EQ(pack->m_aVariants[0].m_pWave->m_bLoaded, 0);
    EXPECT_EQ(pack->m_aVariants[1].m_pWave->m_bLoaded, 1);
    pack->Release();
}

TEST_F(WavePackTest, ForcedVariantsWinInEveryPackOnceLoaded)
{
    AddPack("plain", Pack({Record("a.wav"), Record("b.wav"), Record("c.wav")}));
    AddPack("forced", Pack({Record("a.wav"), Record("c.wav", 0x80)}, {Record("a.wav"), Record("b.wav", 0x80)}));
    CWavePack* plain = WavePackGet("plain");
    EXPECT_FALSE(WavePackForcedVariants());
    // Loading a pack that has a record with flag 0x80 turns the process-wide switch on, which is
    // why it is checked before and after.
    CWavePack* forced = WavePackGet("forced");
    EXPECT_TRUE(WavePackForcedVariants());
    for (int32_t i = 0; i < 5; ++i)
    {
        // The forced record comes up five times running, so it also overrides the rule against
        // repeats. Each group has its own forced record.
        EXPECT_EQ(PickName(forced, 0), "c.wav");
        EXPECT_EQ(PickName(forced, 1), "b.wav");
    }
    // Two picks in a row differ here even with the switch on, since none of this pack's records is
    // forced.
    EXPECT_NE(PickName(plain, 0), PickName(plain, 0)) << "a pack without a forced record picks as before";
    plain->Release();
    forced->Release();
}

TEST_F(WavePackTest, TheKeepAliveTableHoldsPacksUntilReleasedOrAged)
{
    AddPack("held", Pack({Record("a.wav")}));
    AddPack("loose", Pack({Record("b.wav")}));
    AddPack("aging", Pack({Record("c.wav")}));
    CWavePack* held = WavePackGet("held");
    // The holder's reference is gone at once, yet the count below is still 2, because the
    // keep-alive table has one of its own.
    WavePackGet("loose")->Release();
    EXPECT_EQ(CachedWavePackCount(), 2);
    ReleaseKeptWavePacks();
    EXPECT_EQ(CachedWavePackCount(), 1) << "only the holder's pack is left";
    EXPECT_EQ(FindCachedWavePack("held"), held);
    EXPECT_EQ(CachedWaveCount(), 1) << "the loose pack's wave went with it";
    WavePackGet("aging")->Release();
    // The purge runs on the first call and every 21st after it; the age of 30 runs out at the 30th run.
    int32_t calls = 0;
    // The runs fall on calls 1, 22, 43 and so on, which puts the 30th on call 1 + 29 x 21 = 610.
    // The bound of 635 just ends the loop if the pack never ages out.
    while (FindCachedWavePack("aging") != nullptr && calls < 30 * 21 + 5)
    {
        PurgeWavePacks();
        ++calls;
    }
    EXPECT_EQ(calls, 29 * 21 + 1);
    held->Release();
}

TEST_F(WavePackTest, ReloadingReadsTheFilesAgainUnderTheSamePacks)
{
    AddPack("reload", Pack({Record("a.wav")}));
    CWavePack* pack = WavePackGet("reload");
    ASSERT_EQ(PickName(pack, 0), "a.wav");
    // The file changes while the test still holds the pack, whose records stay as they were until
    // the reload.
    AddPack("reload", Pack({Record("b.wav"), Record("c.wav")}));
    EXPECT_EQ(ReloadAllWavePacks(), 1);
    // The pack object itself was refilled, so pointers to it stay good across a reload while its
    // variants are replaced.
    EXPECT_EQ(pack->m_aVariants.size(), 2u);
    EXPECT_EQ(PickName(pack, 0), "c.wav");
    // Reloading also empties the keep-alive table, so from here the test's own reference holds the
    // pack.
    EXPECT_EQ(KeptWavePackCount(), 0);
    pack->Release();
}

TEST_F(WavePackTest, SoundSetsAreSharedPerRecordAndHoldTheirSlotsPacks)
{
    AddPack("SND_DEFAULT", Pack({Record("a.wav")}));
    AddPack("step", Pack({Record("b.wav")}));
    AddPack("hit", Pack({Record("c.wav")}));
    std::string error;
    // SetA mixes the kinds of slot: two pack names, a null and a 0, and the last two both give an
    // empty slot. SetB names a pack that has no file and therefore gets the default one.
    ASSERT_TRUE(LoadParTextIntoDatabase("category race 0 type 8\n"
                                        "record \"SetA\" size 4 \"step\" null 0 \"hit\"\n"
                                        "record \"SetB\" size 1 \"nothing\"\n",
                                        &error))
        << error;
    const int32_t idA = FindRecordByName("SetA");
    const int32_t idB = FindRecordByName("SetB");
    ASSERT_GE(idA, 0);
    CGameSoundService service;
    auto* a = static_cast<CGameSoundSet*>(service.GetSoundSet(idA));
    auto* again = static_cast<CGameSoundSet*>(service.GetSoundSet(idA));
    EXPECT_EQ(a, again);
    ASSERT_EQ(a->GetCount(), 4);
    EXPECT_STREQ(a->GetPack(0)->m_strName.c_str(), "step");
    EXPECT_EQ(a->GetPack(1), nullptr);
    EXPECT_EQ(a->GetPack(2), nullptr);
    EXPECT_STREQ(a->GetPack(3)->m_strName.c_str(), "hit");
    auto* b = static_cast<CGameSoundSet*>(service.GetSoundSet(idB));
    EXPECT_STREQ(b->GetPack(0)->m_strName.c_str(), "SND_DEFAULT");
    // Ids agreeing in id / 16 share a bucket and stay apart.
    const int32_t neighbour = idA ^ 8;
    ASSERT_EQ(SoundSetBucket(neighbour), SoundSetBucket(idA));
    CSoundSet* other = service.GetSoundSet(neighbour);
    EXPECT_NE(other, a);
    EXPECT_EQ(other->GetTypeId(), neighbour);
    EXPECT_EQ(LiveSoundSetCount(), 3);
    // With the keep-alive references gone, the sets are what still holds these packs.
    ReleaseKeptWavePacks();
    EXPECT_NE(FindCachedWavePack("step"), nullptr) << "held by the set";
    // The return value is the number of references left. SetA was fetched twice, so its first
    // release gives 1 and the second 0.
    EXPECT_EQ(service.ReleaseSoundSet(again), 1);
    EXPECT_EQ(service.ReleaseSoundSet(a), 0);
    EXPECT_EQ(service.ReleaseSoundSet(b), 0);
    EXPECT_EQ(service.ReleaseSoundSet(other), 0);
    EXPECT_EQ(LiveSoundSetCount(), 0);
    // The pack goes together with its set, because the keep-alive table was emptied before.
    EXPECT_EQ(FindCachedWavePack("step"), nullptr);
}

} // namespace

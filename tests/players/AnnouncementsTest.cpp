// What a side is told: the cool-downs of its talk table, announcements spaced three seconds apart with their map
// signs and alert markers, the options and mission switches that silence them, and object speech.
#include "objects/CTalkTable.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StateHash.h"
#include "core/TService.h"
#include "objects/CActive.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "tests/state/GameFixture.h"
#include "tests/support/FakeSoundSink.h"
#include "tools/partext/ParText.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace announcementstest
{
namespace
{

// Unit speech: kind 0 and 1 have 5 s, kind 2 makes sign 4 for 2 s, kind 3 sign 5 for 0 s, kind 4 sign 6 for -7 s.
// Buildings: kind 0 has 10 s. Announcements: kind 4 (unit ready) 5 s, kind 8 (unit lost) none with sign 7 for 3 s.
constexpr const char* kTalkTypes = R"(
category type 5
record "Voices" size 1 @0 0x11
record "UnitTalk" size 15 @0 5 -1 0 5 -1 0 0 4 2 0 5 0 0 6 -7
record "BuildingTalk" size 3 @0 10 -1 0
record "Announce" size 42 @0 0 -1 0 0 -1 0 0 -1 0 0 -1 0 5 -1 0 0 -1 0 0 -1 0 0 -1 0 0 7 3 0 -1 0 0 -1 0 0 -1 0 0 -1 0 0 -1 0
category race 0 type 10
record "Humans" size 40 @14 "Voices" @16 "UnitTalk" @18 "BuildingTalk" @30 "Announce"
)";

constexpr uint32_t kUnitClass = 0x7F300111;
constexpr uint32_t kBuildingClass = 0x7F010111;
// A kind picks a triple in the "Announce" record: cool-down seconds, sign, sign seconds. Kind 8
// starts at word 8 * 3 = 24 and reads 0 7 3; kind 4 starts at word 12 and reads 5 -1 0, where sign
// -1 means none.
constexpr int32_t kUnitLost = 8;
constexpr int32_t kUnitReady = 4;

// A bare active object that reports a chosen class id. Two speakers differ in nothing else, so the
// id alone has to lead the talk table to the unit or the building record.
class Speaker : public CActive
{
public:
    explicit Speaker(uint32_t classId) : m_classId(classId) {}
    uint32_t GetClassId() const override { return m_classId; }
    uint32_t m_classId;
};

// The options the interface answers, and the console lines it prints.
struct OptionsInterface : CInterfaceService
{
    // Options the tests do not steer answer 1. The fields are read at each call, so a test can
    // switch an option between two announcements.
    int32_t GetUserOption(int32_t option) override
    {
        if (option == OptionNoProductionSpeech)
            return noProductionSpeech;
        if (option == OptionShowMessagesOnConsole)
            return showMessages;
        return 1;
    }
    void ShowScreenMessage(const CWStr& text) override { lines.push_back(text); }
    int32_t noProductionSpeech = 0;
    int32_t showMessages = 1;
    std::vector<CWStr> lines;
};

// Records the announcements the sound layer is asked to play.
struct AnnouncementSounds : testsupport::FakeSoundSink
{
    // The sound set is ignored; tests compare just the kinds and the order in which they were
    // played.
    void PlayAnnouncement(const CSoundSet*, int32_t kind) override { played.push_back(kind); }
    std::vector<int32_t> played;
};

// Gives each test one side whose first player has a local controller, with recorders in place of
// the interface and the sound layer. The game, its tick and the parameter database are shared by
// the whole process, so the destructor has to clear what the constructor set up.
class Announcements : public GameFixture
{
protected:
    Announcements() : m_interface(&ui)
    {
        std::string error;
        // The records have to be there before the side is created: the tests read their seconds
        // and signs through the player's talk table without setting a race on it themselves.
        EXPECT_TRUE(LoadParTextIntoDatabase(kTalkTypes, &error)) << error;
        AddWorlds(2);
        side = CreateGamePlayer(3, 3, 0, 16, 1, 1, nullptr);
        player = side->GetPlayer(0);
        controller.SetPlayer(player, 3);
        // The expected ticks of the tests count from this start, such as 1091 for a delayed
        // announcement.
        CGame::SetGameTick(1000);
    }
    ~Announcements() override
    {
        // The controller is a member and outlives this destructor's body, so it lets go of the
        // player before the game closes and takes the sides with it.
        controller.SetPlayer(nullptr, -1);
        // The sides release their sound sets while the fake sound layer still lives.
        CGame::CloseGame();
        CGame::SetGameTick(0);
        CParamDatabase::Instance().Empty();
    }
    // Advances the tick first and then steps the player, once per tick and including the target:
    // from 1000, StepTo(1030) makes 30 steps at ticks 1001 to 1030. A target already reached makes
    // no step.
    void StepTo(uint32_t tick)
    {
        while (CGame::GetGameTick() < tick)
        {
            CGame::SetGameTick(CGame::GetGameTick() + 1);
            player->StepAnnouncements();
        }
    }
    CW* World() const { return player->GetWorld(); }
    // Markers belong to the side, not to one of its players, so all the side's slots are searched.
    // A match needs all three coordinates to be equal.
    bool HasMarkerAt(const CShort3& at) const
    {
        for (int32_t i = 0; i < CGamePlayer::Markers; ++i)
        {
            const CShort3& p = side->GetMarker(i).position;
            if (p.x == at.x && p.y == at.y && p.z == at.z)
                return true;
        }
        return false;
    }

    AnnouncementSounds sounds;
    OptionsInterface ui;
    // Declared after ui, so ui is built before it and destroyed after it. In the other order the
    // installer would outlive the object it points to.
    TServiceInstall<CInterfaceService> m_interface;
    CLocalPlayer controller;
    CGamePlayer* side = nullptr;
    CPlayer* player = nullptr;
};

TEST_F(Announcements, CooldownsAnswerOnceAtStartThenWaitTheirWholeSeconds)
{
    CTalkTable& talk = player->m_talk;
    Speaker unit(kUnitClass);
    Speaker building(kBuildingClass);
    // Right after the start every kind may play once.
    CGame::SetGameTick(0);
    // Tick 0 is the hard case: fewer than the 150 ticks of the ready kind have passed since the
    // game began, yet a fresh table must not look as if it had just announced.
    for (int32_t kind = 0; kind < CTalkTable::AnnouncementKinds; ++kind)
        EXPECT_EQ(talk.MayAnnouncePlayerEvent(kind), 1) << kind;
    EXPECT_EQ(talk.MayAnnounce(&building, 0), 1);
    EXPECT_EQ(talk.MayAnnounce(&unit, 2), 1);

    struct Case
    {
        uint32_t tick;
        int32_t answer;
    };
    // Unit kind 0 has 5 s at 30 ticks a second: announced at 1000; 149 ticks later is refused (and does not restart
    // the wait), 150 is announced and restarts it.
    CGame::SetGameTick(1000);
    ASSERT_EQ(talk.MayAnnounce(&unit, 0), 1);
    // The rows build on each other and must stay in order: the announcement at 1150 restarts the
    // wait, so 1299 is 149 ticks later and refused, and 1300 is 150 ticks later and allowed.
    for (const Case& c : {Case{1149, 0}, Case{1150, 1}, Case{1299, 0}, Case{1300, 1}})
    {
        CGame::SetGameTick(c.tick);
        EXPECT_EQ(talk.MayAnnounce(&unit, 0), c.answer) << c.tick;
    }
    // Kind 1 shares kind 0's time: announcing it blocks kind 0 for kind 1's interval; the unit-event test does not.
    CGame::SetGameTick(2000);
    ASSERT_EQ(talk.MayAnnounce(&unit, 1), 1);
    CGame::SetGameTick(2149);
    EXPECT_EQ(talk.MayAnnounce(&unit, 0), 0);
    CGame::SetGameTick(2150);
    EXPECT_EQ(talk.MayAnnounce(&unit, 0), 1);
    // Kind 0 was announced at 2150, yet the slot of kind 1 holds that tick: the shared time is
    // visible in both directions.
    EXPECT_EQ(talk.m_unitTicks[1], 2150);
    CGame::SetGameTick(3000);
    ASSERT_EQ(talk.MayAnnounceUnitEvent(&unit, 1), 1);
    EXPECT_EQ(talk.MayAnnounceUnitEvent(&unit, 0), 1);
    // Without a speaker there is nothing to announce, and a kind as high as 30 is refused rather
    // than looked up.
    EXPECT_EQ(talk.MayAnnounceUnitEvent(nullptr, 2), 0);
    EXPECT_EQ(talk.MayAnnounceUnitEvent(&unit, 30), 0);
    // Buildings keep their own table and ticks: 10 s for kind 0.
    CGame::SetGameTick(3100);
    EXPECT_EQ(talk.MayAnnounce(&building, 0), 1);
    // 299 ticks after 3100, one short of the building's 10 * 30 = 300.
    CGame::SetGameTick(3399);
    EXPECT_EQ(talk.MayAnnounce(&building, 0), 0);
    EXPECT_EQ(talk.MayAnnounce(&unit, 0), 1);
}

TEST_F(Announcements, SignDurationsAboveZeroBecomeTicksOthersPassUnchanged)
{
    const CTalkTable& talk = player->m_talk;
    Speaker unit(kUnitClass);
    struct Case
    {
        int32_t kind;
        int32_t made;
        int32_t sign;
        int32_t ticks;
    };
    // Kind 2 turns 2 s into 2 * 30 = 60 ticks, while 0 and -7 come through as they are. Kind 0 has
    // no sign and must leave both outputs alone: its record holds a duration of 0, so the -1 still
    // in ticks is the caller's own value.
    for (const Case& c : {Case{2, 1, 4, 60}, Case{3, 1, 5, 0}, Case{4, 1, 6, -7}, Case{0, 0, -1, -1}})
    {
        int32_t sign = -1;
        int32_t ticks = -1;
        EXPECT_EQ(talk.GetEventSign(&unit, c.kind, sign, ticks), c.made) << c.kind;
        EXPECT_EQ(sign, c.sign) << c.kind;
        EXPECT_EQ(ticks, c.ticks) << c.kind;
    }
    int32_t sign = -1;
    int32_t ticks = -1;
    EXPECT_EQ(talk.GetPlayerEventSign(kUnitLost, sign, ticks), 1);
    EXPECT_EQ(sign, 7);
    EXPECT_EQ(ticks, 90);
}

TEST_F(Announcements, ARaceWithoutRecordLeavesEmptyTablesThatAllowEverythingAndSignNothing)
{
    CTalkTable talk;
    talk.SetRace(99);
    Speaker unit(kUnitClass);
    // Both rounds run at the same tick. With race 0's records the second round would be refused
    // for the 5 s of unit kind 0 and the ready kind, so a second yes shows that no cool-down
    // applies.
    for (int32_t round = 0; round < 2; ++round)
    {
        EXPECT_EQ(talk.MayAnnounce(&unit, 0), 1);
        EXPECT_EQ(talk.MayAnnouncePlayerEvent(kUnitReady), 1);
    }
    int32_t sign = -1;
    int32_t ticks = -1;
    EXPECT_EQ(talk.GetEventSign(&unit, 2, sign, ticks), 0);
    EXPECT_EQ(talk.GetPlayerEventSign(kUnitLost, sign, ticks), 0);
}

TEST_F(Announcements, ASecondAnnouncementWaitsThreeSecondsAfterTheFirstThenPlaysWithItsSign)
{
    const CShort3 first(10 * 256 + 128, 12 * 256 + 128, 0);
    // A cell is 256 units wide, so 20 * 256 + 128 is the middle of cell 20. In z, bit 13 stands
    // for level 1, which is why the sign is expected at 20, 22, 1.
    const CShort3 second(20 * 256 + 128, 22 * 256 + 128, static_cast<int16_t>(1 << 13));
    player->Announce(kUnitLost, first, nullptr, 1);
    EXPECT_EQ(sounds.played, (std::vector<int32_t>{kUnitLost}));
    EXPECT_EQ(player->m_lastAnnouncementTick, 1000);
    ASSERT_EQ(World()->m_aMapSigns.GetSize(), 1);

    StepTo(1030);
    player->Announce(kUnitLost, second, nullptr, 1);
    EXPECT_EQ(sounds.played.size(), 1u);
    ASSERT_EQ(player->m_aAnnouncements.GetSize(), 1);
    // Three seconds are 90 ticks and 30 of them have passed since 1000, so 60 remain.
    EXPECT_EQ(player->m_aAnnouncements[0].delay, 60);
    StepTo(1090);
    EXPECT_EQ(sounds.played.size(), 1u);
    // The 60 steps up to 1090 only count the delay down to 0; the announcement plays in the next
    // step, which finds it at 0.
    StepTo(1091);
    EXPECT_EQ(sounds.played, (std::vector<int32_t>{kUnitLost, kUnitLost}));
    EXPECT_EQ(player->m_aAnnouncements.GetSize(), 0);
    ASSERT_EQ(World()->m_aMapSigns.GetSize(), 2);
    // StepTo runs nothing but the player's announcements, and these leave the first sign listed,
    // so the new one is at index 1.
    const SMapSign& sign = World()->m_aMapSigns[1];
    EXPECT_EQ(sign.x, 20);
    EXPECT_EQ(sign.y, 22);
    EXPECT_EQ(sign.z, 1);
    EXPECT_EQ(sign.kind, 7);
    EXPECT_EQ(sign.lifetime, 90);
    EXPECT_EQ(sign.origin, 3);
    EXPECT_TRUE(HasMarkerAt(second));
    // The text reached the console (the key itself stands for an untranslated text only when translated).
    EXPECT_EQ(ui.lines.size(), player->m_talk.m_texts[kUnitLost].IsEmpty() ? 0u : 2u);
}

TEST_F(Announcements, ADelayedAnnouncementWithoutPlacePlaysWithoutSignOrMarker)
{
    // Queued directly with delay 0, so the very next step plays it. Its x and y are an ordinary
    // cell; the z of -1 alone says that there is no place.
    player->m_aAnnouncements.Add({kUnitLost, CShort3(5 * 256, 5 * 256, static_cast<int16_t>(-1)), 0});
    player->m_talk.m_texts[kUnitLost] = u"Lost";
    StepTo(1001);
    EXPECT_EQ(sounds.played, (std::vector<int32_t>{kUnitLost}));
    EXPECT_EQ(World()->m_aMapSigns.GetSize(), 0);
    EXPECT_FALSE(HasMarkerAt(CShort3(5 * 256, 5 * 256, static_cast<int16_t>(-1))));
    ASSERT_EQ(ui.lines.size(), 1u);
    EXPECT_EQ(ui.lines[0], CWStr(u"Lost"));
}

TEST_F(Announcements, SilencedAnnouncementsStillUseTheirCooldown)
{
    struct Case
    {
        const char* what;
        int32_t noProductionSpeech;
        uint32_t missionFlags;
        int32_t kind;
        bool heard;
    };
    const Case cases[] = {
        {"production speech off", 1, 0, kUnitReady, false},
        {"other kinds stay", 1, 0, kUnitLost, true},
        {"mission mutes announcements", 0, CPlayer::MissionMutesAnnouncements, kUnitLost, false},
        {"mission mutes only speech", 0, CPlayer::MissionMutesObjectSpeech, kUnitReady, true},
    };
    // The world's own mission host stands aside for the test's and comes back at the end.
    CAIW host(World());
    CAIW* const own = World()->m_script;
    World()->m_script = &host;
    uint32_t tick = 10000;
    for (const Case& c : cases)
    {
        // A gap of 1000 ticks exceeds both the 90 ticks between announcements and the 150 ticks of
        // the ready kind, so no case is held back by the one before it.
        tick += 1000;
        CGame::SetGameTick(tick);
        ui.noProductionSpeech = c.noProductionSpeech;
        host.m_dwSoundFlags = c.missionFlags;
        sounds.played.clear();
        const int32_t signs = World()->m_aMapSigns.GetSize();
        player->Announce(c.kind, CShort3(256, 256, 0), nullptr, 0);
        EXPECT_EQ(!sounds.played.empty(), c.heard) << c.what;
        // The tick is stored even when nothing is heard. A silenced side thus keeps the same
        // cool-down times as one that hears everything.
        EXPECT_EQ(player->m_talk.m_announcementTicks[c.kind], static_cast<int32_t>(tick)) << c.what;
        // This matters most for the muted unit-lost row, whose kind would otherwise add sign 7;
        // the ready kind has no sign in its record.
        if (!c.heard)
        {
            EXPECT_EQ(World()->m_aMapSigns.GetSize(), signs) << c.what;
        }
    }
    // The host is a local object, so the world must not keep its pointer once the test body ends;
    // the fixture closes the game only after that.
    World()->m_script = own;
}

TEST_F(Announcements, ASideWithoutControllerPassesItsAnnouncementsToTheLocalSideOnly)
{
    CPlayer* away = side->GetPlayer(1);
    ASSERT_NE(away, nullptr);
    // The fixture attached the controller to player 0 only, so player 1 of the same side has to
    // hand its announcements on.
    ASSERT_EQ(away->GetLocalPlayer(), nullptr);
    CGamePlayer* computer = CreateGamePlayer(5, 5, 0, 16, 0, 1, nullptr);
    struct Case
    {
        CPlayer* from;
        size_t heard;
    };
    for (const Case& c : {Case{computer->GetPlayer(0), 0}, Case{computer->GetPlayer(1), 0}, Case{away, 1}})
    {
        sounds.played.clear();
        c.from->Announce(kUnitLost, CShort3(256, 256, 0), nullptr, 0);
        EXPECT_EQ(sounds.played.size(), c.heard);
    }
    // The mission's switch stops the passing too.
    CAIW host(away->GetWorld());
    CAIW* const own = away->GetWorld()->m_script;
    away->GetWorld()->m_script = &host;
    host.m_dwSoundFlags = CPlayer::MissionMutesAnnouncements;
    sounds.played.clear();
    away->Announce(kUnitLost, CShort3(256, 256, 0), nullptr, 0);
    EXPECT_TRUE(sounds.played.empty());
    away->GetWorld()->m_script = own;
}

TEST_F(Announcements, ObjectSpeechKeepsItsCooldownAndMarksThePlace)
{
    Speaker unit(kUnitClass);
    CSoundSet* set = player->GetSoundSet();
    ASSERT_NE(set, nullptr);
    const CShort3 at(7 * 256, 8 * 256, 0);
    player->PlayObjectTalkAt(&unit, set, 2, at, 1);
    player->PlayObjectTalk(&unit, set, 0, 0);
    player->PlayObjectTalk(&unit, set, 1, 0); // shares kind 0's time
    player->PlayObjectTalk(&unit, set, -1, 0);
    // Of the four calls, kinds 2 and 0 speak. Kind 1 is refused by the time kind 0 has just used,
    // and -1 is no kind at all.
    ASSERT_EQ(sounds.Voices().size(), 2u);
    EXPECT_TRUE(sounds.Voices()[0].positioned);
    EXPECT_EQ(sounds.Voices()[0].wounded, 1);
    EXPECT_TRUE(HasMarkerAt(at));
    ASSERT_EQ(World()->m_aMapSigns.GetSize(), 1);
    EXPECT_EQ(World()->m_aMapSigns[0].kind, 4);
    EXPECT_EQ(World()->m_aMapSigns[0].lifetime, 60);
    EXPECT_EQ(player->CanObjectTalk(&unit, 0), 0);
    // The unit record's 15 words cover kinds 0 to 4, so kind 5 has no cool-down to wait for.
    EXPECT_EQ(player->CanObjectTalk(&unit, 5), 1);
    EXPECT_EQ(player->CanObjectTalk(nullptr, 5), 0);
    EXPECT_EQ(player->CanObjectTalk(&unit, -1), 0);
    // The menu-background game is silent.
    g_bMenuScene = 1;
    // Far beyond every cool-down used here, so the silence can come only from the menu flag.
    CGame::SetGameTick(90000);
    player->PlayObjectTalk(&unit, set, 6, 0);
    EXPECT_EQ(sounds.Voices().size(), 2u);
    // The flag is global and would silence the tests that follow.
    g_bMenuScene = 0;
}

TEST_F(Announcements, WhatASideIsToldLeavesTheStateHashAsItWas)
{
    // Taken before anything is announced, so every tick, sign and text changed below would show up
    // if the hash covered it.
    const uint64_t before = ComputeStateHash();
    // Another machine: other options, another language, announcements heard and speech spoken.
    ui.noProductionSpeech = 1;
    player->m_talk.m_texts[kUnitLost] = u"Verloren";
    Speaker unit(kUnitClass);
    player->Announce(kUnitLost, CShort3(256, 256, 0), nullptr, 1);
    player->Announce(kUnitReady, CShort3(512, 512, 0), nullptr, 1);
    player->PlayObjectTalkAt(&unit, player->GetSoundSet(), 2, CShort3(768, 768, 0), 0);
    // Proves that the calls really changed the world's signs; otherwise equal hashes would say
    // nothing.
    ASSERT_FALSE(World()->m_aMapSigns.GetSize() == 0);
    EXPECT_EQ(ComputeStateHash(), before);
}

} // namespace
} // namespace announcementstest

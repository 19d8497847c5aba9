// Talks a mission stages: the texts the world script host records for the dialogs screen, the talk natives of the
// mission class on the human player's controller, saved talk scenes with their files and screenshots, and replays
// that record nothing.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "app/state/TalkReplay.h"
#include "core/CGuid.h"
#include "core/NewGuid.h"
#include "core/CSWDFileSystem.h"
#include "core/OptionalLibraries.h"
#include "core/Translation.h"
#include "objects/CParamDatabase.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CScriptedActive.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/mission/MissionHostFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/TempDir.h"
#include "tests/support/TranslationTexts.h"
#include "tools/partext/ParText.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"
#include "world/snapshot/CWorldSnapshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace missiontest
{
namespace
{

// The report sink is a plain function without a context argument, so the lines it receives are
// gathered in a global. The fixture empties it at the start of a test, and the table of refused
// calls empties it before every case.
std::vector<std::string> g_talkReports;

void CollectTalkReport(const char* text)
{
    g_talkReports.emplace_back(text);
}

// The line a talk native reports with the host (null: none).
std::string TalkReportLine(const char* name, CAIW* host)
{
    // The handle is written as eight hexadecimal digits, so 0x12 gives "(00000012)->". That is 12
    // characters and the terminator, well within the buffer.
    char head[32];
    std::snprintf(head, sizeof(head), "(%08X)->", host != nullptr ? static_cast<uint32_t>(Handle(host)) : 0u);
    return std::string("\nError in script -> ") + head + name + "()";
}

// A live speaker of a given type.
class CTalker : public CPlaced
{
public:
    // The type is set directly, which lets a test choose an id that has no record, such as -1, to
    // see what name is recorded then.
    explicit CTalker(int32_t typeId) : CPlaced(0, 0, 0)
    {
        m_nTypeId = typeId;
        m_flags |= FlagActive;
    }
};

// A scripted unit with a name of its own.
class CNamedTalker : public CScriptedActive
{
public:
    // An empty name is allowed and makes the recorder fall back to the name of the type.
    CNamedTalker(const char16_t* name, int32_t typeId)
    {
        SetName(CWStr(name));
        m_nTypeId = typeId;
    }
};

// A building whose tower unit speaks for it.
class CTowerTalker : public CBuilding
{
public:
    // Answers null until a test sets the tower, in which case the building speaks for itself.
    CGeneric* GetTowerUnit() override { return tower; }
    CGeneric* tower = nullptr;
};

// What the host records, for whole comparisons.
struct STalkRecord
{
    // Copied from the host in its own order, as are the titles and texts, so comparisons are
    // sensitive to order.
    std::vector<CGuid> scenes;
    std::vector<std::u16string> titles;
    std::vector<std::u16string> texts;
    CGuid current;
    std::u16string paragraph;
    int32_t open = 0;
    // Compares every field, so a default STalkRecord stands for a host that has recorded nothing:
    // no scene, no text, an empty paragraph and nothing open.
    bool operator==(const STalkRecord&) const = default;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// STalkRecord. Without it a failed comparison would print raw bytes instead of the texts.
void PrintTo(const STalkRecord& r, std::ostream* out)
{
    auto text = [](const std::u16string& s) { return std::string(CWStr(s.c_str()).ToStr().c_str()); };
    *out << "{scenes " << r.scenes.size() << ", titles";
    for (const std::u16string& t : r.titles)
        *out << " '" << text(t) << "'";
    *out << ", texts";
    for (const std::u16string& t : r.texts)
        *out << " '" << text(t) << "'";
    *out << ", current " << (r.current.IsSet() ? "set" : "none") << ", paragraph '" << text(r.paragraph)
         << "', open " << r.open << "}";
}

// Makes a deep copy, so a record taken before a call stays as it was and can be compared with one
// taken after it.
STalkRecord TalkRecord(const CAIW* host)
{
    STalkRecord r;
    for (int32_t i = 0; i < host->m_aSaveTalkDialogs.GetSize(); ++i)
        r.scenes.push_back(host->m_aSaveTalkDialogs[i]);
    for (int32_t i = 0; i < host->m_aDialogsTitles.GetSize(); ++i)
        r.titles.emplace_back(host->m_aDialogsTitles[i].c_str());
    for (int32_t i = 0; i < host->m_aDialogsTexts.GetSize(); ++i)
        r.texts.emplace_back(host->m_aDialogsTexts[i].c_str());
    r.current = host->m_currSaveTalkDialog;
    r.paragraph = host->m_dialogsParagraph.c_str();
    r.open = host->m_bDialogsTextOpen;
    return r;
}

// The world's host without a script, translations for the recorded texts and the talk lines, a small type database
// (Footman first in its category, then Knight and Squire) and speakers of those types.
class MissionTalk : public MissionHost
{
protected:
    MissionTalk()
    {
        host = world->m_script;
        // There is deliberately a text for Footman and Knight but none for Squire: the squire's
        // lines are recorded under "Foot", the name of the first record in its category.
        EXPECT_TRUE(testsupport::LoadTranslationTexts({
            {"translateDialogsTextsStartParagraph", u"<p>"},
            {"translateDialogsTextsTalkFormat", u"%s: %s|"},
            {"translateTalkChoicePoint", u"[?]"},
            {"translateDialogsTextsEndParagraph", u"</p>"},
            {"translateFootman", u"Foot"},
            {"translateKnight", u"Sir"},
            {"translateLinePlain", u"Hello"},
            {"translateLineOne", u"Count <%0>"},
            {"translateLineTwo", u"From <%0> to <%1>"},
            {"translateSceneBridge", u"Bridge"},
        }));
        SetTranslationHook(TranslateToStr);
        std::string error;
        // The order of the records counts. Footman must stay first in the category, because the
        // squire's name falls back to it.
        EXPECT_TRUE(LoadParTextIntoDatabase("category type 1\nrecord \"Footman\" size 1\nrecord \"Knight\" size 1\n"
                                            "record \"Squire\" size 1\n",
                                            &error))
            << error;
        // The types are looked up by name, so the speakers can only be made once the database is
        // loaded. The fixture holds a reference to both and releases them in its destructor.
        knight = new CTalker(FindRecordByName("Knight"));
        squire = new CTalker(FindRecordByName("Squire"));
        g_talkReports.clear();
        SetScriptReportSink(&CollectTalkReport);
    }
    ~MissionTalk() override
    {
        SetScriptReportSink(nullptr);
        // The module outlives the test, so the pointer is cleared after the delete. Tests that
        // made no controller delete null, which does nothing.
        delete Module().localController;
        Module().localController = nullptr;
        // The interface service has a controller pointer of its own, which must not be left naming
        // the deleted object.
        InterfaceService().SetController(nullptr);
        MiniMapResetPlayer();
        knight->Release();
        squire->Release();
        // Emptied after the speakers are released, since their type ids refer to records in it.
        CParamDatabase::Instance().Empty();
        ResetTranslations();
    }

    // Not part of the constructor, because some tests need the natives to run with no local
    // controller. Call it at most once per test.
    CLocalPlayer* MakeController()
    {
        CGamePlayer* side = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"one");
        // A fatal assertion would need a function returning void, so a failure here is only noted
        // and the call goes on.
        EXPECT_NE(side, nullptr);
        return CreateLocalController(side, 0);
    }

    // A narrow text in guest memory.
    uint32_t Text(const char* text)
    {
        // The terminator is stored too: "v.wav" takes 6 bytes.
        const uint32_t size = static_cast<uint32_t>(std::strlen(text) + 1);
        const uint32_t address = memory.Allocate(size);
        EXPECT_TRUE(memory.Write(address, text, size));
        return address;
    }

    // Finds a native by name and exact parameter line, since several share a name, such as the
    // forms of AddTalk. The host's handle is the first argument but does not appear in the
    // parameter line. An unknown native fails the test and answers 0 instead of calling with a
    // negative index.
    uint32_t Call(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptMission", name, parameters);
        EXPECT_GE(index, 0) << name << "(" << parameters << ")";
        return index < 0 ? 0u
                         : table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory});
    }
    uint32_t HostHandle() { return static_cast<uint32_t>(Handle(host)); }

    CAIW* host = nullptr;
    CGeneric* knight = nullptr;
    CGeneric* squire = nullptr;
    CGuestMemory memory{0x02000000};
};

// The three forms of AddTalk with a text key: without a number, with one and with two. The numbers
// replace <%0> and <%1> in the translated line.
constexpr const char* kTalkKeyLine = "ScriptUnit,int,int,int,string,int,string";
constexpr const char* kTalkOneLine = "ScriptUnit,int,int,int,string,int,string,int";
constexpr const char* kTalkTwoLine = "ScriptUnit,int,int,int,string,int,string,int,int";

// ---- Recorded texts --------------------------------------------------------------------------------------------

TEST_F(MissionTalk, LinesGoToTheParagraphUntilSavedThenToTheSavedTextWhichTheEndCloses)
{
    host->ClearDialogsParagraph();
    // The first line added to an empty paragraph puts the start mark "<p>" before it; later lines
    // are only appended.
    host->AddDialogsText(knight, u"Halt", 0);
    EXPECT_EQ(TalkRecord(host).paragraph, u"<p>Sir: Halt|");
    // The save copies the paragraph into the texts and marks that text as open. From here on lines
    // are appended to the saved copy and no longer to the paragraph.
    host->SaveDialogsTexts(u"Gate");
    host->AddDialogsText(squire, u"Who goes", 0);
    // The end mark goes to the open saved text. The paragraph is then emptied and the open flag
    // falls back to 0, which is why the expected record sets neither.
    host->EndDialogsParagraph();
    STalkRecord expected;
    expected.titles = {u"Gate"};
    expected.texts = {u"<p>Sir: Halt|Foot: Who goes|</p>"};
    EXPECT_EQ(TalkRecord(host), expected);
    EXPECT_EQ(host->HasDialogsTexts(), 1);
}

TEST_F(MissionTalk, WhatHasNoOpenTextOrNoWordsIsDropped)
{
    struct Case
    {
        const char* what;
        // Written straight into the host, to reach states that the calls alone would not give,
        // such as an open flag with no saved text behind it.
        int32_t open;
        const char16_t* paragraph;
        CGeneric* speaker;
        const char16_t* text;
        // Nonzero asks for the end of the paragraph; speaker and text are then not recorded, as
        // the third row shows.
        int32_t end;
    };
    const Case cases[] = {
        {"saved flag without a saved text: line", 1, u"", knight, u"Hi", 0},
        {"saved flag without a saved text: end", 1, u"<p>x", nullptr, nullptr, 1},
        {"end on an empty paragraph", 0, u"", knight, u"Hi", 1},
        {"no speaker", 0, u"", nullptr, u"Hi", 0},
        {"no text", 0, u"", knight, nullptr, 0},
        {"empty text", 0, u"", knight, u"", 0},
    };
    for (const Case& c : cases)
    {
        host->m_bDialogsTextOpen = c.open;
        host->m_dialogsParagraph = c.paragraph;
        // Taken after the fields are set, so only the effect of the call itself is compared.
        const STalkRecord before = TalkRecord(host);
        host->AddDialogsText(c.speaker, c.text, c.end);
        EXPECT_EQ(TalkRecord(host), before) << c.what;
    }
    // A talk without lines records nothing.
    host->ClearDialogsParagraph();
    host->EndDialogsParagraph();
    EXPECT_EQ(TalkRecord(host), STalkRecord());
}

TEST_F(MissionTalk, ChoiceTagsBreakTheLineAndNameTheChoicePoint)
{
    // Only the exact lower-case tag counts. It becomes a line break, the tag and the translated
    // choice point, so "Go<choice>Stay" is recorded as "Go<br><choice>[?]Stay". A capital letter
    // or a missing bracket leaves the text as it is.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Go<choice>Stay<choice>Run", u"<p>Sir: Go<br><choice>[?]Stay<br><choice>[?]Run|"},
        {u"Go<Choice>Stay", u"<p>Sir: Go<Choice>Stay|"},
        {u"<choice", u"<p>Sir: <choice|"},
    };
    for (const auto& [text, recorded] : cases)
    {
        host->ClearDialogsParagraph();
        host->AddDialogsText(knight, text, 0);
        EXPECT_EQ(TalkRecord(host).paragraph, recorded) << std::string(CWStr(text).ToStr().c_str());
    }
}

TEST_F(MissionTalk, TheSpeakersNameComesFromItsOwnNameOrItsType)
{
    auto* named = new CNamedTalker(u"Aldo", FindRecordByName("Knight"));
    auto* unnamed = new CNamedTalker(u"", FindRecordByName("Knight"));
    // Far past the three loaded records, so the type has no name. The line is still recorded, with
    // nothing before the colon.
    auto* beyond = new CTalker(FindRecordByName("Footman") + 0x7FFF);
    auto* untyped = new CTalker(-1);
    auto* tower = new CTowerTalker();
    // The tower's unit has a name of its own, so the expected "Aldo" can only come from the unit
    // and not from the building.
    tower->tower = named;
    auto* emptyTower = new CTowerTalker();
    const std::pair<CGeneric*, const char16_t*> cases[] = {
        {named, u"<p>Aldo: Hi|"},      {unnamed, u"<p>Sir: Hi|"},   {knight, u"<p>Sir: Hi|"},
        {squire, u"<p>Foot: Hi|"},     {beyond, u"<p>: Hi|"},       {untyped, u"<p>: Hi|"},
        {tower, u"<p>Aldo: Hi|"},
    };
    for (const auto& [speaker, recorded] : cases)
    {
        // Without this the lines of the earlier speakers would stay in the paragraph, and the
        // comparison with a single line would fail.
        host->ClearDialogsParagraph();
        host->AddDialogsText(speaker, u"Hi", 0);
        EXPECT_EQ(TalkRecord(host).paragraph, recorded);
    }
    // A building without a tower unit speaks for itself (its type is none here).
    host->ClearDialogsParagraph();
    host->AddDialogsText(emptyTower, u"Hi", 0);
    EXPECT_EQ(TalkRecord(host).paragraph, u"<p>: Hi|");
    // Released only now because the tower keeps a plain pointer to the named unit while its line
    // is recorded.
    for (CGeneric* object : std::initializer_list<CGeneric*>{named, unnamed, beyond, untyped, tower, emptyTower})
        object->Release();
}

TEST_F(MissionTalk, AReplayChangesNothingRecorded)
{
    host->AddDialogsText(knight, u"Before", 0);
    host->SaveDialogsTexts(u"Kept");
    // Gives the record a current scene as well, so the comparison at the end would also show a
    // scene being changed or cleared.
    host->m_currSaveTalkDialog = NewGuid();
    const STalkRecord before = TalkRecord(host);
    // Set after the texts are in place: the same calls made before this point do record, so it is
    // the flag that stops the ones below.
    g_bTalkReplay = 1;
    host->ClearDialogsParagraph();
    host->AddDialogsText(knight, u"During", 0);
    host->SaveDialogsTexts(u"Lost");
    host->SaveTalkDialogTexts(NewGuid(), CWStr(u"Lost"));
    // A nonzero last argument is the other way to end a paragraph; during a replay it must not
    // close the saved text either.
    host->AddDialogsText(nullptr, nullptr, 1);
    host->EndDialogsParagraph();
    EXPECT_EQ(TalkRecord(host), before);
}

TEST_F(MissionTalk, ASaveWithoutTitleBreaksThePairingByIndex)
{
    host->AddDialogsText(knight, u"One", 0);
    // A null title stores the text but adds no title, so there is one text and no title after this
    // call.
    host->SaveDialogsTexts(nullptr);
    // Also ends the writing to the saved text. Without it "Two" would be appended to the text of
    // "One" and not start a new paragraph.
    host->ClearDialogsParagraph();
    host->AddDialogsText(knight, u"Two", 0);
    host->SaveDialogsTexts(u"Second");
    STalkRecord expected;
    expected.titles = {u"Second"};
    // The title "Second" has index 0 while its text has index 1.
    expected.texts = {u"<p>Sir: One|", u"<p>Sir: Two|"};
    // A save leaves the paragraph in place, and no end follows here, so the text also stays open.
    expected.paragraph = u"<p>Sir: Two|";
    expected.open = 1;
    EXPECT_EQ(TalkRecord(host), expected);
}

// ---- Talk natives --------------------------------------------------------------------------------------------

TEST_F(MissionTalk, TalkLinesReachTheControllerAndTheRecordedTextWithNumbersAsDecimalTexts)
{
    CLocalPlayer* controller = MakeController();
    const uint32_t h = HostHandle();
    const uint32_t k = static_cast<uint32_t>(Handle(knight));
    const uint32_t voice = Text("Knight01.wav");
    // Leftover text that the start of a definition has to remove; the comparison below would pass
    // without any clearing if the paragraph were empty already.
    host->m_dialogsParagraph = u"stale";
    Call("StartTalkDefinition", "", {h});
    EXPECT_EQ(TalkRecord(host), STalkRecord());
    Call("AddTalk", kTalkKeyLine, {h, k, 1, 2, 3, voice, 4, Text("translateLinePlain")});
    // Script numbers travel as unsigned words. The expected "Count -3" shows that the word is read
    // as signed again when the text is made.
    Call("AddTalk", kTalkOneLine, {h, k, 1, 2, 3, voice, 4, Text("translateLineOne"), static_cast<uint32_t>(-3)});
    Call("AddTalk", kTalkTwoLine, {h, k, 1, 2, 3, voice, 4, Text("translateLineTwo"), static_cast<uint32_t>(-3), 12});
    // Zero is a number like any other and is written out, not treated as a missing argument.
    Call("AddTalk", kTalkOneLine, {h, k, 1, 2, 3, voice, 4, Text("translateLineOne"), 0});
    const std::u16string lines[] = {u"Hello", u"Count -3", u"From -3 to 12", u"Count 0"};
    const CTalkQueue& talk = controller->GetTalk();
    // Asserted, because the loop below indexes the queue up to 3.
    ASSERT_EQ(talk.GetSize(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(talk[i].kind, CLocalPlayer::TalkLine);
        EXPECT_EQ(talk[i].speaker.Get(), knight);
        // The three numbers before the voice land in words, and the one after it in word7.
        EXPECT_EQ((std::vector<int32_t>{talk[i].words[0], talk[i].words[1], talk[i].words[2], talk[i].word7}),
                  (std::vector<int32_t>{1, 2, 3, 4}));
        EXPECT_STREQ(talk[i].voice.c_str(), "Knight01.wav");
        EXPECT_EQ(std::u16string(talk[i].text.c_str()), lines[i]);
    }
    // The start mark is there once, before the first line, and there is no end mark because the
    // talk has not been played yet.
    EXPECT_EQ(TalkRecord(host).paragraph, u"<p>Sir: Hello|Sir: Count -3|Sir: From -3 to 12|Sir: Count 0|");
    EXPECT_TRUE(g_talkReports.empty());
    // Playing an unsaved talk closes its text and forgets it.
    Call("PlayTalkDefinition", "", {h});
    EXPECT_EQ(controller->IsTalkPlaying(), 1);
    // The text was never saved, so closing the paragraph leaves nothing behind.
    EXPECT_EQ(TalkRecord(host), STalkRecord());
}

TEST_F(MissionTalk, EntriesWithoutTextReachTheControllerUnchanged)
{
    CLocalPlayer* controller = MakeController();
    const uint32_t h = HostHandle();
    const uint32_t s = static_cast<uint32_t>(Handle(squire));
    // This form has no voice or key: its first three numbers go to words and the last to word7,
    // the same places as in the long forms.
    Call("AddTalk", "ScriptUnit,int,int,int,int", {h, s, 5, 6, 7, 8});
    Call("AddTalkSyncPrev", "ScriptUnit,int,int,int", {h, s, 9, 10, 11});
    // A pause has a single number, which is stored in word7 and not in words.
    Call("AddTalkPause", "int", {h, 12});
    // The two look-at forms differ only in their parameter line. Six numbers make a plain look-at
    // whose last two places in tail are 0; eight make the delayed kind and fill tail completely.
    Call("AddTalkLookAt", "int,int,int,int,int,int", {h, 1, 2, 3, 4, 5, 6});
    Call("AddTalkLookAt", "int,int,int,int,int,int,int,int", {h, 1, 2, 3, 4, 5, 6, 7, static_cast<uint32_t>(-8)});
    const CTalkQueue& talk = controller->GetTalk();
    ASSERT_EQ(talk.GetSize(), 5);
    EXPECT_EQ((std::vector<int32_t>{talk[0].kind, talk[0].words[0], talk[0].words[2], talk[0].word7}),
              (std::vector<int32_t>{CLocalPlayer::TalkLine, 5, 7, 8}));
    EXPECT_EQ(talk[0].speaker.Get(), squire);
    EXPECT_EQ((std::vector<int32_t>{talk[1].kind, talk[1].words[0], talk[1].words[2]}),
              (std::vector<int32_t>{CLocalPlayer::TalkSyncLine, 9, 11}));
    EXPECT_EQ((std::vector<int32_t>{talk[2].kind, talk[2].word7}), (std::vector<int32_t>{CLocalPlayer::TalkPause, 12}));
    EXPECT_EQ(talk[3].kind, CLocalPlayer::TalkLookAt);
    EXPECT_EQ(talk[3].tail, (std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 0, 0}));
    EXPECT_EQ(talk[4].kind, CLocalPlayer::TalkDelayedLookAt);
    EXPECT_EQ(talk[4].tail, (std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 7, -8}));
    // Nothing of these is recorded.
    EXPECT_EQ(TalkRecord(host), STalkRecord());
    EXPECT_TRUE(g_talkReports.empty());
}

TEST_F(MissionTalk, PlayingWithoutAStartStillClosesAndEmptiesTheParagraph)
{
    // Playing without a controller is refused and reported, so one is needed even though nothing
    // is queued.
    MakeController();
    host->AddDialogsText(knight, u"Hi", 0);
    host->SaveDialogsTexts(u"T");
    // The paragraph was saved just before, so this line joins the saved text, while the paragraph
    // still holds "<p>Sir: Hi|" until the play empties it.
    host->AddDialogsText(knight, u"More", 0);
    Call("PlayTalkDefinition", "", {HostHandle()});
    STalkRecord expected;
    expected.titles = {u"T"};
    expected.texts = {u"<p>Sir: Hi|Sir: More|</p>"};
    EXPECT_EQ(TalkRecord(host), expected);
}

TEST_F(MissionTalk, WhatCannotBeAddedIsReportedUnderTheNativesName)
{
    const uint32_t k = static_cast<uint32_t>(Handle(knight));
    const uint32_t voice = Text("v.wav");
    const uint32_t key = Text("translateLinePlain");
    struct Case
    {
        const char* what;
        // Rows that need no controller come first: once made, it stays for the rest of the loop
        // and cannot be taken away again.
        bool controller;
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments; // the host's handle goes first when hosted is set
        bool hosted;
        const char* report;              // null: no report
    };
    // Not every refusal is reported. The short and synchronised lines are dropped silently, and so
    // is a null key in the forms with numbers, while the same null key in the form without numbers
    // is reported.
    const std::vector<Case> cases = {
        {"no controller: key line", false, "AddTalk", kTalkKeyLine, {k, 1, 2, 3, voice, 4, key}, true, "AddTalk"},
        {"no controller: start", false, "StartTalkDefinition", "", {}, true, "StartTalkDefinition"},
        {"no controller: pause", false, "AddTalkPause", "int", {3}, true, "AddTalkPause"},
        {"no controller: look-at", false, "AddTalkLookAt", "int,int,int,int,int,int", {1, 2, 3, 4, 5, 6}, true,
         "AddTalkLookAt"},
        {"no controller: delayed look-at", false, "AddTalkLookAt", "int,int,int,int,int,int,int,int",
         {1, 2, 3, 4, 5, 6, 7, 8}, true, "AddTalkLookAt"},
        {"no controller: play", false, "PlayTalkDefinition", "", {}, true, "PlayTalkDefinition"},
        {"no controller: short line", false, "AddTalk", "ScriptUnit,int,int,int,int", {k, 1, 2, 3, 4}, true, nullptr},
        {"no controller: synchronised line", false, "AddTalkSyncPrev", "ScriptUnit,int,int,int", {k, 1, 2, 3}, true,
         nullptr},
        {"null speaker", true, "AddTalk", kTalkKeyLine, {0, 1, 2, 3, voice, 4, key}, true, "AddTalk"},
        {"a stale speaker", true, "AddTalk", kTalkKeyLine, {0x80012345u, 1, 2, 3, voice, 4, key}, true, "AddTalk"},
        {"null voice", true, "AddTalk", kTalkOneLine, {k, 1, 2, 3, 0, 4, key, 7}, true, "AddTalk"},
        {"null key", true, "AddTalk", kTalkKeyLine, {k, 1, 2, 3, voice, 4, 0}, true, "AddTalk"},
        {"null key, one number", true, "AddTalk", kTalkOneLine, {k, 1, 2, 3, voice, 4, 0, 7}, true, nullptr},
        {"null key, two numbers", true, "AddTalk", kTalkTwoLine, {k, 1, 2, 3, voice, 4, 0, 7, 8}, true, nullptr},
        {"no host: key line", true, "AddTalk", kTalkKeyLine, {k, 1, 2, 3, voice, 4, key}, false, "AddTalk"},
        {"no host: start", true, "StartTalkDefinition", "", {}, false, "StartTalkDefinition"},
        {"no host: short line", true, "AddTalk", "ScriptUnit,int,int,int,int", {k, 1, 2, 3, 4}, false, nullptr},
        {"no host: save", true, "SaveTalkDialog", "int,int,int,int,string", {0, 0, 16, 16, 0}, false,
         "SaveTalkDialog"},
        {"no host: screenshot", true, "MakeCurrSaveTalkDialogScreenShoot", "int,int,int,int", {0, 0, 50, 50}, false,
         "MakeCurrSaveTalkDialogScreenShoot"},
        {"no host: end of scene", true, "EndCurrSaveTalkDialog", "", {}, false, "EndCurrSaveTalkDialog"},
    };
    CLocalPlayer* controller = nullptr;
    for (const Case& c : cases)
    {
        // Made at the first row that needs it and then reused.
        if (c.controller && controller == nullptr)
            controller = MakeController();
        // Stops the test if a row without a controller is added after one that has it, since its
        // result would mean nothing.
        ASSERT_EQ(CGame::GetLocalController() != nullptr, c.controller) << "cases with a controller come last";
        g_talkReports.clear();
        std::vector<uint32_t> arguments = c.arguments;
        // The rows leave the handle out because it is known only at run time; a row that is not
        // hosted gets 0 in its place.
        arguments.insert(arguments.begin(), c.hosted ? HostHandle() : 0u);
        Call(c.name, c.parameters, arguments);
        // The whole list is compared, so a second report for the same call fails as well as a
        // missing one.
        const std::vector<std::string> expected =
            c.report != nullptr ? std::vector<std::string>{TalkReportLine(c.report, c.hosted ? host : nullptr)}
                                : std::vector<std::string>{};
        EXPECT_EQ(g_talkReports, expected) << c.what;
        if (controller != nullptr)
        {
            // A call that is refused must not leave a half-filled entry in the queue.
            EXPECT_EQ(controller->GetTalk().GetSize(), 0) << c.what;
        }
        EXPECT_EQ(TalkRecord(host), STalkRecord()) << c.what;
    }
}

TEST_F(MissionTalk, CastToUnitAnswersItsArgument)
{
    const uint32_t k = static_cast<uint32_t>(Handle(knight));
    // A real handle, null and a number not taken from any object here come back unchanged. This
    // native takes no host, so the argument is the only word passed.
    for (uint32_t argument : {k, 0u, 0x1234u})
        EXPECT_EQ(Call("CastToUnit", "ScriptGameObject", {argument}), argument);
}

// ---- Saved scenes ----------------------------------------------------------------------------------------------

// A world with cells in slot 1 (64 x 64 cells from x 64) whose host saves talk scenes into the profile's "Dialogs"
// folder of a temporary output folder.
class MissionTalkScenes : public MissionTalk
{
protected:
    MissionTalkScenes()
    {
        dir.UseForProgramPaths();
        files.SetOutputFolder((dir.Path().string() + "/").c_str());
        // The instance is global but the object is a member of this fixture, so the destructor has
        // to unset it before the member is destroyed.
        CSWDFileSystem::SetInstance(&files);
        ResetCellLayersForTests();
        scene = new CW;
        // The cells run from x 64 to 127 and from y 0 to 63. The areas the tests save, such as 70,
        // 4 to 90, 20, must lie within these.
        EXPECT_EQ(testsupport::CreateEmptyWorld(*scene, 64, 64, 64, 0), 1);
        EXPECT_EQ(AddWorld(scene, 1), 1);
        // Replaces the host of the base fixture's world, so HostHandle() and the natives now use
        // the host of the world that has cells.
        host = scene->m_script;
    }
    ~MissionTalkScenes() override
    {
        // The game is closed first, while the file system is still in place and before the cell
        // layers are reset.
        CGame::CloseGame();
        CSWDFileSystem::SetInstance(nullptr);
        ResetCellLayersForTests();
    }

    // Reads the title back from the stored scene and not from the host's list, so it shows what
    // reached the disk.
    static std::u16string SceneTitle(const CGuid& guid)
    {
        CWStr title;
        CInt4 rect;
        EXPECT_EQ(ReadTalkHeader(guid, title, rect), 1);
        return title.c_str();
    }
    // The files of the "Dialogs" folders under the output folder.
    size_t DialogFiles() const
    {
        size_t count = 0;
        // Walks the whole tree because the profile's folder lies in between; only files directly
        // inside a folder named "Dialogs" count.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
            count += entry.is_regular_file() && entry.path().parent_path().filename() == "Dialogs" ? 1 : 0;
        return count;
    }

    // Declared before the file system, so it is destroyed after it and the folder exists as long
    // as something may use it.
    testsupport::TempDir dir;
    CSWDFileSystem files;
    CW* scene = nullptr;
};

TEST_F(MissionTalkScenes, EachSaveStoresASceneAndTakesTheTextRecordedBeforeTheFirstSave)
{
    MakeController();
    const uint32_t h = HostHandle();
    const uint32_t k = static_cast<uint32_t>(Handle(knight));
    const uint32_t voice = Text("v.wav");
    Call("StartTalkDefinition", "", {h});
    Call("AddTalk", kTalkKeyLine, {h, k, 0, 0, 0, voice, 0, Text("translateLinePlain")});
    // The title key is null here. The scene is stored with an empty title, which keeps its place
    // in the list of titles.
    Call("SaveTalkDialog", "int,int,int,int,string", {h, 70, 4, 90, 20, 0});
    // Goes to the text of the first scene only, because that one is open now.
    Call("AddTalk", kTalkOneLine, {h, k, 0, 0, 0, voice, 0, Text("translateLineOne"), 1});
    // Copies the paragraph again, which still holds just the line from before the first save. The
    // second scene therefore starts with "Hello" and does not contain "Count 1".
    Call("SaveTalkDialog", "int,int,int,int,string", {h, 80, 10, 100, 30, Text("translateSceneBridge")});
    Call("AddTalk", kTalkOneLine, {h, k, 0, 0, 0, voice, 0, Text("translateLineOne"), 2});
    Call("PlayTalkDefinition", "", {h});
    EXPECT_TRUE(g_talkReports.empty());

    const STalkRecord recorded = TalkRecord(host);
    ASSERT_EQ(recorded.scenes.size(), 2u);
    EXPECT_NE(recorded.scenes[0], recorded.scenes[1]);
    // Playing closes the text but leaves the last saved scene current.
    EXPECT_EQ(recorded.current, recorded.scenes[1]);
    EXPECT_EQ(recorded.titles, (std::vector<std::u16string>{u"", u"Bridge"}));
    // Only the text open at the time of playing gets the end mark; the first one stays without it.
    EXPECT_EQ(recorded.texts,
              (std::vector<std::u16string>{u"<p>Sir: Hello|Sir: Count 1|", u"<p>Sir: Hello|Sir: Count 2|</p>"}));
    EXPECT_EQ(recorded.paragraph, u"");
    EXPECT_EQ(recorded.open, 0);
    EXPECT_EQ(SceneTitle(recorded.scenes[0]), u"");
    EXPECT_EQ(SceneTitle(recorded.scenes[1]), u"Bridge");
    // One file per scene, and the second save did not replace the first because every scene has
    // its own id.
    EXPECT_EQ(DialogFiles(), 2u);
}

TEST_F(MissionTalkScenes, AnAreaOutsideTheWorldIsReportedAndRecordsNothing)
{
    host->AddDialogsText(knight, u"Hi", 0);
    const STalkRecord before = TalkRecord(host);
    // The area starts at 200, beyond the last cell in both directions.
    Call("SaveTalkDialog", "int,int,int,int,string", {HostHandle(), 200, 200, 220, 220, 0});
    EXPECT_EQ(g_talkReports, std::vector<std::string>{TalkReportLine("SaveTalkDialog", host)});
    // The line recorded before is still in the paragraph, and neither a scene, a title nor a text
    // was added by the failed save.
    EXPECT_EQ(TalkRecord(host), before);
    EXPECT_EQ(DialogFiles(), 0u);
}

TEST_F(MissionTalkScenes, ScreenshotsAreTakenOnlyWhileASceneIsCurrent)
{
    if (IsJpegLibraryLoaded() == 0 && BindJpegLibrary() == 0)
        GTEST_SKIP() << "no JPEG library";
    // Large enough to hold the rectangle of 100 by 100 used below, so size is not what stops a
    // picture.
    render.SetScreenSize(800, 600);
    const uint32_t h = HostHandle();
    // Counts the calls whose name begins with "ReadBack" since the start of the test. The total
    // never falls, so an unchanged count of 1 means that no further picture was taken.
    auto readBacks = [this]
    {
        size_t count = 0;
        for (const std::string& call : render.Calls())
            count += call.rfind("ReadBack", 0) == 0 ? 1 : 0;
        return count;
    };
    // No scene has been saved yet, so there is nothing the picture could belong to; the call is
    // dropped without a report.
    Call("MakeCurrSaveTalkDialogScreenShoot", "int,int,int,int", {h, 0, 0, 100, 100});
    EXPECT_EQ(readBacks(), 0u);
    Call("SaveTalkDialog", "int,int,int,int,string", {h, 70, 4, 90, 20, 0});
    const CGuid current = host->m_currSaveTalkDialog;
    ASSERT_TRUE(current.IsSet());
    Call("MakeCurrSaveTalkDialogScreenShoot", "int,int,int,int", {h, 0, 0, 100, 100});
    EXPECT_EQ(readBacks(), 1u);
    // The picture takes its name from the scene's id, so a scene and its picture can be found from
    // the same value.
    EXPECT_EQ(render.SavedPicture().name, std::string((GetTalkDialogFolder(current) + ".jpg").c_str()));
    // Rectangles outside the screen are refused by the picture maker, without a report.
    Call("MakeCurrSaveTalkDialogScreenShoot", "int,int,int,int", {h, 50, 0, 40, 100});
    // The left edge, 50, lies right of the right edge, 40, so nothing was read from the screen.
    EXPECT_EQ(readBacks(), 1u);
    Call("EndCurrSaveTalkDialog", "", {h});
    EXPECT_FALSE(host->m_currSaveTalkDialog.IsSet());
    Call("MakeCurrSaveTalkDialogScreenShoot", "int,int,int,int", {h, 0, 0, 100, 100});
    EXPECT_EQ(readBacks(), 1u);
    EXPECT_TRUE(g_talkReports.empty());
}

TEST_F(MissionTalkScenes, DuringAReplayNothingIsSavedAndTheEndOfTheSceneEndsTheReplay)
{
    MakeController();
    const uint32_t h = HostHandle();
    host->AddDialogsText(knight, u"Hi", 0);
    // Gives the host a current scene. Without one the screenshot below would be dropped anyway,
    // and the replay flag would not be tested.
    host->m_currSaveTalkDialog = NewGuid();
    const STalkRecord before = TalkRecord(host);
    g_bTalkReplay = 1;
    // Drops the calls made while the fixture was set up, so the check for an empty list covers the
    // replay alone.
    render.ClearCalls();
    Call("SaveTalkDialog", "int,int,int,int,string", {h, 70, 4, 90, 20, Text("translateSceneBridge")});
    Call("MakeCurrSaveTalkDialogScreenShoot", "int,int,int,int", {h, 0, 0, 100, 100});
    // Neither the save nor the screenshot asks for the end of the replay; only the end of the
    // scene does.
    EXPECT_EQ(Module().talkReplayEndRequest, 0);
    Call("EndCurrSaveTalkDialog", "", {h});
    // The current scene is part of this comparison, so ending the scene in a replay must not clear
    // it, unlike outside one.
    EXPECT_EQ(TalkRecord(host), before);
    EXPECT_EQ(DialogFiles(), 0u);
    EXPECT_TRUE(render.Calls().empty());
    EXPECT_EQ(Module().talkReplayEndRequest, 1);
    EXPECT_TRUE(g_talkReports.empty());
    // Outside a replay the request is not made.
    g_bTalkReplay = 0;
    // The replay above left the request at 1, so it is put back before the call whose effect is
    // checked.
    Module().talkReplayEndRequest = 0;
    RequestTalkReplayEnd();
    EXPECT_EQ(Module().talkReplayEndRequest, 0);
}

} // namespace
} // namespace missiontest

// Relations between sides: offers and answers, declarations, spying, observers and the discovery they share.
#include "players/CGamePlayer.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "core/CWStr.h"
#include "core/NetTraceLog.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/state/GameFixture.h"
#include "tests/support/TraceCapture.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diplomacytest
{
namespace
{

// Side numbers are also bit positions in the relation masks: 3 is 0x0008, 5 is 0x0020, 6 is
// 0x0040, 7 is 0x0080 and 9 is 0x0200.
constexpr int32_t kLocal = 3;  // human, played here
constexpr int32_t kHuman = 5;  // human, played elsewhere
constexpr int32_t kCpuA = 6;   // computer
constexpr int32_t kCpuB = 7;   // computer
constexpr int32_t kFar = 9;    // computer, outside the sides an observer allies with
constexpr int32_t kHumanKind = 1;
constexpr int32_t kComputerKind = 16; // a set-up slot played by the computer
// Bit 1 of a computer player's feature word, set from the start: human sides' offers are turned down.
constexpr uint32_t kRefusesOffers = 0x2;

// The screen messages, as the keys of their texts.
struct MessageInterface : CInterfaceService
{
    // With KeyAsText as the translation hook the text is the key itself, so a line can be compared
    // without any language data.
    void ShowScreenMessage(const CWStr& text) override { lines.emplace_back(text.ToStr().c_str()); }
    // Hands the text back unchanged, which keeps player colours out of the recorded lines.
    CWStr WrapPlayerColourName(const CWStr& text, int32_t) override { return text; }
    // Grows until it is cleared. MakeSides does that, and tests do it again just before the step
    // whose messages they check.
    std::vector<std::string> lines;
};

// Replaces the translation: the key becomes the text, so names that would be filled into a message
// leave no trace in it.
int32_t KeyAsText(CWStr& out, const char* key)
{
    out.Assign(key);
    return 1;
}

// The number has to be 0 to 15. The shift is done in 32 bits, and for 16 the cast would leave 0.
uint16_t Bit(int32_t number)
{
    return static_cast<uint16_t>(1u << number);
}

// Holds one world with four sides and records the screen messages. MakeSides can be called again
// within a test, which lets table-driven tests start each row from untouched relations.
class Diplomacy : public GameFixture
{
protected:
    // The old hook is fetched in the initialiser list, before the body replaces it, so the
    // destructor can put it back.
    Diplomacy() : m_interface(&ui), m_previousHook(GetTranslationHook())
    {
        ResetCellLayersForTests();
        SetTranslationHook(&KeyAsText);
        // The world comes before the sides, whose players in it are later read through
        // GetPlayer(0).
        AddWorlds(1);
        MakeSides();
    }
    ~Diplomacy() override
    {
        // This body runs before the base fixture's destructor, so the controller is gone before
        // anything there is taken down.
        Unbind();
        SetTranslationHook(m_previousHook);
        ResetCellLayersForTests();
    }
    // Deletes the controller and clears the places that know it: the module, the interface service
    // and the minimap. Deleting null is allowed, so the first call, when no controller exists yet,
    // does no harm.
    void Unbind()
    {
        delete Module().localController;
        Module().localController = nullptr;
        InterfaceService().SetController(nullptr);
        MiniMapResetPlayer();
    }
    // The four sides afresh, the controller playing side 3.
    void MakeSides()
    {
        // The old controller plays a side that is about to be made anew, so it goes first.
        Unbind();
        CreateGamePlayer(kLocal, kLocal, 0, kHumanKind, 1, 0, u"Anna");
        CreateGamePlayer(kHuman, kHuman, 0, kHumanKind, 0, 0, u"Bert");
        CreateGamePlayer(kCpuA, kCpuA, 0, kComputerKind, 0, 0, u"Cora");
        CreateGamePlayer(kCpuB, kCpuB, 0, kComputerKind, 0, 0, u"Dirk");
        CreateLocalController(Side(kLocal), 0);
        // Cleared last, so messages shown while the sides were being set up do not count.
        ui.lines.clear();
    }
    // Null for a number without a side; the row for side 11 depends on that.
    static CGamePlayer* Side(int32_t number) { return CGame::GetPlayer(number); }
    // Both masks must name the other side. An alliance held by one side alone, as the spying tests
    // set up, does not count.
    static bool Allied(int32_t a, int32_t b)
    {
        return (Side(a)->m_allies & Bit(b)) != 0 && (Side(b)->m_allies & Bit(a)) != 0;
    }
    static void SetRefusal(int32_t number, bool refuses)
    {
        // The feature word belongs to the side's computer player in world 0. Only the refusal bit
        // changes, the other features stay as they were.
        CAIPlayer* ai = Side(number)->GetPlayer(0)->GetAI();
        ai->m_dwFeatures = refuses ? ai->m_dwFeatures | kRefusesOffers : ai->m_dwFeatures & ~kRefusesOffers;
    }
    // The masks keep their invariants: every other side in exactly one relation, the complements right.
    static void ExpectInvariants(int32_t number)
    {
        const CGamePlayer& side = *Side(number);
        // The complement is formed as an int and cut back to 16 bits: for side 3, 0x0008 gives
        // 0xFFF7. Bits of numbers without a side are included, so they need a relation too.
        const uint16_t others = static_cast<uint16_t>(~side.m_iff);
        // The union must cover all the others, and the two checks after it rule out overlaps;
        // together they put each bit in exactly one mask.
        EXPECT_EQ(side.m_allies | side.m_neutral | side.m_enemy, others) << number;
        EXPECT_EQ(side.m_allies & side.m_neutral, 0) << number;
        EXPECT_EQ((side.m_allies | side.m_neutral) & side.m_enemy, 0) << number;
        EXPECT_EQ(side.m_alliance, side.m_allies | side.m_iff) << number;
        EXPECT_EQ(side.m_notAlliance, static_cast<uint16_t>(~side.m_alliance)) << number;
        EXPECT_EQ(side.m_notSpies, static_cast<uint16_t>(~side.m_spies)) << number;
        // The side's player in the world answers with an alliance mask of its own accessor, which
        // must follow the change.
        EXPECT_EQ(side.GetPlayer(0)->GetAllianceMask(), side.m_alliance) << number;
    }

    // Declared before m_interface, which is given its address, so it is built first and destroyed
    // last.
    MessageInterface ui;
    TServiceInstall<CInterfaceService> m_interface;
    TranslationHook m_previousHook;
};

TEST_F(Diplomacy, OffersFormAlliancesAsTheOtherSideAllows)
{
    struct Case
    {
        const char* what;
        int32_t from;
        int32_t to;
        bool toRefuses;
        bool allied;
        bool asked;   // from.offersAsked holds to afterwards
        bool pending; // to has a received offer from `from`
        std::vector<std::string> lines;
    };
    // Refusal concerns offers from human sides, so side 7 gets its alliance from side 6 although
    // the bit is set. An offer to a human side is neither formed nor rejected at once: it stays
    // pending, and the asked bit stays with the offering side, as it also does after a rejection.
    const std::vector<Case> cases = {
        {"human to a refusing computer", kLocal, kCpuA, true, false, true, false,
         {"translateDialogAllianceRejected"}},
        {"human to a willing computer", kLocal, kCpuA, false, true, false, false, {"translateDialogPlayerBecomeAlly"}},
        {"computer to a refusing computer", kCpuB, kCpuA, true, true, false, false, {}},
        {"human to human", kHuman, kLocal, false, false, true, true, {"translateDialogAllianceRequest"}},
        {"no such side", kLocal, 11, false, false, false, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Fresh sides for each row, since an alliance or offer left from the one before would
        // change the outcome.
        MakeSides();
        SetRefusal(kCpuA, c.toRefuses);
        // The receiving side had asked the offering one before: that ends.
        if (CGamePlayer* to = Side(c.to))
            to->m_offersAsked = Bit(c.from);
        Side(c.from)->OfferAlliance(c.from, c.to);
        // The null test has to come first because Allied dereferences both sides.
        EXPECT_EQ(Side(c.to) != nullptr && Allied(c.from, c.to), c.allied);
        // Checked for the missing side too: an offer to number 11 must not leave bit 11 behind.
        EXPECT_EQ((Side(c.from)->m_offersAsked & Bit(c.to)) != 0, c.asked);
        if (CGamePlayer* to = Side(c.to))
        {
            EXPECT_EQ(to->m_offersAsked & Bit(c.from), 0);
            EXPECT_EQ((to->m_offersReceived & Bit(c.from)) != 0, c.pending);
            // GetFirstOffer gives the number of an offering side, or -1 when no offer waits.
            EXPECT_EQ(to->GetFirstOffer(), c.pending ? c.from : -1);
            ExpectInvariants(c.to);
        }
        EXPECT_EQ(ui.lines, c.lines);
        ExpectInvariants(c.from);
    }
}

TEST_F(Diplomacy, OffersToAlliesOrInvolvingObserversAreIgnoredSilently)
{
    // The alliance is made the regular way, by offer and answer, so the masks are in the state a
    // second offer would meet in play.
    Side(kHuman)->OfferAlliance(kHuman, kLocal);
    Side(kLocal)->AnswerAllianceOffer(kHuman, kLocal, 1);
    ASSERT_TRUE(Allied(kHuman, kLocal));
    ui.lines.clear();
    Side(kHuman)->OfferAlliance(kHuman, kLocal);
    // Only the flag is set. BecomeObserver would also form alliances, and the check for an empty
    // m_allies below would then fail.
    Side(kCpuA)->m_observer = 1;
    Side(kLocal)->OfferAlliance(kLocal, kCpuA);
    Side(kCpuA)->OfferAlliance(kCpuA, kCpuB);
    // The answer had already cleared the first offer, so a bit found here would come from one of
    // the ignored offers.
    EXPECT_EQ(Side(kLocal)->m_offersReceived | Side(kLocal)->m_offersAsked, 0);
    EXPECT_EQ(Side(kCpuA)->m_allies, 0);
    EXPECT_TRUE(ui.lines.empty());
}

TEST_F(Diplomacy, AHumanOfferWaitsForItsAnswerAndAnAnswerToAWithdrawnOfferDoesNothing)
{
    CGamePlayer& offering = *Side(kHuman);
    CGamePlayer& asked = *Side(kLocal);
    offering.OfferAlliance(kHuman, kLocal);
    Side(kCpuA)->OfferAlliance(kCpuA, kLocal); // a computer side's offer to a human side waits as well
    EXPECT_FALSE(Allied(kHuman, kLocal));
    // An offer is noted at both ends, in m_offersMade here and in m_offersReceived of the side
    // asked, and both have to be cleared together.
    EXPECT_EQ(offering.m_offersMade, Bit(kLocal));
    // Sides 5 and 6 are both waiting. 5 is answered first, and 6 moves up once that offer is gone.
    EXPECT_EQ(asked.GetFirstOffer(), kHuman);

    // Refused: the offer goes, the offering side is told (here nobody: it is not played on this machine).
    asked.AnswerAllianceOffer(kHuman, kLocal, 0);
    EXPECT_EQ(offering.m_offersMade, 0);
    EXPECT_EQ(asked.GetFirstOffer(), kCpuA);
    EXPECT_FALSE(Allied(kHuman, kLocal));

    // Withdrawn by a declaration, then accepted: nothing forms and nothing is shown.
    offering.OfferAlliance(kHuman, kLocal);
    // Declaring a relation takes back the side's own open offer, at the receiving end as well.
    offering.DeclareNeutral(kHuman, kLocal);
    EXPECT_EQ(asked.m_offersReceived & Bit(kHuman), 0);
    // Drops what the offer and the declaration showed, so that the answer alone is measured.
    ui.lines.clear();
    asked.AnswerAllianceOffer(kHuman, kLocal, 1);
    EXPECT_FALSE(Allied(kHuman, kLocal));
    EXPECT_TRUE(ui.lines.empty());

    // Offered again and accepted: both are allies, every offer bit between them is gone.
    offering.OfferAlliance(kHuman, kLocal);
    ui.lines.clear();
    asked.AnswerAllianceOffer(kHuman, kLocal, 1);
    EXPECT_TRUE(Allied(kHuman, kLocal));
    // Three masks are joined and tested for both sides' bits at once. The received offers are
    // checked separately because the one from side 6 must survive.
    EXPECT_EQ((offering.m_offersMade | offering.m_offersAsked | asked.m_offersAsked) & (Bit(kHuman) | Bit(kLocal)), 0);
    EXPECT_EQ(asked.m_offersReceived, Bit(kCpuA));
    EXPECT_EQ(ui.lines, std::vector<std::string>{"translateDialogPlayerBecomeAlly"});
    ExpectInvariants(kHuman);
    ExpectInvariants(kLocal);
}

TEST_F(Diplomacy, BreakingAnAllianceIsMutualButDeclaringAgainstANeutralSideIsNot)
{
    struct Case
    {
        const char* what;
        bool allied; // before the declaration; else the other side holds the declaring side neutral
        bool enemy;  // the declaration
        // A pointer to the mask that must hold the other side afterwards. Each end has its own, so
        // a row can expect different relations on the two sides.
        uint16_t CGamePlayer::*fromMask;
        uint16_t CGamePlayer::*toMask;
        std::vector<std::string> lines;
    };
    // Ending an alliance moves both sides into the same relation. In the last row only the
    // declaring side changes: it holds the other as enemy while the other still holds it neutral.
    const std::vector<Case> cases = {
        {"ally made enemy", true, true, &CGamePlayer::m_enemy, &CGamePlayer::m_enemy,
         {"translateDialogPlayerBecomeEnemy"}},
        {"ally made neutral", true, false, &CGamePlayer::m_neutral, &CGamePlayer::m_neutral,
         {"translateDialogPlayerBecomeNeutral"}},
        {"neutral made enemy", false, true, &CGamePlayer::m_enemy, &CGamePlayer::m_neutral,
         {"translateDialogPlayerBecomeEnemy"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeSides();
        CGamePlayer& from = *Side(kHuman);
        CGamePlayer& to = *Side(kLocal);
        if (c.allied)
        {
            // MakeAlly and MakeNeutral take a mask and change one side only, hence the two calls;
            // the declarations below take side numbers.
            from.MakeAlly(to.m_iff);
            to.MakeAlly(from.m_iff);
        }
        else
        {
            from.MakeNeutral(to.m_iff);
            to.MakeNeutral(from.m_iff);
        }
        c.enemy ? from.DeclareEnemy(kHuman, kLocal) : from.DeclareNeutral(kHuman, kLocal);
        // The member access .* binds tighter than &, so the mask is picked first and then tested.
        EXPECT_NE(from.*c.fromMask & to.m_iff, 0);
        EXPECT_NE(to.*c.toMask & from.m_iff, 0);
        EXPECT_EQ(ui.lines, c.lines);
        ExpectInvariants(kHuman);
        ExpectInvariants(kLocal);
    }

    // Declaring against oneself changes nothing but is still told; an observer declares nothing.
    MakeSides();
    CGamePlayer& self = *Side(kLocal);
    const uint16_t enemies = self.m_enemy;
    self.DeclareNeutral(kLocal, kLocal);
    EXPECT_EQ(self.m_enemy, enemies);
    EXPECT_EQ(ui.lines.size(), 0u); // the local side's own change is not told back to it
    Side(kHuman)->m_observer = 1;
    Side(kHuman)->DeclareNeutral(kHuman, kLocal);
    EXPECT_EQ(Side(kHuman)->m_neutral & self.m_iff, 0);
}

TEST_F(Diplomacy, SpiesSeeForTheirTimeAndLoseItSideBySide)
{
    CGamePlayer& watched = *Side(kCpuA);
    // Allied in one direction only: side 3 counts side 5 as an ally, but not the reverse. Spying
    // by 3 therefore covers both, while a call by 5 acts for 5 alone.
    Side(kLocal)->MakeAlly(Bit(kHuman));
    EXPECT_EQ(Side(kLocal)->SpyPlayer(kCpuA, 1, 100), &watched);
    EXPECT_EQ(watched.m_spies, Bit(kLocal) | Bit(kHuman));
    for (int32_t tick = 0; tick < 50; ++tick)
        watched.TickStep(0);
    // A side of its own spies for longer; another for ever.
    Side(kCpuB)->SpyPlayer(kCpuA, 1, 100);
    // Side 9 is not created in this test, so the call returns null and changes nothing.
    EXPECT_EQ(Side(kHuman)->SpyPlayer(kFar, 1, 5), nullptr);
    // With the 50 ticks before, this makes 99 of 100, so sides 3 and 5 still see. The next tick
    // ends both together, while side 7, which began at tick 50, has used only half its time.
    for (int32_t tick = 0; tick < 49; ++tick)
        watched.TickStep(0);
    EXPECT_EQ(watched.m_spies, Bit(kLocal) | Bit(kHuman) | Bit(kCpuB));
    watched.TickStep(0);
    EXPECT_EQ(watched.m_spies, Bit(kCpuB));
    EXPECT_EQ(watched.m_notSpies, static_cast<uint16_t>(~Bit(kCpuB)));
    // Side 7 has had 50 ticks by now; 51 more carry it past its 100.
    for (int32_t tick = 0; tick < 51; ++tick)
        watched.TickStep(0);
    EXPECT_EQ(watched.m_spies, 0);

    // Without a time the spying lasts until it is switched off; switching off takes the caller's alliance out.
    Side(kLocal)->SpyPlayer(kCpuA, 1, 0);
    for (int32_t tick = 0; tick < 300; ++tick)
        watched.TickStep(0);
    EXPECT_EQ(watched.m_spies, Bit(kLocal) | Bit(kHuman));
    // Side 5 has only itself in its alliance, so its own bit goes and that of side 3 stays.
    Side(kHuman)->SpyPlayer(kCpuA, 0, 0);
    EXPECT_EQ(watched.m_spies, Bit(kLocal));
    Side(kLocal)->SpyPlayer(kCpuA, 0, 0);
    EXPECT_EQ(watched.m_spies, 0);
    // Switching off must leave no timer running for the side.
    EXPECT_EQ(watched.m_spyTimers[kLocal], 0);
    ExpectInvariants(kCpuA);
}

TEST_F(Diplomacy, AnObserverAlliesWithTheFirstEightSidesAndTakesWhatTheyDiscovered)
{
    // A fifth side whose number lies beyond the first eight, to show where the observer's
    // alliances stop.
    CreateGamePlayer(kFar, kFar, 0, kComputerKind, 0, 0, u"Far");
    CGamePlayer& observer = *Side(kLocal);
    // One open offer made and one received, so that both kinds have something to clear, here and
    // at the other sides.
    observer.OfferAlliance(kLocal, kHuman);
    Side(kCpuA)->OfferAlliance(kCpuA, kLocal);
    const CW* world = CGame::GetWorld(0);
    // Returns a reference, so the same helper clears bits now and reads them after the call. A set
    // bit means the block is hidden from that side; clearing it marks the block as seen.
    auto mask = [](int32_t level, int32_t bx, int32_t by) -> uint16_t&
    { return CellLayers().hiddenMask[level][BlockIndex(bx, by)]; };
    // Block (1, 1) seen by side 6 alone; (2, 2) on the tunnel level by side 5; (3, 3) by nobody of the first eight;
    // (4, 4) by side 9 only.
    mask(0, 1, 1) &= static_cast<uint16_t>(~Bit(kCpuA));
    mask(1, 2, 2) &= static_cast<uint16_t>(~Bit(kHuman));
    mask(0, 4, 4) &= static_cast<uint16_t>(~Bit(kFar));
    CGame::SetCurrentWorld(CGame::GetWorld(0));
    ASSERT_NE(world->m_script, nullptr);
    // Starts from 0 so that the value checked below holds only what this call adds.
    world->m_script->m_wRevealedIFF = 0;
    // Only redraws caused by the call are to be counted. A block is 4 wide and 4 high: (1, 1) on
    // level 0 becomes the rectangle 4 4 8 8, and (2, 2) on level 1 becomes 8 8 12 12.
    render.ClearCalls();
    ui.lines.clear();
    const testsupport::TraceChannelOn channel(4);
    testsupport::TraceCapture trace;
    g_nGameTick = 77;

    // The argument names the side that becomes the observer, not the object the call is made on:
    // called on side 5, it turns side 3.
    Side(kHuman)->BecomeObserver(kLocal);

    EXPECT_EQ(trace.Channel(4), std::vector<std::string>{"GP::ES0: iffNum=3, t=77\n"});
    EXPECT_EQ(observer.m_observer, 1);
    // Compared as a whole, so bit 9 must be absent and the observer must not be listed as its own
    // ally.
    EXPECT_EQ(observer.m_allies, Bit(kHuman) | Bit(kCpuA) | Bit(kCpuB));
    for (int32_t other : {kHuman, kCpuA, kCpuB})
    {
        EXPECT_TRUE(Allied(kLocal, other)) << other;
        ExpectInvariants(other);
    }
    EXPECT_EQ(observer.m_offersMade | observer.m_offersAsked | observer.m_offersReceived, 0);
    // The offers have to vanish at the other ends too, or sides 5 and 6 would keep one that no
    // longer has a partner.
    EXPECT_EQ(Side(kHuman)->m_offersReceived | Side(kCpuA)->m_offersMade, 0);
    EXPECT_EQ(observer.GetFirstOffer(), -1);
    EXPECT_EQ(mask(0, 1, 1) & observer.m_iff, 0);
    EXPECT_EQ(mask(1, 2, 2) & observer.m_iff, 0);
    EXPECT_NE(mask(0, 3, 3) & observer.m_iff, 0);
    EXPECT_NE(mask(0, 4, 4) & observer.m_iff, 0);
    EXPECT_EQ(world->m_script->m_wRevealedIFF, observer.m_iff);
    // The observer is the side on the minimap: its two blocks are redrawn.
    EXPECT_EQ(render.CallsStartingWith("TerrainResetRect"),
              (std::vector<std::string>{"TerrainResetRect 4 4 8 8 0", "TerrainResetRect 8 8 12 12 1"}));
    EXPECT_EQ(ui.lines, std::vector<std::string>{"translateDialogPlayerBecomeObserver"});
}

// Global because the sink is a plain function, which has no place to carry a vector of its own.
std::vector<std::string> g_reports;

// Copies the text, so the entry does not depend on the pointer after the call.
void CollectReport(const char* text)
{
    g_reports.emplace_back(text);
}

TEST_F(Diplomacy, ScriptsSpyByNumberOrByPlayerAndMissingSidesAreScriptErrors)
{
    RegisterScriptClasses();
    BindScriptNatives();
    g_reports.clear();
    SetScriptReportSink(&CollectReport);
    CGuestMemory memory{0x02000000};
    CNativeTable& table = CNativeTable::Instance();
    // Finds a native by class, name and parameter list, since KC_SpyPlayer and KC_IsSpyingPlayer
    // each exist for a number and for a player. A failed lookup is recorded by the expectation and
    // gives 0 instead of calling with a negative index.
    auto call = [&](const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        const int32_t index = table.Find("ScriptPlayer", name, parameters);
        EXPECT_GE(index, 0) << name << " " << parameters;
        return index < 0 ? 0u
                         : table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory});
    };
    CScriptHandles& handles = CScriptHandles::Global();
    const uint32_t local = handles.HandleOf(Side(kLocal)->GetPlayer(0));
    const uint32_t watched = handles.HandleOf(Side(kCpuA)->GetPlayer(0));
    Side(kLocal)->MakeAlly(Bit(kHuman));
    // The first argument is the handle of the player the method is called on; those after it match
    // the parameter list.
    call("KC_SpyPlayer", "int,int,int", {local, static_cast<uint32_t>(kCpuA), 1, 10});
    EXPECT_EQ(Side(kCpuA)->m_spies, Bit(kLocal) | Bit(kHuman));
    // The answer is the asking side's bit, 0x0008, and not 1. Its ally's bit is left out although
    // side 5 is spying too.
    EXPECT_EQ(call("KC_IsSpyingPlayer", "ScriptPlayer", {local, watched}), Bit(kLocal));
    call("KC_SpyPlayer", "ScriptPlayer,int,int", {local, watched, 0, 0});
    EXPECT_EQ(Side(kCpuA)->m_spies, 0);
    EXPECT_EQ(call("KC_IsSpyingPlayer", "int", {local, static_cast<uint32_t>(kCpuA)}), 0u);
    EXPECT_TRUE(g_reports.empty());
    // Three ways to miss: number 11 has no side, handle 0 is no object, and 16 lies past the last
    // mask bit. Each must give one report.
    call("KC_SpyPlayer", "int,int,int", {local, 11, 1, 10});
    call("KC_SpyPlayer", "ScriptPlayer,int,int", {0, watched, 1, 10});
    call("KC_IsSpyingPlayer", "int", {local, 16});
    // Taken out before the ASSERT, which may leave the test early and would then leave the sink
    // installed.
    SetScriptReportSink(nullptr);
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_NE(g_reports[0].find("->KC_SpyPlayer()"), std::string::npos) << g_reports[0];
    // For handle 0 the whole report is fixed and can be compared in full; the other two are
    // searched only for the method name.
    EXPECT_EQ(g_reports[1], "\nError in script -> (00000000)->KC_SpyPlayer()");
    EXPECT_NE(g_reports[2].find("->KC_IsSpyingPlayer()"), std::string::npos) << g_reports[2];
    // The failed calls must not have started any spying.
    EXPECT_EQ(Side(kCpuA)->m_spies, 0);
}

} // namespace
} // namespace diplomacytest

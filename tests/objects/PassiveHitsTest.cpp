// Hits on passive objects: refused hits, and the mission's hit event for types that report them.
#include "app/state/CGame.h"
#include "core/NetTraceLog.h"
#include "objects/C411.h"
#include "objects/CPassive.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/ModuleFromText.h"
#include "tests/support/TraceCapture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// "Marker" reports its hits to the mission (flag word bit 30), "Stone" does not.
constexpr const char* kHitReportTypes = R"(
category type 5
record "Marker" size 50 @0 0x211 @1 "M1" @23 100 @33 0x40000000
record "Stone" size 50 @0 0x211 @1 "M1" @23 100 @33 0
record "Arrow" size 59 @0 0x10411 @1 "M1"
)";

// A mission script whose event 18 appends 18 and its two arguments to a log (word 2 counts the log's words, the log
// starts at word 3).
constexpr const char* kHitLogger = R"(datasize 256
code
    nop
e18: mov eax, [esp+4]
    mov ecx, [eax+8]
    mov dword [eax+ecx*4+12], 18
    inc ecx
    mov edx, [esp+8]
    mov [eax+ecx*4+12], edx
    inc ecx
    mov edx, [esp+12]
    mov [eax+ecx*4+12], edx
    inc ecx
    mov [eax+8], ecx
    mov eax, 0
    ret 12
event 18 e18
)";

// A passive object whose flag word the test sets.
class FlaggedPassive : public CPassive
{
public:
    // Only adds bits: a flag set here stays set for the rest of the object's life in the test.
    void SetObjectFlags(uint32_t flags) { m_flags |= flags; }
};

// Gives the number the script should log for an object. Null maps to 0, which is also what the
// event carries when nobody dealt the hit.
int32_t HitHandle(CScriptHandleTarget* object)
{
    return object != nullptr ? static_cast<int32_t>(CScriptHandles::Global().HandleOf(object)) : 0;
}

} // namespace

// Gives each test the three types, a module built from the logging script and trace channel 5
// switched on. Tests put the script into a world with GiveScript, hit objects made by Place, and
// read back what event 18 wrote through HitLog.
class PassiveHits : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kHitReportTypes);
        m_module = testsupport::ModuleFromText(kHitLogger);
        ASSERT_NE(m_module, nullptr);
        SetNetTraceSwitch(5, 1);
        SetNetTraceOffline(1);
    }
    void TearDown() override
    {
        // Objects go before the fixture is torn down, and the module goes after it, so the module
        // is still held while the fixture cleans up. The trace settings return to 0 so that they
        // do not carry over into other tests.
        ReleaseMadeObjects(m_made);
        ObjectFixture::TearDown();
        CCompiledScript::Release(m_module);
        SetNetTraceOffline(0);
        SetNetTraceSwitch(5, 0);
    }

    // The world's host replaced by one running the logging script.
    CScriptInstance* GiveScript(CW* world)
    {
        // The returned instance is handed to the new host; tests use the pointer only to reach the
        // script's data and do not release it.
        CScriptInstance* script = CScriptInstance::Create(m_module, nullptr);
        EXPECT_NE(script, nullptr);
        CAIW* previous = world->m_script;
        // The new host is installed before the old one is released, so the world never points at a
        // released host. The world must already have one, as the old pointer is used unchecked.
        world->m_script = new CAIW(world, script);
        previous->Release();
        return script;
    }
    FlaggedPassive* Place(const char* type, int32_t x, int32_t y)
    {
        auto* object = new FlaggedPassive();
        // Recorded before the checks below, so that TearDown releases the object even when one of
        // them fails.
        m_made.push_back(object);
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        object->CreatePos(x, y, 0, 0, 0, 1);
        EXPECT_TRUE(object->IsPlaced()) << type;
        return object;
    }
    static std::vector<int32_t> HitLog(const CScriptInstance* script)
    {
        // The log's word count is at byte 8 (word 2) and its entries start at byte 12 (word 3).
        // After one event the count is 3, so 12 bytes are copied: 18, the target's handle and the
        // dealer's handle.
        const uint8_t* data = script->GetHostData();
        int32_t count = 0;
        std::memcpy(&count, data + 8, 4);
        std::vector<int32_t> words(static_cast<size_t>(count));
        if (count > 0)
            std::memcpy(words.data(), data + 12, 4 * static_cast<size_t>(count));
        return words;
    }
    // Resetting the count is enough: the script writes from the start again, and HitLog reads no
    // further than the count.
    static void ClearHitLog(CScriptInstance* script) { std::memset(script->GetHostData() + 8, 0, 4); }

    CCompiledScript* m_module = nullptr;
    std::vector<CGeneric*> m_made;
    testsupport::TraceCapture m_trace;
};

TEST_F(PassiveHits, HitsThatChangeHitPointsOfAReportingTypeRaiseTheMissionsHitEvent)
{
    CW* world = AddWorld(0);
    CScriptInstance* script = GiveScript(world);
    CPassive* marker = Place("Marker", 10, 12);
    CPassive* stone = Place("Stone", 14, 12);
    CPassive* archer = Place("Stone", 20, 20);
    auto* arrow = new CMissile();
    ASSERT_EQ(arrow->InitFromType(FindRecordByName("Arrow")), 1);
    // The archer is passed as the shooter, so the log is expected to hold the archer's handle and
    // not the arrow's.
    arrow->Init(0, archer, 0);
    m_made.push_back(arrow);
    const int32_t m = HitHandle(marker);
    const int32_t a = HitHandle(archer);
    const int32_t some[CMapObject::DamageKinds] = {30, 0, 0, 0, 0};
    const int32_t none[CMapObject::DamageKinds] = {0, 0, 0, 0, 0};
    struct Case
    {
        const char* what;
        CPassive* target;
        CGeneric* shot;
        bool at;
        const int32_t* damage;
        std::vector<int32_t> logged;
    };
    // The cases run in order on the same objects, so damage adds up: the marker goes from 100 to
    // 70, 40 and 10, and the case without effect leaves it at 10. A further 30-point case on it
    // would break the expected "before - 30".
    const Case cases[] = {
        {"a hit without a shot", marker, nullptr, false, some, {18, m, 0}},
        {"an arrow: its shooter dealt it", marker, arrow, true, some, {18, m, a}},
        {"dealt by an object itself", marker, archer, true, some, {18, m, a}},
        {"a hit without effect", marker, nullptr, false, none, {}},
        {"a type that does not report", stone, archer, true, some, {}},
    };
    for (const Case& c : cases)
    {
        ClearHitLog(script);
        const uint16_t before = c.target->GetHitPoints();
        if (c.at)
            c.target->HitAt(c.shot, c.target->GetPosition(), -1, c.damage, 0);
        else
            c.target->Hit(c.target->GetPosition(), -1, c.damage, 0);
        // Comparing the array pointers tells which outcome to expect; the values are not looked
        // at.
        EXPECT_EQ(c.target->GetHitPoints(), c.damage == some ? before - 30 : before) << c.what;
        EXPECT_EQ(HitLog(script), c.logged) << c.what;
    }

    // The line names both positions; a killing hit is told too.
    m_trace.Clear();
    ClearHitLog(script);
    // A null damage array takes all remaining hit points, here the last 10, unlike an array of
    // zeros, which changes nothing. The hit returns the object it struck.
    EXPECT_EQ(marker->Hit(marker->GetPosition(), -1, nullptr, 0), marker);
    EXPECT_EQ(marker->GetHitPoints(), 0);
    EXPECT_EQ(HitLog(script), (std::vector<int32_t>{18, m, 0}));
    const CShort3& at = marker->GetPosition();
    char line[128];
    // The second position and the last two values are zero because this hit has no dealer.
    std::snprintf(line, sizeof line, "AIW::NPD: (0x%x, 0x%x, 0x%x), (0x0, 0x0, 0x0), d=0, t=0\n", int32_t{at.x},
                  int32_t{at.y}, int32_t{at.z});
    // Exactly one line is expected, which holds only because the trace was cleared after the hits
    // in the loop.
    EXPECT_EQ(m_trace.Channel(5), std::vector<std::string>{line});
}

TEST_F(PassiveHits, RefusedHitsAndHitsInAnotherWorldGoToTheRightHost)
{
    CW* first = AddWorld(0);
    auto* second = new CW();
    ASSERT_EQ(testsupport::CreateEmptyWorld(*second, 64, 64, 64, 0), 1);
    // The global function needs the leading colons, since the fixture's own AddWorld would
    // otherwise hide it.
    ASSERT_EQ(::AddWorld(second, 1), 1);
    CScriptInstance* firstScript = GiveScript(first);
    CScriptInstance* secondScript = GiveScript(second);
    // The first world is made current although the marker will stand in the second, so an event
    // sent to the current world's host would show up in the wrong log.
    CGame::SetCurrentWorld(first);
    FlaggedPassive* marker = Place("Marker", 80, 12);
    const int32_t some[CMapObject::DamageKinds] = {30, 0, 0, 0, 0};

    // The world that holds the object's position hears of it, not the current one.
    marker->Hit(marker->GetPosition(), -1, some, 0);
    EXPECT_EQ(HitLog(secondScript), (std::vector<int32_t>{18, HitHandle(marker), 0}));
    EXPECT_TRUE(HitLog(firstScript).empty());

    // While the object refuses hits, a hit with damage values does nothing; one that takes all hit points still
    // goes through.
    ClearHitLog(secondScript);
    marker->SetObjectFlags(CPassive::FlagRefusesHits);
    // A refused hit returns null, and the hit points stay at the 70 left by the first hit.
    EXPECT_EQ(marker->Hit(marker->GetPosition(), -1, some, 0), nullptr);
    EXPECT_EQ(marker->GetHitPoints(), 70);
    EXPECT_TRUE(HitLog(secondScript).empty());
    marker->Hit(marker->GetPosition(), -1, nullptr, 0);
    EXPECT_EQ(marker->GetHitPoints(), 0);
    // The refusing flag is still set here, so the event shows that a hit with null damage gets
    // past it and is reported like any other.
    EXPECT_EQ(HitLog(secondScript), (std::vector<int32_t>{18, HitHandle(marker), 0}));
}

/*
 * Exercises the root natives at three levels: as direct C++ calls, as bound entries of the native
 * table, and from a small script assembled out of the probe text. In the script tests the number
 * given to a CallCommand method selects a label through the command lines at the end of that text,
 * and the code there pushes its arguments and calls one native, or two for command 8. Results come
 * back as return values, while printed text arrives through the report sink in a shared vector.
 * Random seeds, players, records and trace settings are global too, so the tests set or reset what
 * they depend on.
 */
#include "script/natives/RootNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/CScriptSandbox.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/natives/ScriptInstanceFixture.h"
#include "tests/support/TraceCapture.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

TEST(RootNatives, DistancesRootsAndRandomNumbers)
{
    // The differences are 7 and 3, and the answer is 7 rather than their sum of 10.
    EXPECT_EQ(rootnatives::GetDistance(3, 4, 10, 1), 7);
    // The true difference, 4294967295, does not fit a signed 32-bit result, so the answer must
    // stop at the maximum instead of wrapping to a small or negative number.
    EXPECT_EQ(rootnatives::GetDistance(INT32_MIN, 0, INT32_MAX, 0), INT32_MAX);
    struct Root
    {
        int32_t x;
        int32_t root;
    };
    // Roots round down and negative input gives 0. For the largest input, 46340 squared is
    // 2147395600, while 46341 squared would already exceed it.
    for (const Root& r : {Root{15, 3}, Root{16, 4}, Root{-1, 0}, Root{0, 0}, Root{INT32_MAX, 46340}})
        EXPECT_EQ(rootnatives::Sqrt(r.x), r.root) << r.x;
}

TEST(RootNatives, TheGameBindsThemInTheNativeTable)
{
    RegisterScriptClasses();
    BindScriptNatives();
    CNativeTable& table = CNativeTable::Instance();
    // This proves only that each slot has a thunk, not that it is the right one; the probe tests
    // call some of the natives by name.
    for (int32_t index = 0; index < 32; ++index)
        EXPECT_NE(table.Get(index)->thunk, nullptr) << index;
    for (int32_t index : {1215, 2386, 2388, 2477, 332, 331, 647, 1066, 1717})
        EXPECT_NE(table.Get(index)->thunk, nullptr) << index;
}

std::vector<std::string> g_rootReports;

void CollectRootReport(const char* text)
{
    g_rootReports.emplace_back(text);
}

// Each command hands its arguments to one native and answers its result.
const char* const kProbe = R"(datasize 12
code
           ret 4
random:    mov eax, [esp+8]
           push eax
           call native ScriptRoot.Random(int)
           ret 8
logged:    mov eax, [esp+12]
           push eax
           mov eax, [esp+12]
           push eax
           call native ScriptRoot.RandomLogged(int,int)
           ret 12
sqrt:      mov eax, [esp+8]
           push eax
           call native ScriptRoot.Sqrt(int)
           ret 8
distance:  mov eax, [esp+20]
           push eax
           mov eax, [esp+20]
           push eax
           mov eax, [esp+20]
           push eax
           mov eax, [esp+20]
           push eax
           call native ScriptRoot.GetDistance(int,int,int,int)
           ret 20
lastplayer: call native ScriptRoot.GetLastPlayerNum()
           ret 4
typeid:    mov eax, [esp+8]
           push eax
           call native ScriptRoot.GetObjectTypeId(string)
           ret 8
print:     mov eax, [esp+8]
           push eax
           call native ScriptRoot.Print(ScriptUnit)
           mov eax, [esp+8]
           push eax
           call native ScriptRoot.Trace(ScriptUnit)
           ret 8
retain:    mov eax, [esp+8]
           push eax
           call native ScriptCommandTarget.Retain(ScriptGameObject)
           ret 8
release:   mov eax, [esp+8]
           push eax
           call native ScriptUnit.Release(ScriptUnit)
           ret 8
objectx:   mov eax, [esp+8]
           push eax
           call native ScriptRoot.GetObjectX(ScriptGameObject)
           ret 8
command 2 random
command 3 logged
command 4 sqrt
command 5 distance
command 6 lastplayer
command 7 typeid
command 8 print
command 9 retain
command 10 release
command 11 objectx
)";

// A linked unit that tells when it is unlinked and destroyed.
class CProbeUnit : public CGeneric
{
public:
    // The linked flag is set by hand, without linking the unit anywhere. Both pointed-to flags
    // must outlive the unit, because the destructor still writes through one of them.
    CProbeUnit(bool* unlinked, bool* destroyed) : m_unlinked(unlinked), m_destroyed(destroyed)
    {
        m_flags |= FlagLinked;
    }
    ~CProbeUnit() override { *m_destroyed = true; }
    uint32_t GetClassId() const override { return 0x300111; }
    uint32_t Unlink() override
    {
        *m_unlinked = true;
        return CGeneric::Unlink();
    }
    // Coordinates are narrowed to 16 bits, so values above 32767 would wrap; with 8192 per level,
    // level 3 is the highest that fits.
    void Place(int32_t x, int32_t y, int32_t z)
    {
        SetPosition(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)), CByte3(), 0);
    }

private:
    bool* m_unlinked;
    bool* m_destroyed;
};

class RootProbe : public ::testing::Test
{
protected:
    RootProbe()
    {
        // In the probe text a repeated offset such as [esp+20] reads a different argument each
        // time: every push lowers esp by four, so the same offset reaches the argument before it,
        // and they are pushed last to first.
        m_module = scripttest::BuildModule(kProbe);
        m_instance = m_module != nullptr ? CScriptInstance::Create(m_module, nullptr) : nullptr;
        g_rootReports.clear();
        SetScriptReportSink(&CollectRootReport);
    }
    // The instance is destroyed before the module it was created from is released.
    ~RootProbe() override
    {
        SetScriptReportSink(nullptr);
        CScriptInstance::Destroy(m_instance);
        CCompiledScript::Release(m_module);
    }
    // Returns a guest address, which is what the script passes as a string argument. The write is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    uint32_t Text(const char* text)
    {
        CGuestMemory& memory = CScriptSandbox::Program().Memory();
        const uint32_t address = memory.Allocate(static_cast<uint32_t>(std::strlen(text) + 1));
        EXPECT_TRUE(memory.Write(address, text, static_cast<uint32_t>(std::strlen(text) + 1)));
        return address;
    }

    CCompiledScript* m_module = nullptr;
    CScriptInstance* m_instance = nullptr;
};

TEST_F(RootProbe, RandomNumbersDrawFromStreamOneOnlyWhenTheyCan)
{
    ASSERT_NE(m_instance, nullptr);
    ResetGameSeeds();
    const uint32_t seed = g_gameSeeds[0];
    EXPECT_EQ(m_instance->CallCommand1(2, 0), 0);
    EXPECT_EQ(m_instance->CallCommand1(2, -5), 0);
    EXPECT_EQ(g_gameSeeds[0], seed);
    // A limit of 1 can only give 0, the same result as the refused limits above, so the changed
    // seed is what shows that a number was drawn.
    EXPECT_EQ(m_instance->CallCommand1(2, 1), 0);
    EXPECT_NE(g_gameSeeds[0], seed);

    // RandomLogged writes its own line on channel 7 in network games, also when it draws nothing.
    testsupport::TraceCapture trace;
    SetNetTraceGameQuery([]() { return 1; });
    SetNetTraceSwitch(7, 1);
    g_nGameTick = 41;
    const uint32_t before = g_gameSeeds[0];
    EXPECT_EQ(m_instance->CallCommand2(3, 9, 0), 0);
    EXPECT_EQ(g_gameSeeds[0], before);
    const int32_t drawn = m_instance->CallCommand2(3, 4, 1000);
    // The expected draw is recomputed by hand: the seed advances once with unsigned wraparound,
    // bits 16 to 30 give 0 to 32767, and the remainder by 1000 is the result.
    const uint32_t next = before * RandomMultiplier + RandomIncrement;
    EXPECT_EQ(g_gameSeeds[0], next);
    EXPECT_EQ(drawn, static_cast<int32_t>((next >> 16) & 0x7FFF) % 1000);
    SetNetTraceSwitch(7, 0);
    SetNetTraceGameQuery(nullptr);
    ResetNetTraceFiles();
    // Each line holds the stream, the caller's first argument, the limit, the result and the game
    // tick.
    const std::vector<std::string> expected = {"s1: 9, 0, 0, 41\n", "s1: 4, 1000, " + std::to_string(drawn) + ", 41\n"};
    EXPECT_EQ(trace.Channel(7), expected);
}

TEST_F(RootProbe, RootsDistancesPlayersAndTypeIds)
{
    ASSERT_NE(m_instance, nullptr);
    EXPECT_EQ(m_instance->CallCommand1(4, 2147483647), 46340);
    EXPECT_EQ(m_instance->CallCommand1(4, -1), 0);
    EXPECT_EQ(m_instance->CallCommand4(5, 3, 4, 10, 1), 7);

    EXPECT_EQ(m_instance->CallCommand0(6), -1);
    // The gap in the numbers tells the highest player number, 5, apart from the player count, 3,
    // and from the last position, 2.
    for (int32_t number : {0, 1, 5})
    {
        auto* side = new CGamePlayer();
        side->m_number = number;
        AddGamePlayer(side);
    }
    EXPECT_EQ(m_instance->CallCommand0(6), 5);
    RemoveGamePlayers(nullptr);

    ASSERT_TRUE(LoadParTextIntoDatabase("category type 1\nrecord \"Knight\" size 1 @0 0x300111\n"));
    EXPECT_EQ(m_instance->CallCommand1(7, 0), -1);
    EXPECT_EQ(m_instance->CallCommand1(7, static_cast<int32_t>(Text("Dragon"))), -1);
    // Without this check, a failed lookup on both sides could make the next comparison pass with
    // -1.
    const int32_t knight = FindRecordByName("Knight");
    EXPECT_GE(knight, 0);
    EXPECT_EQ(m_instance->CallCommand1(7, static_cast<int32_t>(Text("Knight"))), knight);
    CParamDatabase::Instance().Empty();
}

TEST_F(RootProbe, PrintShowsCellsAndLevelAndReleaseActsOnlyOnTheLedger)
{
    ASSERT_NE(m_instance, nullptr);
    bool unlinked = false;
    bool destroyed = false;
    auto* unit = new CProbeUnit(&unlinked, &destroyed);
    // A cell is 256 units wide and a level 8192 high: x is 4660, which gives cell 18 with the 52
    // left over dropped, and z is 16384, which gives level 2.
    unit->Place(18 * 256 + 52, 86 * 256, 2 << 13);
    const int32_t handle = static_cast<int32_t>(CScriptHandles::Global().HandleOf(unit));
    m_instance->CallCommand1(8, handle);
    m_instance->CallCommand1(8, 0);
    EXPECT_EQ(m_instance->CallCommand1(11, handle), 18);
    // Command 8 calls both Print and Trace, yet each run leaves a single report, so only one of
    // the two reaches the sink.
    EXPECT_EQ(g_rootReports, (std::vector<std::string>{"(18,86,2)", "(null)"}));

    g_rootReports.clear();
    m_instance->CallCommand1(10, handle); // never retained
    // The count is still 1, so a release without a matching retain is reported and does not take
    // the reference held by the test.
    EXPECT_EQ(unit->GetRefCount(), 1);
    EXPECT_EQ(g_rootReports.size(), 1u);
    m_instance->CallCommand1(9, handle);
    EXPECT_EQ(unit->GetRefCount(), 2);
    // This gives up the test's own reference, leaving the script's as the only one; the unit
    // survives until the script releases it.
    unit->Release();
    EXPECT_FALSE(destroyed);
    m_instance->CallCommand1(10, handle); // the script's reference was the last
    EXPECT_TRUE(unlinked);
    EXPECT_TRUE(destroyed);
    g_rootReports.clear();
    // The unit is gone, so only the handle may be used from here on; both natives must report it
    // rather than reach the old object.
    m_instance->CallCommand1(10, handle); // stale now
    m_instance->CallCommand1(9, handle);
    EXPECT_EQ(g_rootReports.size(), 2u);
}

} // namespace

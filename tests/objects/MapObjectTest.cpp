/*
 * Exercises CMapObject and the network number table on objects built from small type records
 * loaded as text. A test makes an object from a named record, puts it through hits, healing,
 * position queries, saving or registration, reads the result back and releases it. Two fixtures
 * carry the setup: MapObject loads the records and sets the game tick, and NetNumbers adds a fake
 * session, a trace capture and the number table. The table, its counter, the tick and the pass
 * counters live outside the object, so they are put back after use to keep tests independent.
 */
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/NetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/C411.h"
#include "objects/effects/CSmoke.h"
#include "objects/CMapObject.h"
#include "objects/NetNumbers.h"
#include "sound/services/CSoundService.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Field 17 names the damage-smoke type; its id lands in field 18.
constexpr const char* kMapTypes = R"(
category type 5
record "Smoke" size 33 @0 0x80411 @1 "M2"
record "Post" size 33 @0 0x11 @1 "M1" @23 100
record "Smoky" size 33 @0 0x11 @1 "M1" @17 "Smoke" @23 100
record "Plated" size 33 @0 0x11 @1 "M1" @23 50 @25 150 @26 50 @27 100 @28 0 @29 65535
)";

// Remembers the overkill it was destroyed with.
class Dying : public CMapObject
{
public:
    // Records the argument before the base class runs, then lets the normal destruction go ahead,
    // so state checked after a killing hit is that of a really destroyed object.
    int32_t Destroy(int32_t overkill) override
    {
        m_overkill = overkill;
        return CMapObject::Destroy(overkill);
    }
    // Stays at -1 when Destroy was not called, which no overkill in these tests equals.
    int32_t m_overkill = -1;
};

// Session whose flags a test sets directly. With the default 0 no network game is on, and
// registration gives out no numbers.
class FakeSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return flags; }
    uint32_t flags = 0;
};

// Builds an object of class T from the type record called name. The caller owns one reference and
// has to Release it. The check is EXPECT and not ASSERT because an ASSERT macro can only be used
// in a function returning void.
template <class T = CMapObject>
T* MakeMap(const char* name)
{
    auto* object = new T();
    EXPECT_EQ(object->InitFromType(FindRecordByName(name)), 1) << name;
    return object;
}

} // namespace

class MapObject : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kMapTypes);
        // A new object's last smoke tick is 0, so starting at 1000 puts the first heavy hit well
        // beyond the hundred-tick pause.
        CGame::SetGameTick(1000);
    }
    void TearDown() override
    {
        // The table is emptied while the base fixture is still up, because it holds references to
        // objects that a test may have left registered.
        ClearNetNumTable();
        ResetNetNumCounter();
        CGame::SetGameTick(0);
        ObjectFixture::TearDown();
    }
};

// Each damage value is scaled by (100 - armour) / 100 and the five terms are summed. Clamping is
// per term: 10 against 150 gives -5, counted as 0, and 10 against 50 gives 5, so together they
// cost 5 hit points and do not cancel out. In the last case the product of 2000000000 and -65435
// exceeds 32 bits, and the term must still come out as 0.
TEST_F(MapObject, DamageIsWhatArmourLetsThrough)
{
    struct Case
    {
        int32_t damage[5];
        uint16_t armour[5];
        int32_t left;
    };
    const Case cases[] = {
        {{10, 0, 0, 0, 0}, {150, 0, 0, 0, 0}, 100}, // a term below 0 counts as 0
        {{10, 0, 0, 0, 0}, {50, 0, 0, 0, 0}, 95},
        {{10, 10, 0, 0, 0}, {150, 50, 0, 0, 0}, 95},
        {{-40, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 100},
        {{7, 7, 7, 7, 7}, {0, 0, 0, 0, 0}, 65},
        {{2000000000, 0, 0, 0, 0}, {65535, 0, 0, 0, 0}, 100},
    };
    for (const Case& c : cases)
    {
        CMapObject* post = MakeMap("Post");
        // A hit the object survives returns null; the armour comes from the test case here, not
        // from the type.
        EXPECT_EQ(post->ApplyDamage(CShort3(), -1, c.damage, c.armour), nullptr);
        EXPECT_EQ(post->GetHitPoints(), c.left) << c.damage[0] << " " << c.armour[0];
        post->Release();
    }
    // Hit takes the type's armour (low 16 bits of fields 25 to 29).
    CMapObject* plated = MakeMap("Plated");
    const int32_t damage[5] = {10, 10, 10, 10, 10};
    EXPECT_EQ(plated->GetArmour(4), 65535);
    plated->Hit(CShort3(), -1, damage, 0);
    // Armour 150, 50, 100, 0 and 65535 turns five values of 10 into 0, 5, 0, 10 and 0, which is 15
    // in total. 65535 has to be read as unsigned: taken as -1 it would let damage through.
    EXPECT_EQ(plated->GetHitPoints(), 50 - 5 - 10);
    EXPECT_EQ(ScaleDamageValues(damage, nullptr, plated), 15);
    plated->Release();
}

// Smoke appears when a hit leaves the object below half its maximum and more than 100 ticks have
// passed since the last smoke.
TEST_F(MapObject, HeavyDamageSmokesAtMostOnceInAHundredTicks)
{
    CW* world = AddWorld(0);
    CMapObject* smoky = MakeMap("Smoky");
    smoky->SetPlayerMask(0x0005);
    smoky->CreatePos(10, 10, 0, 0, 0, 0);
    const int32_t hit[5] = {60, 0, 0, 0, 0};
    const int32_t small[5] = {1, 0, 0, 0, 0};
    EXPECT_EQ(smoky->Hit(CShort3(), -1, hit, 0), nullptr);
    EXPECT_EQ(smoky->GetHitPoints(), 40);
    // The grid now holds smoky at index 0 and its smoke at index 1. ASSERT stops the test before
    // the index is used if the smoke is absent.
    ASSERT_EQ(world->GetGridObjectCount(), 2);
    auto* smoke = dynamic_cast<CSmoke*>(world->GetGridObject(1));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->GetTraceTag(), 1765);
    EXPECT_EQ(smoke->GetPlayerMask(), 0x0005);
    EXPECT_EQ(smoke->GetPosition(), smoky->GetPosition());
    EXPECT_FALSE(smoke->IsFollowing());
    EXPECT_EQ(smoky->GetLastSmokeTick(), 1000);

    // 1100 - 1000 is exactly 100, which is still too early; 1101 is the first tick that allows new
    // smoke. The small hits leave 39 and 38 of 100, so the object remains below half throughout.
    CGame::SetGameTick(1100);
    smoky->Hit(CShort3(), -1, small, 0);
    EXPECT_EQ(world->GetGridObjectCount(), 2);
    CGame::SetGameTick(1101);
    smoky->Hit(CShort3(), -1, small, 0);
    EXPECT_EQ(world->GetGridObjectCount(), 3);

    // Half the maximum or more: no smoke; a type without a smoke type: none either.
    CMapObject* post = MakeMap("Post");
    CGame::SetGameTick(5000);
    // Post also drops to 40 of 100, but its record has no field 17.
    post->Hit(CShort3(), -1, hit, 0);
    EXPECT_EQ(world->GetGridObjectCount(), 3);
    smoky->Release();
    post->Release();
}

TEST_F(MapObject, KillingHitPassesItsOverkill)
{
    AddWorld(0);
    auto* placed = MakeMap<Dying>("Post");
    placed->CreatePos(4, 4, 0, 0, 0, 0);
    placed->SetHitPoints(20);
    const int32_t hit[5] = {30, 0, 0, 0, 0};
    // A killing hit on a placed object returns that object. 20 hit points less 30 damage leaves 10
    // as overkill, while the stored hit points stop at 0.
    EXPECT_EQ(placed->Hit(CShort3(), -1, hit, 0), placed);
    EXPECT_EQ(placed->m_overkill, 10);
    EXPECT_EQ(placed->GetHitPoints(), 0);
    EXPECT_FALSE(placed->IsActive());
    EXPECT_FALSE(placed->IsPlaced());
    // The reference from MakeMap kept the object alive through Destroy, which is why its members
    // could still be read above.
    placed->Release();

    // Without damage values the hit takes all hit points; an object that is not placed only loses them.
    auto* loose = MakeMap<Dying>("Post");
    // Null damage values stand for a hit that takes everything. Destroy is not reached for an
    // object off the map, so m_overkill keeps its initial -1.
    EXPECT_EQ(loose->Hit(CShort3(), -1, nullptr, 0), nullptr);
    EXPECT_EQ(loose->GetHitPoints(), 0);
    EXPECT_EQ(loose->m_overkill, -1);
    loose->Release();
}

TEST_F(MapObject, HitPointArithmeticStaysInRange)
{
    CMapObject* post = MakeMap("Post");
    post->SetMaxHitPoints(50);
    post->SetHitPoints(5);
    // Mode 0 subtracts from both values: the maximum goes from 50 to 40, and 5 - 10 is raised to
    // 1, so this change alone cannot kill. Mode 1 adds, and stops at 0x7FFF, the largest signed
    // 16-bit value.
    post->ChangeMaxHitPoints(10, 0);
    EXPECT_EQ(post->GetMaxHitPoints(), 40);
    EXPECT_EQ(post->GetHitPoints(), 1);
    post->ChangeMaxHitPoints(100000, 1);
    EXPECT_EQ(post->GetMaxHitPoints(), 0x7FFF);

    post->SetMaxHitPoints(50);
    post->SetHitPoints(20);
    // Both values bottom out at 1 and then rise together to 11, unlike Heal, which leaves the
    // maximum alone.
    post->AddHitPoints(-1000);
    EXPECT_EQ(post->GetHitPoints(), 1);
    EXPECT_EQ(post->GetMaxHitPoints(), 1);
    post->AddHitPoints(10);
    EXPECT_EQ(post->GetHitPoints(), 11);
    EXPECT_EQ(post->GetMaxHitPoints(), 11);

    post->SetMaxHitPoints(30);
    // Heal returns 1 when the object ends at its maximum, even if it was already full, and 0
    // otherwise: 11 + 5 is 16 of 30. Raising the maximum just before did not raise the hit points,
    // but lowering it to 10 further down cuts them to 10.
    EXPECT_EQ(post->Heal(5), 0);
    EXPECT_EQ(post->GetHitPoints(), 16);
    EXPECT_EQ(post->Heal(100), 1);
    EXPECT_EQ(post->GetHitPoints(), 30);
    EXPECT_EQ(post->Heal(1), 1);
    post->SetMaxHitPoints(10);
    EXPECT_EQ(post->GetHitPoints(), 10);
    post->Release();
}

// GetMainObjectOnce answers the first query of a kind and then returns null until the counter
// behind that kind changes. Kind 0 follows the render counter and kind 1 the sound counter, each
// with its own stamp in the object.
TEST_F(MapObject, AnsweredOncePerPassCounterValue)
{
    CMapObject* post = MakeMap("Post");
    // The counters start away from 0 because the stamps of a new object are 0.
    RenderHooks().m_passCounter = 7;
    SoundService().m_passCounter = 3;
    EXPECT_EQ(post->GetMainObjectOnce(1), post);
    EXPECT_EQ(post->GetMainObjectOnce(1), nullptr);
    EXPECT_EQ(post->GetMainObjectOnce(0), post);
    EXPECT_EQ(post->GetMainObjectOnce(2), post);
    // Only the sound counter moves, so kind 1 answers again while kind 0 remains used up.
    ++SoundService().m_passCounter;
    EXPECT_EQ(post->GetMainObjectOnce(1), post);
    EXPECT_EQ(post->GetMainObjectOnce(0), nullptr);
    // There are three stamps, for kinds 0 to 2; a kind outside them gets null.
    EXPECT_EQ(post->GetMainObjectOnce(4), nullptr);
    post->Unlink();
    ++SoundService().m_passCounter;
    // The counter is fresh here, so the null comes from Unlink and not from the stamp.
    EXPECT_EQ(post->GetMainObjectOnce(1), nullptr);
    post->Release();
    RenderHooks().m_passCounter = 0;
    SoundService().m_passCounter = 0;
}

TEST_F(MapObject, EmptyImpactSlotAddsNothing)
{
    CMeshInfo slotted = Mesh("Slotted", {1, 1, 1, 1});
    // Only the impact slot is filled. The other slots stay empty, so their queries must fall back
    // to the object's own position for both records.
    slotted.m_slots[CMapObject::ImpactSlot].position = CShort3(0, 256, 16);
    slotted.m_height = 300;
    m_meshes.Register(slotted);
    partest::LoadText(R"(
category type 5
record "Bare" size 33 @0 0x11 @1 "M1" @23 10
record "Slotted" size 33 @0 0x11 @1 "Slotted" @23 10
)");
    for (const char* name : {"Bare", "Slotted"})
    {
        CMapObject* object = MakeMap(name);
        object->SetPositionRaw(CShort3(1000, 2000, 100));
        CShort3 impact, slot40, attach;
        object->GetImpactPos(CShort3(), impact);
        object->GetSlot40Pos(1, slot40);
        object->GetAttachPos(0, 0, 0, attach);
        EXPECT_EQ(slot40, object->GetPosition()) << name;
        EXPECT_EQ(attach, object->GetPosition()) << name;
        if (std::string(name) == "Bare")
            EXPECT_EQ(impact, object->GetPosition());
        else
        {
            EXPECT_NE(impact, object->GetPosition());
            // The slot's height is added to the object's: 100 + 16.
            EXPECT_EQ(impact.z, 116);
            CShort3 centre;
            object->GetCentrePos(centre);
            // The mesh height of 300 is added to z = 100, while x and y stay as they are.
            EXPECT_EQ(centre, CShort3(1000, 2000, 400));
        }
        object->Release();
    }
}

TEST_F(MapObject, HeaderIsWrittenFieldByField)
{
    CMapObject* post = MakeMap("Post");
    post->SetHitPoints(0x1234);
    post->SetMaxHitPoints(0x2345);
    post->SetPlayerMask(0xA5A5);
    post->SetExtraByte(0x7E);
    // Values with differing bytes make a swapped byte order or a misplaced field show up in the
    // comparison.
    post->SetNetNum(0x01020304);
    SetNetNumCounter(0x0A0B0C0D);
    RenderHooks().m_passCounter = 0x11223344;
    // The query stamps 0x11223344 into the object. The counter then goes back to 0, so the saved
    // value can only come from the stamp.
    post->GetMainObjectOnce(0);
    RenderHooks().m_passCounter = 0;

    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The inner scope destroys the stream before block and size are used; the buffer then
        // belongs to the test, which deletes it.
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        ASSERT_EQ(post->Save(stream), 1);
    }
    // Multi-byte values are stored low byte first, so 0x1234 becomes 34 12.
    const std::vector<uint8_t> expected = {
        0x34, 0x12, 0x45, 0x23,                         // hit points, maximum
        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // three grid proxies (none)
        0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, // pass stamps
        0,    0,    0,    0,                            //
        1,    0,    0,    0,                            // single-cell flag
        0xA5, 0xA5,                                     // player mask
        0,    0,    0,    0,                            // last smoke tick
        0x7E,                                           // extra byte
        0,    0,                                        // movement kind
        0xFF, 0xFF, 0xFF, 0xFF,                         // map sign
        0x04, 0x03, 0x02, 0x01,                         // network number
        0x0D, 0x0C, 0x0B, 0x0A,                         // the number counter
    };
    ASSERT_GE(size, static_cast<int32_t>(expected.size()));
    // Only the last 57 bytes are compared, since whatever Save writes before them is not part of
    // this layout.
    EXPECT_EQ(std::vector<uint8_t>(block + size - expected.size(), block + size), expected);
    delete[] block;

    // Through an archive the object comes back byte for byte and sets the counter.
    const std::vector<uint8_t> bytes = SaveObject(post);
    // A different counter value shows that loading really overwrites it with the one stored beside
    // the object.
    SetNetNumCounter(1);
    auto* loaded = dynamic_cast<CMapObject*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetNetNumCounter(), 0x0A0B0C0D);
    EXPECT_EQ(loaded->GetNetNum(), 0x01020304);
    EXPECT_EQ(loaded->GetHitPoints(), 0x1234);
    EXPECT_EQ(SaveObject(loaded), bytes);
    loaded->Release();
    post->Release();
}

// Adds what numbering needs: a session that decides whether a network game is on, the bucket
// table, and tracing on channel 1, whose lines the tests compare.
class NetNumbers : public MapObject
{
protected:
    void SetUp() override
    {
        MapObject::SetUp();
        SetNetTraceGameQuery(&IsNetGame);
        SetNetTraceSwitch(1, 1);
        InitNetNumTable(NetNumTableBuckets);
        AddWorld(0);
    }
    void TearDown() override
    {
        SetNetTraceSwitch(1, 0);
        SetNetTraceGameQuery(nullptr);
        ResetNetTraceFiles();
        // The base fixture goes last, after tracing is off, so emptying the table there is not
        // traced.
        MapObject::TearDown();
    }

    std::vector<std::string> Lines() const { return m_capture.Channel(1); }

    FakeSession m_session;
    // Declared after m_session because it takes its address; members are destroyed in reverse
    // order, so the installed service goes before the session it points to.
    TServiceInstall<CNetSession> m_install{&m_session};
    testsupport::TraceCapture m_capture;
};

TEST_F(NetNumbers, NothingIsNumberedOutsideANetworkGame)
{
    CMapObject* post = MakeMap("Post");
    // The final 1 asks CreatePos to register the object as well. With the session flags at 0 that
    // has no effect, nor does the explicit call below.
    post->CreatePos(3, 4, 0, 0, 0, 1);
    EXPECT_EQ(RegisterNet(post), 0);
    EXPECT_EQ(post->GetNetNum(), -1);
    EXPECT_EQ(GetNetNumCount(), 0);
    post->UnregisterNet(0);
    EXPECT_TRUE(Lines().empty());
    post->Release();
}

TEST_F(NetNumbers, NumbersFollowTheOrderOfRegistration)
{
    m_session.flags = CNetSession::SESSION_HOSTING;
    // Starts the numbering over, so the first object registered gets 1.
    ResetNetNumCounter();
    CMapObject* first = MakeMap("Post");
    CMapObject* second = MakeMap("Post");
    CGame::SetGameTick(77);
    // Cell 3 becomes 380 and cell 5 becomes 580, or 100 units a cell plus 80; level 1 becomes a
    // height of 2000. The trace lines below rely on these positions.
    first->CreatePos(3, 4, 1, 0, 0, 1);
    second->CreatePos(5, 6, 0, 0, 0, 1);
    EXPECT_EQ(first->GetNetNum(), 1);
    EXPECT_EQ(second->GetNetNum(), 2);
    EXPECT_EQ(FindObjectByNetNum(2), second);
    const std::string id = StrFormat("0x%X", static_cast<uint32_t>(FindRecordByName("Post"))).c_str();
    const std::vector<std::string> expected = {
        "NetNum: ID=" + id + " (380, 480, 2000), NetNum=1, iff=-1, tick=77\n",
        "RegisterNet: ID=" + id + " (380, 480, 2000), NetNum=1, iff=-1, tick=77\n",
        "NetNum: ID=" + id + " (580, 680, 0), NetNum=2, iff=-1, tick=77\n",
        "RegisterNet: ID=" + id + " (580, 680, 0), NetNum=2, iff=-1, tick=77\n",
    };
    EXPECT_EQ(Lines(), expected);

    // Registering again keeps the number and writes only the second line.
    m_capture.Clear();
    EXPECT_EQ(first->ReRegisterNet(), 1);
    EXPECT_EQ(first->GetNetNum(), 1);
    ASSERT_EQ(Lines().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(Lines()[0].rfind("RegisterNet: ", 0), 0u);

    // Taking an object out removes its entry; the object keeps its number.
    m_capture.Clear();
    first->UnregisterNet(0);
    EXPECT_EQ(FindObjectByNetNum(1), nullptr);
    EXPECT_EQ(first->GetNetNum(), 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"UnregisterNet: ID=" + id + " (380, 480, 2000), NetNum=1, tick=77\n"});
    first->Release();
    second->Release();
}

// The network number table holds every numbered object once, and a loaded game enters its objects in the table
// again: a saved game stores the count without the table's reference, so a loaded object is held as often as the one
// saved (a count one too high would keep it after the game has gone). Other archives store the count as it is.
TEST_F(NetNumbers, ASavedGameLeavesTheTableReferenceOutOfTheStoredCount)
{
    m_session.flags = CNetSession::SESSION_HOSTING;
    ResetNetNumCounter();
    CMapObject* post = MakeMap("Post");
    ASSERT_EQ(RegisterNet(post), 1);
    const int32_t held = post->GetRefCount();
    // One reference is from MakeMap and the other belongs to the table.
    ASSERT_EQ(held, 2);
    const std::vector<uint8_t> saved = SaveObject(post, true);
    const std::vector<uint8_t> copied = SaveObject(post);
    // Drops the table's reference and frees the number, which the loaded object is about to use
    // too.
    ClearNetNumTable();
    EXPECT_EQ(post->GetRefCount(), 1);

    auto* loaded = dynamic_cast<CMapObject*>(LoadObject(saved));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetRefCount(), held - 1);
    // AfterLoad enters the object in the table again and so restores the reference left out of the
    // file: 1 becomes 2.
    loaded->AfterLoad();
    EXPECT_EQ(FindObjectByNetNum(loaded->GetNetNum()), loaded);
    EXPECT_EQ(loaded->GetRefCount(), held);
    ClearNetNumTable();
    EXPECT_EQ(loaded->Release(), 0);

    auto* copy = dynamic_cast<CMapObject*>(LoadObject(copied));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRefCount(), held);
    // The plain copy was stored with a count of 2 but is in no table, so the extra reference has
    // to be dropped by hand before Release can free it.
    copy->LowerRefCount(1);
    copy->Release();
    post->Release();
}

TEST_F(NetNumbers, TableFreesItsBucketsWhenEmptied)
{
    m_session.flags = CNetSession::SESSION_CONNECTED | CNetSession::SESSION_GAME_RUNNING;
    CMapObject* a = MakeMap("Post");
    CMapObject* b = MakeMap("Post");
    // A number set beforehand is kept by RegisterNet; only an object still at -1 draws one from
    // the counter.
    a->SetNetNum(17);
    b->SetNetNum(18);
    EXPECT_EQ(RegisterNet(a), 1);
    EXPECT_EQ(RegisterNet(b), 1);
    EXPECT_EQ(FindObjectByNetNum(17), a);
    EXPECT_EQ(FindObjectByNetNum(18), b);
    EXPECT_EQ(FindObjectByNetNum(19), nullptr);
    EXPECT_EQ(GetNetNumCount(), 2);

    // A second object under a taken number replaces the first.
    CMapObject* c = MakeMap("Post");
    c->SetNetNum(18);
    RegisterNet(c);
    EXPECT_EQ(FindObjectByNetNum(18), c);
    // The count stays at 2 because c took over b's entry under 18. b still carries that number but
    // can no longer be found by it.
    EXPECT_EQ(GetNetNumCount(), 2);

    a->UnregisterNet(0);
    c->UnregisterNet(0);
    EXPECT_EQ(GetNetNumCount(), 0);
    EXPECT_EQ(FindObjectByNetNum(17), nullptr);
    EXPECT_EQ(FindObjectByNetNum(18), nullptr);
    EXPECT_FALSE(NetNumTableHasBuckets());
    // The bucket count survives the freeing, so the next registration can allocate a table of the
    // same size.
    EXPECT_EQ(GetNetNumBucketCount(), NetNumTableBuckets);
    // Back to -1, so b draws a new number instead of reusing 18.
    b->SetNetNum(-1);
    RegisterNet(b);
    EXPECT_TRUE(NetNumTableHasBuckets());
    EXPECT_EQ(GetNetNumBucketCount(), NetNumTableBuckets);
    a->Release();
    // b is still registered; the table's reference to it goes when TearDown clears the table.
    b->Release();
    c->Release();
}

TEST_F(NetNumbers, CounterWrapsAsUnsigned)
{
    m_session.flags = CNetSession::SESSION_CONNECTED;
    SetNetNumCounter(INT32_MAX);
    CMapObject* post = MakeMap("Post");
    RegisterNet(post);
    EXPECT_EQ(post->GetNetNum(), INT32_MAX);
    // The step past INT32_MAX lands on INT32_MIN. Signed addition would overflow here, which is
    // undefined in C++, so the counter has to be advanced as unsigned.
    EXPECT_EQ(GetNetNumCounter(), INT32_MIN);
    // Numbers this large and negative ones are found through the chains alone.
    CMapObject* next = MakeMap("Post");
    RegisterNet(next);
    EXPECT_EQ(FindObjectByNetNum(INT32_MAX), post);
    EXPECT_EQ(FindObjectByNetNum(INT32_MIN), next);
    ClearNetNumTable();
    EXPECT_EQ(FindObjectByNetNum(INT32_MAX), nullptr);
    post->Release();
    next->Release();
}

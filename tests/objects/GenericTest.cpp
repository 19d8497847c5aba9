/*
 * Tests the base game object: how it is set up from a type record, counts its mesh references,
 * steps its animation, answers through a holder, survives a save and load, and dies. The fixture
 * loads a small table of type records, and the tests make objects from it by record name. Saved
 * forms are plain byte vectors, so a test can cut them short, load them twice or load them after
 * the type table has changed. Objects are counted by hand: a test drops the references it holds,
 * and several then check that instance or mesh counts are back where they began. The type table
 * and the game tick are shared state that some tests change midway.
 */
#include "core/CObjectArchive.h"
#include "objects/CActive.h"
#include "objects/CExpl.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

// Slots 1 to 3 name the main, second and third mesh. "Missing" stands for a mesh that cannot be
// found, and "Looped" is registered by the one test that uses "Scaffold". In "Tower", slot 19
// names the death effect and slot 21 the remains; slot 23 of "Rubble" is its 100 hit points.
constexpr const char* kTypes = R"(
category type 5
record "Thing" size 23 @0 0x1 @1 "M1"
record "Three" size 23 @0 0x1 @1 "M1" @2 "M2" @3 "M3"
record "NoSecond" size 23 @0 0x1 @1 "M1" @2 "Missing" @3 "M3"
record "NoThird" size 23 @0 0x1 @1 "M1" @2 "M2" @3 "Missing"
record "NoMesh" size 23 @0 0x1 @1 "Missing"
record "Typed" size 23 @0 0x1 @1 "M1" @5 0x2A00AB
record "Voiced" size 23 @0 0x1 @1 "M1" @15 "Thing"
record "Still" size 23 @0 0x1 @1 "Zero"
category type 5
record "Unit" size 92 @0 0x111 @1 "M1"
record "Sword" size 37 @0 0x21 @1 "M2"
category type 3
record "Rubble" size 50 @0 0x211 @1 "M3" @23 100
record "Tower" size 92 @0 0x111 @1 "M1" @19 "Boom" @21 "Rubble"
record "Boom" size 36 @0 0x20411 @1 "M2"
record "Ash" size 92 @0 0x111 @1 "M1" @19 "Spark"
record "Spark" size 66 @0 0x10002 @1 "M3"
category type 5
record "Scaffold" size 23 @0 0x1 @1 "Looped"
)";

// The caller gets the object with one reference and has to release it. A failed setup is reported
// with the record's name but does not stop the test, so the object is returned even then.
CGeneric* Make(const char* name)
{
    auto* object = new CGeneric();
    EXPECT_EQ(object->InitFromType(FindRecordByName(name)), 1) << name;
    return object;
}

// A holder that carries its children 16 and 32 units of a cell to the right of and below itself.
class OffsetHolder : public CGeneric
{
public:
    // The child asking is ignored, so whichever child is held gets the same offset.
    void GetChildOffset(const CGeneric*, CShort3& offset) override { offset = CShort3(16, 32, 0); }
};

// A passive object of a kind with a step of its own, though it reports the passive class.
class Rustling : public CPassive
{
public:
    // Counts the call, then hands over to the passive step so that the frames still advance as
    // they do for a plain passive object.
    int32_t Step(int32_t flags) override
    {
        ++steps;
        return CPassive::Step(flags);
    }
    int32_t steps = 0;
};

} // namespace

class Generic : public ObjectFixture
{
protected:
    // Loading a text replaces the whole type table, which some tests do again themselves; loading
    // it here gives each test the same table to start from.
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kTypes);
    }
};

TEST_F(Generic, NewObjectStartsWithoutTypeAndIsCounted)
{
    // The count covers the whole program, so the test compares differences and not absolute
    // numbers.
    const int32_t before = CGeneric::GetInstanceCount();
    auto* object = new CGeneric();
    EXPECT_EQ(CGeneric::GetInstanceCount(), before + 1);
    EXPECT_EQ(object->GetTypeId(), -1);
    EXPECT_EQ(object->GetVariant(), 4);
    EXPECT_EQ(object->GetEffectSwitches(), 0xFF);
    EXPECT_EQ(object->GetPlayerMask(), 0xFFFF);
    EXPECT_EQ(object->GetPosition(), CShort3());
    EXPECT_EQ(object->GetHolder(), nullptr);
    // The creator holds this first reference; dropping it destroys the object, as the count below
    // shows.
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(CGeneric::GetInstanceCount(), before);
}

TEST_F(Generic, ProxyTypeNeedsNoRecordOrMesh)
{
    auto* object = new CGeneric();
    // This id stands for no record: setup succeeds, sets the two lowest flags and leaves the main
    // mesh null.
    EXPECT_EQ(object->InitFromType(static_cast<int32_t>(CGeneric::NoTypeId)), 1);
    EXPECT_EQ(object->GetFlags() & 3u, 3u);
    EXPECT_EQ(object->GetMainMesh(), nullptr);
    object->Release();
    auto* missing = new CGeneric();
    // An id without a record and a record without its main mesh both give 0. The same object is
    // tried twice, so a failed setup must leave it fit for another try and for release.
    EXPECT_EQ(missing->InitFromType(0x7FFF0000), 0);
    EXPECT_EQ(missing->InitFromType(FindRecordByName("NoMesh")), 0);
    missing->Release();
}

TEST_F(Generic, MeshesThatAreMissingShareTheOneBefore)
{
    struct Case
    {
        const char* type;
        int32_t m1, m2, m3;
    } const cases[] = {
        {"Thing", 3, 0, 0},
        {"Three", 1, 1, 1},
        {"NoSecond", 2, 0, 1},
        {"NoThird", 1, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CGeneric* object = Make(c.type);
        EXPECT_EQ(m_meshes.References("M1"), c.m1);
        EXPECT_EQ(m_meshes.References("M2"), c.m2);
        EXPECT_EQ(m_meshes.References("M3"), c.m3);
        object->Release();
        // A shared mesh must be given back as often as it was taken: three times for "Thing".
        EXPECT_EQ(m_meshes.References("M1"), 0);
        EXPECT_EQ(m_meshes.References("M2"), 0);
        EXPECT_EQ(m_meshes.References("M3"), 0);
    }
}

TEST_F(Generic, ObjectsLoadedUnderAMeshMemoTakeTheMeshesTheirTypesNamesFind)
{
    // Types met again, in runs and interleaved, against the same objects loaded without a memo.
    const char* types[] = {"Three", "Three", "NoSecond", "Thing", "Three", "NoThird", "NoSecond", "Thing"};
    // The originals are released once saved, so the counts taken later come from loaded objects
    // alone.
    std::vector<std::vector<uint8_t>> saved;
    for (const char* type : types)
    {
        CGeneric* object = Make(type);
        saved.push_back(SaveObject(object));
        object->Release();
    }
    const auto references = [this]
    {
        return std::vector<int32_t>{m_meshes.References("M1"), m_meshes.References("M2"),
                                    m_meshes.References("M3")};
    };
    std::vector<CGeneric*> plain;
    for (const std::vector<uint8_t>& bytes : saved)
        plain.push_back(LoadObject(bytes));
    const std::vector<int32_t> plainReferences = references();
    std::vector<CGeneric*> remembered;
    {
        // The memo is not passed to the loads; it works by being alive while they run. The braces
        // end it before the references are counted, or its own would be counted too.
        const CTypeMeshMemo memo;
        for (const std::vector<uint8_t>& bytes : saved)
            remembered.push_back(LoadObject(bytes));
    }
    for (size_t i = 0; i < saved.size(); ++i)
    {
        SCOPED_TRACE(types[i]);
        ASSERT_NE(plain[i], nullptr);
        ASSERT_NE(remembered[i], nullptr);
        EXPECT_EQ(remembered[i]->GetTypeId(), plain[i]->GetTypeId());
        EXPECT_EQ(remembered[i]->GetTypeRecord(), plain[i]->GetTypeRecord());
        EXPECT_EQ(remembered[i]->GetMainMesh(), plain[i]->GetMainMesh());
        EXPECT_EQ(remembered[i]->GetSecondMesh(), plain[i]->GetSecondMesh());
        EXPECT_EQ(remembered[i]->GetThirdMesh(), plain[i]->GetThirdMesh());
    }
    // The memo gave back its own references when it ended; the objects hold theirs.
    EXPECT_EQ(references(), (std::vector<int32_t>{2 * plainReferences[0], 2 * plainReferences[1],
                                                  2 * plainReferences[2]}));
    // Releasing one group at a time shows that the objects loaded under the memo hold exactly
    // their own share.
    for (CGeneric* object : remembered)
        object->Release();
    EXPECT_EQ(references(), plainReferences);
    for (CGeneric* object : plain)
        object->Release();
    EXPECT_EQ(references(), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(Generic, AMeshServiceThatAddsNoReferencesIsAskedByNameUnderAMeshMemo)
{
    // Counts the meshes asked for by name; adds no references of its own.
    class NamesOnly : public testsupport::FakeMeshes
    {
    public:
        // Delegating after the count keeps the fake's own lookup and reference counting at work.
        CMeshInfo* Get(const char* name, int32_t number) override
        {
            ++gets;
            return FakeMeshes::Get(name, number);
        }
        // Returning 0 says that no reference was added, so a remembered mesh cannot be handed to
        // another object without upsetting the counts.
        int32_t AddRef(CMeshInfo*) override { return 0; }
        int32_t gets = 0;
    };
    NamesOnly meshes;
    for (const char* name : {"M1", "M2", "M3"})
        meshes.Register(Mesh(name, {5, 0, 1, 1}));
    CGeneric* three = Make("Three");
    const std::vector<uint8_t> bytes = SaveObject(three);
    three->Release();
    // Making the first object asked for meshes too; the count restarts so that it covers the loads
    // alone.
    meshes.gets = 0;
    std::vector<CGeneric*> loaded;
    {
        const CTypeMeshMemo memo;
        for (int32_t i = 0; i < 3; ++i)
            loaded.push_back(LoadObject(bytes));
    }
    // Three loads with three mesh names each make 9 requests. A memo that reused its meshes here
    // would make fewer, and the references on M2 would fall short of 3.
    EXPECT_EQ(meshes.gets, 9);
    EXPECT_EQ(meshes.References("M2"), 3);
    for (CGeneric* object : loaded)
    {
        ASSERT_NE(object, nullptr);
        object->Release();
    }
    EXPECT_EQ(meshes.References("M2"), 0);
}

// A channel of length five counts 1, 2, 3, 4 and wraps to 0 on the fifth step. The mesh "Zero"
// shows the other end: its channel stays at frame 0 and must not break the wrap.
TEST_F(Generic, StepRunsChannelZeroAroundItsLength)
{
    CGeneric* five = Make("Thing");
    CGeneric* none = Make("Still");
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i)
    {
        five->Step(0);
        none->Step(0);
        frames.push_back(five->GetAnimFrame(0));
        EXPECT_EQ(none->GetAnimFrame(0), 0);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 0}));
    five->Release();
    none->Release();
}

TEST_F(Generic, TheWorldTickRunsPassiveObjectsThroughTheirFramesAndKeepsTheStepsOfTheirKinds)
{
    CW* world = AddWorld(0);
    auto* plain = new CPassive();
    auto* rustling = new Rustling();
    ASSERT_EQ(plain->InitFromType(FindRecordByName("Thing")), 1);
    ASSERT_EQ(rustling->InitFromType(FindRecordByName("Thing")), 1);
    plain->CreatePos(5, 5, 0, 0, 0, 0);
    rustling->CreatePos(9, 5, 0, 0, 0, 0);
    ASSERT_TRUE(plain->IsPlaced() && rustling->IsPlaced());
    // Both objects report the same class id, so the id alone cannot tell the world which of them
    // has a step of its own.
    ASSERT_EQ(rustling->GetClassId(), ClassIds::Passive);
    // Taken after placing, so whatever the map holds is part of the baseline; the ticks must leave
    // the count unchanged.
    const int32_t references = plain->GetRefCount();
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i)
    {
        world->Step(0);
        frames.push_back(plain->GetAnimFrame(0));
        // The object with its own step passes on to the passive step, so both must show the same
        // frame after each tick.
        EXPECT_EQ(rustling->GetAnimFrame(0), plain->GetAnimFrame(0));
        EXPECT_EQ(plain->GetLastStepTick(), world->m_tickCount);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(rustling->steps, 5) << "a kind's own step is called every tick";
    EXPECT_EQ(plain->GetRefCount(), references);
    for (CPassive* object : {static_cast<CPassive*>(plain), static_cast<CPassive*>(rustling)})
    {
        // The objects leave the map before the test drops its own reference to them.
        object->SetPosition(object->GetPosition(), object->GetDirection(), CMapObject::PositionLeave);
        object->Release();
    }
}

// A new object has variant 4, which counts as unset. The draw gives 0 to 3, so the test checks the
// bound and not a value; a variant already in that range is kept.
TEST_F(Generic, VariantIsDrawnOnlyWhileUnset)
{
    CGeneric* object = Make("Thing");
    object->PickVariant();
    EXPECT_LE(object->GetVariant(), 3);
    object->SetVariant(2);
    object->PickVariant();
    EXPECT_EQ(object->GetVariant(), 2);
    object->Release();
}

// Flags set with a tick last through 30 ticks. With 0x10 set lastingly and 2 set at tick 100,
// taking at 130 gives 0x12 and at 131 gives 0x10. Taking also ends the momentary flag, so 0x10 is
// what remains both times.
TEST_F(Generic, MomentaryStateFlagsLapseAfterThirtyTicks)
{
    CGeneric* object = Make("Thing");
    for (const uint32_t later : {30u, 31u})
    {
        g_nGameTick = 100;
        object->SetStateFlags(0x10);
        object->SetStateFlagsAndTick(2);
        g_nGameTick = 100 + later;
        EXPECT_EQ(object->TakeStateFlags(), later == 30 ? 0x12 : 0x10) << later;
        EXPECT_EQ(object->GetStateFlags(), 0x10);
    }
    object->Release();
}

TEST_F(Generic, HeldItemAnswersThroughItsHolder)
{
    AddWorld(0);
    CPlayer* player = AddPlayer(3, CGamePlayer::ControlComputer, 0);
    auto* unit = dynamic_cast<CActive*>(CreateObjectOfType(FindRecordByName("Unit")));
    ASSERT_NE(unit, nullptr);
    unit->SetPlayer(player);
    unit->SetPosition(CShort3(1000, 2000, 0), CByte3(200, 0, 0), 0);
    CGeneric* item = unit->GetEquipment(unit->AddEquipmentFromTypeNoOut(FindRecordByName("Sword"), 0, 1, 0, 1));
    ASSERT_NE(item, nullptr);
    // The item's own place must not show: its world position is the unit's. Directions do add up,
    // in one byte: 200 + 100 = 300, which wraps to 44.
    item->SetPosition(CShort3(5, 5, 5), CByte3(100, 0, 0), 0);
    EXPECT_EQ(item->GetPlayer(), player);
    EXPECT_EQ(item->GetMainObject(), unit);
    CShort3 position;
    uint8_t alpha = 0;
    item->GetWorldPosition(position, alpha);
    EXPECT_EQ(position, CShort3(1000, 2000, 0));
    EXPECT_EQ(alpha, 44);

    auto* holder = new OffsetHolder();
    // The holder's offset is added to its position: -16 + 16 = 0 across and 100 + 32 = 132 down.
    holder->SetPosition(CShort3(-16, 100, 0), CByte3(), 0);
    CGeneric* child = Make("Thing");
    child->SetHolder(holder);
    child->GetWorldPosition(position, alpha);
    EXPECT_EQ(position, CShort3(0, 132, 0));
    child->Release();
    holder->Release();
    unit->Release();
}

// Two objects that hold each other would make a walk up the holders endless. The walk has to give
// up: the questions answer null, and setting a player still returns 1.
TEST_F(Generic, HolderCycleStops)
{
    CGeneric* a = Make("Thing");
    CGeneric* b = Make("Thing");
    a->SetHolder(b);
    b->SetHolder(a);
    CShort3 position;
    uint8_t alpha = 0;
    EXPECT_EQ(a->GetWorldPosition(position, alpha), nullptr);
    EXPECT_EQ(a->GetPlayer(), nullptr);
    EXPECT_EQ(a->GetMainObject(), nullptr);
    EXPECT_EQ(a->SetPlayer(nullptr), 1);
    // The links are cut first, so neither object is destroyed while the other still points to it.
    a->SetHolder(nullptr);
    b->SetHolder(nullptr);
    a->Release();
    b->Release();
}

// Coordinates are read as unsigned 16-bit numbers with 256 units to a cell: -16 is 0xFFF0 and -256
// is 0xFF00, both in cell 0xFF. The height 0xE000 gives level 7.
TEST_F(Generic, MapPositionsAreUnsigned)
{
    CGeneric* object = Make("Thing");
    object->SetPosition(CShort3(-16, -256, static_cast<int16_t>(0xE000)), CByte3(250, 0, 0), 0);
    EXPECT_EQ(object->GetCellX(), 0xFF);
    EXPECT_EQ(object->GetCellY(), 0xFF);
    EXPECT_EQ(object->GetLevel(), 7);
    // Moving wraps round the map's edge: 0xFFF0 + 32 gives 16, 0xFF00 + 256 gives 0, and the
    // direction byte 250 + 10 gives 4.
    object->Move(32, 256, 10);
    EXPECT_EQ(object->GetX(), 16);
    EXPECT_EQ(object->GetY(), 0);
    EXPECT_EQ(object->GetAlpha(), 4);
    EXPECT_EQ(object->GetTypeByte(), 0);
    object->Release();
    CGeneric* typed = Make("Typed");
    // The type word 0x2A00AB splits into its low byte 0xAB and the group bits 0x2A0000, which stay
    // in place and are not shifted down. "Thing" leaves the slot out and reads 0.
    EXPECT_EQ(typed->GetTypeByte(), 0xAB);
    EXPECT_EQ(typed->GetTypeGroupBits(), 0x2A0000);
    typed->Release();
}

TEST_F(Generic, SavedObjectLoadsBackWithItsHolder)
{
    CGeneric* holder = Make("Thing");
    CGeneric* object = Make("Three");
    object->SetHolder(holder);
    object->SetVariant(3);
    object->SetStateFlags(0x21);
    object->SetPosition(CShort3(1, -2, 3), CByte3(4, 5, 6), 0);
    object->SetAnimFrame(0, 4);
    object->SetAnimFrame(1, 7);
    object->SetEffectSwitches(0x5A);
    const std::vector<uint8_t> bytes = SaveObject(object);
    CGeneric* loaded = LoadObject(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTypeId(), object->GetTypeId());
    EXPECT_EQ(loaded->GetVariant(), 3);
    EXPECT_EQ(loaded->GetStateFlags(), 0x21);
    EXPECT_EQ(loaded->GetPosition(), CShort3(1, -2, 3));
    EXPECT_EQ(loaded->GetDirection(), CByte3(4, 5, 6));
    EXPECT_EQ(loaded->GetAnimFrame(0), 4);
    // M1's channel 1 has length 0, which counts as 1: frame 7 no longer exists.
    EXPECT_EQ(loaded->GetAnimFrame(1), 0);
    EXPECT_EQ(loaded->GetEffectSwitches(), 0x5A);
    ASSERT_NE(loaded->GetHolder(), nullptr);
    EXPECT_EQ(loaded->GetHolder()->GetTypeId(), holder->GetTypeId());
    // One reference from the original and one from its loaded copy; the holders are of a type that
    // does not use M3.
    EXPECT_EQ(m_meshes.References("M3"), 2);
    // Loading made a second holder along with the object, so it needs a release of its own.
    loaded->GetHolder()->Release();
    loaded->Release();
    object->Release();
    holder->Release();
}

// A construction site loops its scaffolding on channel 2 through the frames of its animation, which may outnumber
// the channel's length: such a frame loads as it was saved; one past both is cut to the last frame.
TEST_F(Generic, AFrameWithinTheAnimationsFrameCountLoadsAsSaved)
{
    // Channel 2 has length 1 but its animation has 4 frames, so the larger number sets the limit:
    // frames 2 and 3 load unchanged, and 9 is cut to 3.
    CMeshInfo looped = Mesh("Looped", {5, 0, 1, 1});
    looped.m_frameCounts[2] = 4;
    m_meshes.Register(looped);
    for (const auto& [saved, expected] : {std::pair<uint16_t, uint16_t>{3, 3}, {2, 2}, {9, 3}})
    {
        CGeneric* object = Make("Scaffold");
        object->SetAnimFrame(2, saved);
        CGeneric* loaded = LoadObject(SaveObject(object));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetAnimFrame(2), expected) << saved;
        loaded->Release();
        object->Release();
    }
}

TEST_F(Generic, AnObjectLoadsAlikeWhereverItsBytesFallInTheReadBuffer)
{
    // The padding before the object moves its fixed fields across the read buffer's 512-byte edge, byte by byte:
    // fields that lie whole in the buffer and fields split by a refill must load alike.
    g_nGameTick = 0x87654321;
    CGeneric* object = Make("Three");
    // The values are mostly made of differing bytes, so a field put together wrongly across the
    // edge shows up as a wrong number.
    object->SetVariant(0xC3);
    object->SetStateFlagsAndTick(0x21);
    object->SetPosition(CShort3(0x0312, 0x0745, 0x0056), CByte3(0x11, 0x22, 0x33), 0);
    object->SetAnimFrame(0, 4);
    object->SetEffectSwitches(0x5A);
    // With 440 bytes of padding the object has 72 bytes before the edge; with 520 the edge lies
    // wholly in the padding. The steps between move the edge one byte at a time through the start
    // of the object's form.
    for (int32_t padding = 440; padding <= 520; ++padding)
    {
        SCOPED_TRACE(padding);
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            // The inner scope ends the writing archive before the block is read back; the stream
            // hands out the block and its size through the two pointers.
            CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
            archive.SetClassFactory(&CClassRegistry::Program());
            for (int32_t i = 0; i < padding; ++i)
                archive.WriteByte(static_cast<uint8_t>(i));
            archive.WriteObjectRef(object);
        }
        CSerializable* read = nullptr;
        {
            CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
            archive.SetClassFactory(&CClassRegistry::Program());
            // Exactly as many bytes must be read as were written, or the object reference would be
            // read from the wrong place.
            for (int32_t i = 0; i < padding; ++i)
            {
                uint8_t byte = 0;
                archive.ReadByte(byte);
            }
            archive.ReadObjectRef(read);
            EXPECT_TRUE(archive.IsGood());
        }
        // The block outlives both archives, and the test frees it.
        delete[] block;
        auto* loaded = dynamic_cast<CGeneric*>(read);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetVariant(), 0xC3);
        EXPECT_EQ(loaded->GetStateFlags(), 0x21);
        EXPECT_EQ(loaded->GetFlagTick(), 0x87654321u);
        EXPECT_EQ(loaded->GetPosition(), CShort3(0x0312, 0x0745, 0x0056));
        EXPECT_EQ(loaded->GetDirection(), CByte3(0x11, 0x22, 0x33));
        EXPECT_EQ(loaded->GetAnimFrame(0), 4);
        EXPECT_EQ(loaded->GetEffectSwitches(), 0x5A);
        EXPECT_EQ(loaded->GetMainMesh(), object->GetMainMesh());
        loaded->Release();
    }
    object->Release();
    // The tick is shared by the whole program, so it is put back for the tests that follow.
    g_nGameTick = 0;
}

TEST_F(Generic, ASavedObjectCutShortAnywhereFailsItsLoad)
{
    CGeneric* object = Make("Three");
    object->SetVariant(3);
    object->SetPosition(CShort3(1, -2, 3), CByte3(4, 5, 6), 0);
    object->SetAnimFrame(0, 4);
    object->SetEffectSwitches(0x5A);
    const std::vector<uint8_t> bytes = SaveObject(object);
    // Tries each proper prefix, from one byte up to one byte short of the whole. A cut must give
    // null, not a half-filled object.
    for (size_t cut = 1; cut < bytes.size(); ++cut)
    {
        CGeneric* loaded = LoadObject(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut)));
        EXPECT_EQ(loaded, nullptr) << cut;
        if (loaded != nullptr)
            loaded->Release();
    }
    // The uncut bytes still load, so the failures above come from the cutting and not from the
    // form itself.
    CGeneric* whole = LoadObject(bytes);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetEffectSwitches(), 0x5A);
    whole->Release();
    object->Release();
}

TEST_F(Generic, LevelObjectsStartWithOneReference)
{
    CGeneric* object = Make("Thing");
    // Two more references make the saved count 3, which an ordinary load restores as it stands.
    object->AddRef();
    object->AddRef();
    const std::vector<uint8_t> bytes = SaveObject(object);
    CGeneric* kept = LoadObject(bytes);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetRefCount(), 3);
    CW::SetReadingLevelObjects(true);
    CGeneric* fresh = LoadObject(bytes);
    // The switch is shared by the whole program, so it is turned back before the assertion, which
    // could leave the test early.
    CW::SetReadingLevelObjects(false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetRefCount(), 1);
    fresh->Release();
    // Both still count 3 references, so a single release would not destroy them; the test deletes
    // them directly.
    delete kept;
    delete object;
}

TEST_F(Generic, LoadFailsWithoutRecordMainMeshOrSoundSet)
{
    // Slot 15 names "Thing", which is no sound set. Creating the object still succeeds; the load
    // is what refuses it.
    CGeneric* voiced = Make("Voiced");
    EXPECT_EQ(LoadObject(SaveObject(voiced)), nullptr);
    voiced->Release();

    CGeneric* thing = Make("Thing");
    const std::vector<uint8_t> bytes = SaveObject(thing);
    thing->Release();
    const int32_t before = CGeneric::GetInstanceCount();
    // The same saved bytes meet two changed tables: first "Thing" exists but its main mesh does
    // not, then there is no record of that name at all.
    partest::LoadText("category type 5\nrecord \"Thing\" size 23 @0 1 @1 \"Missing\"\n");
    EXPECT_EQ(LoadObject(bytes), nullptr);
    partest::LoadText("category type 5\nrecord \"Other\" size 23 @0 1 @1 \"M1\"\n");
    EXPECT_EQ(LoadObject(bytes), nullptr);
    // A load that fails midway must destroy the object it began and give back its meshes.
    EXPECT_EQ(CGeneric::GetInstanceCount(), before);
    EXPECT_EQ(m_meshes.References("M1"), 0);
}

TEST_F(Generic, TypeIndexPastItsCategoryReloadsAsRecordZero)
{
    CGeneric* three = Make("Three");
    // "Three" is the second record of its category, index 1, and the new table has index 0 alone.
    // The table changes before the save, so the object is saved with an index past the end and
    // comes back as "First".
    partest::LoadText("category type 5\nrecord \"First\" size 23 @0 1 @1 \"M2\"\n");
    const std::vector<uint8_t> bytes = SaveObject(three);
    CGeneric* loaded = LoadObject(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTypeId(), 0);
    loaded->Release();
    three->Release();
}

TEST_F(Generic, DestroySpawnsTheDeathEffectAndTheRemainsWhereTheObjectStood)
{
    CW* world = AddWorld(0);
    CGeneric* tower = CreateGameObject(FindRecordByName("Tower"), nullptr, 1, 0);
    ASSERT_NE(tower, nullptr);
    tower->CreatePos(10, 12, 0, 64, 0, 1);
    ASSERT_TRUE(tower->IsPlaced());
    // The 30 passed here is the overkill that reaches the remains: 100 hit points less 30 leaves
    // the 70 checked below.
    EXPECT_EQ(tower->Destroy(30), 1);
    EXPECT_FALSE(tower->IsPlaced());
    // The tower has left the map, so the two objects are the death effect and then the remains;
    // the lookups below rely on that order.
    ASSERT_EQ(world->GetGridObjectCount(), 2);
    auto* boom = dynamic_cast<CExpl*>(world->GetGridObject(0));
    ASSERT_NE(boom, nullptr);
    EXPECT_EQ(boom->GetTraceTag(), 1362);
    // The test's own reference keeps the tower alive, and it still knows its last position after
    // leaving the map.
    EXPECT_EQ(boom->GetPosition(), tower->GetPosition());
    EXPECT_EQ(boom->GetDirection().x, 64);
    auto* rubble = dynamic_cast<CPassive*>(world->GetGridObject(1));
    ASSERT_NE(rubble, nullptr);
    EXPECT_EQ(rubble->GetCellX(), 10);
    EXPECT_EQ(rubble->GetCellY(), 12);
    EXPECT_EQ(rubble->GetAlpha(), 64);
    // The remains take the overkill as damage of the first kind.
    EXPECT_EQ(rubble->GetHitPoints(), 70);
    tower->Release();

    // A death effect of another class starts an explosion sequence, which is not placed.
    CGeneric* ash = CreateGameObject(FindRecordByName("Ash"), nullptr, 1, 0);
    ash->CreatePos(3, 3, 0, 0, 0, 1);
    EXPECT_EQ(ash->KillWithEffect(0), 1);
    EXPECT_FALSE(ash->IsActive());
    // The two objects are still those of the tower: "Ash" names no remains, and its effect adds
    // nothing to the map.
    EXPECT_EQ(world->GetGridObjectCount(), 2);
    ash->Release();
}

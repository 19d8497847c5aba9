/*
 * Tests how game objects are made from parameter records, and how type ids, research ids and
 * script modules are looked up, shared and streamed. The set-up loads a text database with one
 * record for each game class, named after its class id, so a test can go from a class id to a type
 * id to a live object. Scripted units also need a module, which is picked by an id built from
 * owner and role and comes from a data file or from the built-in scripts. Several tests compare
 * instance, reference or module counts, so a refused or released object must leave nothing behind.
 */
#include "objects/ObjectCreation.h"

#include "core/CTranslationTable.h"

#include "objects/CExpl.h"
#include "objects/CExplosionSequence.h"
#include "objects/CMoveable.h"
#include "objects/ClassIds.h"
#include "objects/TypeIdStreams.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

using partest::Bytes;
using partest::ByteStream;

namespace
{

// Every game-object class of the registry (class id 0x80000000 carries no CGeneric bit but is made without type).
constexpr uint32_t kGameClasses[] = {
    0x1,        0x11,       0x21,      0x111,      0x411,      0x80111,    0x40111,   0x100111, 0x1040211,
    0x14040211, 0x1011,     0x20111,   0x1040111,  0x44040211, 0x4300111,  0x8300111, 0x221,    0x2040111,
    0x2040211,  0x34040211, 0x10421,   0x11300111, 0x1300111,  0x40211,    0x211,     0x821,    0x8040211,
    0x10111,    0x10211,    0x2300111, 0x300111,   0x421,      0x121,      0x4040211, 0x1021,   0x1080411,
    0x40411,    0x1020411,  0x20411,   0x80411,    0x10411,    0x80000000,
};

// A game object whose owner always refuses it.
class Refuser : public CGeneric
{
public:
    // The low bit is set as in the other game classes, so creation gets as far as the owner step.
    // The zero that SetPlayer returns is what makes that step fail.
    static constexpr uint32_t ClassId = 0x40000001;
    uint32_t GetClassId() const override { return ClassId; }
    int32_t SetPlayer(CPlayer*) override { return 0; }
};

// Builds the database text in memory. The order matters: class 0x1 is written first, so its record
// C1 gets type id 0, and the type id stream test relies on that.
std::string ClassRecords()
{
    // In a record line, @n gives the value at field n. Field 0 holds the class id and field 1 the
    // mesh name, here M1 from the mesh cache of the base fixture.
    std::string text = "category type 5\n";
    for (uint32_t classId : kGameClasses)
    {
        // Units name their animation record.
        if (IsA(classId, ClassIds::Moveable))
            text += StrFormat("record \"C%X\" size 181 @0 0x%X @1 \"M1\" @109 \"Anim\"\n", classId, classId).c_str();
        else
            text += StrFormat("record \"C%X\" size 2 @0 0x%X @1 \"M1\"\n", classId, classId).c_str();
    }
    // Player has a class that is registered but is no game object, so its type must be refused.
    // Refuser leads to the class above, whose owner step fails.
    text += "record \"Player\" size 2 @0 0x402 @1 \"M1\"\nrecord \"Refuser\" size 2 @0 0x40000001 @1 \"M1\"\n";
    // Walker shares class 0x300111 with record C300111 but has a 1 in field 92. That one value
    // gives it another script role, 1 instead of 0, and another script kind, 2 instead of 1.
    text += "record \"Walker\" size 135 @0 0x300111 @1 \"M1\" @92 1 @109 \"Anim\"\n";
    // The 77 in field 123 selects the name list whose texts are keyed translateName77_0,
    // translateName77_1 and so on.
    text += "record \"Named\" size 135 @0 0x300111 @1 \"M1\" @109 \"Anim\" @123 77\n";
    // NoAnim points at an animation record that is not in the text, while Anim is the one the
    // other units refer to.
    text += "record \"NoAnim\" size 135 @0 0x300111 @1 \"M1\" @109 \"Missing\"\nrecord \"Anim\" size 1\n";
    // Research entries are numbered from 0 with the null one counted: Steel is 0, the nameless
    // entry is 1 and Iron is 2. The nameless entry cannot be found again by name after it was
    // written.
    text += "category type 5\nresearch grow 0\nentry \"Steel\"\nentry null\nentry \"Iron\"\n";
    return text;
}

// Uses the same %X format as the record names, upper case and without leading zeros, so 0x111
// gives C111. The two formats must change together, or the lookups stop finding their records.
int32_t TypeOf(uint32_t classId)
{
    return FindRecordByName(StrFormat("C%X", classId));
}

// Builds the id under which a unit script is looked up: a fixed start, then the owner in byte 14
// and the role in byte 15. Owner 1 is the computer's variant; owner 0 serves human players and
// units without an owner.
CGuid UnitScriptId(uint8_t owner, uint8_t role)
{
    uint8_t bytes[16] = {0xEA, 0xEA, 0xEA, 0xEA, 0, 9, 0, 9};
    bytes[14] = owner;
    bytes[15] = role;
    return CGuid::FromBytes(bytes);
}

} // namespace

class ObjectCreation : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The base set-up registers the program's own classes. This extra one has to be added
        // here, before a test asks for an object of the Refuser record.
        CClassRegistry::Program().Register(CClassInfo::For<Refuser>(Refuser::ClassId));
        partest::LoadText(ClassRecords());
    }
};

TEST_F(ObjectCreation, EveryGameObjectClassIsMadeFromItsType)
{
    for (uint32_t classId : kGameClasses)
    {
        // The third argument is 0, so no unit script is asked for. There are no script files or
        // built-in scripts in this test, and with a 1 here the scripted units would be refused.
        CGeneric* object = CreateGameObject(TypeOf(classId), nullptr, 0, 0);
        ASSERT_NE(object, nullptr) << std::hex << classId;
        EXPECT_EQ(object->GetClassId(), classId);
        EXPECT_EQ(object->GetTypeId(), TypeOf(classId));
        EXPECT_TRUE(object->IsActive());
        object->Release();
    }
    // Counted after the loop has released its objects. The refused types below must bring the
    // count back to this value, even if an object was briefly made for one of them.
    const int32_t before = CGeneric::GetInstanceCount();
    // Types of classes that are no game objects, and ids that name no record, make nothing.
    for (int32_t typeId : {FindRecordByName("Player"), -1, 0x00000FFF, 0x7FFF0000})
        EXPECT_EQ(CreateObjectOfType(typeId), nullptr) << typeId;
    EXPECT_EQ(CGeneric::GetInstanceCount(), before);
}

TEST_F(ObjectCreation, FailedStepsReleaseTheObject)
{
    // A unit type whose animation record does not exist is refused.
    EXPECT_EQ(CreateObjectOfType(FindRecordByName("NoAnim")), nullptr);
    AddWorld(0);
    CPlayer* human = AddPlayer(0, CGamePlayer::ControlHuman, 0);
    // Taken after the world and the player exist, so that any difference at the end comes from the
    // two refused creations.
    const int32_t before = CGeneric::GetInstanceCount();
    EXPECT_EQ(CreateGameObject(FindRecordByName("Refuser"), human, 0, 0), nullptr);
    // A scripted unit whose unit script does not exist.
    EXPECT_EQ(CreateGameObject(TypeOf(ClassIds::Harvester), human, 1, 0), nullptr);
    EXPECT_EQ(CGeneric::GetInstanceCount(), before);
    // The refused objects used mesh M1. A count of 0 shows that their hold on the mesh went with
    // them, not just the objects themselves.
    EXPECT_EQ(m_meshes.References("M1"), 0);
}

// Checks both ways to a script id: from the class id and kind read out of the type's record, and
// from a finished object. The two must agree for the same type and owner flag.
TEST_F(ObjectCreation, UnitScriptsAreChosenByRoleAndOwner)
{
    struct Case
    {
        const char* type;
        // The flag runs opposite to the owner byte of the id: 0 selects owner 1 and 1 selects
        // owner 0. The first two cases show this for one and the same type.
        int32_t ownerSet;
        uint8_t owner;
        uint8_t role;
    } const cases[] = {
        {"C2300111", 0, 1, 4},  {"C2300111", 1, 0, 4}, {"C1300111", 1, 0, 2},
        {"C11300111", 1, 0, 3}, {"C4300111", 1, 0, 6}, {"C300111", 1, 0, 0},
        {"Walker", 1, 0, 1},    {"C8300111", 1, 0, 0}, {"C100111", 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The class id alone does not settle the role. C300111 and Walker have the same class, but
        // the kind read from the record leads to role 0 for the first and role 1 for the second.
        int32_t moveableKind = 0;
        const uint32_t classId = GetTypeClassAndScriptBit(FindRecordByName(c.type), moveableKind);
        CGuid id;
        SelectUnitScript(classId, moveableKind, id, c.ownerSet);
        EXPECT_EQ(id, UnitScriptId(c.owner, c.role));
        CGeneric* object = CreateObjectOfType(FindRecordByName(c.type));
        SelectUnitScriptFor(object, id, c.ownerSet);
        EXPECT_EQ(id, UnitScriptId(c.owner, c.role));
        object->Release();
    }
}

TEST_F(ObjectCreation, ScriptedUnitsTakeTheirScriptByOwner)
{
    AddWorld(0);
    CPlayer* computer = AddPlayer(2, CGamePlayer::ControlComputer, 0);
    CPlayer* human = AddPlayer(0, CGamePlayer::ControlHuman, 0);
    // Both files have role 4 and differ in the owner byte. The computer's unit must load the
    // first, while the human's unit and the one without an owner share the second.
    AddScriptFile("Scripts\\Units\\HarvesterAI.kco", UnitScriptId(1, 4), 4);
    AddScriptFile("Scripts\\Units\\Harvester.kco", UnitScriptId(0, 4), 4);
    auto* ai = dynamic_cast<CScriptedActive*>(CreateGameObject(TypeOf(ClassIds::Harvester), computer, 1, 0));
    auto* own = dynamic_cast<CScriptedActive*>(CreateGameObject(TypeOf(ClassIds::Harvester), human, 1, 0));
    auto* free = dynamic_cast<CScriptedActive*>(CreateGameObject(TypeOf(ClassIds::Harvester), nullptr, 1, 0));
    ASSERT_TRUE(ai != nullptr && own != nullptr && free != nullptr);
    EXPECT_STREQ(ai->GetScript()->GetFileName(), "Scripts\\Units\\HarvesterAI.kco");
    EXPECT_EQ(own->GetScript(), free->GetScript());
    // Three units use two modules. The human's and the ownerless unit hold the same one, so its
    // count is 2 and the number of loaded modules stays at 2 rather than 3.
    EXPECT_EQ(own->GetScript()->GetRefCount(), 2);
    EXPECT_EQ(ai->GetPlayer(), computer);
    EXPECT_EQ(CCompiledScript::GetLoadedCount(), 2);
    ai->Release();
    own->Release();
    free->Release();
    // A module is unloaded when its last unit lets go of it, so releasing the three units must
    // leave none loaded.
    EXPECT_EQ(CCompiledScript::GetLoadedCount(), 0);

    CRecord16Array listed;
    AddScriptFile("Scripts\\Units\\Walker.kco", CGuid(), 2);
    // This file sits in the script folder and has the right ending, but it holds plain database
    // text. The list must leave it out, which gives 3 entries for 4 files.
    partest::DatabaseFixture::AddFile("Scripts\\Units\\Junk.kco", "category type 1\n", 9);
    ListUnitScripts(listed);
    ASSERT_EQ(listed.GetSize(), 3);
    EXPECT_EQ(listed.Find(UnitScriptId(1, 4)) >= 0, true);
    EXPECT_EQ(listed.Find(CGuid()) >= 0, true);
}

TEST_F(ObjectCreation, UnitsWithoutCompiledScriptsTakeTheBuiltInOnes)
{
    AddWorld(0);
    CPlayer* human = AddPlayer(0, CGamePlayer::ControlHuman, 0);
    // With the built-in scripts registered, a unit can be made although no compiled file is
    // present. GetNative tells the two apart: it is set for a built-in script and null for a
    // compiled one.
    RegisterDefaultUnitScripts();
    auto* unit = dynamic_cast<CScriptedActive*>(CreateGameObject(TypeOf(ClassIds::Moveable), human, 1, 0));
    auto* other = dynamic_cast<CScriptedActive*>(CreateGameObject(FindRecordByName("Walker"), human, 1, 0));
    ASSERT_TRUE(unit != nullptr && other != nullptr);
    ASSERT_NE(unit->GetScript()->GetNative(), nullptr);
    EXPECT_EQ(unit->GetScript()->GetFileId(), UnitScriptId(0, 0));
    EXPECT_EQ(other->GetScript()->GetFileId(), UnitScriptId(0, 1));
    // Fitting depends on the role and not on the owner. The plain unit has role 0, so it accepts
    // the computer's variant of that role but refuses role 1, which belongs to Walker.
    EXPECT_TRUE(ScriptFitsObject(unit, UnitScriptId(1, 0)));
    EXPECT_FALSE(ScriptFitsObject(unit, UnitScriptId(1, 1)));
    EXPECT_TRUE(ScriptFitsObject(other, UnitScriptId(0, 1)));
    // A compiled module of the same id in the data takes precedence.
    AddScriptFile("Scripts\\Units\\Unit.kco", UnitScriptId(0, 0), 1);
    auto* compiled = dynamic_cast<CScriptedActive*>(CreateGameObject(TypeOf(ClassIds::Moveable), human, 1, 0));
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->GetScript()->GetNative(), nullptr);
    compiled->Release();
    unit->Release();
    other->Release();
    // The units that hold built-in scripts are released before the scripts are unregistered. After
    // that Walker has no script left, since the one compiled file in the data is for role 0, and
    // its creation fails.
    UnregisterDefaultUnitScripts();
    EXPECT_EQ(CreateGameObject(FindRecordByName("Walker"), human, 1, 0), nullptr);
}

TEST_F(ObjectCreation, NewUnitsTakeTheirNamesInTurnFromTheirOwnersList)
{
    AddWorld(0);
    CPlayer* human = AddPlayer(0, CGamePlayer::ControlHuman, 0);
    CPlayer* computer = AddPlayer(2, CGamePlayer::ControlComputer, 0);
    RegisterDefaultUnitScripts();
    CTranslationTable& texts = CTranslationTable::Get();
    // The number after the underscore counts from 0, and a list ends at the first key without a
    // text. With two names set, the third unit of one owner gets the first name again.
    texts.Set("translateName77_0", CWStr(u"Ada"));
    texts.Set("translateName77_1", CWStr(u"Bran"));
    // Each side counts on its own; the list wraps after its last name; ownerless units stay unnamed.
    struct Case
    {
        CPlayer* owner;
        const char16_t* name;
    } const cases[] = {{human, u"Ada"}, {human, u"Bran"}, {computer, u"Ada"}, {human, u"Ada"}, {nullptr, u""}};
    // The order of the cases matters because the counters carry on from unit to unit. Human units
    // get Ada, Bran and then Ada again, and the computer's unit in between does not move that
    // count. Releasing a unit does not give its name back.
    for (const Case& c : cases)
    {
        auto* unit = dynamic_cast<CScriptedActive*>(CreateGameObject(FindRecordByName("Named"), c.owner, 1, 0));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetName(), CWStr(c.name));
        unit->Release();
    }
    // A list without names leaves the unit unnamed.
    auto* plain = dynamic_cast<CScriptedActive*>(CreateGameObject(FindRecordByName("Walker"), human, 1, 0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetName().GetLength(), 0);
    plain->Release();
    UnregisterDefaultUnitScripts();
}

TEST_F(ObjectCreation, EffectsOfNoTypeMakeNothing)
{
    AddWorld(0);
    const CShort3 at(0x1080, 0x1080, 0);
    const CByte3 facing(0, 0, 0);
    const int32_t before = CGeneric::GetInstanceCount();
    EXPECT_EQ(CExpl::MakeOfType(-1, 1, at, facing, 1), nullptr);
    EXPECT_EQ(C1020411::MakeOfType(-1, 1, at, facing, 1), nullptr);
    // This type can be made as an object in other tests, so the refusal here comes from its class
    // not being an explosion. The next line does the same with an explosion type that is not of
    // the more specific class.
    EXPECT_EQ(CExpl::MakeOfType(TypeOf(ClassIds::Harvester), 1, at, facing, 1), nullptr);
    EXPECT_EQ(C1020411::MakeOfType(TypeOf(ClassIds::Expl), 1, at, facing, 1), nullptr);
    EXPECT_EQ(CGeneric::GetInstanceCount(), before);
    CExpl* plain = CExpl::MakeOfType(TypeOf(ClassIds::Expl), 7, at, facing, 1);
    C1020411* bound = C1020411::MakeOfType(TypeOf(ClassIds::C1020411), 8, at, facing, 1);
    ASSERT_TRUE(plain != nullptr && bound != nullptr);
    // The second argument comes back as the trace tag.
    EXPECT_EQ(plain->GetTraceTag(), 7);
    EXPECT_EQ(bound->GetClassId(), ClassIds::C1020411);
    plain->Release();
    bound->Release();
}

// Here the ids do not follow the owner and role pattern, so the answer has to come from the kind
// word in the script file's header.
TEST_F(ObjectCreation, ScriptsFitTheirClassByKind)
{
    struct Case
    {
        const char* type;
        // Written into the file header by AddScriptFile. The classes accept different kinds:
        // 0x300111 takes 1, or 2 when its record is Walker, while 0x2300111 takes 4 and 0x20111
        // takes 8. Class 0x111 refuses kind 1.
        uint32_t kind;
        bool fits;
    } const cases[] = {
        {"C2300111", 4, true},  {"C2300111", 3, false}, {"C20111", 8, true},   {"C1300111", 3, true},
        {"C11300111", 5, true}, {"C300111", 1, true},   {"C300111", 2, false}, {"Walker", 2, true},
        {"C4300111", 1, true},  {"C8300111", 1, true},  {"C111", 1, false},
    };
    uint8_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The counter goes into the id and into the file name, so the cases never share a module
        // even though all their files stay in the data until the test ends.
        uint8_t bytes[16] = {0x5C, ++n};
        const CGuid id = CGuid::FromBytes(bytes);
        AddScriptFile("Scripts\\Units\\S" + std::to_string(n) + ".kco", id, c.kind);
        CGeneric* object = CreateObjectOfType(FindRecordByName(c.type));
        EXPECT_EQ(ScriptFitsObject(object, id), c.fits);
        EXPECT_FALSE(ScriptFitsObject(nullptr, id));
        // No file was added under this id, so it fits nothing, just as a null object fits no
        // script.
        EXPECT_FALSE(ScriptFitsObject(object, UnitScriptId(7, 7)));
        object->Release();
    }
}

// A type id is streamed as the length and text of its record name, not as a number. The id is
// looked up again on reading, and no type is written as length 0.
TEST_F(ObjectCreation, TypeIdsTravelAsRecordNames)
{
    const int32_t walker = FindRecordByName("Walker");
    const std::vector<uint8_t> bytes = partest::Written(
        [walker](CStream& stream)
        {
            WriteTypeIdAsName(stream, walker);
            WriteTypeIdAsName(stream, -1);
            // An index past the category's records writes record 0; a category that does not exist, nothing.
            WriteTypeIdAsName(stream, walker | 0x7F00);
            WriteTypeIdAsName(stream, 0x3FFF0000);
        });
    Bytes expected;
    // One entry for each call above: the name, length 0 for -1, the name of record 0 for the index
    // that is too high, and length 0 for the unknown category.
    expected.Text("Walker").Int(0).Text("C1").Int(0);
    EXPECT_EQ(bytes, expected.Get());

    ByteStream stream(bytes);
    // Starts at a value that none of the reads should give, so a read that left the variable alone
    // would be noticed. The other read tests use 7 in the same way.
    int32_t id = 5;
    // The third value reads back as 0 because C1 is the first record of the first category. 0 is
    // therefore a real type, and -1 is the value for none.
    for (int32_t wanted : {walker, -1, 0, -1})
    {
        ReadTypeIdByName(*stream, id);
        EXPECT_EQ(id, wanted);
    }
    EXPECT_TRUE(stream->IsGood());
}

TEST_F(ObjectCreation, RememberedTypeNamesReadAsTheDatabaseAnswersThemAndAreForgottenWithTheirScope)
{
    const std::string longName(140, 'W');
    // The list has direct repeats, a change of letter case, a missing name asked for twice and a
    // name of 140 characters. With or without a remembered answer, the result must be what the
    // database gives.
    const char* names[] = {"Walker", "Walker", "walker", "Nobody", "Nobody", "C1", longName.c_str(), longName.c_str(),
                           "Walker"};
    Bytes bytes;
    for (const char* name : names)
        bytes.Text(name);
    bytes.Int(0).Text("Walker");
    ByteStream stream(bytes.Get());
    {
        const CTypeNameMemo outer;
        {
            // Scopes can be nested. Ending this inner one must not disturb reading under the outer
            // one.
            const CTypeNameMemo inner;
            for (const char* name : names)
            {
                int32_t id = 7;
                ReadTypeIdByName(*stream, id);
                EXPECT_EQ(id, FindRecordByName(name)) << name;
            }
        }
        // The outer scope still remembers; length 0 is no type.
        int32_t none = 7;
        ReadTypeIdByName(*stream, none);
        EXPECT_EQ(none, -1);
    }
    // Out of every scope the database answers again.
    CParamDatabase::Instance().Empty();
    int32_t id = 7;
    ReadTypeIdByName(*stream, id);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(stream->IsGood());
}

// Under a memo a name is taken as the remembered one only when it is that name whole: the same bytes at the same
// length, wherever the stream's buffer ends. A name that holds the remembered one and then a zero byte reads as
// the text up to that byte, as without a memo; a name cut short by the end of the data reads as no type.
TEST_F(ObjectCreation, RememberedTypeNamesMatchOnlyWholeNames)
{
    using namespace std::string_view_literals;
    // Each entry takes 10 bytes, 4 for the length and 6 for the text, so sixty of them cover 600
    // bytes and place the same name at many different offsets.
    std::vector<std::string_view> names(60, "Walker"sv);
    // The sv suffix keeps zero bytes inside the names, which a plain C string would cut off. The
    // variants are longer than Walker, or as long with another last letter, and Walker returns in
    // between.
    for (std::string_view name : {"Walker\0x"sv, "WalkerX"sv, "Walkes"sv, "Walker"sv, "C1"sv, "Walker"sv, "C1\0"sv})
        names.push_back(name);
    Bytes bytes;
    for (std::string_view name : names)
        bytes.Text(name);
    // Announces six bytes but supplies three that match the start of the remembered name, so the
    // read runs out of data in the middle of it.
    bytes.Int(6).Raw({'W', 'a', 'l'});
    ByteStream stream(bytes.Get());
    const CTypeNameMemo memo;
    for (size_t i = 0; i < names.size(); ++i)
    {
        int32_t id = 7;
        ReadTypeIdByName(*stream, id);
        // What the database answers for the name as text, up to its first zero byte.
        EXPECT_EQ(id, FindRecordByName(std::string(names[i]).c_str())) << i;
        EXPECT_TRUE(stream->IsGood()) << i;
    }
    int32_t cut = 7;
    ReadTypeIdByName(*stream, cut);
    EXPECT_EQ(cut, -1);
    EXPECT_FALSE(stream->IsGood());
}

// Longer remembered names are compared whole too: names of one length that differ only in their first, a middle or
// their last byte, at lengths around the compare's eight-byte steps, each read against a name met just before.
TEST_F(ObjectCreation, RememberedLongTypeNamesMatchOnlyWholeNames)
{
    std::string records = "category type 9\n";
    // The lengths are 8, 13, 16 and 17: whole steps of eight bytes, and steps with 5 or 1 bytes
    // left over. LongTypfNameA differs in its eighth byte, the last one of the first step.
    for (const char* name : {"LongTypeNameA", "LongTypeNameB", "MongTypeNameA", "LongTypfNameA", "EightChr", "EightChs",
                             "SixteenCharsName", "SixteenCharsNamf", "SixteenCharsName7"})
        records += std::string("record \"") + name + "\" size 2 @0 0x1 @1 \"M1\"\n";
    partest::LoadText(records);
    // Each variant follows a name it could be mistaken for, so the remembered name is a near match
    // at the moment of comparison.
    const char* names[] = {"LongTypeNameA",    "LongTypeNameA",    "LongTypeNameB",    "LongTypeNameA",
                           "MongTypeNameA",    "LongTypeNameA",    "LongTypfNameA",    "EightChr",
                           "EightChs",         "EightChr",         "SixteenCharsName", "SixteenCharsNamf",
                           "SixteenCharsName", "SixteenCharsName7", "SixteenCharsName"};
    Bytes bytes;
    for (const char* name : names)
        bytes.Text(name);
    ByteStream stream(bytes.Get());
    const CTypeNameMemo memo;
    std::set<int32_t> ids;
    for (const char* name : names)
    {
        int32_t id = 7;
        ReadTypeIdByName(*stream, id);
        EXPECT_EQ(id, FindRecordByName(name)) << name;
        EXPECT_NE(id, -1) << name;
        ids.insert(id);
    }
    // The fifteen reads use nine different names. Nine different ids show that no name was given
    // the id of another.
    EXPECT_EQ(ids.size(), 9u);
    EXPECT_TRUE(stream->IsGood());
}

TEST_F(ObjectCreation, DamagedNamesAndCountsReadAsNothing)
{
    struct Case
    {
        Bytes bytes;
        // Selects the reader: true for an array of type ids, false for a single name.
        bool array;
    };
    // Covers a negative length, a huge length, a length beyond the data, a negative count and a
    // count of a million followed by one name. In all five cases the stream must end up bad.
    const Case cases[] = {
        {Bytes().Int(-4), false}, {Bytes().Int(0x7FFFFFFF).Text("x"), false},  {Bytes().Int(6).Raw({'W', 'a'}), false},
        {Bytes().Int(-1), true},  {Bytes().Int(1000000).Text("Walker"), true},
    };
    for (const Case& c : cases)
    {
        ByteStream stream(c.bytes.Get());
        if (c.array)
        {
            CIntArray ids;
            // The entry put in beforehand shows that a failed read empties the array. The capacity
            // of 0 checked below means that its storage is given up as well.
            ids.Add(7);
            ReadTypeIdArray(*stream, ids);
            EXPECT_EQ(ids.GetSize(), 0);
            EXPECT_EQ(ids.GetCapacity(), 0);
        }
        else
        {
            int32_t id = 7;
            ReadTypeIdByName(*stream, id);
            EXPECT_EQ(id, -1);
        }
        EXPECT_FALSE(stream->IsGood());
    }
    // Length 0 is no type without asking the database; unknown names read as -1 and leave the stream good.
    CParamDatabase::Instance().Empty();
    ByteStream none(Bytes().Int(0).Get());
    int32_t noType = 7;
    ReadTypeIdByName(*none, noType);
    EXPECT_EQ(noType, -1);
    partest::LoadText(ClassRecords());
    ByteStream unknown(Bytes().Text("Nobody").Get());
    int32_t id = 7;
    ReadTypeIdByName(*unknown, id);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(unknown->IsGood());
}

TEST_F(ObjectCreation, IdArraysRoundTrip)
{
    CIntArray types;
    for (int32_t id : {FindRecordByName("Walker"), -1, TypeOf(0x111)})
        types.Add(id);
    CIntArray research;
    for (int32_t id : {2, 0, 1, 9, -1})
        research.Add(id);
    // Both arrays share one stream, so the second reads correctly only if the first consumed
    // exactly its own bytes.
    ByteStream stream(partest::Written(
        [&](CStream& out)
        {
            WriteTypeIdArray(out, types);
            WriteResearchIdArray(out, research);
        }));
    CIntArray readTypes;
    CIntArray readResearch;
    ReadTypeIdArray(*stream, readTypes);
    ReadResearchIdArray(*stream, readResearch);
    EXPECT_EQ(std::vector<int32_t>(readTypes.begin(), readTypes.end()),
              std::vector<int32_t>(types.begin(), types.end()));
    // Entry 1 has no name, 9 and -1 no entry: all read back as -1.
    EXPECT_EQ(std::vector<int32_t>(readResearch.begin(), readResearch.end()), (std::vector<int32_t>{2, 0, -1, -1, -1}));
}

TEST_F(ObjectCreation, RegistryHoldsEveryClassOfTheProgram)
{
    // Classes with bit 0x2 instead of 0x1, none of them game objects. These 10 and the 42 game
    // classes make the 52 expected below; a newly listed class changes that sum.
    const uint32_t others[] = {0x102, 0x2002, 0x4002, 0x1002, 0x402, 0x802, 0x202, 0x8002, 0x20002, 0x10002};
    int32_t registered = 0;
    for (uint32_t classId : kGameClasses)
        registered += CClassRegistry::Program().IsRegistered(classId) ? 1 : 0;
    for (uint32_t classId : others)
        registered += CClassRegistry::Program().IsRegistered(classId) ? 1 : 0;
    EXPECT_EQ(registered, 52);
    CSerializable* moveable = CClassRegistry::Program().CreateObjectById(ClassIds::Moveable);
    EXPECT_NE(dynamic_cast<CMoveable*>(moveable), nullptr);
    CClassRegistry::Program().ReleaseObject(moveable);
    // Bit 0x2 is common to the ten other classes, but on its own it is no class that can be made.
    // The same goes for id 0.
    EXPECT_EQ(CClassRegistry::Program().CreateObjectById(0x2), nullptr);
    EXPECT_EQ(CClassRegistry::Program().CreateObjectById(0), nullptr);
    EXPECT_EQ(GetParamRecord(0x00000FFF), nullptr);
    EXPECT_EQ(GetParamValues(0x7FFF0000), nullptr);
}

TEST_F(ObjectCreation, ScriptModulesAreSharedPerFile)
{
    uint8_t bytes[16] = {0x77};
    AddScriptFile("Scripts\\One.kco", CGuid::FromBytes(bytes), 1);
    partest::DatabaseFixture::AddFile("Scripts\\NotAScript.kco", "category type 1\n", 8);
    EXPECT_EQ(CCompiledScript::IsScriptFile("Scripts\\One.kco"), 1);
    EXPECT_EQ(CCompiledScript::IsScriptFile("Scripts\\NotAScript.kco"), 0);
    EXPECT_EQ(CCompiledScript::IsScriptFile("Scripts\\Missing.kco"), 0);
    // The name differs from the stored one in letter case and still finds the file. The lookup by
    // file id then returns the same module and raises its count to 2.
    CCompiledScript* first = CCompiledScript::GetByFileName("scripts\\ONE.kco");
    CCompiledScript* second = CCompiledScript::GetByFileId(CGuid::FromBytes(bytes));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(CCompiledScript::GetByFileName("Scripts\\NotAScript.kco"), nullptr);
    // The first release only lowers the count, so the module stays loaded for the second holder.
    // The second release unloads it.
    CCompiledScript::Release(first);
    EXPECT_EQ(CCompiledScript::GetLoadedCount(), 1);
    CCompiledScript::Release(second);
    EXPECT_EQ(CCompiledScript::GetLoadedCount(), 0);
}

TEST_F(ObjectCreation, ExplosionSequenceKeepsWhatItWasStartedWith)
{
    AddWorld(2);
    auto* sequence = new CExplosionSequence();
    // A type without a record starts nothing, and the mask keeps its low 16 bits.
    EXPECT_EQ(sequence->Start(-1, nullptr, CShort3(1, 2, 3), CByte3(4, 5, 6), 0x10055), 0);
    // Start returned 0, yet the type, position, direction and mask it was given are all kept and
    // can be read back.
    EXPECT_EQ(sequence->GetTypeId(), -1);
    EXPECT_EQ(sequence->GetPosition(), CShort3(1, 2, 3));
    EXPECT_EQ(sequence->GetDirection(), CByte3(4, 5, 6));
    EXPECT_EQ(sequence->GetPlayerMask(), 0x55);
    sequence->Release();
}

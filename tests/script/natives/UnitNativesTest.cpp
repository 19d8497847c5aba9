// The natives by which scripts change single objects: hit points and regeneration, damage, killing and removal,
// experience, position, the current command, flags, owner and look, the unit's script and depots, with every report
// compared whole.
#include "core/CEntryHeader.h"
#include "core/CGuid.h"
#include "core/CMemoryStream.h"
#include "objects/CCommand.h"
#include "objects/CPassive.h"
#include "objects/CRPGCharacterData.h"
#include "objects/effects/CSmoke.h"
#include "objects/passive/C1040211.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/natives/GameObjectNativesFixture.h"
#include "tests/support/GuestNativeCalls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace unitnativestest
{
namespace
{

// Each test calls script natives as a script would, by class, name and parameter list, with raw
// 32-bit words whose first is the handle of the object acted on. It then reads the engine object
// directly to see what changed. Reports of refused calls arrive through the sink that the fixture
// installs and gather here in call order. Tests compare that list whole, so a missing, extra or
// reordered report fails as much as a wrong one. The list and the sink are global, so the fixture
// empties the one and sets the other anew for each test.
std::vector<std::string> g_unitReports;

// The sink is set as a plain function pointer, which is why the list it fills is a global and not
// a fixture member. The text is copied into a string, so the caller's buffer need not outlive the
// call.
void CollectUnitReport(const char* text)
{
    g_unitReports.emplace_back(text);
}

// Units of 200 hit points with resistances (kind 0, 1, 2) of 0, 20 and 100, or 0, 50 and 100 by kind; a unit type
// whose script parameter is 77; a teleport, a smoke; a depot category of two records.
constexpr const char* kUnitTypes = R"(
record "Plain" size 135 @0 0x300111 @1 "Long" @23 200 @33 77 @99 1 1 1 1 1 1 @109 "Poses"
record "Guarded" size 135 @0 0x300111 @1 "Long" @23 200 @25 20 @99 1 1 1 1 1 1 @109 "Poses"
record "Walled" size 135 @0 0x300111 @1 "Long" @23 200 @25 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Warded" size 135 @0 0x300111 @1 "Long" @23 200 @25 0 50 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Teleport" size 40 @0 0x1040211 @1 "M1" @33 11
record "Puffs" size 46 @0 0x80411 @1 "M1" @37 9 9 9 @40 2 @41 5 5 5
category type 5
record "Depot" size 50 @0 0x211 @1 "M1"
record "HumanDepot" size 50 @0 0x211 @1 "M1"
)";

// A unit script that records the script commands it receives.
class CRecordingScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 1; }
    // Claims commands 3 and 4, the two that SetUnitScriptSwapsTheModuleByPlainName expects when
    // modules change: 4 for the one being left, 3 for the one taking over.
    bool HasCommand(int32_t command) const override { return command == 3 || command == 4; }
    int32_t RunCommand(CScriptInstance&, int32_t command, const int32_t*, int32_t) override
    {
        // Recorded without a filter, so a second or unexpected command would show up in the
        // comparison of the whole list.
        commands.push_back(command);
        return 0;
    }
    std::vector<int32_t> commands;
};

// The two ids differ in the fifth byte alone; the eleven bytes not written are zero by the rules
// of aggregate initialization.
const uint8_t kFirstScriptId[16] = {0x55, 0x4E, 0x49, 0x54, 1};
const uint8_t kSecondScriptId[16] = {0x55, 0x4E, 0x49, 0x54, 2};

// Adds the extra types, the report sink and a guest memory to the shared game fixture, with
// helpers that turn a test's values into the words a native takes.
class UnitNatives : public gonbtest::UnitNativesGame
{
protected:
    void SetUp() override
    {
        // The base comes first because the types are loaded into the game it sets up. The sink is
        // installed last, so nothing reported during the set-up gets into a test's list.
        UnitNativesGame::SetUp();
        partest::LoadText(std::string(gonbtest::kGameTypes) + kUnitTypes);
        g_unitReports.clear();
        SetScriptReportSink(&CollectUnitReport);
    }
    void TearDown() override
    {
        // Taken off before the base tears the game down, so reports raised meanwhile are not
        // collected.
        SetScriptReportSink(nullptr);
        UnitNativesGame::TearDown();
    }

    // The handle leads the arguments but does not appear in the parameter list: AddHP is looked up
    // with "int" and called with two words. The class matters as well, because the same name may
    // be bound for several classes.
    uint32_t Native(const char* name, const char* parameters, std::vector<uint32_t> arguments,
                    const char* className = "ScriptUnit")
    {
        return testsupport::CallNativeAt(m_memory, testsupport::NativeIndex(className, name, parameters),
                                         std::move(arguments));
    }
    // Answers the guest address of the text, which is the form in which natives take strings.
    // Tests pass the word 0 where they want a null text.
    uint32_t Text(const char* text) { return testsupport::GuestText(m_memory, text); }
    // The conversion keeps the bits, so -1 travels as 0xFFFFFFFF and the native reads it back as
    // -1.
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
    static uint32_t Of(CPlayer* player) { return CScriptHandles::Global().HandleOf(player); }
    // "Error in script" with the object's handle and the call as it is printed.
    static std::string Report(CGeneric* object, const char* call)
    {
        // The head needs 32 characters and its terminator. The call is appended as a string
        // afterwards, so its length is not bound by this buffer.
        char head[64];
        std::snprintf(head, sizeof(head), "\nError in script -> (%08X)->", Handle(object));
        return head + std::string(call);
    }
    // A unit script file that names its module by id and entry type but holds no code, so the unit takes the
    // built-in module of that id.
    void AddScriptEntry(const std::string& name, const uint8_t (&id)[16])
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            // The inner scope ends the stream before the block and its size are used. The block
            // then belongs to this function, which frees it with delete[] once the bytes are on
            // disk.
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            WriteEntryHeader(stream, id, nullptr, 1, 0);
        }
        const std::filesystem::path path = m_dir.Path() / "data" / "Scripts" / "Units" / (name + ".kco");
        // Does nothing when the folder is already there, so several entries can be added in one
        // test.
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFileBytes(path.string(), std::vector<unsigned char>(block, block + size));
        delete[] block;
        // The file is entered in the game's file system under its backslash path, relative to the
        // data folder, after it exists on disk.
        m_fs.AddFile((m_dir.Path() / "data").string().c_str(), ("Scripts\\Units\\" + name + ".kco").c_str());
    }
    // Both killing and removing clear this flag. A test that must tell them apart also looks at
    // the owner's statistics or at IsPlaced.
    static bool IsLiving(const CGeneric* object) { return (object->GetFlags() & CGeneric::FlagActive) != 0; }

    CGuestMemory m_memory{0x02000000};
};

TEST_F(UnitNatives, HitPointsAndRegenerationSpeeds)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    const uint32_t self = Handle(unit);
    // The native moves the maximum as well as the current value, and neither falls below 1 however
    // much is taken away.
    Native("AddHP", "int", {self, Word(-100000)});
    EXPECT_EQ(unit->GetHitPoints(), 1);
    EXPECT_EQ(unit->GetMaxHitPoints(), 1);
    Native("AddHP", "int", {self, Word(99)});
    // A character's own maximum moves along.
    auto* hero = dynamic_cast<CRPGUnit*>(PlaceUnit("Hero", m_red, 14, 10, false));
    ASSERT_NE(hero, nullptr);
    const int32_t heroMaximum = hero->GetCharacterData().MaxHP();
    Native("AddHP", "int", {Handle(hero), 50});
    EXPECT_EQ(hero->GetCharacterData().MaxHP(), heroMaximum + 50);
    Native("AddHP", "int", {Handle(hero), Word(-100000)});
    EXPECT_EQ(hero->GetCharacterData().MaxHP(), 1);
    EXPECT_EQ(hero->GetHitPoints(), 1);
    unit->SetHitPoints(10);
    // Fills up to the maximum at once: 1 was left above and 99 were added, so the 10 points become
    // 100.
    Native("RegenerateHP", "", {self});
    EXPECT_EQ(unit->GetHitPoints(), 100);

    // Speeds are bytes: adding and subtracting wrap.
    struct Case
    {
        // The byte before the call, the amount, whether it is added (1) or subtracted (0), and the
        // byte expected after. 5 - 10 wraps to 251, and 250 + 10 = 260 wraps to 4.
        uint8_t start;
        int32_t amount, add;
        uint8_t after;
    };
    for (const Case& c : {Case{5, 10, 0, 251}, Case{250, 10, 1, 4}, Case{7, 3, 1, 10}})
    {
        // The speed can only be moved by a difference here, so the distance from its present byte
        // to the wanted start is added. After the first case left 251, reaching 250 takes -1.
        unit->AdjustHPRegenAmount(c.start - static_cast<uint8_t>(unit->GetHPRegenAmount()), 1);
        unit->AdjustMagicRegenAmount(c.start - static_cast<uint8_t>(unit->GetMagicRegenAmount()), 1);
        Native("AddHPRegenerationSpeed", "int,int", {self, Word(c.amount), Word(c.add)});
        Native("AddMagicRegenerationSpeed", "int,int", {self, Word(c.amount), Word(c.add)});
        EXPECT_EQ(static_cast<uint8_t>(unit->GetHPRegenAmount()), c.after) << int{c.start};
        EXPECT_EQ(static_cast<uint8_t>(unit->GetMagicRegenAmount()), c.after) << int{c.start};
    }
    EXPECT_TRUE(g_unitReports.empty());

    // A passive object is a map object but not an active one.
    CMapObject* rock = PlaceObject("Rock", nullptr, 20, 20);
    // The word 0 is the handle of no object. The call is dropped, and the report prints eight
    // zeros where the handle would stand.
    Native("AddHP", "int", {0, 5});
    Native("AddHPRegenerationSpeed", "int,int", {Handle(rock), 10, 0});
    Native("RegenerateMagic", "", {Handle(rock)});
    EXPECT_EQ(g_unitReports, (std::vector<std::string>{
                                 "\nError in script -> (00000000)->AddHP(5)",
                                 Report(rock, "AddHPRegenerationSpeed(10,0)"),
                                 Report(rock, "RegenerateMagic()"),
                             }));
}

TEST_F(UnitNatives, DamageUnitRaisesTheShareAboveTheResistance)
{
    struct Case
    {
        // One percentage calls the native with a single int; three give a share for each kind of
        // damage.
        const char* type;
        std::vector<int32_t> percents;
        int32_t hitPointsAfter; // 0: destroyed
    };
    // Percentages are of the 200 hit points. For "Guarded", 50 % is 100, raised to 100 / 0.8 = 125
    // so that 100 arrive after the resistance. A resistance of 100 cannot be made up for, and a
    // negative share does not heal. The last two "Plain" cases tell a wide product from a cut one:
    // 21474837 * 200 is 4294967400, of which 32 bits keep only 104, so the unit would lose 1 point
    // and live.
    const Case cases[] = {
        {"Plain", {50}, 100},
        // 125 handed over, 20 % of it resisted.
        {"Guarded", {50}, 100},
        {"Walled", {50}, 200},
        {"Plain", {-50}, 200},
        // The product of percent and hit points is not cut to 32 bits.
        {"Plain", {INT32_MAX}, 0},
        {"Plain", {21474837}, 0},
        // 20 of kind 0; 80 of kind 1, half of it resisted; nothing of kind 2.
        {"Warded", {10, 20, 30}, 140},
        {"Warded", {0, 0, 100}, 200},
    };
    int32_t x = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.percents[0]));
        CMoveable* unit = PlaceUnit(c.type, m_red, x, 10, false);
        // Each unit gets a cell of its own, since survivors of earlier cases still stand on the
        // map.
        x += 2;
        ASSERT_EQ(unit->GetHitPoints(), 200);
        std::vector<uint32_t> arguments = {Handle(unit)};
        for (int32_t percent : c.percents)
            arguments.push_back(Word(percent));
        // The number of percentages picks the overload; both are bound under the same name.
        Native("DamageUnit", c.percents.size() == 1 ? "int" : "int,int,int", arguments);
        // For a destroyed unit the loss of the active flag is the result, and its hit points are
        // not looked at.
        if (c.hitPointsAfter == 0)
            EXPECT_FALSE(IsLiving(unit));
        else
        {
            EXPECT_TRUE(IsLiving(unit));
            EXPECT_EQ(unit->GetHitPoints(), c.hitPointsAfter);
        }
    }
    EXPECT_TRUE(g_unitReports.empty());
}

TEST_F(UnitNatives, AddDamageKeepsTheValuesWithinSixteenBits)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    struct Case
    {
        // Kinds 5 and -1 change nothing. A sum beyond 16 bits stops at 65535: 65000 + 1000. Taking
        // too much from a value that was not zero leaves 1, as 10 - 20 does, while a zero stays
        // zero.
        int32_t kind, amount;
        uint16_t before, after;
    };
    for (const Case& c : {Case{5, 10, 3, 3}, Case{-1, 10, 3, 3}, Case{0, -7, 0, 0}, Case{0, 1000, 65000, 65535},
                          Case{4, -20, 10, 1}, Case{2, 30, 10, 40}})
    {
        // The field is signed, so 65000 is stored as -536. The check below casts back to unsigned
        // before comparing.
        for (int16_t& value : unit->damageAdd)
            value = static_cast<int16_t>(c.before);
        Native("AddDamage", "int,int", {Handle(unit), Word(c.kind), Word(c.amount)});
        for (int32_t kind = 0; kind < CMapObject::DamageKinds; ++kind)
            EXPECT_EQ(static_cast<uint16_t>(unit->damageAdd[kind]), kind == c.kind ? c.after : c.before)
                << c.kind << " " << c.amount << " kind " << kind;
    }
    // A building is not a unit that deals such damage here, so the call is reported with both
    // arguments. The expectation below finds it through m_objects.back(), which relies on
    // PlaceObject having entered it last.
    Native("AddDamage", "int,int", {Handle(PlaceObject("Keep", m_red, 20, 20)), 1, 2});
    EXPECT_EQ(g_unitReports, std::vector<std::string>{Report(m_objects.back(), "AddDamage(1,2)")});
}

TEST_F(UnitNatives, KillUnitDestroysAndRemoveUnitOnlyTakesOffTheMap)
{
    CMoveable* killed = PlaceUnit("Soldier", m_red, 10, 10);
    CMoveable* removed = PlaceUnit("Soldier", m_red, 14, 10);
    // A copy, not a reference: the check needs the count from before the kill.
    const CPlayerStatistics before = m_red->m_statistics;

    Native("KillUnit", "", {Handle(killed)});
    EXPECT_FALSE(IsLiving(killed));
    EXPECT_EQ(m_red->m_statistics.m_unitsLostByDeath, before.m_unitsLostByDeath + 1);

    // No death: gone from the map at once.
    Native("RemoveUnit", "", {Handle(removed)});
    EXPECT_FALSE(IsLiving(removed));
    EXPECT_FALSE(removed->IsPlaced());
    EXPECT_TRUE(g_unitReports.empty());

    // Neither acts on what is no longer living.
    Native("RemoveUnit", "", {Handle(killed)});
    Native("KillUnit", "", {Handle(removed)});
    // This report prints empty parentheses although 50 was passed, so the expected text must leave
    // the number out.
    Native("DamageUnit", "int", {Handle(killed), 50});
    EXPECT_EQ(g_unitReports, (std::vector<std::string>{
                                 Report(killed, "RemoveUnit()"),
                                 Report(removed, "KillUnit()"),
                                 Report(killed, "DamageUnit()"),
                             }));
}

TEST_F(UnitNatives, ExperienceOfOrdinaryAndRolePlayingUnits)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    const uint32_t self = Handle(unit);
    // Gives 40 points at level 2, which the reads below must still find after a level of 13 was
    // asked for and not taken.
    unit->RestoreExperience(40, 2);
    Native("SetExperienceLevel", "int", {self, 13});
    EXPECT_EQ(Native("GetExperienceLevel", "", {self}), 2u);
    EXPECT_EQ(Native("GetExperiencePoints", "", {self}), 40u);
    Native("SetExperiencePoints", "int", {self, 0});
    EXPECT_EQ(unit->GetExperiencePoints(), 0);

    auto* hero = dynamic_cast<CRPGUnit*>(PlaceUnit("Hero", m_red, 14, 10, false));
    ASSERT_NE(hero, nullptr);
    hero->GetCharacterData().m_dExperience = 1234.9;
    hero->GetCharacterData().m_nLevel = 3;
    // The character's experience is a double, and the answer drops the fraction instead of
    // rounding: 1234.9 gives 1234.
    EXPECT_EQ(Native("GetExperiencePoints", "", {Handle(hero)}), 1234u);
    EXPECT_EQ(Native("GetExperienceLevel", "", {Handle(hero)}), 3u);
    // A character never goes down a level.
    Native("SetExperienceLevel", "int", {Handle(hero), 1});
    EXPECT_EQ(hero->GetCharacterData().m_nLevel, 3);
    EXPECT_DOUBLE_EQ(hero->GetCharacterData().m_dExperience, 1234.9);

    // These are silent.
    EXPECT_EQ(Native("GetExperienceLevel", "", {0}), 0u);
    Native("SetMaxExperienceLevel", "", {self});
    EXPECT_TRUE(g_unitReports.empty());
}

TEST_F(UnitNatives, SetImmediatePositionTakesTheCellOrSearchesOnlyWhenAsked)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    PlaceUnit("Soldier", m_blue, 12, 10);
    const uint32_t self = Handle(unit);
    struct Case
    {
        // The cell and level asked for, the angle, whether to search for a free cell nearby, the
        // native's answer, and the cell the unit must stand on afterwards.
        int32_t x, y, level, angle, search;
        uint32_t answer;
        int32_t cellX, cellY;
    };
    // The rows share one unit and build on each other. The first is refused because the blue
    // soldier holds 12,10, so the unit stays at 10,10; the later refusals must leave it at 20,21,
    // where the third row put it. Reordering rows changes the cells to expect.
    const Case cases[] = {
        {12, 10, 0, 64, 0, 0, 10, 10},
        // The search looks right first.
        {12, 10, 0, 64, 1, 1, 13, 10},
        {20, 21, 0, 32, 0, 1, 20, 21},
        // Outside the world, or on a level it lacks: no place, searched or not.
        {64, 10, 0, 0, 1, 0, 20, 21},
        {-1, 10, 0, 0, 1, 0, 20, 21},
        {20, 10, 5, 0, 1, 0, 20, 21},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Native("SetImmediatePosition", "int,int,int,int,int",
                         {self, Word(c.x), Word(c.y), Word(c.level), Word(c.angle), Word(c.search)}),
                  c.answer)
            << c.x << "," << c.y << " search " << c.search;
        EXPECT_TRUE(unit->IsPlaced());
        EXPECT_EQ(unit->GetPosition().GetCellX(), c.cellX) << c.x << "," << c.y;
        EXPECT_EQ(unit->GetPosition().GetCellY(), c.cellY) << c.x << "," << c.y;
    }
    // The angle of the third row, the last that succeeded. The refused rows after it asked for 0
    // and must not have turned the unit.
    EXPECT_EQ(unit->GetDirection().x, 32);

    // Only the low byte of the angle counts: 0x1C0 becomes 0xC0.
    Native("SetImmediateAngle", "int", {self, 0x1C0});
    EXPECT_EQ(unit->GetDirection().x, 0xC0);
    EXPECT_TRUE(g_unitReports.empty());

    CMapObject* keep = PlaceObject("Keep", m_red, 30, 30);
    Native("SetImmediatePosition", "int,int,int,int,int", {Handle(keep), 1, 2, 0, 3, 1});
    Native("SetImmediateAngle", "int", {0, 7});
    EXPECT_EQ(g_unitReports, (std::vector<std::string>{
                                 Report(keep, "SetImmediatePosition(1,2,0,3,1)"),
                                 "\nError in script -> (00000000)->SetImmediateAngle(7)",
                             }));
}

TEST_F(UnitNatives, TheCurrentCommandIsReadThroughEveryClass)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    const uint32_t self = Handle(unit);
    // The same native is bound for several classes, and one handle must get the same answer
    // through each of them.
    const char* classes[] = {"ScriptGameObject", "ScriptUnit", "Class7"};
    for (const char* owner : classes)
    {
        // Having no command is an ordinary state, answered with 0 and no report.
        EXPECT_EQ(Native("IsExecutingCommand", "int", {self, 12}, owner), 0u) << owner;
        EXPECT_EQ(Native("IsExecutingAnyCommand", "", {self}, owner), 0u) << owner;
    }
    EXPECT_EQ(Native("GetExecutedCommand", "", {self}, "ScriptGameObject"), 0u);

    auto* attack = new CCommand(12);
    unit->SetCurrentCommand(attack);
    // Gives back the reference held since the command was created. The unit must keep one of its
    // own, as the command is still read from it below.
    attack->Release();
    for (const char* owner : classes)
    {
        EXPECT_EQ(Native("IsExecutingCommand", "int", {self, 12}, owner), 1u) << owner;
        EXPECT_EQ(Native("IsExecutingCommand", "int", {self, 13}, owner), 0u) << owner;
        EXPECT_EQ(Native("IsExecutingAnyCommand", "", {self}, owner), 1u) << owner;
    }
    EXPECT_EQ(Native("GetExecutedCommand", "", {self}, "ScriptGameObject"), 12u);
    EXPECT_TRUE(g_unitReports.empty());

    // A building runs no script of its own.
    CMapObject* keep = PlaceObject("Keep", m_red, 20, 20);
    // The reports name the object and the call but not the class the native was called through, so
    // the three lines have the same form.
    Native("IsExecutingCommand", "int", {Handle(keep), 12});
    Native("GetExecutedCommand", "", {Handle(keep)}, "ScriptGameObject");
    Native("IsExecutingAnyCommand", "", {Handle(keep)}, "Class7");
    EXPECT_EQ(g_unitReports, (std::vector<std::string>{
                                 Report(keep, "IsExecutingCommand(12)"),
                                 Report(keep, "GetExecutedCommand()"),
                                 Report(keep, "IsExecutingAnyCommand()"),
                             }));
}

TEST_F(UnitNatives, InterfaceAndProtectionFlags)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    const uint32_t self = Handle(unit);
    struct Case
    {
        const char* native;
        // Any non-zero value counts as on, which is why 5 and -1 appear among the cases.
        int32_t on;
        // The whole flag byte, with other bits already set or clear, to show that one bit alone
        // moves: 0x80 becomes 0x81, and 0xFF becomes 0xEF when capture is allowed.
        uint8_t before, after;
    };
    // The interface bits are set by non-zero; the protection bits forbid, so non-zero clears them.
    for (const Case& c :
         {Case{"SetSelectionFlag", 1, 0x80, 0x81}, Case{"SetSelectionFlag", 0, 0xFF, 0xFE},
          Case{"SetTargetFlag", 5, 0x00, 0x02}, Case{"SetUnitsListFlag", 0, 0x04, 0x00},
          Case{"EnableCapture", 0, 0x00, 0x10}, Case{"EnableCapture", 1, 0xFF, 0xEF},
          Case{"EnableConversionByMagic", 0, 0x01, 0x21}, Case{"EnableConversionByPlace", 0, 0x00, 0x40},
          Case{"EnableConversionByPlace", -1, 0x40, 0x00}})
    {
        unit->SetScriptFlag(c.before);
        Native(c.native, "int", {self, Word(c.on)});
        EXPECT_EQ(unit->GetScriptFlag(), c.after) << c.native << " " << c.on;
    }
    EXPECT_TRUE(g_unitReports.empty());
    // With no object this one stays silent while EnableCapture reports, so a single line is
    // expected.
    Native("SetTargetFlag", "int", {0, 1});
    Native("EnableCapture", "int", {0, 0});
    EXPECT_EQ(g_unitReports, std::vector<std::string>{"\nError in script -> (00000000)->EnableCapture(0)"});
}

TEST_F(UnitNatives, OwnerAndLook)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    const uint32_t self = Handle(unit);
    Native("Repaint", "ScriptPlayer", {self, Of(m_blue)});
    // Repainting changes the look to that of the given player and leaves the owner alone, which
    // the next check confirms.
    EXPECT_EQ(unit->GetOwnLookIndex(), 1);
    EXPECT_EQ(unit->GetPlayer(), m_red);
    Native("ChangePlayer", "ScriptPlayer", {self, Of(m_blue)});
    EXPECT_EQ(unit->GetPlayer(), m_blue);
    EXPECT_TRUE(g_unitReports.empty());

    // The blue side's player of another world counts as none: the unit would be listed in both worlds.
    AddWorld(1);
    // Makes the unit's own world current again, whatever AddWorld left, so the calls below run in
    // it.
    CGame::SetCurrentWorld(m_world);
    CPlayer* farRed = m_red->GetGamePlayer()->GetPlayer(1);
    ASSERT_NE(farRed, nullptr);
    // Without two distinct player objects the next call would not test a player of another world.
    ASSERT_NE(farRed, m_red);
    Native("ChangePlayer", "ScriptPlayer", {self, Of(farRed)});
    EXPECT_EQ(unit->GetPlayer(), m_blue);
    Native("ChangePlayer", "ScriptPlayer", {self, 0});
    Native("Repaint", "ScriptPlayer", {0, Of(m_red)});
    char farLine[96];
    // A player of another world is printed as 00000000, like no player at all, so both calls give
    // this same line and it is expected twice.
    std::snprintf(farLine, sizeof(farLine), "\nError in script -> (%08X)->ChangePlayer(00000000)", self);
    char repaintLine[96];
    std::snprintf(repaintLine, sizeof(repaintLine), "\nError in script -> (00000000)->Repaint(%08X)", Of(m_red));
    EXPECT_EQ(g_unitReports, (std::vector<std::string>{farLine, farLine, repaintLine}));
}

TEST_F(UnitNatives, SetUnitScriptSwapsTheModuleByPlainName)
{
    CRecordingScript first;
    CRecordingScript second;
    // The registry is given pointers to objects on this test's stack, so they must be unregistered
    // before the test returns.
    NativeScripts::Register(CGuid::FromBytes(kFirstScriptId), &first);
    NativeScripts::Register(CGuid::FromBytes(kSecondScriptId), &second);
    AddScriptEntry("First", kFirstScriptId);
    AddScriptEntry("Second", kSecondScriptId);
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    const uint32_t self = Handle(unit);
    ASSERT_EQ(unit->AttachScriptById(CGuid::FromBytes(kFirstScriptId)), 1);
    // Attaching may already have sent commands; from here on the list shows what SetUnitScript
    // causes.
    first.commands.clear();

    // The running module again, names that leave the folder, one too long and an unknown one change nothing.
    const std::string tooLong(256, 'S');
    // "Second" exists in the folder, so the spellings with a path or a drive must be refused for
    // their form and not because no file is found. The long name is kept in a variable so that its
    // pointer stays valid through the loop.
    for (const char* name : {"First", "..\\Units\\Second", "Units/Second", "C:Second", "Missing", tooLong.c_str()})
        Native("SetUnitScript", "string", {self, Text(name)});
    Native("SetUnitScript", "string", {self, 0});
    EXPECT_TRUE(first.commands.empty());
    EXPECT_TRUE(second.commands.empty());
    EXPECT_EQ(unit->GetScript()->GetFileId(), CGuid::FromBytes(kFirstScriptId));

    Native("SetUnitScript", "string", {self, Text("Second")});
    // The old module gets its 4 and the new one its 3, once each.
    EXPECT_EQ(first.commands, std::vector<int32_t>{4});
    EXPECT_EQ(second.commands, std::vector<int32_t>{3});
    EXPECT_EQ(unit->GetScript()->GetFileId(), CGuid::FromBytes(kSecondScriptId));
    EXPECT_TRUE(g_unitReports.empty());

    // Moves the unit to another script before the two modules go, so it does not keep running one
    // whose object is about to be destroyed.
    unit->AttachScriptById(CGuid::FromBytes(gonbtest::kBusyScriptId));
    NativeScripts::Unregister(CGuid::FromBytes(kFirstScriptId));
    NativeScripts::Unregister(CGuid::FromBytes(kSecondScriptId));
}

TEST_F(UnitNatives, CreateDepotReplacesAnObjectOrStandsNearTheCell)
{
    CPlayer* computer = AddPlayer(2, CGamePlayer::ControlComputer, 0);
    CMoveable* unit = PlaceUnit("Soldier", m_red, 30, 30);
    // Deliberately not a multiple of 64, to show below that the depot's direction is reduced to
    // one of four.
    unit->SetDirectionRaw(CByte3(100, 0, 0));

    // The object's cell and direction; a human's side takes the category's record 1.
    const uint32_t first = Native("CreateDepot", "ScriptUnit,string,int,int,int,int",
                                  {Of(m_red), Handle(unit), Text("Depot"), 5, 5, 0, 0}, "ScriptPlayer");
    auto* depot = CScriptHandles::Global().ResolveAs<CPassive>(first, ClassIds::Passive);
    ASSERT_NE(depot, nullptr);
    EXPECT_EQ(depot->GetTypeId(), FindRecordByName("HumanDepot"));
    // The cell comes from the unit, so the 5,5 passed in the call goes unused.
    EXPECT_EQ(depot->GetPosition().GetCellX(), 30);
    EXPECT_EQ(depot->GetPosition().GetCellY(), 30);
    // Quarter turns are cut down, not rounded to the nearest: 100 gives 64 here, and 0xFF gives
    // 0xC0 further down.
    EXPECT_EQ(depot->GetDirection().x, 64);
    EXPECT_EQ(depot->GetPlacedBy(), 0);
    // The replaced unit has left the map, which frees its cell for the depot.
    EXPECT_FALSE(unit->IsPlaced());

    // Without an object: the nearest free cell, the direction one of four; a computer's side takes the named type.
    const uint32_t second = Native("CreateDepot", "ScriptUnit,string,int,int,int,int",
                                   {Of(computer), 0, Text("Depot"), 30, 30, 0, 0xFF}, "ScriptPlayer");
    auto* other = CScriptHandles::Global().ResolveAs<CPassive>(second, ClassIds::Passive);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetTypeId(), FindRecordByName("Depot"));
    // The first depot stands on 30,30, so the search moves one cell to the right.
    EXPECT_EQ(other->GetPosition().GetCellX(), 31);
    EXPECT_EQ(other->GetPosition().GetCellY(), 30);
    EXPECT_EQ(other->GetDirection().x, 0xC0);
    // The number this player was added with at the top of the test.
    EXPECT_EQ(other->GetPlacedBy(), 2);
    EXPECT_TRUE(g_unitReports.empty());

    // An object off the map lends its cell and stays as it is.
    auto* waiting = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Soldier"), m_red, 1, 0));
    ASSERT_NE(waiting, nullptr);
    // Created without the placing helpers, so it is entered in the fixture's list by hand.
    m_objects.push_back(waiting);
    waiting->SetPositionRaw(unit->GetPosition());
    const uint32_t third = Native("CreateDepot", "ScriptUnit,string,int,int,int,int",
                                  {Of(computer), Handle(waiting), Text("Depot"), 5, 5, 0, 0}, "ScriptPlayer");
    ASSERT_NE(third, 0u);
    // Cells 30 and 31 of this row hold the two earlier depots, so the next free one is to the
    // left.
    EXPECT_EQ(CScriptHandles::Global().ResolveAs<CPassive>(third, ClassIds::Passive)->GetPosition().GetCellX(), 29);
    EXPECT_TRUE(IsLiving(waiting));
    EXPECT_TRUE(g_unitReports.empty());

    // Outside the world, an unknown name, no player.
    const char* call = "CreateDepot";
    const char* params = "ScriptUnit,string,int,int,int,int";
    // A column beyond the world and, in the next call, a level it lacks end in the same "bad
    // place" report. An unknown name is reported with the name itself, while a missing player or
    // name gives empty parentheses.
    EXPECT_EQ(Native(call, params, {Of(m_red), 0, Text("Depot"), 70, 5, 0, 0}, "ScriptPlayer"), 0u);
    EXPECT_EQ(Native(call, params, {Of(m_red), 0, Text("Depot"), 5, 5, 6, 0}, "ScriptPlayer"), 0u);
    EXPECT_EQ(Native(call, params, {Of(m_red), 0, Text("Nothing"), 5, 5, 0, 0}, "ScriptPlayer"), 0u);
    EXPECT_EQ(Native(call, params, {0, 0, Text("Depot"), 5, 5, 0, 0}, "ScriptPlayer"), 0u);
    EXPECT_EQ(Native(call, params, {Of(m_red), 0, 0, 5, 5, 0, 0}, "ScriptPlayer"), 0u);
    char place[96];
    std::snprintf(place, sizeof(place), "\nError in script -> (%08X)->CreateDepot - bad place()", Of(m_red));
    char badId[96];
    std::snprintf(badId, sizeof(badId), "\nError in script -> (%08X)->CreateDepot-badID('Nothing')", Of(m_red));
    char noName[96];
    std::snprintf(noName, sizeof(noName), "\nError in script -> (%08X)->CreateDepot()", Of(m_red));
    EXPECT_EQ(g_unitReports, (std::vector<std::string>{place, place, badId,
                                                       "\nError in script -> (00000000)->CreateDepot()", noName}));
}

// When no depot can stand, the object it was to replace stays where it was.
TEST_F(UnitNatives, AFailedDepotLeavesTheObjectInPlace)
{
    // Placed while the ground still allows it; the whole map is changed afterwards, so the search
    // for a free cell cannot find one anywhere.
    CMoveable* unit = PlaceUnit("Soldier", m_red, 30, 30);
    unit->SetDirectionRaw(CByte3(100, 0, 0));
    // Ground no passive object stands on.
    for (uint32_t& word : CellLayers().cellWord)
        word = (word & ~CCellLayers::CellTypeMask) | 5;
    EXPECT_EQ(Native("CreateDepot", "ScriptUnit,string,int,int,int,int",
                     {Of(m_red), Handle(unit), Text("Depot"), 0, 0, 0, 0}, "ScriptPlayer"),
              0u);
    EXPECT_TRUE(unit->IsPlaced());
    EXPECT_TRUE(IsLiving(unit));
    EXPECT_EQ(unit->GetPosition().GetCellX(), 30);
    EXPECT_EQ(unit->GetPosition().GetCellY(), 30);
    // Still exactly 100: had the unit been given the depot's reduced direction on the way, this
    // would read 64.
    EXPECT_EQ(unit->GetDirection().x, 100);
    char place[96];
    std::snprintf(place, sizeof(place), "\nError in script -> (%08X)->CreateDepot - bad place()", Of(m_red));
    EXPECT_EQ(g_unitReports, std::vector<std::string>{place});
}

TEST_F(UnitNatives, TowerUnitAndScriptParameter)
{
    CMoveable* unit = PlaceUnit("Plain", m_red, 10, 10, false);
    // The value in field 33 of the "Plain" record.
    EXPECT_EQ(Native("GetScriptParam", "", {Handle(unit)}), 77u);
    CMapObject* keep = PlaceObject("Keep", m_red, 20, 20);
    // An empty building is a valid question with the answer 0; asking a unit instead, as below, is
    // reported.
    EXPECT_EQ(Native("GetUnitOnTower", "", {Handle(keep)}), 0u);
    Native("GetScriptParam", "", {Handle(keep)});
    Native("GetUnitOnTower", "", {Handle(unit)});
    EXPECT_EQ(g_unitReports, (std::vector<std::string>{
                                 Report(keep, "GetScriptParam()"),
                                 Report(unit, "GetUnitOnTower()"),
                             }));
}

// Neither a holder nor a smoke may hold itself: the reference would keep it for ever.
TEST_F(UnitNatives, HoldersAndSmokeRefuseThemselves)
{
    auto* first = dynamic_cast<C1040211*>(PlaceObject("Teleport", nullptr, 10, 10));
    auto* second = dynamic_cast<C1040211*>(PlaceObject("Teleport", nullptr, 14, 10));
    CMoveable* unit = PlaceUnit("Soldier", m_red, 20, 20);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    struct Case
    {
        // The rows run on one holder and carry its content along. Itself and the unit are refused,
        // leaving the second teleport in place. Null empties the holder, and the last row shows
        // that an empty one refuses itself too. None of these refusals is reported.
        CGeneric* content;
        CMapObject* after;
    };
    for (const Case& c :
         {Case{second, second}, Case{first, second}, Case{unit, second}, Case{nullptr, nullptr}, Case{first, nullptr}})
    {
        Native("SetHolderContent", "ScriptUnit", {Handle(first), c.content != nullptr ? Handle(c.content) : 0});
        EXPECT_EQ(first->GetContent(), c.after);
    }
    EXPECT_TRUE(g_unitReports.empty());

    m_meshes.Register(Mesh(CSmoke::DefaultPuffMesh, {1, 1, 1, 1}));
    auto* smoke = dynamic_cast<CSmoke*>(CreateObjectOfType(FindRecordByName("Puffs")));
    ASSERT_NE(smoke, nullptr);
    m_objects.push_back(smoke);
    CShort3 at;
    // Ten cells away from the unit in both directions, so that following it later shows as a move.
    at.SetU(CellCentre(30), CellCentre(30), 0);
    smoke->SetPosition(at, CByte3(), CMapObject::PositionEnter);
    ASSERT_TRUE(smoke->IsPlaced());
    Native("SetSmokeObject", "ScriptGameObject,int,int,int,int", {Handle(smoke), Handle(smoke), 1, 1, 0, 0});
    EXPECT_FALSE(smoke->IsFollowing());
    char line[96];
    std::snprintf(line, sizeof(line), "\nError in script -> (%08X)->SetSmokeObject(%08X)", Handle(smoke),
                  Handle(smoke));
    EXPECT_EQ(g_unitReports, std::vector<std::string>{line});
    Native("SetSmokeObject", "ScriptGameObject,int,int,int,int", {Handle(smoke), Handle(unit), 1, 1, 0, 1});
    EXPECT_EQ(smoke->GetFollowed(), unit);
    // The smoke is moved to the unit's cell within the call, without waiting for a game step.
    EXPECT_EQ(smoke->GetPosition().GetCellX(), 20);
    EXPECT_EQ(smoke->GetPosition().GetCellY(), 20);
    EXPECT_EQ(smoke->GetSmokeFlags() & (CSmoke::FlagFollowPosition | CSmoke::FlagFollowVisibility),
              CSmoke::FlagFollowPosition | CSmoke::FlagFollowVisibility);
    // Lets go of the unit, so the smoke's reference does not last into the fixture's clean-up.
    smoke->Follow(nullptr);
}

} // namespace
} // namespace unitnativestest

// The natives of a script's player over its side's saved-units buffers and over objects files, called through the
// native table as a compiled script calls them, and the two console commands of objects files.
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CRefPtr.h"
#include "core/ConsoleNames.h"
#include "objects/CGeneric.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/ObjectLines.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/ObjectsFile.h"
#include "script/natives/ScriptConsoleCommands.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/support/CorpusSeeds.h"
#include "tests/support/PlayerNativesFixture.h"
#include "tests/support/TempDir.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Soldiers stand on any ground; sailors only on water (terrain class 3), which the test map has none of. Buildings
// stand on 3 x 3 cells: a hall (kind 0) and a gate (kind 3). A merchant is a shop unit; a teleport (kind 11 of the
// special passive objects), a rock, and a corner piece that keeps a variant.
constexpr const char* kSavedUnitTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Sailor" size 135 @0 0x300111 @1 "M1" @23 100 @99 0 0 0 1 0 0 @109 "Poses"
record "Merchant" size 135 @0 0x8300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Poses" size 260 @19 1 @20 1
category type 6
record "Hall" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 0 @94 0x4010
record "Gatehouse" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 3 @94 0x4010
category type 3
record "Teleport" size 40 @0 0x1040211 @1 "M1" @33 11
record "Rock" size 50 @0 0x211 @1 "M1" @33 0x8000
record "Corner" size 50 @0 0x211 @1 "M1" @33 0x800
)";

// Each test gets one human player, m_red, and its side, m_side. Natives are called by name and
// parameter list through Call or Red, while Fill, RecordNames and UnitNames reach past the native
// table into the side's buffers and the player's unit list, so what a native did is checked apart
// from what it answered.
class SavedUnitsNatives : public testsupport::PlayerNativesFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The output folder is the test's own temporary folder, with the closing slash, so a file
        // that SaveAreaObjects writes lands where FilePath and FileSeed look for it.
        m_fs.SetOutputFolder((m_dir.Path().string() + "/").c_str());
        SetUpNatives(kSavedUnitTypes);
        m_red = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_side = m_red->GetGamePlayer();
    }

    // A player native on the red player; the result as a signed int.
    int32_t Red(const char* name, const char* parameters, std::vector<uint32_t> more)
    {
        // A native's parameter list leaves out the player it is called on, but the player's handle
        // still travels as the first argument: "int,int,string,int" names four values and five are
        // passed.
        more.insert(more.begin(), Handle(m_red));
        return static_cast<int32_t>(Call(name, parameters, more));
    }
    // Arguments are unsigned 32-bit words, so a negative value has to be cast; -1 goes in as
    // 0xFFFFFFFF and a bare -1 in the braces would not compile as a narrowing conversion.
    static uint32_t U(int32_t value) { return static_cast<uint32_t>(value); }

    // A unit of the red player on the map at the cell, named; the map holds it.
    CMoveable* Put(const char* type, int32_t x, int32_t y, const char16_t* name = u"")
    {
        // Adopted takes over the reference that creation hands out and drops it when this method
        // ends. The pointer returned is therefore borrowed: a test that takes the unit off the map
        // and still needs it must hold a reference of its own first.
        auto made = CRefPtr<CGeneric>::Adopted(CreateGameObject(FindRecordByName(type), m_red, 1, 0));
        auto* unit = dynamic_cast<CMoveable*>(made.Get());
        EXPECT_NE(unit, nullptr) << type;
        if (unit == nullptr)
            return nullptr;
        EXPECT_TRUE(PlaceObjectAtCell(*unit, x, y, 0, 0, 0, 1)) << type << " at " << x << "," << y;
        unit->SetName(name);
        return unit;
    }
    // A buffer of records of the types, named "R1", "R2", ... in order.
    void Fill(int32_t key, const std::vector<const char*>& types)
    {
        SSavedUnitsBuffer entry;
        entry.id = key;
        for (size_t i = 0; i < types.size(); ++i)
        {
            SSavedUnitRecord record;
            record.type = FindRecordByName(types[i]);
            // All records start with the same 50 of 100 hit points, so the sorting test has to
            // change just one of them, to 90, to get a known order.
            record.hitPoints = 50;
            record.maxHitPoints = 100;
            const std::string name = "R" + std::to_string(i + 1);
            // Building the wide string from the iterators widens char by char, which is right here
            // because a name such as "R12" is plain ASCII.
            record.name = CWStr(std::u16string(name.begin(), name.end()).c_str());
            entry.records.Add(record);
        }
        // The old buffer of this key goes first, since Add puts a new entry at the end whatever
        // its id is; without this a second Fill of a key would leave two entries with the same id.
        m_side->ResetSavedUnits(key);
        m_side->m_aSavedUnits.Add(entry);
    }
    // The names of the records of a buffer, or of the player's units, in order.
    std::vector<std::u16string> RecordNames(int32_t key) const
    {
        // A missing buffer and an empty one both give an empty list here. Tests that need to tell
        // them apart ask FindSavedUnitsBuffer for null.
        std::vector<std::u16string> names;
        if (const SSavedUnitsBuffer* entry = m_side->FindSavedUnitsBuffer(key))
            for (const SSavedUnitRecord& record : entry->records)
                names.emplace_back(record.name.c_str());
        return names;
    }
    std::vector<std::u16string> UnitNames() const
    {
        std::vector<std::u16string> names;
        // GetUnits gives the address of the player's list pointer, and that pointer may itself be
        // null, which the loop condition checks before it reads an entry.
        CPlayerUnitList* units = *m_red->GetUnits();
        for (int32_t i = 0; units != nullptr && i < units->GetSize(); ++i)
        {
            auto* unit = dynamic_cast<CScriptedActive*>((*units)[i]);
            // The list can still hold a unit that has left the map, so unlinked entries are passed
            // over and the names are those of units in the world.
            if (unit != nullptr && unit->IsLinked())
                names.emplace_back(unit->GetName().c_str());
        }
        return names;
    }
    // Takes every unit of the red player off the map.
    void RemoveUnits()
    {
        // The list is copied into counted references before the first unit is unregistered. The
        // second loop then depends neither on changes to the list nor on the map holding the last
        // reference to a unit.
        std::vector<CRefPtr<CGeneric>> units;
        CPlayerUnitList* list = *m_red->GetUnits();
        for (int32_t i = 0; list != nullptr && i < list->GetSize(); ++i)
            units.emplace_back((*list)[i]);
        for (CRefPtr<CGeneric>& unit : units)
            unit->UnregisterNet(0);
        // The references above are still held at this point, so the pruning meets live objects;
        // they are let go when the method returns.
        PruneUnlinked(*m_red->GetUnits());
    }
    // The linked objects standing on a cell of level 0.
    static std::vector<CGeneric*> ObjectsAt(int32_t x, int32_t y)
    {
        std::vector<CGeneric*> found;
        // The walk goes by blocks of cells, so it is given the block of the cell, and the callback
        // then compares the exact cell to leave out neighbours in the same block.
        objectgrid::Walk(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift, (x >> CCellLayers::BlockShift) + 1,
                         (y >> CCellLayers::BlockShift) + 1, true,
                         [&](CGeneric* object)
                         {
                             if (object->GetPosition().GetCellX() == x && object->GetPosition().GetCellY() == y)
                                 found.push_back(object);
                         });
        return found;
    }
    // The name stands without an extension, exactly as the natives and the console commands take
    // it.
    std::filesystem::path FilePath(const char* name) const { return m_dir.Path() / "Scripts" / "GameTypes" / name; }
    // Writes an objects file of the text into the game-types folder and registers it.
    void WriteObjectsFile(const char* name, const std::string& text)
    {
        std::filesystem::create_directories(FilePath(name).parent_path());
        std::FILE* file = std::fopen(FilePath(name).string().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        // A file written here by hand has to be registered before the natives can open it by name.
        // Files written by SaveAreaObjects need no such step: the tests load "Area" and "wall"
        // straight after saving them.
        m_fs.AddFile(m_dir.Path().string().c_str(), (std::string("Scripts\\GameTypes\\") + name).c_str());
    }
    // A seed of the objects-file fuzz target: the rotation byte, then a written file's bytes.
    std::vector<uint8_t> FileSeed(uint8_t rotation, const char* name) const
    {
        const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(FilePath(name).string());
        // The whole vector is filled with the rotation and the file's bytes then overwrite all but
        // the first element. For a file of 3 bytes and rotation 1 the seed has 4 bytes: 1, then
        // the three of the file.
        std::vector<uint8_t> seed(bytes.size() + 1, rotation);
        std::copy(bytes.begin(), bytes.end(), seed.begin() + 1);
        return seed;
    }
    int32_t Load(int32_t x, int32_t y, int32_t rotation, const char* name)
    {
        // The answer is the number of objects placed, so skipped lines do not show in it, and a
        // file that cannot be opened gives 0.
        return Red("LoadObjectsFromFile", "int,int,int,int,string", {U(x), U(y), 0, U(rotation), Text(name)});
    }
    std::vector<int32_t> Loaded()
    {
        std::vector<int32_t> values;
        // The two loops build the nine native names, GetLoadedGateX to GetLoadedShopUnitZ. The
        // result is three triples of x, y, z in the order gate, teleport, shop unit, whatever the
        // order of the lines in the file.
        for (const char* which : {"Gate", "Teleport", "ShopUnit"})
            for (const char* axis : {"X", "Y", "Z"})
                values.push_back(Red((std::string("GetLoaded") + which + axis).c_str(), "", {}));
        return values;
    }

    // Units belong to the player and saved buffers to its side, which is why the tests keep both
    // pointers.
    CPlayer* m_red = nullptr;
    CGamePlayer* m_side = nullptr;
};

} // namespace

// ---- Reports ----------------------------------------------------------------------------------------------------

TEST_F(SavedUnitsNatives, ANullPlayerOrAnUnknownTypeIsReportedAndChangesNothing)
{
    // Buffer 1 has one record and buffer 2 does not exist. The rows save to, restore from and
    // reset key 1 and move to key 2, so a refused call that did part of its work would show in one
    // of them.
    Fill(1, {"Soldier"});
    // A report begins with the player in hexadecimal; for a null player that is eight zeros.
    const std::string red = Hex(m_red);
    // No test type is called Dragon, so this name is an error. A null string in the same place is
    // not: it stands for every type.
    const uint32_t bad = Text("Dragon");
    CMoveable* soldier = Put("Soldier", 10, 10);
    // The rock is an object but not a unit. One SaveUnit row passes its handle and expects the
    // same report as for a null unit.
    CGeneric* rock = CreateGameObject(FindRecordByName("Rock"), nullptr, 1, 0);
    ASSERT_TRUE(PlaceObjectAtCell(*rock, 12, 12, 0, 0, 0, 1));
    // The map keeps the placed rock, so the reference from its creation is given back here and the
    // handle in the rows below still names a live object.
    rock->Release();
    // The parameter list picks the form of a native with several: SaveUnitsFromArea takes a range
    // with six numbers before the type, a box with seven. The arguments start with the player's
    // handle because the rows go through Call and not Red, which would add m_red itself.
    const struct
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        std::string report;
    } cases[] = {
        {"SaveUnits", "int,int,string,int", {0, 1, 1, 0, 0}, "(00000000)->SaveUnits()"},
        {"SaveUnits",
         "int,int,string,int",
         {Handle(m_red), 1, 1, bad, 0},
         "(" + red + ")->SaveUnits - bad unit ID('Dragon')"},
        {"SaveUnitsFromArea",
         "int,int,int,int,int,int,string,int",
         {0, 1, 1, 5, 5, 0, 3, 0, 0},
         "(00000000)->SaveUnitsFromArea()"},
        {"SaveUnitsFromArea",
         "int,int,int,int,int,int,string,int",
         {Handle(m_red), 1, 1, 5, 5, 0, 3, bad, 0},
         "(" + red + ")->SaveUnitsFromArea - bad unit ID('Dragon')"},
        {"SaveUnitsFromArea",
         "int,int,int,int,int,int,int,string,int",
         {0, 1, 1, 5, 5, 9, 9, 0, 0, 0},
         "(00000000)->SaveUnitsFromArea()"},
        {"SaveUnitsFromArea",
         "int,int,int,int,int,int,int,string,int",
         {Handle(m_red), 1, 1, 5, 5, 9, 9, 0, bad, 0},
         "(" + red + ")->SaveUnitsFromArea - bad unit ID('Dragon')"},
        {"SaveUnit", "int,int,ScriptUnit,int", {0, 1, 1, Handle(soldier), 0}, "(00000000)->SaveUnit()"},
        {"SaveUnit", "int,int,ScriptUnit,int", {Handle(m_red), 1, 1, 0, 0}, "(" + red + ")->SaveUnit()"},
        {"SaveUnit", "int,int,ScriptUnit,int", {Handle(m_red), 1, 1, Handle(rock), 0}, "(" + red + ")->SaveUnit()"},
        {"GetSavedUnitsCount", "int", {0, 1}, "(00000000)->GetSavedUnitsCount()"},
        {"GetSavedUnitsCount", "int,string", {0, 1, 0}, "(00000000)->GetSavedUnitsCount()"},
        {"GetSavedUnitsCount",
         "int,string",
         {Handle(m_red), 1, bad},
         "(" + red + ")->GetSavedUnitsCount - bad unit ID('Dragon')"},
        {"RestoreUnitsAt", "int,int,int,int,int", {0, 1, 5, 5, 0, 0}, "(00000000)->RestoreUnitsAt()"},
        {"RestoreUnitsAt",
         "int,int,int,int,string,int,int,int",
         {0, 1, 5, 5, 0, 0, 0, 1, 0},
         "(00000000)->RestoreUnitsAt()"},
        {"RestoreUnitsAt",
         "int,int,int,int,string,int,int,int",
         {Handle(m_red), 1, 5, 5, 0, bad, 0, 1, 0},
         "(" + red + ")->RestoreUnitsAt - bad unit ID('Dragon')"},
        {"RestoreUnitAt", "int,int,int,int,int", {0, 1, 5, 5, 0, 0}, "(00000000)->RestoreUnitAt()"},
        {"RestoreUnitAt",
         "int,int,int,int,string,int,int,int",
         {0, 1, 5, 5, 0, 0, 0, 1, 0},
         "(00000000)->RestoreUnitAt()"},
        {"RestoreUnitAt",
         "int,int,int,int,string,int,int,int",
         {Handle(m_red), 1, 5, 5, 0, bad, 0, 1, 0},
         "(" + red + ")->RestoreUnitAt - bad unit ID('Dragon')"},
        {"ResetSavedUnits", "int", {0, 1}, "(00000000)->ResetSavedUnits()"},
        {"AppendSavedUnitsBuffer", "int,int", {0, 1, 1}, "(00000000)->AppendSavedUnitsBuffer()"},
        {"MoveSavedUnitsBuffer",
         "int,int,int,string,int,int",
         {0, 2, 1, 1, 0, 0, U(-1)},
         "(00000000)->MoveSavedUnitsBuffer()"},
        {"MoveSavedUnitsBuffer",
         "int,int,int,string,int,int",
         {Handle(m_red), 2, 1, 1, bad, 0, U(-1)},
         "(" + red + ")->CopySavedUnitsBuffer - bad unit ID('Dragon')"},
        {"SortSavedUnitsBuffer", "int,int", {0, 1, 0}, "(00000000)->SortSavedUnitsBuffer()"},
        {"LoadObjectsFromFile",
         "int,int,int,int,string",
         {0, 5, 5, 0, 0, Text("Camp")},
         "(00000000)->LoadObjectsFromFile('Camp')"},
        {"GetLoadedGateX", "", {0}, "(00000000)->GetLoadedGateX()"},
        {"GetLoadedTeleportY", "", {0}, "(00000000)->GetLoadedTeleportY()"},
        {"GetLoadedShopUnitZ", "", {0}, "(00000000)->GetLoadedShopUnitZ()"},
    };
    for (const auto& c : cases)
    {
        // Clearing the reports before each call makes the one report found afterwards the one of
        // this row.
        Reports().clear();
        EXPECT_EQ(Call(c.name, c.parameters, c.arguments), 0u) << c.report;
        ASSERT_EQ(Reports().size(), 1u) << c.report;
        EXPECT_EQ(Reports()[0], "\nError in script -> " + c.report);
        EXPECT_EQ(RecordNames(1), (std::vector<std::u16string>{u"R1"})) << c.report;
        EXPECT_EQ(m_side->FindSavedUnitsBuffer(2), nullptr) << c.report;
    }
    EXPECT_TRUE(soldier->IsPlaced());
    // The refused restoring rows made no unit: the soldier put on the map at the start is still
    // the player's only one.
    EXPECT_EQ(UnitNames().size(), 1u);
}

// ---- Saving -----------------------------------------------------------------------------------------------------

TEST_F(SavedUnitsNatives, SavingReplacesOrAppendsAndTakesTheUnitsTheAreaHolds)
{
    const uint32_t soldier = Text("Soldier");
    Put("Soldier", 20, 20, u"A");
    Put("Soldier", 23, 19, u"B"); // 3 east, 1 north: 3 + 1 / 2 = 3
    Put("Soldier", 23, 18, u"C"); // 3 east, 2 north: 3 + 2 / 2 = 4
    // The merchant stands within range 3 of A and inside the box, so the range row, which asks for
    // soldiers, also shows that type and area must both match.
    Put("Merchant", 21, 21, u"M");
    // After the key comes the append flag, and the last argument is the remove flag, 0 in all
    // rows. The result is the size of the buffer after the call: 5 + 3 = 8 when appending. The box
    // from 23, 21 to 21, 19 covers x 21 to 23 and y 19 to 21, which takes B at 23, 19 and M at 21,
    // 21 but not A or C.
    const struct
    {
        const char* what;
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        int32_t result;
        std::vector<std::u16string> records;
    } cases[] = {
        {"a type, replacing five", "SaveUnits", "int,int,string,int", {1, 0, soldier, 0}, 3, {u"A", u"B", u"C"}},
        {"a type, appended to five",
         "SaveUnits",
         "int,int,string,int",
         {1, 1, soldier, 0},
         8,
         {u"R1", u"R2", u"R3", u"R4", u"R5", u"A", u"B", u"C"}},
        {"every type", "SaveUnits", "int,int,string,int", {1, 0, 0, 0}, 4, {u"A", u"B", u"C", u"M"}},
        {"range 3 around A",
         "SaveUnitsFromArea",
         "int,int,int,int,int,int,string,int",
         {1, 0, 20, 20, 0, 3, soldier, 0},
         2,
         {u"A", u"B"}},
        {"x = -1: no area",
         "SaveUnitsFromArea",
         "int,int,int,int,int,int,string,int",
         {1, 0, U(-1), 20, 0, 0, soldier, 0},
         3,
         {u"A", u"B", u"C"}},
        {"another level", "SaveUnitsFromArea", "int,int,int,int,int,int,string,int", {1, 0, 20, 20, 1, 9, 0, 0}, 0, {}},
        {"a box, corners swapped",
         "SaveUnitsFromArea",
         "int,int,int,int,int,int,int,string,int",
         {1, 0, 23, 21, 21, 19, 0, 0, 0},
         2,
         {u"B", u"M"}},
        {"a box from x = -1: no area",
         "SaveUnitsFromArea",
         "int,int,int,int,int,int,int,string,int",
         {1, 0, 30, 30, U(-1), 30, 0, 0, 0},
         4,
         {u"A", u"B", u"C", u"M"}},
    };
    for (const auto& c : cases)
    {
        // Five old records are put back before each row, so a replacing call has something to
        // lose. The row for another level finds no unit and still has to leave the buffer empty.
        Fill(1, {"Soldier", "Soldier", "Soldier", "Soldier", "Soldier"});
        EXPECT_EQ(Red(c.name, c.parameters, c.arguments), c.result) << c.what;
        EXPECT_EQ(RecordNames(1), c.records) << c.what;
    }
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(UnitNames().size(), 4u);
}

TEST_F(SavedUnitsNatives, SaveUnitAnswersTheRecordsIndexAndZeroForADeadUnit)
{
    CMoveable* first = Put("Soldier", 10, 10, u"First");
    CMoveable* second = Put("Soldier", 12, 10, u"Second");
    CMoveable* dead = Put("Soldier", 14, 10, u"Dead");
    // Buffer 4 does not exist yet, and saving creates it. The answer is the position of the new
    // record, so the first one gives 0 and the appended second one gives 1.
    EXPECT_EQ(Red("SaveUnit", "int,int,ScriptUnit,int", {4, 0, Handle(first), 0}), 0);
    EXPECT_EQ(Red("SaveUnit", "int,int,ScriptUnit,int", {4, 1, Handle(second), 0}), 1);
    // A script may still hold a unit that died.
    const uint32_t deadHandle = Handle(dead);
    // This reference keeps the unit's object alive once the map lets it go, so the handle taken
    // above still leads to an object, now an unlinked one.
    CRefPtr<CGeneric> holdDead(dead);
    dead->UnregisterNet(0);
    // A dead unit is passed over quietly, unlike a null handle or an object that is not a unit,
    // which are reported.
    EXPECT_EQ(Red("SaveUnit", "int,int,ScriptUnit,int", {4, 1, deadHandle, 0}), 0);
    // The count tells the first record from a unit that was not saved.
    EXPECT_EQ(Red("GetSavedUnitsCount", "int", {4}), 2);
    EXPECT_EQ(RecordNames(4), (std::vector<std::u16string>{u"First", u"Second"}));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SavedUnitsNatives, SavingWithRemoveTakesTheUnitsOffTheMapWithoutDeath)
{
    Put("Soldier", 10, 10, u"A");
    Put("Soldier", 12, 10, u"B");
    // The field holds the kind of the last notice, so the test compares it with its value before
    // the call and assumes no starting value.
    const int32_t lostBefore = m_red->m_lastNoticeKind;
    // The last argument, 1, removes the units after they are saved; the result still counts the
    // records.
    EXPECT_EQ(Red("SaveUnits", "int,int,string,int", {3, 0, 0, 1}), 2);
    EXPECT_EQ(RecordNames(3), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_TRUE(UnitNames().empty());
    // No remains, no death effect, no notice of a loss.
    EXPECT_TRUE(ObjectsAt(10, 10).empty());
    EXPECT_TRUE(ObjectsAt(12, 10).empty());
    EXPECT_EQ(m_red->m_lastNoticeKind, lostBefore);
}

// ---- Restoring --------------------------------------------------------------------------------------------------

TEST_F(SavedUnitsNatives, RestoringSkipsAndCountsMatchingRecordsAndAFailedPlaceUsesItsTurn)
{
    // The call below skips 2 matching records and then takes 3 turns. In the second row record 4
    // is a sailor with no water to stand on: it spends a turn, so R3 and R5 are made, the result
    // is 2, and R6 is not tried in its place.
    const struct
    {
        const char* what;
        std::vector<const char*> records;
        int32_t result;
        std::vector<std::u16string> made;
    } cases[] = {
        {"records 3 to 5",
         {"Soldier", "Soldier", "Soldier", "Soldier", "Soldier", "Soldier"},
         3,
         {u"R3", u"R4", u"R5"}},
        {"record 4 finds no place",
         {"Soldier", "Soldier", "Soldier", "Sailor", "Soldier", "Soldier"},
         2,
         {u"R3", u"R5"}},
    };
    for (const auto& c : cases)
    {
        Fill(6, c.records);
        EXPECT_EQ(Red("RestoreUnitsAt", "int,int,int,int,string,int,int,int", {6, 30, 30, 0, 0, 2, 3, 0}), c.result)
            << c.what;
        EXPECT_EQ(UnitNames(), c.made) << c.what;
        // Restoring reads the records and leaves them, so one buffer can be restored again and
        // again.
        EXPECT_EQ(RecordNames(6).size(), 6u) << c.what;
        // The units of this row have to go, or their names would turn up in the list of the next
        // one.
        RemoveUnits();
    }
    // Of a type: only the soldiers match; the single form answers the first unit made and makes every record.
    Fill(6, {"Sailor", "Soldier", "Soldier"});
    EXPECT_EQ(Red("GetSavedUnitsCount", "int,string", {6, Text("Soldier")}), 2);
    // The skip counts soldiers, not records: R1 is a sailor and is ignored, R2 is the one skipped,
    // and R3 is made. A count of 5 with fewer matches left simply ends at the last record.
    EXPECT_EQ(Red("RestoreUnitsAt", "int,int,int,int,string,int,int,int", {6, 30, 30, 0, Text("Soldier"), 1, 5, 0}), 1);
    EXPECT_EQ(UnitNames(), (std::vector<std::u16string>{u"R3"}));
    // This goes through Call because the answer is a handle to a unit and not a number to compare
    // as signed.
    const uint32_t first = Call("RestoreUnitAt", "int,int,int,int,int", {Handle(m_red), 6, 40, 40, 0, 0});
    auto* unit = CScriptHandles::Global().ResolveAs<CScriptedActive>(first, ClassIds::Moveable);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(CWStr(unit->GetName()), CWStr(u"R2"));
    EXPECT_EQ(unit->GetPosition().GetCellX(), 40);
    EXPECT_EQ(unit->GetPosition().GetCellY(), 40);
    // The first R3 is still there from the call before. The new R2 and R3 follow it, and the
    // sailor R1, which finds no ground, leaves no trace.
    EXPECT_EQ(UnitNames(), (std::vector<std::u16string>{u"R3", u"R2", u"R3"}));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SavedUnitsNatives, ARestoredUnitKeepsItsHitPointsExperienceNameAndGroup)
{
    CLocalPlayer controller;
    controller.SetPlayer(m_red, 0);
    // The link is needed in both directions: the controller knows its player and the player its
    // controller. Group marks are kept through the controller, so without one there would be no
    // group to save or join.
    m_red->SetController(&controller);
    CMoveable* hero = Put("Soldier", 10, 10, u"Aldo");
    hero->SetHitPoints(37);
    hero->RestoreExperience(300, 3);
    // A lasting state flag and a momentary one, which this machine's sounds take: the record keeps only the first.
    hero->SetStateFlags(0x10 | 0x01);
    ASSERT_EQ(controller.AssignToGroup(hero, 4, 1), 1);
    // The hero is removed as it is saved, so the values checked below are read from a newly made
    // unit and can only have come through the record.
    EXPECT_EQ(Red("SaveUnits", "int,int,string,int", {9, 0, 0, 1}), 1);
    ASSERT_NE(m_side->FindSavedUnitsBuffer(9), nullptr);
    EXPECT_EQ(m_side->FindSavedUnitsBuffer(9)->records[0].flags, 0x10);

    // The last argument, 1, asks the unit to join the group it was saved with.
    const uint32_t handle = Call("RestoreUnitAt", "int,int,int,int,int", {Handle(m_red), 9, 30, 30, 0, 1});
    auto* restored = CScriptHandles::Global().ResolveAs<CMoveable>(handle, ClassIds::Moveable);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetHitPoints(), 37);
    EXPECT_EQ(restored->GetExperiencePoints(), 300);
    EXPECT_EQ(restored->GetExperienceLevel(), 3);
    EXPECT_EQ(restored->GetName(), CWStr(u"Aldo"));
    EXPECT_EQ(CLocalPlayer::GetGroupMark(restored), 4);
    // Without joining, no group.
    const uint32_t loose = Call("RestoreUnitAt", "int,int,int,int,int", {Handle(m_red), 9, 30, 30, 0, 0});
    // The record is still in the buffer, so it makes a second unit. A mark of -1 means that the
    // unit is in no group.
    EXPECT_EQ(CLocalPlayer::GetGroupMark(CScriptHandles::Global().ResolveAs<CGeneric>(loose, ClassIds::Generic)), -1);

    // The controller is a local variable. Both links are cut before it goes out of scope, or the
    // player would be left with a pointer to a dead object.
    m_red->SetController(nullptr);
    controller.SetPlayer(nullptr, -1);
}

// ---- Editing buffers --------------------------------------------------------------------------------------------

TEST_F(SavedUnitsNatives, MovingAppendingSortingAndResettingBuffers)
{
    Fill(7, {"Soldier", "Soldier", "Soldier", "Soldier"});
    Fill(5, {"Soldier"});
    // All but the first record of buffer 7 to the end of buffer 5.
    EXPECT_EQ(Red("MoveSavedUnitsBuffer", "int,int,int,string,int,int", {5, 7, 1, 0, 1, U(-1)}), 4);
    // The arguments are destination, source, append, type, skip and count, with -1 for all the
    // rest. Buffer 5 held its own R1 and gains R2, R3 and R4, and the answer, 4, is the size of
    // the destination.
    EXPECT_EQ(RecordNames(5), (std::vector<std::u16string>{u"R1", u"R2", u"R3", u"R4"}));
    EXPECT_EQ(RecordNames(7), (std::vector<std::u16string>{u"R1"}));
    // Count 0 only creates the destination; append 0 empties it first.
    EXPECT_EQ(Red("MoveSavedUnitsBuffer", "int,int,int,string,int,int", {8, 7, 1, 0, 0, 0}), 0);
    // The buffer has to be looked up directly, because its list of names would be empty whether it
    // exists or not.
    ASSERT_NE(m_side->FindSavedUnitsBuffer(8), nullptr);
    // Append 0 drops the four records of buffer 5, then a count of 1 moves the one left in buffer
    // 7. The source ends up empty.
    EXPECT_EQ(Red("MoveSavedUnitsBuffer", "int,int,int,string,int,int", {5, 7, 0, 0, 0, 1}), 1);
    EXPECT_EQ(RecordNames(5), (std::vector<std::u16string>{u"R1"}));
    EXPECT_TRUE(RecordNames(7).empty());

    // Appending copies and keeps the source; a missing source leaves the destination.
    Fill(7, {"Soldier", "Soldier"});
    // Buffer 5 has one record and gains copies of two, which makes 3.
    EXPECT_EQ(Red("AppendSavedUnitsBuffer", "int,int", {5, 7}), 3);
    EXPECT_EQ(RecordNames(7).size(), 2u);
    EXPECT_EQ(Red("AppendSavedUnitsBuffer", "int,int", {5, 99}), 3);

    // Sorting with flags 8 alone: hit points, highest first.
    m_side->FindSavedUnitsBuffer(7)->records[1].hitPoints = 90;
    Red("SortSavedUnitsBuffer", "int,int", {7, 8});
    EXPECT_EQ(RecordNames(7), (std::vector<std::u16string>{u"R2", u"R1"}));
    // With flags 0 the 90 hit points of R2 no longer put it first.
    Red("SortSavedUnitsBuffer", "int,int", {7, 0});
    EXPECT_EQ(RecordNames(7), (std::vector<std::u16string>{u"R1", u"R2"}));

    Red("ResetSavedUnits", "int", {7});
    // Resetting removes the entry itself and does not just empty it. Counting a buffer that does
    // not exist is no error and gives 0.
    EXPECT_EQ(m_side->FindSavedUnitsBuffer(7), nullptr);
    EXPECT_EQ(Red("GetSavedUnitsCount", "int", {7}), 0);
    EXPECT_TRUE(Reports().empty());
}

// A script that appends a buffer to itself doubles it each call: the buffer stops at the limit a saved game loads,
// and so does the number of buffers.
TEST_F(SavedUnitsNatives, ABufferAppendedToItselfStopsAtTheLimit)
{
    Fill(1, {"Soldier"});
    int32_t count = 1;
    // Fourteen doublings of one record would make 16384, so the limit is reached within the loop
    // as long as it is not above that.
    for (int32_t call = 0; call < 14; ++call)
        count = Red("AppendSavedUnitsBuffer", "int,int", {1, 1});
    EXPECT_EQ(count, CGamePlayer::MaxSavedUnits);
    EXPECT_EQ(Red("GetSavedUnitsCount", "int", {1}), CGamePlayer::MaxSavedUnits);

    // A move with count 0 creates an empty buffer. Buffer 1 exists already, so key MaxSavedUnits
    // brings the number of buffers to the limit and the last key is the one that must be refused.
    for (int32_t key = 2; key <= CGamePlayer::MaxSavedUnits + 1; ++key)
        Red("MoveSavedUnitsBuffer", "int,int,int,string,int,int", {U(key), 1, 1, 0, 0, 0});
    EXPECT_EQ(m_side->m_aSavedUnits.GetSize(), CGamePlayer::MaxSavedUnits);
    EXPECT_EQ(m_side->FindSavedUnitsBuffer(CGamePlayer::MaxSavedUnits + 1), nullptr);
}

// ---- Objects files ----------------------------------------------------------------------------------------------

TEST_F(SavedUnitsNatives, LoadingTurnsTheOffsetsAndDirectionsByQuarterTurns)
{
    WriteObjectsFile("Turn", "Rock 2, 0, 10, 0\n");
    // A quarter turn takes an offset x, y to -y, x. The rock at 2, 0 goes to 0, 2, then -2, 0,
    // then 0, -2. Just the two low bits of the rotation count: 5 acts as 1, and -1 as 3.
    const struct
    {
        int32_t rotation;
        int32_t x;
        int32_t y;
    } cases[] = {{0, 32, 30}, {1, 30, 32}, {2, 28, 30}, {3, 30, 28}, {5, 30, 32}, {-1, 30, 28}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Load(30, 30, c.rotation, "Turn"), 1) << c.rotation;
        // For rotation 1 the direction is 64 + 10 = 74, of which the top two bits leave 64; for
        // rotation 3 it is 202, which leaves 192.
        const std::vector<CGeneric*> at = ObjectsAt(c.x, c.y);
        ASSERT_EQ(at.size(), 1u) << c.rotation;
        // The rock was placed through its host: a quarter turn is kept as the top two bits of the direction.
        EXPECT_EQ(at[0]->GetDirection().x, ((c.rotation & 3) * 64 + 10) & 0xC0) << c.rotation;
        // The rock is taken away because rows share cells: rotations 1 and 5 both use 30, 32, and
        // a second rock there would break the check for exactly one object.
        at[0]->UnregisterNet(0);
    }
}

TEST_F(SavedUnitsNatives, LoadingSetsTheGateTeleportAndShopUnitPositionsAndTheNextLoadClearsThem)
{
    WriteObjectsFile("Camp", "Merchant 1, 0, 0, 0\nGatehouse -8, 0, 0, 0\nTeleport 0, 6, 0, 0\n");
    // The file holds one rock, so the load succeeds with 1 but brings no gate, teleport or shop
    // unit.
    WriteObjectsFile("Empty", "Rock 0, -6, 0, 0\n");
    EXPECT_EQ(Load(30, 30, 0, "Camp"), 3);
    // The offsets are added to the cell 30, 30: the gate at 30 - 8 = 22, the teleport at y 30 + 6
    // = 36, the merchant at x 31.
    EXPECT_EQ(Loaded(), (std::vector<int32_t>{22, 30, 0, 30, 36, 0, 31, 30, 0}));
    EXPECT_TRUE(Reports().empty());
    // What the load placed, saved again, seeds the fuzz target of objects files (turned by a quarter).
    EXPECT_EQ(objectsfile::SaveAreaObjects(30, 30, 0, 10, "CampSaved"), 3);
    testsupport::ExpectCorpusSeeds("fuzz_objects_file", {{"camp", FileSeed(1, "CampSaved")}});

    EXPECT_EQ(Load(30, 30, 0, "Empty"), 1);
    // A position that was not loaded reads as 0, so all nine values return to 0 although the
    // objects of the first load are still on the map.
    EXPECT_EQ(Loaded(), std::vector<int32_t>(9, 0));
}

TEST_F(SavedUnitsNatives, AnAreaSavedAndLoadedAgainRecreatesCellsDirectionsAndVariants)
{
    CMoveable* soldier = Put("Soldier", 21, 19);
    // A direction of 96 is no multiple of 64, so it shows that a unit keeps its full direction
    // through the file, where a passive object keeps quarter turns.
    soldier->SetDirectionRaw(CByte3(96, 0, 0));
    for (const auto& [x, variant] : {std::pair{18, 2}, std::pair{22, 3}})
    {
        auto* corner = dynamic_cast<CPassive*>(CreateGameObject(FindRecordByName("Corner"), nullptr, 1, 0));
        ASSERT_NE(corner, nullptr);
        ASSERT_NE(corner->CreatePosWithParam(x, 22, 0, 64, variant), 0);
        corner->Release();
    }
    Put("Soldier", 26, 20); // outside the square
    EXPECT_EQ(objectsfile::SaveAreaObjects(20, 20, 0, 3, "Area"), 3);
    const std::vector<uint8_t> seed = FileSeed(0, "Area");
    // The first byte is the rotation and is left out of the comparison. A line gives the type, the
    // offset from the centre, the direction and the variant: the soldier at 21, 19 is written as
    // 1, -1 from 20, 20.
    EXPECT_EQ(std::string(seed.begin() + 1, seed.end()),
              "Soldier 1, -1, 96, 0\nCorner -2, 2, 64, 2\nCorner 2, 2, 64, 3\n");
    testsupport::ExpectCorpusSeeds("fuzz_objects_file", {{"area", seed}});

    EXPECT_EQ(Load(40, 40, 0, "Area"), 3);
    const std::vector<CGeneric*> unit = ObjectsAt(41, 39);
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit[0]->GetTypeId(), FindRecordByName("Soldier"));
    EXPECT_EQ(unit[0]->GetDirection().x, 96);
    // The same offsets from the new centre, -2 and 2 from 40, put the corners in columns 38 and
    // 42.
    for (const auto& [x, variant] : {std::pair{38, 2}, std::pair{42, 3}})
    {
        const std::vector<CGeneric*> at = ObjectsAt(x, 42);
        ASSERT_EQ(at.size(), 1u) << x;
        const auto* corner = dynamic_cast<const CPassive*>(at[0]);
        ASSERT_NE(corner, nullptr);
        EXPECT_EQ(corner->GetSide(), variant) << x;
        EXPECT_EQ(corner->GetDirection().x, 64) << x;
    }
}

TEST_F(SavedUnitsNatives, BadNamesLinesAndLongFilesAreRefusedOrSkipped)
{
    // Names that would leave the folder, or are too long, read as a file that cannot be opened: no report.
    const std::string longName(256, 'a');
    for (const char* name : {"..", "a\\b", "a/b", "c:x", "", longName.c_str()})
    {
        EXPECT_EQ(Load(30, 30, 0, name), 0) << name;
        EXPECT_EQ(objectsfile::SaveAreaObjects(30, 30, 0, 2, name), 0) << name;
    }
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Load(30, 30, 0, "Missing"), 0);
    EXPECT_EQ(Load(30, 30, 0, std::string(255, 'b').c_str()), 0);

    // Bad lines, unknown names and cells outside the world are skipped; a missing parameter reads as 0; a negative
    // one still gives a variant of 0..3.
    WriteObjectsFile("Mixed", "Rock 1, 1\nDragon 0, 0, 0, 0\n\nRock 50, 0, 0, 0\nRock 1 2, 3, 4\n"
                              "Rock 1, 1, 0\nCorner 2, 2, 0, -3 trailing\n");
    // Two lines are good: the rock with three numbers and the corner, whose trailing text is
    // ignored. "Rock 1, 1" has too few numbers, "Rock 1 2, 3, 4" lacks a comma, and an offset of
    // 50 from x 30 falls outside the world.
    EXPECT_EQ(Load(30, 30, 0, "Mixed"), 2);
    EXPECT_EQ(ObjectsAt(31, 31).size(), 1u);
    const std::vector<CGeneric*> corner = ObjectsAt(32, 32);
    ASSERT_EQ(corner.size(), 1u);
    // The variant is taken from the two low bits, so -3 becomes 1.
    EXPECT_EQ(dynamic_cast<const CPassive*>(corner[0])->GetSide(), 1);

    // Offsets at the ends of the int range, turned, lie far outside the world.
    WriteObjectsFile("Extreme", "Rock -2147483648, -2147483648, 0, 0\nRock 2147483647, -2147483648, 0, 0\n");
    // All four turns are tried because turning negates offsets, and -2147483648 has no positive
    // counterpart in 32 bits. Adding 30 to 2147483647 does not fit either; a sum that wrapped
    // could land on a real cell.
    for (int32_t rotation = 0; rotation < 4; ++rotation)
        EXPECT_EQ(Load(30, 30, rotation, "Extreme"), 0) << rotation;

    // At most 4,096 lines are placed by one load.
    std::string many;
    for (int32_t i = 0; i < objectsfile::MaxPlacedLines + 10; ++i)
        many += "Nothing 0, 0, 0, 0\n";
    WriteObjectsFile("Many", many);
    // Unknown names are not counted; a file of rocks on cells of a small square counts them up to the limit.
    std::string rocks;
    // The offsets run through 8 x 8 cells and start over at the 65th line, so rocks share cells
    // and the line limit, not a lack of room, ends the load.
    for (int32_t i = 0; i < objectsfile::MaxPlacedLines + 10; ++i)
        rocks += "Rock " + std::to_string(i % 8) + ", " + std::to_string(i / 8 % 8) + ", 0, 0\n";
    WriteObjectsFile("Rocks", rocks);
    EXPECT_EQ(Load(10, 10, 0, "Many"), 0);
    EXPECT_EQ(Load(10, 10, 0, "Rocks"), objectsfile::MaxPlacedLines);
}

TEST_F(SavedUnitsNatives, TheConsoleSavesAndLoadsObjectsFilesForTheHumanPlayer)
{
    CConsole console;
    std::vector<std::u16string> printed;
    console.SetOutput([&printed](const char16_t* text) { printed.emplace_back(text); });
    // The commands called directly below print to the instance set here, and the lambda collects
    // that text in printed.
    CConsole::SetInstance(&console);
    RegisterScriptConsoleCommands();
    // Both commands must be registered, and neither may be run from a script.
    for (const char* name : {ConsoleNames::ObjectsSaveArea, ConsoleNames::ObjectsLoadArea})
    {
        const int32_t entry = console.FindEntry(name);
        ASSERT_GE(entry, 0) << name;
        EXPECT_FALSE(console.GetEntry(entry).IsAllowedInScripts()) << name;
    }
    Put("Soldier", 10, 20);
    Put("Soldier", 11, 21);
    console.ExecuteLine("Objects.SaveArea 10, 20, 0, 5 wall", 0, 0);
    EXPECT_TRUE(std::filesystem::exists(FilePath("wall")));
    // The numbers are x, y, level and range, with the file name after a space. The direct call
    // repeats the save over the same file to get at the count, which the console line does not
    // hand back.
    EXPECT_EQ(objectsfile::SaveAreaCommand("10, 20, 0, 5 wall"), 2);
    // Fewer than five fields do nothing; a name too long for the folder is refused on the console.
    EXPECT_EQ(objectsfile::SaveAreaCommand("10, 20, 0 wall"), 0);
    EXPECT_EQ(objectsfile::SaveAreaCommand("10, 20, 0, 5"), 0);
    // The earlier commands may have printed, so the list is cleared and the one line counted below
    // is the refusal of the long name.
    printed.clear();
    EXPECT_EQ(objectsfile::SaveAreaCommand(("10, 20, 0, 5 " + std::string(256, 'w')).c_str()), 0);
    EXPECT_EQ(printed.size(), 1u);

    // Loading needs the controller's player.
    EXPECT_EQ(objectsfile::LoadAreaCommand("40, 40, 0, 0 wall"), 0);
    // From here on a controller leads to a player that can own the loaded soldiers; the same
    // command gave 0 just before.
    CreateLocalController(m_side, 0);
    EXPECT_EQ(objectsfile::LoadAreaCommand("40, 40, 0, 0 wall"), 2);
    EXPECT_EQ(ObjectsAt(40, 40).size(), 1u);
    EXPECT_EQ(ObjectsAt(41, 41).size(), 1u);
    // Rotation 2 turns the offset 1, 1 into -1, -1, so the second soldier comes out at 39, 39.
    console.ExecuteLine("Objects.LoadArea 40, 40, 0, 2 wall", 0, 0);
    EXPECT_EQ(ObjectsAt(39, 39).size(), 1u);
    EXPECT_EQ(objectsfile::LoadAreaCommand("40, 40, 0 wall"), 0);
    // Two soldiers were put by hand and each of the two full loads added two; the line with a
    // field missing added none.
    EXPECT_EQ(UnitNames().size(), 6u);
    // The game is closed while the console is still registered. The instance is cleared last,
    // because the console is a local variable and must not be reachable after the test ends.
    CGame::CloseGame();
    CConsole::SetInstance(nullptr);
}

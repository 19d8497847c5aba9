// Runs a sequence of game-object, platoon-member and platoon natives decoded from arbitrary bytes against a small game
// holding an object of every class the natives tell apart: units of two enemy sides (one a flyer), a role-playing unit,
// a merchant, a building, a passive object, an item that is on no map and a platoon of the first side's units, beside
// null and a stale handle. Each call is two bytes for the row (little-endian, wrapped over the game-object rows from 3,
// then the member class's own, then the campaign's, the global ones and every native of the campaign class, then the
// player's console-text, goal, scene, saved-units and objects-file natives, then the platoon class's), one for the
// object, then per parameter four bytes (an integer) or one (an object or a text); a string of the player's natives
// takes two bytes, an offset into two guest pages (the input's bytes, then a page the guest cannot read) or 0xFFFF for
// null. Every call must answer or do nothing, never crash, never read beyond readable guest memory. Last come the
// natives that change single objects and place depots, on the same objects and players.
//
// The first byte chooses the decoding: even, the rows above; odd, the whole native table. There each call is one byte
// for the class and two for the position in its list (wrapped over the classes that register natives and each
// class's list), so every one of the natives can be drawn; the object (for a native of an object) and each
// parameter take one byte that picks a live handle of any class (so a native meets objects of the wrong class), null,
// a stale handle, a guest pointer or a wild word; integers take one byte for an extreme value or, every fourth, four
// bytes of the input; texts a guest pointer: null, short texts, the input's bytes, an unreadable page or a wild word.
// The variables that Create and the serialise natives write are words of a scratch block; the arrays they hold are
// destroyed after each input.
#include "ai/CAIPlatoon.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "app/state/LogicClasses.h"
#include "core/CGuid.h"
#include "core/CRefPtr.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "objects/CClassRegistry.h"
#include "objects/CMapObject.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/CampaignState.h"
#include "script/natives/DefaultPlatoonScript.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/GameObjectNativesBRows.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeListing.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/fuzz/FuzzByteReader.h"
#include "tests/fuzz/FuzzGameWorld.h"
#include "tests/support/FakeMeshes.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr const char* kTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "Long" @23 100 @40 10 @60 10 @93 2 @99 1 1 1 1 1 1 @109 "Poses"
record "Flyer" size 135 @0 0x300111 @1 "Long" @23 100 @31 3 @99 1 1 1 1 1 1 @109 "Poses"
record "Hero" size 181 @0 0x4300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Poses" size 260 @19 1 @20 1
record "Bow" size 64 @0 0x121 @1 "Long" @38 6 @48 40 @52 "Arrow" @56 2 @57 1 @58 10
record "Arrow" size 59 @0 0x10411 @1 "Long" @33 3 @34 64 @38 20
record "Keep" size 92 @0 0x10111 @1 "Long" @23 100
record "Rock" size 50 @0 0x211 @1 "Long" @33 0x8000
record "Shield" size 100 @0 0x821 @1 "Long" @24 -1 @37 1 @44 10
record "Squad" size 92 @0 0x20111 @1 "Long"
record "Merchant" size 136 @0 0x8300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Poses" @135 1
record "Potion" size 68 @0 0x14040211 @1 "Long" @61 100 @62 2 @63 1
category race 0 type 10
record "Folk" size 46 @44 "Squad"
)";

constexpr int32_t kFirstRow = 3;
constexpr int32_t kRows = 302;
// After the game-object rows come the platoon member class's own: its record natives, the command questions, its
// cell and EndCommand (positions 3 to 14, at indexes 836 down to 825).
constexpr int32_t kMemberFirstIndex = 836;
constexpr int32_t kMemberRows = 12;
constexpr int32_t kMaxCalls = 64;
// Then the campaign's natives of the mission table, its loads, timers, stage, value and statistics, and the global
// natives over the campaign record: no object, texts from a small guest memory (null, a level name, a path, empty).
constexpr int32_t kCampaignIndexes[] = {2385, 2384, 2383, 2382, 2381, 2368, 2367, 2363, 2362, 2358, 2357,
                                        2356, 2344, 1239, 1238, 1230, 1214, 1213, 1212, 1210, 1209};
// Then the global natives of the program, screens, day time and rate, terrains, sounds, string slots and every
// FormatString member (ScriptGlobal positions; index = 1264 - position), over the same texts.
constexpr int32_t kGlobalFirstIndex = 1264;
constexpr int32_t kGlobalPositions[][2] = {{23, 24}, {27, 33}, {36, 44}, {47, 48}, {56, 196}, {0, 22}, {53, 53}};
// Then every native of the campaign class by index (2386 down to 2212): its flags, sides, values, statistics,
// parameter files, loading pacing and the briefing members.
constexpr int32_t kCampaignClassFirstIndex = 2386;
constexpr int32_t kCampaignClassRows = 175;

const std::vector<int32_t>& CampaignRowIndexes()
{
    static const std::vector<int32_t> indexes = []
    {
        std::vector<int32_t> all(std::begin(kCampaignIndexes), std::end(kCampaignIndexes));
        for (const auto& range : kGlobalPositions)
        {
            for (int32_t position = range[0]; position <= range[1]; ++position)
                all.push_back(kGlobalFirstIndex - position);
        }
        for (int32_t row = 0; row < kCampaignClassRows; ++row)
            all.push_back(kCampaignClassFirstIndex - row);
        return all;
    }();
    return indexes;
}

// Then the player's natives, range by range (first and last index): both formatted text families (1265 to 1516),
// the goal natives with the plain goal (1532 to 1539), the two plain console texts (1602, 1603); the scene natives:
// talks, the interface for a scene, the camera following a unit and the recreate dialog (1540 to 1559, 1521), the
// camera placed and moved (1658, 1659); the saved-units natives (1682 to 1695) and the objects-file ones (1522 to
// 1531). They run on no player, the side played here or the other.
constexpr int32_t kPlayerRowRanges[][2] = {{1265, 1516}, {1532, 1539}, {1602, 1603}, {1540, 1559},
                                           {1521, 1521}, {1658, 1659}, {1682, 1695}, {1522, 1531}};
constexpr int32_t kPlayerTextRows = []
{
    int32_t rows = 0;
    for (const auto& range : kPlayerRowRanges)
        rows += range[1] - range[0] + 1;
    return rows;
}();
constexpr uint32_t kTextPageSize = 4096;
constexpr uint32_t kNullTextOffset = 0xFFFF;

int32_t PlayerTextIndex(int32_t row)
{
    for (const auto& range : kPlayerRowRanges)
    {
        if (row <= range[1] - range[0])
            return range[0] + row;
        row -= range[1] - range[0] + 1;
    }
    return kPlayerRowRanges[0][0];
}
// Last the platoon class's own natives (positions 3 to 44, at indexes 1064 down to 1023), with a platoon of the
// first side among the objects.
constexpr int32_t kPlatoonFirstIndex = 1064;
constexpr int32_t kPlatoonRows = 42;

// After the platoon's come the natives that change single objects: the unit class's positions 3 to 14, 21 to 26, 28
// to 40 and 61 (at index 647 - position), with the equipment, character, inventory and merchant natives (27, 41 to
// 60) and the player's CreateDepot (2483); then the computer player's tuning,
// production, platoon and production-rule natives of the player class (indexes 1560 to 1594, 1614 to 1616 and 1646);
// then the player's natives of spying, statistics, strikes, groups and selection, research updates, the character's
// level and drops (1595 to 1601, 1604 to 1609, 1517 to 1520). Texts are type and script names of this target's
// types, unknown, unsafe, empty or null ones.
constexpr int32_t kUnitClassLastIndex = 647;
constexpr int32_t kUnitPositions[][2] = {{3, 14}, {21, 26}, {28, 40}, {61, 61}, {27, 27}, {41, 60}};
constexpr int32_t kCreateDepotIndex = 2483;
constexpr int32_t kPlayerObjectRowIndexes[][2] = {{1560, 1594}, {1614, 1616}, {1646, 1646},
                                                  {1595, 1601}, {1604, 1609}, {1517, 1520}};

// The rows above that run on a player, not on an object.
bool IsPlayerRow(int32_t index)
{
    if (index == kCreateDepotIndex)
        return true;
    for (const auto& range : kPlayerObjectRowIndexes)
    {
        if (index >= range[0] && index <= range[1])
            return true;
    }
    return false;
}

const std::vector<int32_t>& UnitRowIndexes()
{
    static const std::vector<int32_t> indexes = []
    {
        std::vector<int32_t> all;
        for (const auto& range : kUnitPositions)
        {
            for (int32_t position = range[0]; position <= range[1]; ++position)
                all.push_back(kUnitClassLastIndex - position);
        }
        all.push_back(kCreateDepotIndex);
        for (const auto& range : kPlayerObjectRowIndexes)
        {
            for (int32_t index = range[0]; index <= range[1]; ++index)
                all.push_back(index);
        }
        return all;
    }();
    return indexes;
}

// One call of those rows: objects from the handles, players from the players, texts from their own guest memory.
void CallUnitRow(CNativeTable& table, int32_t index, fuzzsupport::CByteReader& reader,
                 const std::vector<uint32_t>& handles, const uint32_t (&players)[3])
{
    static CGuestMemory unitMemory(0x02000000);
    static const std::vector<uint32_t> names = []
    {
        std::vector<uint32_t> addresses = {0};
        for (const char* text : {"Rock", "Keep", "Soldier", "Hero", "Arrow", "Bow", "Nothing", "..\\Units\\Demo",
                                 "Units/Demo", "", "Potion", "Shield"})
        {
            const auto length = static_cast<uint32_t>(std::strlen(text) + 1);
            const uint32_t address = unitMemory.Allocate(length);
            unitMemory.Write(address, text, length);
            addresses.push_back(address);
        }
        return addresses;
    }();
    const CNativeEntry* entry = table.Get(index);
    if (entry == nullptr || entry->thunk == nullptr)
        return;
    std::vector<uint32_t> words;
    words.push_back(IsPlayerRow(index) ? players[reader.Byte() % 3] : handles[reader.Byte() % handles.size()]);
    size_t start = 0;
    const std::string& parameters = entry->parameters;
    while (start < parameters.size())
    {
        size_t end = parameters.find(',', start);
        if (end == std::string::npos)
            end = parameters.size();
        const std::string parameter = parameters.substr(start, end - start);
        if (parameter == "ScriptGameObject" || parameter == "ScriptUnit")
            words.push_back(handles[reader.Byte() % handles.size()]);
        else if (parameter == "ScriptPlayer")
            words.push_back(players[reader.Byte() % 3]);
        else if (parameter == "string")
            words.push_back(names[reader.Byte() % names.size()]);
        else
            words.push_back(reader.Word());
        start = end + 1;
    }
    table.Call({index, words.data(), static_cast<int32_t>(words.size()), &unitMemory, nullptr});
}

using CReader = fuzzsupport::CByteReader;

// The whole table by class and position: the classes in the order of their first natives, each with its list.
const std::vector<std::vector<int32_t>>& NativesByClass()
{
    static const std::vector<std::vector<int32_t>> classes = []
    {
        const CNativeTable& table = CNativeTable::Instance();
        const std::vector<int32_t> positions = NativeClassPositions(table);
        std::vector<std::string> names;
        std::vector<std::vector<int32_t>> lists;
        for (int32_t index = 0; index < table.GetCount(); ++index)
        {
            const std::string& name = table.Get(index)->className;
            auto found = std::find(names.begin(), names.end(), name);
            if (found == names.end())
            {
                names.push_back(name);
                lists.emplace_back();
                found = names.end() - 1;
            }
            std::vector<int32_t>& list = lists[static_cast<size_t>(found - names.begin())];
            const int32_t position = positions[static_cast<size_t>(index)];
            // A native whose place the classes do not give (none should lack one) goes to the end of its class.
            const size_t at = position >= 0 ? static_cast<size_t>(position) : list.size();
            if (list.size() <= at)
                list.resize(at + 1, -1);
            list[at] = index;
        }
        for (std::vector<int32_t>& list : lists)
            list.erase(std::remove(list.begin(), list.end(), -1), list.end());
        return lists;
    }();
    return classes;
}

constexpr uint32_t kExtremeInts[] = {
    0,   1,   0xFFFFFFFFu, 2,     3,     7,           8,           13,          14,          15,     100,
    255, 256, 0xFFFFFF00u, 65535, 65536, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFF8000u, 0x7FFF, 1000000};

// What a call of the whole table draws its words from.
struct SWholeTablePools
{
    std::vector<uint32_t> handles;  // null, live objects, the platoon, players, an item, a stale handle
    std::vector<uint32_t> pointers; // guest addresses: texts, the input's page, the unreadable page, scratch words
    std::vector<uint32_t> players;
    uint32_t scratch = 0; // the variables' block
};

constexpr uint32_t kScratchWords = 8;

uint32_t DrawHandle(CReader& reader, const SWholeTablePools& pools, const CGuestMemory& memory)
{
    const uint8_t pick = reader.Byte();
    const size_t count = pools.handles.size() + pools.pointers.size() + 2 * kScratchWords;
    const size_t at = pick % (count + 1);
    if (at < pools.handles.size())
        return pools.handles[at];
    if (at < pools.handles.size() + pools.pointers.size())
        return pools.pointers[at - pools.handles.size()];
    if (at < count)
    {
        // A scratch variable's address, or what it holds: an array that Create made, or 0.
        const size_t word = at - pools.handles.size() - pools.pointers.size();
        const uint32_t address = pools.scratch + 4 * static_cast<uint32_t>(word % kScratchWords);
        uint32_t held = 0;
        return word < kScratchWords ? address : (memory.Read(address, &held, 4) ? held : 0);
    }
    return reader.Word();
}

uint32_t DrawInt(CReader& reader)
{
    const uint8_t pick = reader.Byte();
    if (pick % 4 == 0)
        return reader.Word();
    return kExtremeInts[(pick / 4) % std::size(kExtremeInts)];
}

uint32_t DrawText(CReader& reader, const SWholeTablePools& pools)
{
    const uint8_t pick = reader.Byte();
    if (pick % 8 == 7)
        return reader.Word();
    return pools.pointers[pick % pools.pointers.size()];
}

void CallWholeTable(CNativeTable& table, CReader& reader, const SWholeTablePools& pools, CGuestMemory& memory)
{
    const std::vector<std::vector<int32_t>>& classes = NativesByClass();
    const std::vector<int32_t>& list = classes[reader.Byte() % classes.size()];
    const uint32_t position = reader.Byte() | static_cast<uint32_t>(reader.Byte()) << 8;
    const int32_t index = list[position % list.size()];
    const CNativeEntry* entry = table.Get(index);
    if (entry == nullptr || entry->thunk == nullptr)
        return;
    std::vector<uint32_t> words;
    if (entry->variableFlag != 0)
        words.push_back(pools.scratch + 4 * (reader.Byte() % kScratchWords));
    else if (entry->callKind == 0 && entry->className == "ScriptPlayer")
        words.push_back(reader.Byte() % 4 != 0 ? pools.players[reader.Byte() % pools.players.size()]
                                               : DrawHandle(reader, pools, memory));
    else if (entry->callKind == 0)
        words.push_back(DrawHandle(reader, pools, memory));
    size_t start = 0;
    const std::string& parameters = entry->parameters;
    while (start < parameters.size() && words.size() < static_cast<size_t>(entry->arity))
    {
        size_t end = parameters.find(',', start);
        if (end == std::string::npos)
            end = parameters.size();
        const std::string parameter = parameters.substr(start, end - start);
        if (parameter == "int")
            words.push_back(DrawInt(reader));
        else if (parameter == "string")
            words.push_back(DrawText(reader, pools));
        else
            words.push_back(DrawHandle(reader, pools, memory));
        start = end + 1;
    }
    words.resize(static_cast<size_t>(std::max(entry->arity, 0)), 0);
    table.Call({index, words.data(), static_cast<int32_t>(words.size()), &memory, nullptr});
}

// The arrays the scratch variables hold go (the array natives' Destroy of each type, which passes over other words).
void DestroyScratchArrays(CNativeTable& table, CGuestMemory& memory, uint32_t scratch)
{
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        if (entry->name != "Destroy" || entry->thunk == nullptr)
            continue;
        for (uint32_t word = 0; word < kScratchWords; ++word)
        {
            const uint32_t variable = scratch + 4 * word;
            table.Call({index, &variable, 1, &memory, nullptr});
        }
    }
    const uint32_t zeros[kScratchWords] = {};
    memory.Write(scratch, zeros, sizeof(zeros));
}

testsupport::FakeMeshes* g_meshes = nullptr;

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    RegisterScriptClasses();
    RegisterDefaultUnitScripts();
    RegisterDefaultPlatoonScript();
    CAIPlatoon::SetScriptClassCheck(&IsScriptFileOfObjectClass);
    BindScriptNatives();
    LoadParTextIntoDatabase(kTypes);
    g_meshes = new testsupport::FakeMeshes();
    CMeshInfo mesh;
    mesh.m_name = "Long";
    mesh.m_animLengths[0] = 40;
    mesh.m_animLengths[1] = 1;
    mesh.m_animLengths[2] = 1;
    mesh.m_animLengths[3] = 1;
    g_meshes->Register(mesh);
}

CPlayer* AddSide(int32_t number)
{
    auto* side = new CGamePlayer();
    side->Init(1u << number, number, 0, CGamePlayer::ControlHuman, 0, 0, nullptr);
    AddGamePlayer(side);
    return side->GetPlayer(0);
}

CGeneric* Place(const char* type, CPlayer* owner, int32_t x, int32_t y)
{
    CGeneric* made = owner != nullptr ? CreateGameObject(FindRecordByName(type), owner, 1, 0)
                                      : CreateObjectOfType(FindRecordByName(type));
    CMapObject* object = made != nullptr ? made->AsMapObject() : nullptr;
    if (object == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return nullptr;
    }
    object->SetSingleCell(1);
    object->CreatePos(x, y, 0, 0, 0, 0);
    if (CMoveable* unit = object->AsMoveable())
    {
        unit->SetSeenMask(0xFFFF);
        for (const char* item : {"Bow", "Shield"})
        {
            if (CGeneric* equipment = CreateObjectOfType(FindRecordByName(item)))
            {
                unit->AddEquipment(equipment, 0);
                equipment->Release();
            }
        }
    }
    return object;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 12))
        return 0;
    static bool ready = (SetUp(), true);
    (void)ready;
    ResetCellLayersForTests();
    fuzzsupport::AddEmptyCurrentWorld();
    CPlayer* red = AddSide(0);
    CPlayer* blue = AddSide(1);
    std::vector<CGeneric*> objects;
    for (CGeneric* object : {Place("Soldier", red, 10, 10), Place("Soldier", blue, 12, 10),
                             Place("Flyer", blue, 14, 14), Place("Hero", red, 16, 10), Place("Keep", red, 20, 20),
                             Place("Rock", nullptr, 24, 24), Place("Merchant", blue, 18, 14)})
    {
        if (object != nullptr)
            objects.push_back(object);
    }
    // Red is played here: its console texts reach the controller.
    red->GetGamePlayer()->m_input = 1;
    CreateLocalController(red->GetGamePlayer(), 0);
    const uint32_t players[] = {0, CScriptHandles::Global().HandleOf(red), CScriptHandles::Global().HandleOf(blue)};
    // The first side's platoon, its soldier and hero for members.
    auto* platoon = new CAIPlatoon();
    if (platoon->Init(red, 0, CGuid()) != 0)
    {
        for (CGeneric* object : objects)
            if (auto* active = dynamic_cast<CActive*>(object); active != nullptr && active->GetPlayer() == red)
                active->SetPlatoon(platoon, 1);
    }
    std::vector<uint32_t> handles = {0, gonb::HandleOf(platoon)};
    for (CGeneric* object : objects)
        handles.push_back(gonb::HandleOf(object));
    CRefPtr<CGeneric> item = CRefPtr<CGeneric>::Adopted(CreateObjectOfType(FindRecordByName("Bow")));
    handles.push_back(gonb::HandleOf(item.Get()));
    {
        CRefPtr<CGeneric> gone = CRefPtr<CGeneric>::Adopted(CreateObjectOfType(FindRecordByName("Rock")));
        handles.push_back(gonb::HandleOf(gone.Get()));
    }

    static CGuestMemory memory(0x02000000);
    static const std::vector<uint32_t> textAddresses = []
    {
        std::vector<uint32_t> addresses = {0};
        for (const char* text : {"Demo", "..\\Demo", "", "%s%d%n%99999d%ls"})
        {
            const auto length = static_cast<uint32_t>(std::strlen(text) + 1);
            const uint32_t address = memory.Allocate(length);
            memory.Write(address, text, length);
            addresses.push_back(address);
        }
        return addresses;
    }();
    static const uint32_t pages = []
    {
        const uint32_t at = memory.AllocateRegion(2 * kTextPageSize, CGuestMemory::ReadWrite);
        if (at != 0)
            memory.SetRights(at + kTextPageSize, kTextPageSize, CGuestMemory::RightWrite);
        return at;
    }();
    if (pages != 0)
    {
        std::vector<uint8_t> page(kTextPageSize, 0);
        if (size > 0)
            std::memcpy(page.data(), data, std::min<size_t>(size, kTextPageSize));
        memory.Write(pages, page.data(), kTextPageSize);
    }

    CNativeTable& table = CNativeTable::Instance();
    CReader reader(data, size);
    const bool wholeTable = (reader.Byte() & 1) != 0;
    static const uint32_t scratch = memory.AllocateRegion(kTextPageSize, CGuestMemory::ReadWrite);
    if (wholeTable && scratch != 0)
    {
        SWholeTablePools pools;
        pools.handles = handles;
        pools.handles.push_back(players[1]);
        pools.handles.push_back(players[2]);
        pools.players.assign(std::begin(players), std::end(players));
        pools.pointers = textAddresses;
        if (pages != 0)
        {
            pools.pointers.push_back(pages);
            pools.pointers.push_back(pages + kTextPageSize - 1);
            pools.pointers.push_back(pages + kTextPageSize);
        }
        pools.scratch = scratch;
        for (int32_t call = 0; call < kMaxCalls && !reader.AtEnd(); ++call)
            CallWholeTable(table, reader, pools, memory);
        DestroyScratchArrays(table, memory, scratch);
    }
    for (int32_t call = 0; !wholeTable && call < kMaxCalls && !reader.AtEnd(); ++call)
    {
        const int32_t low = reader.Byte();
        const auto campaignRows = static_cast<int32_t>(CampaignRowIndexes().size());
        const auto unitRows = static_cast<int32_t>(UnitRowIndexes().size());
        const int32_t row = (low | reader.Byte() << 8) %
                            (kRows + kMemberRows + campaignRows + kPlayerTextRows + kPlatoonRows + unitRows);
        const int32_t platoonRow = row - (kRows + kMemberRows + campaignRows + kPlayerTextRows);
        if (platoonRow >= kPlatoonRows)
        {
            CallUnitRow(table, UnitRowIndexes()[static_cast<size_t>(platoonRow - kPlatoonRows)], reader, handles,
                        players);
            continue;
        }
        const bool playerText = row >= kRows + kMemberRows + campaignRows && platoonRow < 0;
        const bool campaign = row >= kRows + kMemberRows && !playerText && platoonRow < 0;
        const bool texts = campaign || platoonRow >= 0;
        const int32_t index = row < kRows       ? gonb::IndexOf(kFirstRow + row)
                              : platoonRow >= 0 ? kPlatoonFirstIndex - platoonRow
                              : playerText      ? PlayerTextIndex(row - kRows - kMemberRows - campaignRows)
                              : !campaign       ? kMemberFirstIndex - (row - kRows)
                                                : CampaignRowIndexes()[static_cast<size_t>(row - kRows - kMemberRows)];
        const CNativeEntry* entry = table.Get(index);
        if (entry == nullptr || entry->thunk == nullptr)
            continue;
        std::vector<uint32_t> words;
        if (playerText)
            words.push_back(players[reader.Byte() % 3]);
        else if (entry->callKind == 0)
            words.push_back(handles[reader.Byte() % handles.size()]);
        size_t start = 0;
        const std::string& parameters = entry->parameters;
        while (start < parameters.size())
        {
            size_t end = parameters.find(',', start);
            if (end == std::string::npos)
                end = parameters.size();
            const std::string parameter = parameters.substr(start, end - start);
            if (parameter == "ScriptGameObject" || (platoonRow >= 0 && parameter == "Class7") ||
                (playerText && parameter == "ScriptUnit"))
                words.push_back(handles[reader.Byte() % handles.size()]);
            else if (parameter == "string" && playerText)
            {
                const uint32_t offset = reader.Byte() | reader.Byte() << 8;
                words.push_back(offset == kNullTextOffset || pages == 0 ? 0 : pages + offset % (2 * kTextPageSize));
            }
            else if (parameter == "string")
                words.push_back(texts ? textAddresses[reader.Byte() % textAddresses.size()] : 0);
            else
                words.push_back(reader.Word());
            start = end + 1;
        }
        CGuestMemory* guest = texts || playerText ? &memory : nullptr;
        table.Call({index, words.data(), static_cast<int32_t>(words.size()), guest, nullptr});
    }
    // The campaign record holds no world or object of this input past its end; the game rate and the day are the
    // next input's again.
    ResetCampaignState();
    ClearCampaignQueues();
    // Keys without a text are entered into the translation table as they are met.
    ResetTranslations();
    g_nGameRate = 30;
    g_nDayLengthPercent = DefaultDayLengthPercent;
    g_nDayPhase = GameDayPhase;

    item = nullptr;
    platoon->Dispose();
    platoon->Release();
    for (CGeneric* object : objects)
    {
        object->UnregisterNet(0);
        object->ReleaseHeld(0);
        object->Release();
    }
    CActive::ClearFound();
    // The worlds and sides go, and the local controller (a campaign's SetLocalPlayer keeps the one made above). The
    // game is not closed: that would load the default parameter database over this target's types.
    DestroyWorlds(nullptr, 0);
    RemoveGamePlayers(nullptr);
    delete Module().localController;
    Module().localController = nullptr;
    ResetCellLayersForTests();
    return 0;
}

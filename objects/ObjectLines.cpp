/*
 * Turns one line of level text into an object standing on the map, and such an object back into
 * its line. Reading picks a form by the line's opening word, scans the fields, resolves the name
 * to a type id, finds an owner if the type needs one, makes the object, works through its "#" list
 * and only then places it. Each reading path ends by giving up the creation reference, so the
 * world alone holds what is returned. Writing mirrors the reading field for field, and the two
 * must be changed together.
 */
#include "objects/ObjectLines.h"

#include "app/state/GameFlowValues.h"
#include "app/state/CGame.h"
#include "core/Format.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CMoveable.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CShopUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace
{

// Record names in lines are at most this long.
constexpr size_t MaxNameLength = 255;
// Checked for every line of the general forms, also for types that get no owner.
constexpr int32_t MaxPlayerNumber = 15;
// Players that the filter of level objects accepts always, and those it accepts outside campaigns of kind 11 and 12.
constexpr int32_t FirstFilterPlayer = 13;
constexpr int32_t LastFilterPlayer = 14;
// With FirstFilterPlayer this bounds the conditional range: 8 to 12 pass on a condition, 13 and 14
// without one, and 0 to 7 and 15 do not pass for active types.
constexpr int32_t FirstFilterPlayerOutsideCampaigns = 8;
// Bit 17 of a building's record field 94 keeps units out of it in states 3 and 4.
constexpr int32_t BuildingKeepsUnitsOut = 1 << 17;

// One field a line is read into: a number (%d) or a word (%s, at most MaxNameLength characters).
struct Field
{
    // Exactly one of the two pointers is set, and it must suit the letter in the format: ScanLine
    // writes through the pointer that the letter selects without testing it.
    int32_t* number = nullptr;
    CStr* word = nullptr;
};

bool IsBlank(char c)
{
    // The cast matters for bytes above 127: where char is signed they are negative, and isspace is
    // undefined for negative values other than EOF.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads a line by a format of %d, %s, blanks (any run of blanks, also none) and literal characters, as sscanf does,
// into fields that take each at most what fits them. Answers the number of fields read.
int32_t ScanLine(std::string_view line, const char* format, std::initializer_list<Field> fields)
{
    size_t at = 0;
    auto skipBlanks = [&]
    {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
    };
    const Field* next = fields.begin();
    int32_t read = 0;
    for (const char* f = format; *f != '\0'; ++f)
    {
        if (IsBlank(*f))
        {
            // A blank in the format also matches nothing, so "%d, %d" reads "3,4" as well as "3,
            // 4".
            skipBlanks();
            continue;
        }
        if (*f != '%')
        {
            // A literal must come at once, with no blanks skipped before it: "3 ,4" against "%d,
            // %d" stops after one field. The count so far is the answer, which is how callers tell
            // a full match from a partial one.
            if (at >= line.size() || line[at] != *f)
                return read;
            ++at;
            continue;
        }
        ++f;
        skipBlanks();
        // Running out of text is no error in itself; the caller sees it as a count that is too
        // low.
        if (next == fields.end() || at >= line.size())
            return read;
        if (*f == 'd')
        {
            // One sign at most is stepped over; the digits must follow it directly.
            size_t end = at + (line[at] == '-' || line[at] == '+' ? 1 : 0);
            const size_t digits = end;
            int64_t value = 0;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0)
            {
                value = value * 10 + (line[end] - '0');
                // Tested after each digit, so the 64-bit value cannot overflow however long the
                // number is. The test is on the magnitude, so the lowest number accepted is
                // -2147483647.
                if (value > std::numeric_limits<int32_t>::max())
                    return read;
                ++end;
            }
            // No digits, or a sign alone, is not a number, and the field keeps its earlier value.
            if (end == digits)
                return read;
            *next->number = static_cast<int32_t>(line[at] == '-' ? -value : value);
            at = end;
        }
        else
        {
            // A word runs to the next blank and takes punctuation with it, which is why names in
            // lines are followed by a blank and not by a comma.
            size_t end = at;
            while (end < line.size() && !IsBlank(line[end]))
                ++end;
            // A longer name is refused and not cut, since a cut name could match another record.
            if (end - at > MaxNameLength)
                return read;
            *next->word = CStr(line.data() + at, static_cast<int32_t>(end - at));
            at = end;
        }
        ++next;
        ++read;
    }
    return read;
}

// Cells of lines are moved by the origin with the 16-bit wrap of map positions.
int32_t Shift(int32_t cell, int32_t origin)
{
    // Unsigned addition wraps on overflow, where signed addition would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(cell) + static_cast<uint32_t>(origin));
}

// The inverse of Shift: with origin 100, cell 5 of a line becomes 105 on the map and is written as
// 5 again.
int32_t Unshift(int32_t cell, int32_t origin)
{
    return static_cast<int32_t>(static_cast<uint32_t>(cell) - static_cast<uint32_t>(origin));
}

// The id of a record name with the world's replacement; -1 when there is none or the world drops it.
int32_t FindReplacedType(const char* name, const CW* world)
{
    int32_t typeId = FindRecordByName(name);
    int32_t replacement = -1;
    // The replacement is taken even when it is -1; that is how a world drops a type, and callers
    // treat it like an unknown name.
    if (typeId != -1 && world != nullptr && world->GetTypeReplacement(typeId, replacement))
        typeId = replacement;
    return typeId;
}

uint32_t ClassOfType(int32_t typeId)
{
    int32_t moveableKind = 0;
    return GetTypeClassAndScriptBit(typeId, moveableKind);
}

// The object placed, or null (the creation reference is given up either way: the world holds what it placed).
CGeneric* KeepIfPlaced(CGeneric* object)
{
    // Asked before the release, because giving up the last reference may destroy an object that
    // nothing else holds.
    const bool placed = object->IsPlaced();
    object->Release();
    return placed ? object : nullptr;
}

// The bridge and CornerOrEdge forms: a passive object placed with its extra value.
CGeneric* CreatePassiveFromText(std::string_view line, const CW* world, int32_t originX, int32_t originY, bool bridge)
{
    CStr name;
    int32_t x = 0, y = 0, third = 0, fourth = 0, extra = 0;
    const char* format = bridge ? "bridge %s %d, %d, %d, %d, %d" : "CornerOrEdge %s %d, %d, %d, %d, %d";
    // All six fields are required. The third and fourth are heading and raw z for a bridge, but
    // level and heading for a CornerOrEdge; only x and y are relative to the origin.
    if (ScanLine(line, format, {{nullptr, &name}, {&x}, {&y}, {&third}, {&fourth}, {&extra}}) != 6)
        return nullptr;
    const int32_t typeId = FindReplacedType(name, world);
    if (typeId == -1)
        return nullptr;
    CGeneric* object = CreateGameObject(typeId, nullptr, 1, 0);
    if (object == nullptr)
        return nullptr;
    // An object of another class is left unplaced, so KeepIfPlaced releases it and the line yields
    // null.
    if (auto* passive = dynamic_cast<CPassive*>(object))
    {
        if (bridge)
            passive->PlaceBridge(Shift(x, originX), Shift(y, originY), third, fourth, extra);
        else
            passive->PlaceWithExtra(Shift(x, originX), Shift(y, originY), third, fourth, extra);
    }
    return KeepIfPlaced(object);
}

bool PassesFilter(int32_t typeId, int32_t player)
{
    // The filter concerns active types only; everything else passes whatever player its line
    // names.
    if (!IsA(ClassOfType(typeId), ClassIds::Active))
        return true;
    if (player >= FirstFilterPlayer && player <= LastFilterPlayer)
        return true;
    return player >= FirstFilterPlayerOutsideCampaigns && player < FirstFilterPlayer &&
           g_nGameState != GameStateCampaign && !CGame::IsCampaignSource11() && !CGame::IsCampaignSource12();
}

// The "#" list of a unit's line: equipment beyond its type's defaults, units that start inside a building, and a
// merchant's wares (a piece for each name of a traded type).
void ApplyEquipmentList(std::string_view list, CActive& active, CPlayer* owner, const CW* world)
{
    auto* shop = dynamic_cast<CShopUnit*>(&active);
    auto* building = dynamic_cast<CBuilding*>(&active);
    const CParRecord* buildingRecord = building != nullptr ? building->GetTypeRecord() : nullptr;
    const int32_t state = building != nullptr ? building->GetBuildingState() : 0;
    // State 5 takes units in any case, states 3 and 4 only with a record whose bit 17 is clear,
    // and other states never.
    const bool takesUnits =
        building != nullptr &&
        (state == 5 || ((state == 3 || state == 4) && buildingRecord != nullptr &&
                        (buildingRecord->GetInt(CBuilding::FieldBuildingFlags) & BuildingKeepsUnitsOut) == 0));
    size_t at = 0;
    while (at < list.size())
    {
        while (at < list.size() && IsBlank(list[at]))
            ++at;
        size_t end = at;
        while (end < list.size() && !IsBlank(list[end]))
            ++end;
        const std::string_view token = list.substr(at, end - at);
        // Moved on before the checks below, so that a skipped token cannot hold the loop in place.
        at = end;
        if (token.empty() || token.size() > MaxNameLength || token.find("translate") != std::string_view::npos)
            continue;
        const CStr name(token.data(), static_cast<int32_t>(token.size()));
        const int32_t typeId = FindReplacedType(name, world);
        if (typeId == -1)
            continue;
        const uint32_t classId = ClassOfType(typeId);
        if (IsA(classId, ClassIds::Equipment))
        {
            // Default equipment is passed over here just as WriteObjectAsText leaves it out of the
            // list.
            if (active.CanTakeEquipment(typeId, 0) && !active.IsDefaultEquipment(typeId))
                active.AddEquipmentFromTypeNoOut(typeId, 0, 1, 0, 1);
        }
        else if (shop != nullptr && CShopUnit::IsTraded(typeId))
        {
            shop->AddInventory(typeId, 1, 1);
        }
        else if (IsA(classId, ClassIds::Moveable) && takesUnits)
        {
            CGeneric* unit = CreateGameObject(typeId, owner, 1, 0);
            if (auto* moveable = dynamic_cast<CMoveable*>(unit))
                moveable->EnterBuilding(building, 0);
            // Given up whether or not the unit got in: one that did not enter is not kept by this
            // function.
            if (unit != nullptr)
                unit->Release();
        }
    }
}

const char* RecordNameOf(const CGeneric* object)
{
    // Never null, so the answer can go straight to a %s or be appended to a text.
    const CParRecord* record = object->GetTypeRecord();
    return record != nullptr && record->GetName() != nullptr ? record->GetName() : "";
}

} // namespace

bool PlaceObjectAtCell(CGeneric& object, int32_t x, int32_t y, int32_t level, int32_t alpha, int32_t setupValue,
                       int32_t registerFlag)
{
    if (auto* building = dynamic_cast<CBuilding*>(&object))
        building->PlaceAtCell(x, y, level, alpha, setupValue, registerFlag);
    else
        object.CreatePos(x, y, level, alpha, setupValue, registerFlag);
    // Asked of the object itself, so a refused placement shows here. The object is not released on
    // failure; the caller still has its reference.
    return object.IsPlaced();
}

CGeneric* CreateObjectFromText(const char* text, int32_t setupValue, int32_t worldIndex, int32_t originX,
                               int32_t originY, int32_t filter)
{
    if (text == nullptr)
        return nullptr;
    const std::string_view line(text);
    // A null world does not end the reading at this point; it only means that no type is replaced.
    const CW* world = CGame::GetWorld(worldIndex);
    // Matches at the very start only. A line that opens with this word but fails its form is not
    // tried as another one.
    if (line.rfind("bridge", 0) == 0)
        return CreatePassiveFromText(line, world, originX, originY, true);
    if (line.rfind("CornerOrEdge", 0) == 0)
        return CreatePassiveFromText(line, world, originX, originY, false);

    CStr name;
    int32_t x = 0, y = 0, level = 0, alpha = 0, player = 0, percent = 0;
    int32_t entranceX = -1, entranceY = -1, entranceLevel = -1;
    // Any other line fails at the first literal, with nothing read. A plain line such as "12, 30,
    // 0, 64, 2, 100 NAME" then goes to the second format.
    const bool building = ScanLine(line, "Building %d, %d, %d, %d, %d, %d, %d, %d, %d %s",
                                   {{&x},
                                    {&y},
                                    {&level},
                                    {&alpha},
                                    {&entranceX},
                                    {&entranceY},
                                    {&entranceLevel},
                                    {&player},
                                    {&percent},
                                    {nullptr, &name}}) == 10;
    if (!building)
    {
        entranceX = entranceY = entranceLevel = -1;
        if (ScanLine(line, "%d, %d, %d, %d, %d, %d %s",
                     {{&x}, {&y}, {&level}, {&alpha}, {&player}, {&percent}, {nullptr, &name}}) < 7)
            return nullptr;
    }
    // A negative entrance x means no entrance and must stay as it is: shifted by an origin of 100,
    // -1 would turn into cell 99.
    if (building && entranceX >= 0)
    {
        entranceX = Shift(entranceX, originX);
        entranceY = Shift(entranceY, originY);
    }
    x = Shift(x, originX);
    y = Shift(y, originY);
    // Only the upper end is limited here; a negative level goes on to the placement unchanged.
    level = std::min(level, 1);
    percent = std::clamp(percent, 0, 100);

    const int32_t typeId = FindReplacedType(name, world);
    if (typeId == -1 || player < 0 || player > MaxPlayerNumber)
        return nullptr;
    if (filter != 0 && !PassesFilter(typeId, player))
        return nullptr;
    CPlayer* owner = nullptr;
    // Active types cannot be made without an owner, so a player missing from this world fails the
    // line. Other types are made with a null owner.
    if (IsA(ClassOfType(typeId), ClassIds::Active))
    {
        const CGamePlayer* gamePlayer = CGame::GetPlayer(player);
        owner = gamePlayer != nullptr ? gamePlayer->GetPlayer(worldIndex) : nullptr;
        if (owner == nullptr)
            return nullptr;
    }
    CGeneric* object = CreateGameObject(typeId, owner, 1, 0);
    if (object == nullptr)
        return nullptr;
    auto* active = dynamic_cast<CActive*>(object);
    // The scan stopped after the name and ignored the rest, so the list is looked for separately,
    // from the first "#" on.
    const size_t hash = line.find('#');
    if (active != nullptr && hash != std::string_view::npos)
        ApplyEquipmentList(line.substr(hash + 1), *active, owner, world);
    if (PlaceObjectAtCell(*object, x, y, level, alpha, setupValue, 1))
    {
        // Multiplied before dividing: 50 percent of 400 gives 20000 / 100 = 200, whereas 50 / 100
        // alone would be 0 in whole numbers.
        if (auto* mapObject = dynamic_cast<CMapObject*>(object))
            mapObject->SetHitPoints(static_cast<uint16_t>(mapObject->GetMaxHitPoints() * percent / 100));
        auto* buildingObject = dynamic_cast<CBuilding*>(object);
        if (buildingObject != nullptr && entranceX >= 0)
        {
            buildingObject->SetEntrancePos(CShort3(static_cast<int16_t>(entranceX), static_cast<int16_t>(entranceY),
                                                   static_cast<int16_t>(entranceLevel)));
            // WriteObjectAsText gives an entrance only for buildings that carry this flag, and -1
            // for the others.
            if (g_nGameState == GameStateEditor)
                buildingObject->SetFlagBits(CBuilding::FlagEntranceSet);
        }
    }
    return KeepIfPlaced(object);
}

int32_t WriteObjectAsText(CGeneric* object, int32_t originX, int32_t originY, CStr& text)
{
    // Emptied first, so that a refused object leaves no earlier text behind.
    text.Empty();
    if (object == nullptr || IsA(object->GetClassId(), ClassIds::C411) || IsA(object->GetClassId(), ClassIds::C80111))
        return 0;
    const CShort3& position = object->GetPosition();
    const int32_t x = Unshift(position.GetCellX(), originX);
    const int32_t y = Unshift(position.GetCellY(), originY);
    const int32_t level = position.GetLevel();
    const int32_t alpha = object->GetDirection().x;
    const char* name = RecordNameOf(object);
    // Passive objects that are neither bridge nor corner or edge fall through to the plain form
    // below.
    if (auto* passive = dynamic_cast<CPassive*>(object); passive != nullptr && passive->IsBridge())
    {
        // Heading and raw z stand where the CornerOrEdge form has level and heading, in the order
        // CreatePassiveFromText reads them.
        text = StrFormat("bridge %s %d, %d, %d, %d, %d", name, x, y, alpha, position.GetUZ(),
                         static_cast<int32_t>(passive->GetSide()));
        return 1;
    }
    else if (passive != nullptr && passive->IsCornerOrEdge())
    {
        text = StrFormat("CornerOrEdge %s %d, %d, %d, %d, %d", name, x, y, level, alpha,
                         static_cast<int32_t>(passive->GetSide()));
        return 1;
    }
    auto* active = dynamic_cast<CActive*>(object);
    const CPlayer* owner = active != nullptr ? active->GetPlayer() : nullptr;
    const int32_t player = owner != nullptr ? owner->GetNumber() : 0;
    const int32_t maximum = object->GetMaxHitPoints();
    // Objects without hit points are written as 0 percent, which also avoids a division by zero.
    const int32_t percent = maximum != 0 ? object->GetHitPoints() * 100 / maximum : 0;
    if (auto* building = dynamic_cast<CBuilding*>(object))
    {
        // Stays at -1 in all three parts unless the flag is set, which the reader takes as no
        // entrance.
        CShort3 entrance(-1, -1, -1);
        if ((building->GetFlags() & CBuilding::FlagEntranceSet) != 0)
            building->GetEntrancePos(entrance);
        // The entrance is relative to the origin like the position, as the reader takes it.
        const bool hasEntrance = entrance.x >= 0;
        text = StrFormat("Building %i, %i, %i, %i, %i, %i, %i, %i, %i", x, y, level, alpha,
                         hasEntrance ? Unshift(entrance.x, originX) : -1,
                         hasEntrance ? Unshift(entrance.y, originY) : -1, entrance.z, player, percent);
    }
    else
    {
        text = StrFormat("%i, %i, %i, %i, %i, %i", x, y, level, alpha, player, percent);
    }
    text += " ";
    text += name;
    bool listed = false;
    // With no active object the condition fails at once, so other objects get no equipment list.
    for (int32_t i = 0; active != nullptr && i < active->GetEquipmentCount(); ++i)
    {
        CGeneric* item = active->GetEquipment(i);
        if (item == nullptr || active->IsDefaultEquipment(item->GetTypeId()))
            continue;
        // The first name opens the list with " # " and later ones follow after a blank. The flag
        // carries over to the wares below, so both share one list: "NAME # A B C".
        text += listed ? " " : " # ";
        listed = true;
        text += RecordNameOf(item);
    }
    // A merchant keeps the wares it was given; what units sold it is no part of the level.
    if (const auto* shop = dynamic_cast<const CShopUnit*>(object))
    {
        for (const CShopUnit::StockEntry& entry : shop->GetStock())
        {
            // Stock is kept by type id, so the name is looked up again; an entry whose record or
            // name is gone is left out.
            const CParRecord* record = CParamDatabase::Instance().GetRecord(entry.typeId);
            if (entry.origin != CShopUnit::OriginScript || record == nullptr || record->GetName() == nullptr)
                continue;
            text += listed ? " " : " # ";
            listed = true;
            text += record->GetName();
        }
    }
    return 1;
}

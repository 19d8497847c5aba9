// Objects files: writing the objects of an area of the current world as lines of type names and offsets, and placing
// the lines of such a file for a side around another point.
#include "script/natives/ObjectsFile.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSWDFile.h"
#include "core/CShort3.h"
#include "core/CStream.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/MathTables.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/FreePlaceSearch.h"
#include "objects/ObjectCreation.h"
#include "objects/ObjectLines.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/MissionObjectNatives.h"
#include "script/natives/PlayerObjectNatives.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace objectsfile
{
namespace
{

constexpr int32_t ScriptsFolderText = 6144;
constexpr const char* GameTypesFolder = "\\GameTypes\\";
// The kind of a teleport among the special passive objects: the low four bits of the flag word.
constexpr int32_t TeleportKind = 11;
constexpr int32_t KindBits = 0xF;
// A quarter turn in the 256 steps of a full turn, and the two bits of a variant.
constexpr int32_t QuarterTurn = 64;
constexpr int32_t QuarterTurnMask = 3;
constexpr int32_t DirectionMask = 0xFF;
// Buildings face one of four ways: the top two bits of the direction.
constexpr int32_t BuildingDirectionMask = 0xC0;
constexpr int32_t BuildingDirectionShift = 6;
// Objects that never go into a file: those with the top class bit, short-lived ones (0x80111) and effects (0x411).
constexpr uint32_t UnsavedClassBit = 0x80000000u;

void TellConsole(const CStr& line)
{
    TraceLog("%s\n", line.c_str());
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(line);
}

const CParRecord* RecordOf(int32_t typeId)
{
    return typeId == -1 ? nullptr : CParamDatabase::Instance().GetRecord(typeId);
}

uint32_t ClassOf(const CParRecord* record)
{
    return record != nullptr ? static_cast<uint32_t>(record->GetIntOr(CGeneric::FieldClassId, 0)) : 0;
}

// Whether objects of the type keep a variant (a corner or edge piece): the file carries it.
bool HasVariant(const CParRecord* record)
{
    return record != nullptr && (record->GetIntOr(CPassive::FieldPassiveKind, 0) & CPassive::CornerOrEdgeBits) != 0;
}

// ---- Reading a line -------------------------------------------------------------------------------------------

// A cursor over one line that reads fields the way scanf reads "%s" and "%d"; a number beyond the int range ends at
// its bound.
class CLineFields
{
public:
    explicit CLineFields(const char* text) : m_at(text) {}

    std::optional<std::string> Word()
    {
        SkipBlanks();
        const char* start = m_at;
        while (*m_at != '\0' && std::isspace(static_cast<unsigned char>(*m_at)) == 0)
            ++m_at;
        if (m_at == start)
            return std::nullopt;
        return std::string(start, m_at);
    }
    std::optional<int32_t> Number()
    {
        SkipBlanks();
        const char* start = m_at;
        const bool negative = *m_at == '-';
        if (*m_at == '-' || *m_at == '+')
            ++m_at;
        if (std::isdigit(static_cast<unsigned char>(*m_at)) == 0)
        {
            m_at = start;
            return std::nullopt;
        }
        constexpr int64_t Limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
        int64_t value = 0;
        for (; std::isdigit(static_cast<unsigned char>(*m_at)) != 0; ++m_at)
        {
            if (value <= Limit)
                value = value * 10 + (*m_at - '0');
        }
        value = negative ? -value : value;
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
        if (value < std::numeric_limits<int32_t>::min())
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(value);
    }
    // A character the format names: it must come next, no blank before it.
    bool Literal(char c)
    {
        if (*m_at != c)
            return false;
        ++m_at;
        return true;
    }

private:
    void SkipBlanks()
    {
        while (*m_at != '\0' && std::isspace(static_cast<unsigned char>(*m_at)) != 0)
            ++m_at;
    }
    const char* m_at;
};

struct SObjectLine
{
    std::string name;
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t direction = 0;
    int32_t parameter = 0;
};

// "NAME DX, DY, DIRECTION, PARAMETER": the first four fields are needed, a missing parameter reads as 0, anything
// after the fifth field is ignored.
std::optional<SObjectLine> ParseLine(const char* text)
{
    CLineFields fields(text);
    SObjectLine line;
    std::optional<std::string> name = fields.Word();
    const std::optional<int32_t> dx = name.has_value() ? fields.Number() : std::nullopt;
    const std::optional<int32_t> dy = dx.has_value() && fields.Literal(',') ? fields.Number() : std::nullopt;
    const std::optional<int32_t> direction = dy.has_value() && fields.Literal(',') ? fields.Number() : std::nullopt;
    if (!direction.has_value())
        return std::nullopt;
    line.name = std::move(*name);
    line.dx = *dx;
    line.dy = *dy;
    line.direction = *direction;
    line.parameter = fields.Literal(',') ? fields.Number().value_or(0) : 0;
    return line;
}

// ---- Placing --------------------------------------------------------------------------------------------------

// The offset turned by quarter turns through the sine and cosine tables, each product truncated toward zero. A
// turned offset of a file's extreme numbers may leave the int range: it is kept wide, and the cell is then outside
// the world.
void Turn(int32_t rotation, int32_t dx, int32_t dy, int64_t& outX, int64_t& outY)
{
    const int32_t angle = (rotation & QuarterTurnMask) * QuarterTurn;
    const double c = CosTable[angle];
    const double s = SinTable[angle];
    outX = static_cast<int64_t>(std::trunc(dx * c - dy * s));
    outY = static_cast<int64_t>(std::trunc(dx * s + dy * c));
}

CShort3 CellPoint(int32_t x, int32_t y, int32_t level)
{
    return CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
}

// A unit for the player at the nearest free place it may stand on; null when there is none.
CGeneric* PlaceUnit(CPlayer* player, const char* name, int32_t x, int32_t y, int32_t level, int32_t direction)
{
    const char* const none[CreatedUnitEquipment] = {};
    CGeneric* unit = CreateUnitWithEquipment(player, name, none);
    if (unit == nullptr)
        return nullptr;
    int32_t cellX = 0;
    int32_t cellY = 0;
    if (FindFreePlaceNear(player->GetWorld(), unit, x, y, level, cellX, cellY) == 0 ||
        !PlaceObjectAtCell(*unit, cellX, cellY, level, direction, 0, 1))
    {
        unit->Release();
        return nullptr;
    }
    unit->Release();
    return unit;
}

// A building exactly at the cell, facing one of four ways; null when it may not stand there.
CBuilding* PlaceBuilding(CPlayer* player, int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t direction)
{
    if (RecordOf(typeId)->GetIntOr(BuildingTypeFields::Kind, 0) == CBuilding::KindSite)
        return nullptr;
    CGeneric* made = CreateGameObject(typeId, player, 1, 0);
    auto* building = dynamic_cast<CBuilding*>(made);
    if (building == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return nullptr;
    }
    int32_t height = 0;
    const int32_t facing = (direction & BuildingDirectionMask) >> BuildingDirectionShift;
    if (building->CanPlaceAt(x, y, level, facing, 0, height) == 0 ||
        !PlaceObjectAtCell(*building, x, y, level, direction & BuildingDirectionMask, 0, 1))
    {
        building->Release();
        return nullptr;
    }
    building->Release();
    return building;
}

// A corner or edge piece without owner at the cell, with its variant.
void PlaceVariantPiece(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t direction, int32_t variant)
{
    CGeneric* made = CreateGameObject(typeId, nullptr, 1, 0);
    if (made == nullptr)
        return;
    if (auto* piece = dynamic_cast<CPassive*>(made))
        piece->CreatePosWithParam(x, y, level, direction, variant);
    // A placed piece is the map's; the last release of a refused one deletes it.
    made->Release();
}

// Places one line's object; the player's loaded positions take what it was.
void PlaceLine(CPlayer* player, const SObjectLine& line, int32_t typeId, int32_t x, int32_t y, int32_t level,
               int32_t rotation, int32_t direction)
{
    const CParRecord* record = RecordOf(typeId);
    const uint32_t classId = ClassOf(record);
    if (IsA(classId, ClassIds::Moveable))
    {
        CGeneric* unit = PlaceUnit(player, line.name.c_str(), x, y, level, direction);
        if (unit != nullptr && IsA(unit->GetClassId(), ClassIds::ShopUnit))
            player->m_loadedShopUnitPosition = CellPoint(x, y, level);
        return;
    }
    if (IsA(classId, ClassIds::Building))
    {
        const CBuilding* building = PlaceBuilding(player, typeId, x, y, level, direction);
        if (building != nullptr &&
            (building->GetKind() == CBuilding::KindGate || building->GetKind() == CBuilding::KindBridgeGate))
            player->m_loadedGatePosition = CellPoint(x, y, level);
        return;
    }
    if (IsA(classId, ClassIds::Passive) && HasVariant(record))
    {
        // The variant turns with the object; any sign of the line's parameter gives one of the four.
        PlaceVariantPiece(typeId, x, y, level, direction, (rotation + line.parameter) & QuarterTurnMask);
        return;
    }
    CW* world = player->GetWorld();
    if (world == nullptr || world->m_script == nullptr)
        return;
    const CGeneric* made = CreateMissionObject(world->m_script, x, y, level, direction, line.name.c_str());
    if (made != nullptr && IsA(made->GetClassId(), ClassIds::C1040211) && made->GetTypeRecord() != nullptr &&
        (made->GetTypeRecord()->GetIntOr(CPassive::FieldPassiveKind, 0) & KindBits) == TeleportKind)
        player->m_loadedTeleportPosition = CellPoint(x, y, level);
}

// The console's "X, Y, LEVEL, VALUE NAME": the four numbers and the name (which may be longer than the file names
// taken, so that it is refused rather than cut).
struct SAreaCommand
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    int32_t value = 0;
    std::string name;
};

std::optional<SAreaCommand> ParseAreaCommand(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    CLineFields fields(text);
    SAreaCommand command;
    int32_t* const numbers[] = {&command.x, &command.y, &command.level, &command.value};
    for (int32_t i = 0; i < 4; ++i)
    {
        const std::optional<int32_t> value = i == 0 || fields.Literal(',') ? fields.Number() : std::nullopt;
        if (!value.has_value())
            return std::nullopt;
        *numbers[i] = *value;
    }
    std::optional<std::string> name = fields.Word();
    if (!name.has_value())
        return std::nullopt;
    command.name = std::move(*name);
    return command;
}

// ---- Writing --------------------------------------------------------------------------------------------------

bool SkippedWhenSaving(const CGeneric& object)
{
    const uint32_t classId = object.GetClassId();
    if ((classId & UnsavedClassBit) != 0 || IsA(classId, ClassIds::C80111) || IsA(classId, ClassIds::C411))
        return true;
    const auto* passive = dynamic_cast<const CPassive*>(&object);
    return IsA(classId, ClassIds::Passive) && passive != nullptr &&
           passive->GetDisplayFlag() == CPassive::BridgePartDisplay;
}

int32_t VariantOf(const CGeneric& object)
{
    const auto* passive = dynamic_cast<const CPassive*>(&object);
    return passive != nullptr && HasVariant(object.GetTypeRecord()) ? passive->GetSide() : 0;
}

} // namespace

bool IsSafeName(const char* name)
{
    if (name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    if (length == 0 || length > static_cast<size_t>(MaxNameLength))
        return false;
    return std::strpbrk(name, "\\/:") == nullptr && std::strstr(name, "..") == nullptr;
}

CStr PathOf(const char* name)
{
    return CStr(GetResourceString(ScriptsFolderText)) + GameTypesFolder + name;
}

int32_t SaveAreaObjects(int32_t x, int32_t y, int32_t level, int32_t radius, const char* name)
{
    CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return 0;
    if (!IsSafeName(name))
    {
        TellConsole(StrFormat("Objects file: the name \"%.255s\" is refused (1..255 characters, no '\\', '/', ':' or "
                              "\"..\")",
                              name != nullptr ? name : ""));
        return 0;
    }
    const CStr path = PathOf(name);
    CSWDFile file;
    if (file.open(path.c_str(), CStream::ModeWrite) == 0)
    {
        TellConsole(StrFormat("Objects file: \"%s\" cannot be written", path.c_str()));
        return 0;
    }
    // The square, clamped to the world; cells of a block outside it are tested one by one.
    const int64_t r = radius < 0 ? 0 : radius;
    const int64_t left = std::max<int64_t>(int64_t{x} - r, world->m_rect.left);
    const int64_t top = std::max<int64_t>(int64_t{y} - r, world->m_rect.top);
    const int64_t right = std::min<int64_t>(int64_t{x} + r, world->m_rect.right - 1);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + r, world->m_rect.bottom - 1);
    int32_t written = 0;
    if (left <= right && top <= bottom && radius >= 0)
    {
        const int32_t shift = CCellLayers::BlockShift;
        objectgrid::Walk(static_cast<int32_t>(left) >> shift, static_cast<int32_t>(top) >> shift,
                         (static_cast<int32_t>(right) >> shift) + 1, (static_cast<int32_t>(bottom) >> shift) + 1, true,
                         [&](CGeneric* object)
                         {
                             const CShort3& at = object->GetPosition();
                             const int32_t cx = at.GetCellX();
                             const int32_t cy = at.GetCellY();
                             const char* typeName =
                                 object->GetTypeRecord() != nullptr ? object->GetTypeRecord()->GetName() : nullptr;
                             if (SkippedWhenSaving(*object) || typeName == nullptr || cx < left || cx > right ||
                                 cy < top || cy > bottom || at.GetLevel() != level)
                                 return;
                             const CStr line =
                                 StrFormat("%s %d, %d, %d, %d\n", typeName, cx - x, cy - y,
                                           static_cast<int32_t>(object->GetDirection().x), VariantOf(*object));
                             file.write(line.c_str(), static_cast<int32_t>(line.GetLength()));
                             ++written;
                         });
    }
    if (file.Close() == 0)
    {
        TellConsole(StrFormat("Objects file: \"%s\" could not be written", path.c_str()));
        return 0;
    }
    return written;
}

int32_t LoadObjectsFromStream(CPlayer* player, int32_t x, int32_t y, int32_t level, int32_t rotation, CStream& stream)
{
    CW* world = player->GetWorld();
    int32_t placed = 0;
    char text[MaxLineLength + 1];
    while (true)
    {
        stream.ReadLine(text, sizeof text);
        if (!stream.IsGood())
            break;
        const std::optional<SObjectLine> line = ParseLine(text);
        const int32_t typeId = line.has_value() ? FindRecordByName(line->name.c_str()) : -1;
        if (typeId == -1 || world == nullptr)
            continue;
        int64_t dx = 0;
        int64_t dy = 0;
        Turn(rotation, line->dx, line->dy, dx, dy);
        const int64_t cellX = int64_t{x} + dx;
        const int64_t cellY = int64_t{y} + dy;
        if (cellX < world->m_rect.left || cellX >= world->m_rect.right || cellY < world->m_rect.top ||
            cellY >= world->m_rect.bottom)
            continue;
        if (placed == MaxPlacedLines)
        {
            TraceLog("Objects file: %d lines placed, the rest of the file is skipped\n", MaxPlacedLines);
            break;
        }
        ++placed;
        const int32_t direction = ((rotation & QuarterTurnMask) * QuarterTurn + line->direction) & DirectionMask;
        PlaceLine(player, *line, typeId, static_cast<int32_t>(cellX), static_cast<int32_t>(cellY), level, rotation,
                  direction);
    }
    return placed;
}

int32_t LoadObjectsFromFile(CPlayer* player, int32_t x, int32_t y, int32_t level, int32_t rotation, const char* name)
{
    player->m_loadedGatePosition = CShort3(0, 0, 0);
    player->m_loadedTeleportPosition = CShort3(0, 0, 0);
    player->m_loadedShopUnitPosition = CShort3(0, 0, 0);
    if (!IsSafeName(name))
        return 0;
    CSWDFile file;
    if (file.open(PathOf(name).c_str(), CStream::ModeRead) == 0)
        return 0;
    return LoadObjectsFromStream(player, x, y, level, rotation, file);
}

int32_t SaveAreaCommand(const char* text)
{
    const std::optional<SAreaCommand> command = ParseAreaCommand(text);
    if (!command.has_value())
        return 0;
    return SaveAreaObjects(command->x, command->y, command->level, command->value, command->name.c_str());
}

int32_t LoadAreaCommand(const char* text)
{
    const std::optional<SAreaCommand> command = ParseAreaCommand(text);
    CLocalPlayer* controller = CGame::GetLocalController();
    CPlayer* player = controller != nullptr ? controller->GetPlayer() : nullptr;
    if (!command.has_value() || CGame::GetCurrentWorld() == nullptr || player == nullptr)
        return 0;
    return LoadObjectsFromFile(player, command->x, command->y, command->level, command->value, command->name.c_str());
}

void RegisterConsoleCommands()
{
    CConsoleVar save;
    save.InitCommandRetIntStr(ConsoleNames::ObjectsSaveArea, &SaveAreaCommand)
        .SetHelp("\"X, Y, LEVEL, RADIUS NAME\": writes the objects within RADIUS cells of (X, Y) on LEVEL to the "
                 "objects file Scripts\\GameTypes\\NAME; answers how many.");
    RegisterConsoleVar(save);
    CConsoleVar load;
    load.InitCommandRetIntStr(ConsoleNames::ObjectsLoadArea, &LoadAreaCommand)
        .SetHelp("\"X, Y, LEVEL, ROTATION NAME\": places the objects of Scripts\\GameTypes\\NAME for the human player "
                 "around (X, Y) on LEVEL, turned by ROTATION quarter turns; answers how many lines it placed.");
    RegisterConsoleVar(load);
}

} // namespace objectsfile

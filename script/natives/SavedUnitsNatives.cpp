// The natives of a script's player over the saved-units buffers of its side and over objects files. Buffers belong
// to the side, so a buffer filled in one world is restored in another; they are saved with the game.
#include "script/natives/SavedUnitsNatives.h"

#include "core/CShort3.h"
#include "core/CStr.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/ObjectsFile.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

#include <cstdint>
#include <optional>

namespace savedunitnatives
{
namespace
{

// An unknown name yields this same value from FindRecordByName, so the id alone cannot tell "every
// type" from a bad name. CTypeArgument::Check looks at the text as well to part the two.
constexpr int32_t AnyType = -1;

// The natives below call through GetGamePlayer() without testing it again; they may do so because
// a player that passes here has a side.
CPlayer* PlayerOf(uint32_t handle)
{
    CPlayer* player = CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
    // A player outside every side has no buffers: it counts as none.
    return player != nullptr && player->GetGamePlayer() != nullptr ? player : nullptr;
}

// A script gets handle 0 when no unit came back.
uint32_t HandleOf(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

// A type-name argument: null (every type) or a record of the database.
class CTypeArgument
{
public:
    // The lookup happens here but nothing is reported yet, because the player the report needs has
    // not been resolved at this point.
    explicit CTypeArgument(const CGuestText& text) : m_text(text.Narrow())
    {
        m_typeId = m_text.has_value() ? FindRecordByName(m_text->c_str()) : AnyType;
    }
    // An unknown name is reported under the native's name with the player; false then.
    bool Check(const char* report, const CPlayer* player) const
    {
        // Passes for a null name and for a name with a record. Only a name that was given and
        // found no record falls through to the report, so the c_str() below always has a text to
        // read.
        if (!m_text.has_value() || m_typeId != AnyType)
            return true;
        ReportScriptErrorS(report, player, m_text->c_str());
        return false;
    }
    // Meaningful once Check has passed: -1 then means every type. Before that it may also stand
    // for an unknown name.
    int32_t Id() const { return m_typeId; }

private:
    // Kept beyond the lookup so that Check can quote the name; it holds no value when the script
    // passed null.
    std::optional<CStr> m_text;
    int32_t m_typeId = AnyType;
};

// The side's player behind a handle; none is reported under the native's name.
CPlayer* SidePlayer(uint32_t self, const char* report)
{
    // A player without a side is treated here just like a handle that resolves to nothing. The
    // report carries a null player in both cases.
    CPlayer* player = PlayerOf(self);
    if (player == nullptr)
        ReportScriptError0(report, nullptr);
    return player;
}

// As above, and a type argument that names no record is reported under typeReport with the player.
CPlayer* SidePlayer(uint32_t self, const char* report, const CTypeArgument& type, const char* typeReport)
{
    // The player is settled before the type, so a call with both wrong makes one report, the one
    // for the player. Callers get a null for either failure and need a single test.
    CPlayer* player = SidePlayer(self, report);
    return player != nullptr && type.Check(typeReport, player) ? player : nullptr;
}

// ---- Saving ---------------------------------------------------------------------------------------------------

int32_t SaveUnits(uint32_t self, int32_t key, int32_t append, CGuestText typeText, int32_t remove)
{
    // The buffers are reached through GetGamePlayer(), while the player itself goes along as an
    // argument, since a side can have a player in more than one world. A bad player or type name
    // answers 0 before any buffer is touched.
    const CTypeArgument type(typeText);
    CPlayer* player = SidePlayer(self, "SaveUnits", type, "SaveUnits - bad unit ID");
    if (player == nullptr)
        return 0;
    return player->GetGamePlayer()->SaveUnits(player, key, append, type.Id(), remove);
}

// The form with a centre and a range. Scripts know it and the box form below by one name,
// SaveUnitsFromArea, which is why the reports use that name and not the function's own; the
// parameter lists in Rows tell the two apart.
int32_t SaveUnitsInRange(uint32_t self, int32_t key, int32_t append, int32_t x, int32_t y, int32_t level, int32_t range,
                         CGuestText typeText, int32_t remove)
{
    const CTypeArgument type(typeText);
    CPlayer* player = SidePlayer(self, "SaveUnitsFromArea", type, "SaveUnitsFromArea - bad unit ID");
    if (player == nullptr)
        return 0;
    return player->GetGamePlayer()->SaveUnitsFromArea(player, key, append, x, y, level, range, type.Id(), remove);
}

// The form with two corners. The corners go on in the order given; they are not sorted here.
int32_t SaveUnitsInBox(uint32_t self, int32_t key, int32_t append, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t level, CGuestText typeText, int32_t remove)
{
    const CTypeArgument type(typeText);
    CPlayer* player = SidePlayer(self, "SaveUnitsFromArea", type, "SaveUnitsFromArea - bad unit ID");
    if (player == nullptr)
        return 0;
    return player->GetGamePlayer()->SaveUnitsFromArea(player, key, append, x1, y1, x2, y2, level, type.Id(), remove);
}

// Resolves the player itself instead of using SidePlayer, so that a bad player and a bad unit
// share one report. That report names the player if it was found.
int32_t SaveUnit(uint32_t self, int32_t key, int32_t append, uint32_t unitHandle, int32_t remove)
{
    CPlayer* player = PlayerOf(self);
    CGeneric* unit = CScriptHandles::Global().ResolveAs<CGeneric>(unitHandle, ClassIds::Generic);
    // The handle is resolved as any game object first and the class tested afterwards, so an
    // object that is not a Moveable is refused in the same way as a dead handle. The null test
    // must stay ahead of GetClassId().
    if (player == nullptr || unit == nullptr || !IsA(unit->GetClassId(), ClassIds::Moveable))
    {
        ReportScriptError0("SaveUnit", player);
        return 0;
    }
    return player->GetGamePlayer()->SaveUnit(player, key, append, unit, remove);
}

// ---- Counting and restoring -----------------------------------------------------------------------------------

int32_t GetSavedUnitsCount(uint32_t self, int32_t key)
{
    // A missing player also answers 0, so a script cannot tell it from a count of 0 by the result;
    // only the report shows the difference.
    const CPlayer* player = SidePlayer(self, "GetSavedUnitsCount");
    if (player == nullptr)
        return 0;
    return player->GetGamePlayer()->GetSavedUnitsCount(key);
}

// A null type name passes the check and goes on as -1, which asks for every type.
int32_t GetSavedUnitsCountOfType(uint32_t self, int32_t key, CGuestText typeText)
{
    const CTypeArgument type(typeText);
    const CPlayer* player = SidePlayer(self, "GetSavedUnitsCount", type, "GetSavedUnitsCount - bad unit ID");
    if (player == nullptr)
        return 0;
    return player->GetGamePlayer()->GetSavedUnitsCount(key, type.Id());
}

// Restores without a type filter. The key, position and joinGroups are handed on unchecked, so
// their limits are up to the side's RestoreUnitsAt.
int32_t RestoreUnitsAt(uint32_t self, int32_t key, int32_t x, int32_t y, int32_t level, int32_t joinGroups)
{
    CPlayer* player = SidePlayer(self, "RestoreUnitsAt");
    if (player == nullptr)
        return 0;
    return player->GetGamePlayer()->RestoreUnitsAt(player, key, x, y, level, joinGroups);
}

// The typed form adds the type, skip and count, which go on together and unchanged. Reports use
// the shared script name, RestoreUnitsAt.
int32_t RestoreUnitsOfTypeAt(uint32_t self, int32_t key, int32_t x, int32_t y, int32_t level, CGuestText typeText,
                             int32_t skip, int32_t count, int32_t joinGroups)
{
    const CTypeArgument type(typeText);
    CPlayer* player = SidePlayer(self, "RestoreUnitsAt", type, "RestoreUnitsAt - bad unit ID");
    if (player == nullptr)
        return 0;
    return player->GetGamePlayer()->RestoreUnitsAt(player, key, x, y, level, type.Id(), skip, count, joinGroups);
}

// Unlike RestoreUnitsAt, this answers a handle to the unit and not a number, so the script can go
// on working with it. 0 means a bad player or that nothing was restored.
uint32_t RestoreUnitAt(uint32_t self, int32_t key, int32_t x, int32_t y, int32_t level, int32_t joinGroups)
{
    CPlayer* player = SidePlayer(self, "RestoreUnitAt");
    if (player == nullptr)
        return 0;
    return HandleOf(player->GetGamePlayer()->RestoreUnitAt(player, key, x, y, level, joinGroups));
}

// Both failures, a bad player or type and no unit restored, end in 0; only the first leaves a
// report from here.
uint32_t RestoreUnitOfTypeAt(uint32_t self, int32_t key, int32_t x, int32_t y, int32_t level, CGuestText typeText,
                             int32_t skip, int32_t count, int32_t joinGroups)
{
    const CTypeArgument type(typeText);
    CPlayer* player = SidePlayer(self, "RestoreUnitAt", type, "RestoreUnitAt - bad unit ID");
    if (player == nullptr)
        return 0;
    return HandleOf(
        player->GetGamePlayer()->RestoreUnitAt(player, key, x, y, level, type.Id(), skip, count, joinGroups));
}

// ---- Editing buffers ------------------------------------------------------------------------------------------

void ResetSavedUnits(uint32_t self, int32_t key)
{
    // There is no answer for the script: a missing player shows only in the report.
    if (CPlayer* player = SidePlayer(self, "ResetSavedUnits"))
        player->GetGamePlayer()->ResetSavedUnits(key);
}

// The destination key comes first and the source second, as in MoveSavedUnitsBuffer; swapping them
// would still compile, since both are plain integers.
int32_t AppendSavedUnitsBuffer(uint32_t self, int32_t destination, int32_t source)
{
    CPlayer* player = SidePlayer(self, "AppendSavedUnitsBuffer");
    if (player == nullptr)
        return 0;
    return player->GetGamePlayer()->AppendSavedUnitsBuffer(destination, source);
}

// The type name is checked before either buffer is touched, so an unknown name leaves both as they
// were.
int32_t MoveSavedUnitsBuffer(uint32_t self, int32_t destination, int32_t source, int32_t append, CGuestText typeText,
                             int32_t skip, int32_t count)
{
    const CTypeArgument type(typeText);
    // The type's report keeps the name the native had when it only copied.
    CPlayer* player = SidePlayer(self, "MoveSavedUnitsBuffer", type, "CopySavedUnitsBuffer - bad unit ID");
    if (player == nullptr)
        return 0;
    return player->GetGamePlayer()->MoveSavedUnitsBuffer(destination, source, append, type.Id(), skip, count);
}

// The flags are handed on as given; their meaning lies with the side's SortSavedUnitsBuffer.
void SortSavedUnitsBuffer(uint32_t self, int32_t key, int32_t flags)
{
    if (CPlayer* player = SidePlayer(self, "SortSavedUnitsBuffer"))
        player->GetGamePlayer()->SortSavedUnitsBuffer(key, flags);
}

// ---- Objects files --------------------------------------------------------------------------------------------

int32_t LoadObjectsFromFile(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t rotation, CGuestText nameText)
{
    // The name is narrowed first because the report for a missing player quotes it. The player is
    // resolved directly and not through PlayerOf, so one without a side is accepted here. A null
    // name is passed to the loader as null.
    const std::optional<CStr> name = nameText.Narrow();
    CPlayer* player = CScriptHandles::Global().ResolveAs<CPlayer>(self, ClassIds::Player);
    if (player == nullptr)
    {
        ReportScriptErrorS("LoadObjectsFromFile", nullptr, name.has_value() ? name->c_str() : nullptr);
        return 0;
    }
    return objectsfile::LoadObjectsFromFile(player, x, y, level, rotation, name.has_value() ? name->c_str() : nullptr);
}

// The loaded positions (gate, teleport, shop unit) and their three values (x cell, y cell, level).
constexpr CShort3 CPlayer::*LoadedPositions[] = {&CPlayer::m_loadedGatePosition, &CPlayer::m_loadedTeleportPosition,
                                                 &CPlayer::m_loadedShopUnitPosition};
// Rows follow the order of LoadedPositions and columns the order x, y, z. GetLoaded indexes both
// tables with the same Which, so a new position needs its entry at the same place in each.
constexpr const char* LoadedNames[3][3] = {{"GetLoadedGateX", "GetLoadedGateY", "GetLoadedGateZ"},
                                           {"GetLoadedTeleportX", "GetLoadedTeleportY", "GetLoadedTeleportZ"},
                                           {"GetLoadedShopUnitX", "GetLoadedShopUnitY", "GetLoadedShopUnitZ"}};

// One body serves all nine getters: Which picks the position and Axis the value, so GetLoaded<1,
// 2> reads the level of the teleport position and reports as GetLoadedTeleportZ.
template <int32_t Which, int32_t Axis>
int32_t GetLoaded(uint32_t self)
{
    const CPlayer* player = CScriptHandles::Global().ResolveAs<CPlayer>(self, ClassIds::Player);
    if (player == nullptr)
    {
        ReportScriptError0(LoadedNames[Which][Axis], nullptr);
        return 0;
    }
    const CShort3& at = player->*LoadedPositions[Which];
    const int16_t value = Axis == 0 ? at.x : Axis == 1 ? at.y : at.z;
    // The value is widened without its sign: a stored -1 reaches the script as 65535, not as -1.
    // Scripts that compare against an unset or negative value depend on this.
    return static_cast<uint16_t>(value);
}

// One native of the class by name and parameter list.
struct SRow
{
    // Name and parameters together form the key for the lookup; the name alone is not unique, as
    // SaveUnitsFromArea appears twice.
    const char* name;
    const char* parameters;
    NativeThunk thunk;
    int32_t arity;
};

// Thunk and arity both come from the function itself, so they cannot drift from its signature. The
// parameter text is written by hand and must be kept in step when a signature changes.
template <auto Function>
constexpr SRow Row(const char* name, const char* parameters)
{
    return {name, parameters, &CNativeFunction<Function>::Thunk, CNativeFunction<Function>::kArity};
}

// The parameter lists leave out the leading self handle that every function here takes: SaveUnit
// has five C++ parameters but lists four. Overloads for scripts are separate functions under one
// name.
constexpr SRow Rows[] = {
    Row<&SaveUnits>("SaveUnits", "int,int,string,int"),
    Row<&SaveUnitsInRange>("SaveUnitsFromArea", "int,int,int,int,int,int,string,int"),
    Row<&SaveUnitsInBox>("SaveUnitsFromArea", "int,int,int,int,int,int,int,string,int"),
    Row<&SaveUnit>("SaveUnit", "int,int,ScriptUnit,int"),
    Row<&GetSavedUnitsCount>("GetSavedUnitsCount", "int"),
    Row<&GetSavedUnitsCountOfType>("GetSavedUnitsCount", "int,string"),
    Row<&RestoreUnitsAt>("RestoreUnitsAt", "int,int,int,int,int"),
    Row<&RestoreUnitsOfTypeAt>("RestoreUnitsAt", "int,int,int,int,string,int,int,int"),
    Row<&RestoreUnitAt>("RestoreUnitAt", "int,int,int,int,int"),
    Row<&RestoreUnitOfTypeAt>("RestoreUnitAt", "int,int,int,int,string,int,int,int"),
    Row<&ResetSavedUnits>("ResetSavedUnits", "int"),
    Row<&AppendSavedUnitsBuffer>("AppendSavedUnitsBuffer", "int,int"),
    Row<&MoveSavedUnitsBuffer>("MoveSavedUnitsBuffer", "int,int,int,string,int,int"),
    Row<&SortSavedUnitsBuffer>("SortSavedUnitsBuffer", "int,int"),
    Row<&LoadObjectsFromFile>("LoadObjectsFromFile", "int,int,int,int,string"),
    Row<&GetLoaded<0, 0>>("GetLoadedGateX", ""),
    Row<&GetLoaded<0, 1>>("GetLoadedGateY", ""),
    Row<&GetLoaded<0, 2>>("GetLoadedGateZ", ""),
    Row<&GetLoaded<1, 0>>("GetLoadedTeleportX", ""),
    Row<&GetLoaded<1, 1>>("GetLoadedTeleportY", ""),
    Row<&GetLoaded<1, 2>>("GetLoadedTeleportZ", ""),
    Row<&GetLoaded<2, 0>>("GetLoadedShopUnitX", ""),
    Row<&GetLoaded<2, 1>>("GetLoadedShopUnitY", ""),
    Row<&GetLoaded<2, 2>>("GetLoadedShopUnitZ", ""),
};

} // namespace
} // namespace savedunitnatives

// Each row is looked up by class, name and parameter text, and the thunk is bound to whatever
// entry Find answers. A changed parameter text therefore changes which entry is asked for, even if
// the function stays the same.
void BindSavedUnitsNatives(CNativeTable& table)
{
    for (const savedunitnatives::SRow& row : savedunitnatives::Rows)
        table.Bind(table.Find("ScriptPlayer", row.name, row.parameters, 0), row.thunk, row.arity);
}

#include "script/natives/PlayerNatives.h"

#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/AIPlayerNatives.h"
#include "script/natives/PlayerAINatives.h"
#include "script/natives/PlayerObjectNatives.h"
#include "script/natives/PlayerSideNatives.h"
#include "script/natives/PlayerTextNatives.h"
#include "script/natives/SavedUnitsNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

#include <optional>

namespace
{

// Completes a research entry, named as in the database, for the side of a script's player. A null or gone player,
// or one that belongs to no side, is a script error; an unknown name does nothing.
void AddResearch(uint32_t handle, CGuestText name)
{
    const std::optional<CStr> text = name.Narrow();
    const char* researchName = text.has_value() ? text->c_str() : "";
    CPlayer* player = CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
    CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    if (side == nullptr)
    {
        ReportScriptErrorS("AddResearch", player, researchName);
        return;
    }
    const int32_t researchId = FindResearchByName(researchName);
    if (researchId >= 0)
        side->AddResearch(researchId);
}

} // namespace

void BindPlayerNatives(CNativeTable& table)
{
    BindNative<&AddResearch>(table, "ScriptPlayer", "AddResearch", "string");
    BindPlayerSideNatives(table);
    BindPlayerObjectNatives(table);
    BindPlayerAINatives(table);
    BindPlayerTextNatives(table);
    BindSavedUnitsNatives(table);
    BindAIPlayerNatives(table);
}

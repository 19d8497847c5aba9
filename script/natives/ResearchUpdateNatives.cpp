#include "script/natives/ResearchUpdateNatives.h"

#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

#include <optional>
#include <string>

namespace
{

// Equipment records hold every bit of this class id: only they make update lines.
constexpr uint32_t EquipmentClass = 0x21;

// The script's player and the equipment type of the name. A missing player or name is reported under the native's
// name alone; an unknown name or a record that is no equipment under the native's name with the text of the name.
CPlayer* ResolveUpdate(const char* native, uint32_t handle, CGuestText name, int32_t& typeId)
{
    const std::optional<CStr> text = name.Narrow();
    CPlayer* player = CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
    if (player == nullptr || !text.has_value())
    {
        ReportScriptError0(native, player);
        return nullptr;
    }
    const char* recordName = text->c_str();
    typeId = FindRecordByName(recordName);
    const CParRecord* record = typeId >= 0 ? CParamDatabase::Instance().GetRecord(typeId) : nullptr;
    if (record == nullptr)
    {
        ReportScriptErrorS((std::string(native) + " - bad ID").c_str(), player, recordName);
        return nullptr;
    }
    if (!IsA(static_cast<uint32_t>(record->GetInt(0)), EquipmentClass))
    {
        ReportScriptErrorS((std::string(native) + " - bad ID class").c_str(), player, recordName);
        return nullptr;
    }
    return player;
}

void ResearchUpdate(uint32_t handle, CGuestText name)
{
    int32_t typeId = -1;
    if (CPlayer* player = ResolveUpdate("ResearchUpdate", handle, name, typeId))
        player->ResearchUpdate(typeId);
}

void EnableResearchUpdate(uint32_t handle, CGuestText name, int32_t enable)
{
    int32_t typeId = -1;
    if (CPlayer* player = ResolveUpdate("EnableResearchUpdate", handle, name, typeId))
        player->EnableResearchUpdate(typeId, enable);
}

} // namespace

void BindResearchUpdateNatives(CNativeTable& table)
{
    BindNative<&ResearchUpdate>(table, "ScriptPlayer", "ResearchUpdate", "string");
    BindNative<&EnableResearchUpdate>(table, "ScriptPlayer", "EnableResearchUpdate", "string,int");
}

#include "script/natives/RootNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CShort3.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "script/runtime/CScriptArray.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptReports.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{

// The tag with which Random draws from random stream 1.
constexpr int32_t kRandomTag = 2177;

int32_t GetGameTick()
{
    return static_cast<int32_t>(g_nGameTick.load());
}

int32_t IsRPGGame()
{
    return g_bRPGGame.load();
}

void Ignore(uint32_t) {}

// NoOp leaves the caller's EAX as it is; the answer here is not used.
int32_t NoOp()
{
    return 0;
}

CGeneric* GameObject(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
}

// The line Print and Trace show for a text, a number or an object.
std::string TextLine(const CGuestText& text)
{
    const std::optional<CStr> narrow = text.Narrow();
    return narrow.has_value() ? std::string(narrow->c_str()) : std::string("(null)");
}

std::string ObjectLine(uint32_t handle)
{
    const CGeneric* object = GameObject(handle);
    if (object == nullptr)
        return "(null)";
    const CShort3& position = object->GetPosition();
    return StrFormat("(%d,%d,%d)", position.GetCellX(), position.GetCellY(), position.GetLevel()).c_str();
}

void Show(const std::string& line)
{
    ReportScriptText(line.c_str());
}

void Write(const std::string& line)
{
    TraceLog("%s", line.c_str());
    NetTraceLog5("%s", line.c_str());
}

void PrintText(CGuestText text)
{
    Show(TextLine(text));
}

void PrintInt(int32_t value)
{
    Show(StrFormat("%d", value).c_str());
}

void PrintObject(uint32_t object)
{
    Show(ObjectLine(object));
}

void TraceText(CGuestText text)
{
    Write(TextLine(text));
}

void TraceInt(int32_t value)
{
    Write(StrFormat("%d", value).c_str());
}

void TraceObject(uint32_t object)
{
    Write(ObjectLine(object));
}

int32_t RandomLogged(int32_t tag, int32_t n)
{
    int32_t result = 0;
    if (n > 0)
    {
        g_gameSeeds[0] = g_gameSeeds[0] * RandomMultiplier + RandomIncrement;
        result = static_cast<int32_t>((g_gameSeeds[0] >> 16) & 0x7FFF) % n;
    }
    NetTraceLog7("s1: %d, %d, %d, %d\n", tag, n, result, GetGameTick());
    return result;
}

// Buildings standing (states 1, 2 and 5, or 3 and 4 unless their type keeps them closed then) answer their
// reference point; every other object its own position.
CShort3 ReferencePosition(CGeneric& object)
{
    auto* building = IsA(object.GetClassId(), ClassIds::Building) ? dynamic_cast<CBuilding*>(&object) : nullptr;
    if (building != nullptr)
    {
        const int32_t state = building->GetBuildingState();
        const CParRecord* record = building->GetTypeRecord();
        const bool closedWhileBuilt =
            record != nullptr && (record->GetInt(CBuilding::FieldBuildingFlags) & CBuilding::FlagNoticeWhileBuilding) != 0;
        if (state == 1 || state == 2 || state == 5 || ((state == 3 || state == 4) && !closedWhileBuilt))
        {
            CShort3 point;
            building->GetReferencePoint(point);
            return point;
        }
    }
    return object.GetPosition();
}

int32_t GetObjectX(uint32_t handle)
{
    CGeneric* object = GameObject(handle);
    return object != nullptr ? ReferencePosition(*object).GetCellX() : 0;
}

int32_t GetObjectY(uint32_t handle)
{
    CGeneric* object = GameObject(handle);
    return object != nullptr ? ReferencePosition(*object).GetCellY() : 0;
}

int32_t GetObjectZ(uint32_t handle)
{
    CGeneric* object = GameObject(handle);
    return object != nullptr ? ReferencePosition(*object).GetLevel() : 0;
}

int32_t GetLastPlayerNum()
{
    for (int32_t number = CGame::MaxPlayers - 1; number >= 0; --number)
    {
        if (CGame::GetPlayer(number) != nullptr)
            return number;
    }
    return -1;
}

int32_t GetObjectTypeId(CGuestText name)
{
    const std::optional<CStr> text = name.Narrow();
    return text.has_value() ? FindRecordByName(text->c_str()) : -1;
}

void SetChangedBit(uint32_t handle)
{
    if (auto* active = CScriptHandles::Global().ResolveAs<CActive>(handle, ClassIds::Active))
        active->SetStateBit7();
}

// Retain and Release of every script object class: any live game object counts (platoons are game objects too);
// Release gives back only a reference the script's ledger holds (its Retain, or one read back from a save).
void Retain(uint32_t handle)
{
    if (handle == 0)
        return;
    CScriptHandles& handles = CScriptHandles::Global();
    if (handles.Resolve(handle, ClassIds::Generic) == nullptr || !handles.Retain(handle))
        CScriptArray::ReportWrongObject(handle, "Retain");
}

void Release(uint32_t handle)
{
    if (handle == 0)
        return;
    CScriptHandles& handles = CScriptHandles::Global();
    if (handles.Resolve(handle, ClassIds::Generic) == nullptr || !handles.Release(handle))
        CScriptArray::ReportWrongObject(handle, "Release");
}

void BindReferenceNatives(CNativeTable& table, const char* className, const char* parameter)
{
    BindNative<&Retain>(table, className, "Retain", parameter);
    BindNative<&Release>(table, className, "Release", parameter);
}

} // namespace

namespace rootnatives
{

// The larger of the two distances along the axes.
int32_t GetDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int64_t dx = static_cast<int64_t>(x1) - x2;
    const int64_t dy = static_cast<int64_t>(y1) - y2;
    const int64_t distance = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    return static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX));
}

// The square root truncated to an integer, in integers so that every peer computes the same; 0 below 0.
int32_t Sqrt(int32_t x)
{
    if (x <= 0)
    {
        return 0;
    }
    uint32_t root = 0;
    for (uint32_t bit = 1u << 15; bit != 0; bit >>= 1)
    {
        const uint32_t candidate = root | bit;
        if (static_cast<uint64_t>(candidate) * candidate <= static_cast<uint64_t>(x))
        {
            root = candidate;
        }
    }
    return static_cast<int32_t>(root);
}

// 0 to n - 1 from random stream 1; 0 without drawing for n <= 0.
int32_t Random(int32_t n)
{
    if (n <= 0)
    {
        return 0;
    }
    return GameRand1(kRandomTag) % n;
}

} // namespace rootnatives

void BindRootNatives(CNativeTable& table)
{
    constexpr const char* Root = "ScriptRoot";
    BindNative<&rootnatives::GetDistance>(table, Root, "GetDistance", "int,int,int,int");
    BindNative<&rootnatives::Sqrt>(table, Root, "Sqrt", "int");
    BindNative<&rootnatives::Random>(table, Root, "Random", "int");
    BindNative<&RandomLogged>(table, Root, "RandomLogged", "int,int");
    BindNative<&GetGameTick>(table, Root, "GetGameTick", "");
    BindNative<&GetGameTick>(table, "ScriptCampaign", "GetGameTick", "");
    BindNative<&IsRPGGame>(table, Root, "IsRPGGame", "");
    BindNative<&NoOp>(table, Root, "NoOp", "");
    BindNative<&GetObjectX>(table, Root, "GetObjectX", "ScriptGameObject");
    BindNative<&GetObjectY>(table, Root, "GetObjectY", "ScriptGameObject");
    BindNative<&GetObjectZ>(table, Root, "GetObjectZ", "ScriptGameObject");
    BindNative<&GetLastPlayerNum>(table, Root, "GetLastPlayerNum", "");
    BindNative<&GetObjectTypeId>(table, Root, "GetObjectTypeId", "string");
    BindNative<&GetObjectTypeId>(table, "ScriptGlobal", "GetObjectTypeId", "string");
    BindNative<&SetChangedBit>(table, "ScriptCommandTarget", "SetChangedBit", "");
    BindNative<&PrintText>(table, Root, "Print", "string");
    BindNative<&TraceText>(table, Root, "Trace", "string");
    BindNative<&PrintInt>(table, Root, "Print", "int");
    BindNative<&TraceInt>(table, Root, "Trace", "int");
    BindNative<&Ignore>(table, Root, "Ignore", "string");
    BindNative<&Ignore>(table, Root, "Ignore", "int");
    // The type operations of the player, mission and campaign classes do nothing: their objects live as long as
    // the game or the campaign, whatever scripts hold, and a saved player reference carries no count to give back.
    BindNative<&Ignore>(table, "ScriptPlayer", "Retain", "ScriptPlayer");
    BindNative<&Ignore>(table, "ScriptPlayer", "Release", "ScriptPlayer");
    BindNative<&Ignore>(table, "ScriptMission", "Release", "ScriptMission");
    BindNative<&Ignore>(table, "ScriptCampaign", "Release", "ScriptCampaign");
    for (const char* type : {"ScriptGameObject", "ScriptUnit", "Class7"})
    {
        BindNative<&PrintObject>(table, Root, "Print", type);
        BindNative<&TraceObject>(table, Root, "Trace", type);
        BindNative<&Ignore>(table, Root, "Ignore", type);
    }
    // One Retain and one Release for every class of script objects: game objects and platoons alike.
    BindReferenceNatives(table, "ScriptCommandTarget", "ScriptGameObject");
    BindReferenceNatives(table, "ScriptGameObject", "ScriptGameObject");
    for (const char* name : {"Class1", "Class2", "Class3", "Class4", "Class5", "ScriptUnit", "Class7", "ScriptPlatoon"})
        BindReferenceNatives(table, name, name);
}

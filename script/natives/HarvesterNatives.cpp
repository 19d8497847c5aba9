// The harvester's natives: each answers 0 (or does nothing) for a null object or one of another class and otherwise
// calls the harvester's operation with the script's arguments; objects go to the script as handles.
#include "script/natives/HarvesterNatives.h"

#include "objects/ClassIds.h"
#include "objects/harvest/CHarvester.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"

namespace
{

// Each binding below passes this one name, so the nineteen natives all land on the same script
// class.
constexpr const char* HarvesterClass = "Class4";

// The class check happens here, once for every native: a handle of any other class comes back as
// null, and each caller tests for that before it touches the unit.
CHarvester* Harvester(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CHarvester>(handle, ClassIds::Harvester);
}

// Checks against the base class alone, so a script may pass any kind of object; whether it suits
// as a destination is left to the harvester's own operation.
CGeneric* AnyObject(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
}

// Null is turned into 0 before the handle table is asked, so a harvester without a destination and
// a search without a result both reach the script as 0.
uint32_t HandleFor(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

void StartOrder34(uint32_t self)
{
    if (CHarvester* unit = Harvester(self))
        unit->StartHarvest();
}

void StartOrder35(uint32_t self)
{
    if (CHarvester* unit = Harvester(self))
        unit->StartUnload();
}

// A 0 has two meanings here: the harvester is not harvesting, or the handle named no harvester.
int32_t IsInStates41To45(uint32_t self)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->IsHarvesting() : 0;
}

int32_t IsInStates44To48(uint32_t self)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->IsUnloading() : 0;
}

// A second handle that does not resolve still reaches the harvester, as a null destination; the
// call is skipped only when self is no harvester.
int32_t SetHarvestDestination(uint32_t self, uint32_t object)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->SetHarvestDestination(AnyObject(object)) : 0;
}

uint32_t GetHarvestDestination(uint32_t self)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? HandleFor(unit->GetHarvestDestination()) : 0;
}

void SetHarvestPoint(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    if (CHarvester* unit = Harvester(self))
        unit->SetHarvestPoint(x, y, level);
}

void ClearHarvestPoint(uint32_t self)
{
    if (CHarvester* unit = Harvester(self))
        unit->ClearHarvestPoint();
}

// Reads the destination's coordinate, the same getter the built-in script steers by when it drives
// to unload. A 0 may be a real coordinate or the answer for a bad handle.
int32_t GetHarvestPointX(uint32_t self)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->GetDestinationX() : 0;
}

int32_t GetHarvestPointY(uint32_t self)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->GetDestinationY() : 0;
}

int32_t GetHarvestPointZ(uint32_t self)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->GetDestinationLevel() : 0;
}

int32_t IsFull(uint32_t self)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->IsFull() : 0;
}

int32_t HasLoad(uint32_t self)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->HasLoad() : 0;
}

// The built-in script takes 0 as nothing found and passes 0 for the flags. The cell itself is not
// returned: after a nonzero answer the script fetches it with the three GetFoundResource natives.
int32_t FindResource(uint32_t self, int32_t flags)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->FindResource(flags) : 0;
}

// Searches like FindResource but from the given cell instead of a start of the harvester's own
// choosing; the result is fetched the same way.
int32_t FindResourceFrom(uint32_t self, int32_t flags, int32_t x, int32_t y, int32_t level)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? unit->FindResourceAt(flags, x, y, level) : 0;
}

// The found cell belongs to the class and not to one unit: self is merely checked, and the static
// getter is not told which harvester asks. Read X, Y and Z straight after the search, before
// another harvester's search can replace them.
int32_t GetFoundResourceX(uint32_t self)
{
    return Harvester(self) != nullptr ? CHarvester::GetFoundCellX() : 0;
}

int32_t GetFoundResourceY(uint32_t self)
{
    return Harvester(self) != nullptr ? CHarvester::GetFoundCellY() : 0;
}

int32_t GetFoundResourceZ(uint32_t self)
{
    return Harvester(self) != nullptr ? CHarvester::GetFoundCellLevel() : 0;
}

// Hands back the building without passing it to SetHarvestDestination; a script that wants to
// unload there makes that call itself.
uint32_t FindNearestBuildingOfKind2(uint32_t self)
{
    CHarvester* unit = Harvester(self);
    return unit != nullptr ? HandleFor(unit->FindNearestRefinery()) : 0;
}

} // namespace

// The last string lists the script's parameter types without self, so it must agree with the C++
// function in number and order: "int,int,int" stands for x, y and level of SetHarvestPoint. An
// object parameter is declared as ScriptGameObject and arrives as a uint32_t handle.
void BindHarvesterNatives(CNativeTable& table)
{
    BindNative<&StartOrder34>(table, HarvesterClass, "StartOrder34", "");
    BindNative<&StartOrder35>(table, HarvesterClass, "StartOrder35", "");
    BindNative<&IsInStates41To45>(table, HarvesterClass, "IsInStates41To45", "");
    BindNative<&IsInStates44To48>(table, HarvesterClass, "IsInStates44To48", "");
    BindNative<&SetHarvestDestination>(table, HarvesterClass, "SetHarvestDestination", "ScriptGameObject");
    BindNative<&GetHarvestDestination>(table, HarvesterClass, "GetHarvestDestination", "");
    BindNative<&SetHarvestPoint>(table, HarvesterClass, "SetHarvestPoint", "int,int,int");
    BindNative<&ClearHarvestPoint>(table, HarvesterClass, "ClearHarvestPoint", "");
    BindNative<&GetHarvestPointX>(table, HarvesterClass, "GetHarvestPointX", "");
    BindNative<&GetHarvestPointY>(table, HarvesterClass, "GetHarvestPointY", "");
    BindNative<&GetHarvestPointZ>(table, HarvesterClass, "GetHarvestPointZ", "");
    BindNative<&IsFull>(table, HarvesterClass, "IsFull", "");
    BindNative<&HasLoad>(table, HarvesterClass, "HasLoad", "");
    BindNative<&FindResource>(table, HarvesterClass, "FindResource", "int");
    BindNative<&FindResourceFrom>(table, HarvesterClass, "FindResourceFrom", "int,int,int,int");
    BindNative<&GetFoundResourceX>(table, HarvesterClass, "GetFoundResourceX", "");
    BindNative<&GetFoundResourceY>(table, HarvesterClass, "GetFoundResourceY", "");
    BindNative<&GetFoundResourceZ>(table, HarvesterClass, "GetFoundResourceZ", "");
    BindNative<&FindNearestBuildingOfKind2>(table, HarvesterClass, "FindNearestBuildingOfKind2", "");
}

// The builder's natives: each does nothing (or answers 0) for a null object or one of another class and otherwise
// calls the builder's operation with the script's arguments.
#include "script/natives/BuilderNatives.h"

#include "objects/ClassIds.h"
#include "objects/units/CBuilder.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"

namespace buildernatives
{

// Script class under which each of the builder's natives is registered.
constexpr const char* BuilderClass = "Class3";

// Gate of each native here: callers go on only with a pointer that is not null, so a handle that
// does not resolve leaves the builder's code untouched.
CBuilder* Builder(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CBuilder>(handle, ClassIds::Builder);
}

// The object an order or query is about, of whatever kind. Callers do not test it, so a null goes
// on to the builder's operation, which decides what that means.
CGeneric* Other(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
}

void StartRepair(uint32_t self, uint32_t object)
{
    if (CBuilder* builder = Builder(self))
        builder->Repair(Other(object));
}

void StartConvert(uint32_t self, uint32_t object)
{
    if (CBuilder* builder = Builder(self))
        builder->Convert(Other(object));
}

int32_t IsRepairing(uint32_t self)
{
    CBuilder* builder = Builder(self);
    return builder != nullptr ? builder->IsRepairing() : 0;
}

int32_t IsConverting(uint32_t self)
{
    CBuilder* builder = Builder(self);
    return builder != nullptr ? builder->IsConverting() : 0;
}

// The member is a template argument, so each instance is a separate plain function that BindNative
// can take as its own template argument. Only const members without parameters fit;
// Capability<&CBuilder::CanRepairBuildings>, for example, becomes the native HasTypeBit2.
template <int32_t (CBuilder::*Test)() const>
int32_t Capability(uint32_t self)
{
    CBuilder* builder = Builder(self);
    return builder != nullptr ? (builder->*Test)() : 0;
}

// Same device for members that take an object. The pointer type is not const, so a const member
// would not match and would need a wrapper of its own.
template <int32_t (CBuilder::*Test)(CGeneric*)>
int32_t ObjectTest(uint32_t self, uint32_t object)
{
    CBuilder* builder = Builder(self);
    return builder != nullptr ? (builder->*Test)(Other(object)) : 0;
}

int32_t IsInReachFrom(uint32_t self, uint32_t object, int32_t x, int32_t y, int32_t level)
{
    CBuilder* builder = Builder(self);
    return builder != nullptr ? builder->IsInReachFrom(Other(object), x, y, level) : 0;
}

// Passes the raw handle, not a resolved object, because the static getter takes a number. The cast
// keeps the bits: handle 0x80000001 arrives as -2147483647. The builder only decides whether the
// getter is asked.
int32_t GetWorkCellY(uint32_t self, uint32_t object)
{
    return Builder(self) != nullptr ? CBuilder::GetWorkCellY(static_cast<int32_t>(object)) : 0;
}

int32_t GetWorkCellLevel(uint32_t self, uint32_t object)
{
    return Builder(self) != nullptr ? CBuilder::GetWorkCellLevel(static_cast<int32_t>(object)) : 0;
}

// The script's third number lands in the last parameter and is still handed on, which keeps this
// native on the same parameter list as the other "from" queries.
int32_t FindWorkCellAwayFrom(uint32_t self, uint32_t object, int32_t x, int32_t y, int32_t ignored)
{
    CBuilder* builder = Builder(self);
    return builder != nullptr ? builder->FindWorkCellAwayFrom(Other(object), x, y, ignored) : 0;
}

// As with GetWorkCellY, the object travels as a bare number and is never looked up, so a handle
// whose object is gone does not make this answer 0.
int32_t GetWorkCellY2(uint32_t self, uint32_t object, int32_t x, int32_t y, int32_t level)
{
    return Builder(self) != nullptr ? CBuilder::GetWorkCellY2(static_cast<int32_t>(object), x, y, level) : 0;
}

int32_t GetWorkCellLevel2(uint32_t self, uint32_t object, int32_t x, int32_t y, int32_t level)
{
    return Builder(self) != nullptr ? CBuilder::GetWorkCellLevel2(static_cast<int32_t>(object), x, y, level) : 0;
}

void SetWorkTargetReserved(uint32_t self, uint32_t object)
{
    if (CBuilder* builder = Builder(self))
        builder->SetWorkTargetReserved(Other(object));
}

// Takes the cell as given; no range is checked at this level.
void SetWorkCell(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    if (CBuilder* builder = Builder(self))
        builder->SetWorkCell(x, y, level);
}

} // namespace buildernatives

void BindBuilderNatives(CNativeTable& table)
{
    using namespace buildernatives;
    const char* object = "ScriptGameObject";
    // One object and three numbers, shared by the four natives whose names speak of a starting
    // point. A function bound with it needs exactly these four parameters after the builder's
    // handle.
    const char* from = "ScriptGameObject,int,int,int";
    BindNative<&StartRepair>(table, BuilderClass, "StartOrder31", object);
    BindNative<&StartConvert>(table, BuilderClass, "StartOrder32", object);
    BindNative<&IsRepairing>(table, BuilderClass, "IsInMode1State", "");
    BindNative<&IsConverting>(table, BuilderClass, "IsInMode2State", "");
    // The eight rows from here pair one capability with each type bit, 0 to 7. All the members
    // have the same type, so a swapped pair would compile and give scripts the wrong answer.
    BindNative<&Capability<&CBuilder::CanRepairUnitsClass0>>(table, BuilderClass, "HasTypeBit0", "");
    BindNative<&Capability<&CBuilder::CanRepairUnitsClass1>>(table, BuilderClass, "HasTypeBit1", "");
    BindNative<&Capability<&CBuilder::CanRepairBuildings>>(table, BuilderClass, "HasTypeBit2", "");
    BindNative<&Capability<&CBuilder::CanRepairFurther>>(table, BuilderClass, "HasTypeBit3", "");
    BindNative<&Capability<&CBuilder::CanConvertUnitsClass0>>(table, BuilderClass, "HasTypeBit4", "");
    BindNative<&Capability<&CBuilder::CanConvertUnitsClass1>>(table, BuilderClass, "HasTypeBit5", "");
    BindNative<&Capability<&CBuilder::CanConvertBuildings>>(table, BuilderClass, "HasTypeBit6", "");
    BindNative<&Capability<&CBuilder::CanCaptureBuildings>>(table, BuilderClass, "HasTypeBit7", "");
    BindNative<&ObjectTest<&CBuilder::CanRepair>>(table, BuilderClass, "CanRepairObject", object);
    BindNative<&ObjectTest<&CBuilder::CanConvert>>(table, BuilderClass, "CanWorkOnHostileObject", object);
    BindNative<&ObjectTest<&CBuilder::CanCaptureBuilding>>(table, BuilderClass, "CanWorkOnHostileBuilding", object);
    BindNative<&ObjectTest<&CBuilder::IsInReach>>(table, BuilderClass, "IsNextToObject", object);
    BindNative<&IsInReachFrom>(table, BuilderClass, "IsPointNextToObject", from);
    // FindWorkCell fits the object template although it is a search: its int32_t result reaches
    // the script unchanged, not reduced to 0 or 1.
    BindNative<&ObjectTest<&CBuilder::FindWorkCell>>(table, BuilderClass, "QueryPlaceNearObject", object);
    BindNative<&GetWorkCellY>(table, BuilderClass, "GetPlaceY", object);
    BindNative<&GetWorkCellLevel>(table, BuilderClass, "GetPlaceZ", object);
    BindNative<&FindWorkCellAwayFrom>(table, BuilderClass, "QueryPlaceNearObjectFrom", from);
    BindNative<&GetWorkCellY2>(table, BuilderClass, "GetPlaceYFrom", from);
    BindNative<&GetWorkCellLevel2>(table, BuilderClass, "GetPlaceZFrom", from);
    BindNative<&SetWorkTargetReserved>(table, BuilderClass, "SetWorkTarget", object);
    // The one native here that takes numbers without an object.
    BindNative<&SetWorkCell>(table, BuilderClass, "SetWorkPoint", "int,int,int");
}

// The build worker's natives: each answers 0 for a null or gone worker and otherwise calls the worker's operation
// with the script's arguments; objects go to the script as handles.
#include "script/natives/BuildWorkerNatives.h"

#include "objects/ClassIds.h"
#include "objects/placement/CBuildWorker.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"

namespace
{

// Script class under which each native here is registered; the bindings at the end all pass it.
constexpr const char* WorkerClass = "Class5";

// Gate of each native: the handle becomes a worker pointer, or null, and callers test it before
// using the worker. The template type and the class id are given separately, so both have to name
// the same class.
CBuildWorker* Worker(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CBuildWorker>(handle, ClassIds::C11300111);
}

// Resolved by the general object id rather than a narrower one, because work targets need not be
// workers. The pointer may be null; StartWork tests it, while the queries hand it on as it is.
CGeneric* Object(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
}

// Turns a search that found nothing into handle 0, so null never goes to the handle table.
uint32_t HandleOf(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

// Needs both handles to resolve; with either one missing no order is started and the script gets
// no sign of it.
void StartWork(uint32_t self, uint32_t target)
{
    CGeneric* object = Object(target);
    if (CBuildWorker* worker = Worker(self); worker != nullptr && object != nullptr)
        worker->StartWork(object);
}

int32_t IsWorking(uint32_t self)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? worker->IsWorking() : 0;
}

int32_t GetWorkTargetKind(uint32_t self, uint32_t object)
{
    // The static call gets only the object, so the worker merely decides whether there is an
    // answer at all.
    return Worker(self) != nullptr ? CBuildWorker::GetWorkTargetKind(Object(object)) : 0;
}

int32_t GetOwnWorkTargetKind(uint32_t self)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? worker->GetOwnWorkTargetKind() : 0;
}

int32_t GetWorkPointX(uint32_t self, uint32_t target)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? worker->GetWorkPointX(Object(target)) : 0;
}

// The target is unnamed because the static getter takes neither worker nor target. The parameter
// stays so that the function matches the signature it is bound with.
int32_t GetWorkPointY(uint32_t self, uint32_t)
{
    return Worker(self) != nullptr ? CBuildWorker::GetWorkPointY() : 0;
}

int32_t GetWorkPointLevel(uint32_t self, uint32_t)
{
    return Worker(self) != nullptr ? CBuildWorker::GetWorkPointLevel() : 0;
}

// The three numbers go on in the order the script gave them.
int32_t GetWorkPointNearX(uint32_t self, uint32_t target, int32_t a, int32_t b, int32_t c)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? worker->GetWorkPointNearX(Object(target), a, b, c) : 0;
}

// Reads the same getter as GetWorkPointY, so the plain and the near variant do not have separate
// results: both answer whatever that getter holds at the time of the call.
int32_t GetWorkPointNearY(uint32_t self, uint32_t, int32_t, int32_t, int32_t)
{
    return Worker(self) != nullptr ? CBuildWorker::GetWorkPointY() : 0;
}

int32_t GetWorkPointNearLevel(uint32_t self, uint32_t, int32_t, int32_t, int32_t)
{
    return Worker(self) != nullptr ? CBuildWorker::GetWorkPointLevel() : 0;
}

// A 0 means either that the worker is gone or that the search found nothing; the script cannot
// tell the two apart.
uint32_t FindWorkTargetInSight(uint32_t self, int32_t flags, int32_t checkReach)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? HandleOf(worker->FindWorkTargetInSight(flags, checkReach)) : 0;
}

uint32_t FindWorkTargetHere(uint32_t self, int32_t flags, int32_t radius, int32_t checkReach)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? HandleOf(worker->FindWorkTargetHere(flags, radius, checkReach)) : 0;
}

// Six numbers of the same type follow the handle, so a swapped pair would still compile. The order
// x, y, level, flags, radius, checkReach has to hold here and in the script's call.
uint32_t FindWorkTarget(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t flags, int32_t radius,
                        int32_t checkReach)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? HandleOf(worker->FindWorkTarget(x, y, level, flags, radius, checkReach)) : 0;
}

int32_t IsNextToWorkTarget(uint32_t self, uint32_t target)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? worker->IsNextToWorkTarget(Object(target)) : 0;
}

// Takes the cell from the script, where IsNextToWorkTarget passes no cell at all.
int32_t IsCellNextToWorkTarget(uint32_t self, uint32_t target, int32_t x, int32_t y, int32_t level)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? worker->IsCellNextToWorkTarget(Object(target), x, y, level) : 0;
}

int32_t IsValidWorkTarget(uint32_t self, uint32_t object)
{
    CBuildWorker* worker = Worker(self);
    return worker != nullptr ? worker->IsValidWorkTarget(Object(object)) : 0;
}

} // namespace

void BindBuildWorkerNatives(CNativeTable& table)
{
    // Parameter lists name what follows the worker's own handle: ScriptGameObject stands for a
    // uint32_t handle and int for an int32_t. Each list has to match its function's remaining
    // parameters.
    const char* object = "ScriptGameObject";
    // Shared by the three near queries and by the cell test, where the numbers are x, y and level.
    const char* near = "ScriptGameObject,int,int,int";
    BindNative<&StartWork>(table, WorkerClass, "StartOrder33", object);
    BindNative<&IsWorking>(table, WorkerClass, "IsInStates33To39", "");
    BindNative<&GetWorkTargetKind>(table, WorkerClass, "GetWorkKind", object);
    BindNative<&GetOwnWorkTargetKind>(table, WorkerClass, "GetWorkKindOfTarget", "");
    BindNative<&GetWorkPointX>(table, WorkerClass, "QueryCellNearObject", object);
    BindNative<&GetWorkPointY>(table, WorkerClass, "GetCellNearY", object);
    BindNative<&GetWorkPointLevel>(table, WorkerClass, "GetCellNearZ", object);
    BindNative<&GetWorkPointNearX>(table, WorkerClass, "QueryCellNearObjectFrom", near);
    BindNative<&GetWorkPointNearY>(table, WorkerClass, "GetCellNearYFrom", near);
    BindNative<&GetWorkPointNearLevel>(table, WorkerClass, "GetCellNearZFrom", near);
    BindNative<&FindWorkTargetInSight>(table, WorkerClass, "FindObjectNear", "int,int");
    BindNative<&FindWorkTargetHere>(table, WorkerClass, "FindObjectNearPoint", "int,int,int");
    BindNative<&FindWorkTarget>(table, WorkerClass, "FindObjectAtPoint", "int,int,int,int,int,int");
    BindNative<&IsNextToWorkTarget>(table, WorkerClass, "CanReachObject", object);
    BindNative<&IsCellNextToWorkTarget>(table, WorkerClass, "CanReachObjectFrom", near);
    BindNative<&IsValidWorkTarget>(table, WorkerClass, "IsWorkTarget", object);
}

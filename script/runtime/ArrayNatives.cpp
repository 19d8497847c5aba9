/*
 * Implements the dynamic arrays of the script language: operations written once as templates and
 * instantiated for int[] and the object arrays. BindArrayNatives puts them into free slots of the
 * native table, and Arg fetches the raw argument words of a call. Most operations receive an
 * array's handle; SerializeArray, Destroy, Create and Delete receive the address of the script
 * variable that holds it, since they may replace or clear it. The handle table is the shared
 * state: a handle counts only if it resolves to an array of the native's own type. Failed calls
 * answer 0, so the script runs on.
 */
#include "script/runtime/ArrayNatives.h"

#include "core/CObjectArchive.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptArray.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptErrorReports.h"
#include "script/runtime/ScriptReports.h"
#include "script/runtime/SelectionSort.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// The index of int[]'s last native; each type's 18 natives follow the previous type's.
constexpr int32_t kFirstArrayIndex = 2388;
// Also the stride between types in BindType, so this count, kNatives and the layout of the native
// table have to change together.
constexpr int32_t kNativesPerType = 18;

void ReportNullArray(const char* name)
{
    char text[160];
    std::snprintf(text, sizeof text, "\nError in script -> NULL array in call '%s'", name);
    ReportScriptText(text);
}

void ReportIndex(int32_t index, const char* name)
{
    char text[160];
    std::snprintf(text, sizeof text, "\nError in script -> wrong array index %d in call '%s'", index, name);
    ReportScriptText(text);
}

// The word is read as signed, so 0xFFFFFFFF is -1 and gives 0; sizes and indexes that are too
// large become MaxCount.
int32_t Clamp(uint32_t word)
{
    return std::clamp(static_cast<int32_t>(word), 0, CScriptArray::MaxCount);
}

// A call with too few arguments yields 0 for the rest, so the natives need not test the count
// themselves.
uint32_t Arg(const CNativeCall& call, int32_t i)
{
    return i < call.count && call.arguments != nullptr ? call.arguments[i] : 0;
}

// The silent lookup, for places where having no array is a normal answer; CheckArray adds the
// report. An array of another type gives null too, because the class identifier asked for depends
// on Type.
template <int32_t Type>
CScriptArray* Resolve(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CScriptArray>(handle, CScriptArray::ClassIdOf(Type));
}

// The array a native acts on; null, reported, when the word holds none of the native's type.
template <int32_t Type>
CScriptArray* CheckArray(uint32_t handle, const char* name)
{
    CScriptArray* array = Resolve<Type>(handle);
    if (array == nullptr)
        ReportNullArray(name);
    return array;
}

// The array is tested before the index, so a call causes one report at most. With 4 elements,
// indexes 0 to 3 pass, while -1 and 4 are reported and refused.
template <int32_t Type>
CScriptArray* CheckArrayIndex(uint32_t handle, int32_t index, const char* name)
{
    CScriptArray* array = CheckArray<Type>(handle, name);
    if (array != nullptr && (index < 0 || index >= array->GetCount()))
    {
        ReportIndex(index, name);
        return nullptr;
    }
    return array;
}

// Growth past the most elements an array holds is refused like a bad index.
bool CheckGrowth(int64_t count, const char* name)
{
    // The parameter is the size wanted, so the index reported is one less: adding to a full array
    // names MaxCount. It is 64 bits wide so that Append can pass the sum of two sizes, and
    // std::min brings the value back into the range of the cast.
    if (count <= CScriptArray::MaxCount)
        return true;
    ReportIndex(static_cast<int32_t>(std::min<int64_t>(count - 1, INT32_MAX)), name);
    return false;
}

// The script variable whose address a native receives; false, reported, when it cannot be read and written.
bool ReadVariable(const CNativeCall& call, const char* name, uint32_t& value)
{
    // Write access is demanded here already, because StoreVariable later writes to the same
    // address without looking at the result.
    const uint32_t address = Arg(call, 0);
    if (call.memory == nullptr || !call.memory->CanAccess(address, 4, CGuestMemory::ReadWrite) ||
        !call.memory->Load32(address, value))
    {
        ReportScriptError(name, nullptr, static_cast<int32_t>(address));
        return false;
    }
    return true;
}

// Call this only after ReadVariable has succeeded for the same call: that is where a null memory
// and a bad address are turned away.
void StoreVariable(const CNativeCall& call, uint32_t value)
{
    call.memory->Store32(Arg(call, 0), value);
}

// A new array of the type with its handle; 0 when the handle table is full (the array is not kept).
template <int32_t Type>
uint32_t NewArray(CScriptArray*& array)
{
    // On failure the caller's pointer is cleared together with the delete, so either the pointer
    // or the returned handle can be tested.
    array = new CScriptArray(Type);
    const uint32_t handle = CScriptHandles::Global().HandleOf(array);
    if (handle == 0)
    {
        delete array;
        array = nullptr;
    }
    return handle;
}

template <int32_t Type>
uint32_t GetAt(const CNativeCall& call)
{
    const auto index = static_cast<int32_t>(Arg(call, 1));
    const CScriptArray* array = CheckArrayIndex<Type>(Arg(call, 0), index, "GetAt");
    return array != nullptr ? array->Get(index) : 0;
}

template <int32_t Type>
uint32_t SetAt(const CNativeCall& call)
{
    const auto index = static_cast<int32_t>(Arg(call, 1));
    if (CScriptArray* array = CheckArrayIndex<Type>(Arg(call, 0), index, "SetAt"))
        array->Set(index, Arg(call, 2), "SetAt");
    return 0;
}

// The layout is a presence word, the count, then the elements, and SerializeArray reads it back in
// that order. A null array is the single word 0. Null object elements need no special case, since
// dynamic_cast of null gives null.
template <int32_t Type>
void SaveArray(CObjectArchive& stream, const CScriptArray* array)
{
    stream.WriteInt(array != nullptr ? 1 : 0);
    if (array == nullptr)
        return;
    stream.WriteInt(array->GetCount());
    for (int32_t i = 0; i < array->GetCount(); ++i)
    {
        if constexpr (Type == CScriptArray::Ints)
            stream.WriteUInt(array->Get(i));
        else
            stream.WriteObjectRef(dynamic_cast<CSerializable*>(array->GetObject(i)));
    }
}

// Reads the elements of a loaded array; false when the archive failed or holds an object the type cannot hold.
template <int32_t Type>
bool LoadElements(CObjectArchive& stream, CScriptArray& array)
{
    for (int32_t i = 0; i < array.GetCount() && stream.IsGood(); ++i)
    {
        if constexpr (Type == CScriptArray::Ints)
        {
            int32_t value = 0;
            stream.ReadInt(value);
            array.GetValues()[i] = value;
        }
        else
        {
            CSerializable* read = nullptr;
            stream.ReadCountedObjectRef(read);
            // A null reference is a valid element; the slot stays as SetSize left it.
            if (read == nullptr)
                continue;
            auto* target = dynamic_cast<CScriptHandleTarget*>(read);
            const uint32_t mask = CScriptArray::GetElementMask(Type);
            // Every bit of the type's mask has to be present in the class identifier: with a mask
            // of 0x30, 0x70 would pass and 0x10 would not.
            if (target == nullptr || (target->GetScriptClassId() & mask) != mask)
            {
                ReportScriptError("SerializeArray", nullptr, i);
                DiscardRefusedObject(stream, read);
                return false;
            }
            array.AdoptLoaded(i, target);
        }
    }
    return stream.IsGood();
}

// The stream's mode picks the direction. Saving only reads the variable; loading replaces the
// array it holds. If the elements fail part way, the new array stays in the variable at its full
// size and the stream is marked with an error state.
template <int32_t Type>
uint32_t SerializeArray(const CNativeCall& call)
{
    CObjectArchive* stream = GetScriptStream();
    uint32_t variable = 0;
    if (stream == nullptr)
    {
        ReportScriptError("SerializeArray", nullptr, static_cast<int32_t>(Arg(call, 0)));
        return 0;
    }
    if (!ReadVariable(call, "SerializeArray", variable))
        return 0;
    if ((stream->GetFlags() & CStream::ModeRead) == 0)
    {
        SaveArray<Type>(*stream, Resolve<Type>(variable));
        return 0;
    }
    int32_t present = 0;
    stream->ReadInt(present);
    if (present == 0 || !stream->IsGood())
        return 0;
    // A damaged count must not cause a huge allocation: 1000 elements need a readable bound of at
    // least 4000. The product is taken in 64 bits so that it cannot wrap.
    int32_t count = 0;
    stream->ReadInt(count);
    // The count is taken only when the stream can still deliver that many elements of at least a word each.
    if (count < 0 || count > CScriptArray::MaxCount || static_cast<int64_t>(count) * 4 > stream->GetReadableBound())
    {
        stream->SetState(CStream::StateNotAllowed);
        return 0;
    }
    // The old array goes only once the count has passed, so a refusal above leaves the variable
    // and its array untouched. The 0 stored next remains if no new handle can be had.
    if (CScriptArray* old = Resolve<Type>(variable))
        delete old;
    StoreVariable(call, 0);
    CScriptArray* array = nullptr;
    const uint32_t handle = NewArray<Type>(array);
    if (array == nullptr)
    {
        stream->SetState(CStream::StateNotAllowed);
        return 0;
    }
    array->SetSize(count);
    // Stored before the elements are read, so the script variable holds the array even if
    // LoadElements fails.
    StoreVariable(call, handle);
    if (!LoadElements<Type>(*stream, *array))
        stream->SetState(CStream::StateNotAllowed);
    return 0;
}

// A variable without an array is accepted silently here; Delete does the same work but reports
// that case. The variable is cleared before the delete, so it does not name an array that is gone.
template <int32_t Type>
uint32_t Destroy(const CNativeCall& call)
{
    uint32_t variable = 0;
    if (!ReadVariable(call, "Destroy", variable))
        return 0;
    if (CScriptArray* array = Resolve<Type>(variable))
    {
        StoreVariable(call, 0);
        delete array;
    }
    return 0;
}

// The old array is found through the local copy of the handle, so the variable can be cleared
// first. Deleting null is allowed, which covers a variable that held no array. When NewArray
// fails, the variable ends as 0.
template <int32_t Type>
uint32_t Create(const CNativeCall& call)
{
    uint32_t variable = 0;
    if (!ReadVariable(call, "Create", variable))
        return 0;
    StoreVariable(call, 0);
    delete Resolve<Type>(variable);
    CScriptArray* array = nullptr;
    const uint32_t handle = NewArray<Type>(array);
    if (array != nullptr)
        array->SetSize(Clamp(Arg(call, 1)));
    StoreVariable(call, handle);
    return 0;
}

template <int32_t Type>
uint32_t Delete(const CNativeCall& call)
{
    uint32_t variable = 0;
    if (!ReadVariable(call, "Delete", variable))
        return 0;
    if (CScriptArray* array = CheckArray<Type>(variable, "Delete"))
    {
        StoreVariable(call, 0);
        delete array;
    }
    return 0;
}

template <int32_t Type>
uint32_t IsValid(const CNativeCall& call)
{
    return Resolve<Type>(Arg(call, 0)) != nullptr ? 1 : 0;
}

template <int32_t Type>
uint32_t GetSize(const CNativeCall& call)
{
    const CScriptArray* array = CheckArray<Type>(Arg(call, 0), "GetSize");
    return array != nullptr ? static_cast<uint32_t>(array->GetCount()) : 0;
}

template <int32_t Type>
uint32_t SetSize(const CNativeCall& call)
{
    if (CScriptArray* array = CheckArray<Type>(Arg(call, 0), "SetSize"))
        array->SetSize(Clamp(Arg(call, 1)));
    return 0;
}

template <int32_t Type>
uint32_t RemoveAll(const CNativeCall& call)
{
    if (CScriptArray* array = CheckArray<Type>(Arg(call, 0), "RemoveAll"))
        array->SetSize(0);
    return 0;
}

// Returns the index of the new element, which is the old count: 3 for an array of three. A refused
// call returns 0, as does the first Add to an empty array.
template <int32_t Type>
uint32_t Add(const CNativeCall& call)
{
    CScriptArray* array = CheckArray<Type>(Arg(call, 0), "Add");
    if (array == nullptr)
        return 0;
    const int32_t index = array->GetCount();
    if (!CheckGrowth(index + 1, "Add"))
        return 0;
    array->InsertAt(index, Arg(call, 1), "Add");
    return static_cast<uint32_t>(index);
}

template <int32_t Type>
uint32_t SetAtGrow(const CNativeCall& call)
{
    CScriptArray* array = CheckArray<Type>(Arg(call, 0), "SetAtGrow");
    if (array == nullptr)
        return 0;
    // Index 10 on an array of 4 makes it 11 long before the write, and a negative index writes
    // element 0. Anything above MaxCount is cut to MaxCount and then refused by CheckGrowth, since
    // that index would need one element more than allowed.
    const int32_t index = Clamp(Arg(call, 1));
    if (index >= array->GetCount())
    {
        if (!CheckGrowth(index + 1, "SetAtGrow"))
            return 0;
        array->SetSize(index + 1);
    }
    array->Set(index, Arg(call, 2), "SetAtGrow");
    return 0;
}

template <int32_t Type>
uint32_t InsertAt(const CNativeCall& call)
{
    CScriptArray* array = CheckArray<Type>(Arg(call, 0), "InsertAt");
    if (array == nullptr)
        return 0;
    const int32_t index = Clamp(Arg(call, 1));
    // An index past the end is reckoned as growth up to it: with 4 elements, inserting at 2 asks
    // for 5 and inserting at 10 asks for 11.
    if (!CheckGrowth(std::max(array->GetCount(), index) + 1, "InsertAt"))
        return 0;
    array->InsertAt(index, Arg(call, 2), "InsertAt");
    return 0;
}

template <int32_t Type>
uint32_t RemoveAt(const CNativeCall& call)
{
    const auto index = static_cast<int32_t>(Arg(call, 1));
    if (CScriptArray* array = CheckArrayIndex<Type>(Arg(call, 0), index, "RemoveAt"))
        array->RemoveAt(index);
    return 0;
}

template <int32_t Type>
uint32_t Append(const CNativeCall& call)
{
    CScriptArray* array = CheckArray<Type>(Arg(call, 0), "Append");
    if (array == nullptr)
        return 0;
    const CScriptArray* source = CheckArray<Type>(Arg(call, 1), "Append");
    if (source == nullptr)
        return 0;
    // Both sizes are taken before the array grows. When an array is appended to itself the source
    // grows with it, but count still covers the original elements only, so 1, 2 becomes 1, 2, 1,
    // 2. The result is the index of the first appended element.
    const int32_t first = array->GetCount();
    const int32_t count = source->GetCount();
    if (!CheckGrowth(static_cast<int64_t>(first) + count, "Append"))
        return 0;
    array->SetSize(first + count);
    for (int32_t i = 0; i < count; ++i)
        array->Set(first + i, source->Get(i), "Append");
    return static_cast<uint32_t>(first);
}

template <int32_t Type>
uint32_t Copy(const CNativeCall& call)
{
    CScriptArray* array = CheckArray<Type>(Arg(call, 0), "Copy");
    if (array == nullptr)
        return 0;
    const CScriptArray* source = CheckArray<Type>(Arg(call, 1), "Copy");
    // Copying an array onto itself ends quietly; a missing source has been reported by CheckArray.
    if (source == nullptr || source == array)
        return 0;
    array->SetSize(source->GetCount());
    for (int32_t i = 0; i < source->GetCount(); ++i)
        array->Set(i, source->Get(i), "Copy");
    return 0;
}

template <int32_t Type>
uint32_t Sort(const CNativeCall& call)
{
    CScriptArray* array = CheckArray<Type>(Arg(call, 0), "Sort");
    if (array == nullptr)
        return 0;
    // The choice falls at compile time: the object versions hold just the report and leave the
    // order alone. The int version has nothing to move along, hence the empty swap callback.
    if constexpr (Type != CScriptArray::Ints)
        ReportScriptText("\nError in script -> can't sort units array");
    else
        SelectionSort(array->GetValues(), array->GetCount(), Arg(call, 1) != 0, [](int32_t, int32_t) {});
    return 0;
}

template <int32_t Type>
uint32_t SortWithKeys(const CNativeCall& call)
{
    CScriptArray* array = CheckArray<Type>(Arg(call, 0), "SortWithKeys");
    // The keys are an int[] whatever the type of the array. Missing keys or unequal lengths end
    // the call without a report, unlike a missing array.
    CScriptArray* keys = Resolve<CScriptArray::Ints>(Arg(call, 1));
    if (array == nullptr || keys == nullptr || keys->GetCount() != array->GetCount())
        return 0;
    const bool sortKeys = Arg(call, 3) != 0;
    // The sort works on a copy of the keys and repeats each swap on the array, so elements travel
    // with their keys. The script's own keys keep their order unless the fourth argument is set.
    std::vector<int32_t> order(keys->GetValues(), keys->GetValues() + keys->GetCount());
    SelectionSort(order.data(), static_cast<int32_t>(order.size()), Arg(call, 2) != 0, [&](int32_t i, int32_t j) {
        array->Swap(i, j);
        // An int[] may serve as its own keys; a second swap would then undo the first.
        if (sortKeys && keys != array)
            keys->Swap(i, j);
    });
    return 0;
}

// The natives of one type in their list order (position 0 first).
template <int32_t Type>
constexpr NativeThunk kNatives[kNativesPerType] = {
    &GetAt<Type>,     &SetAt<Type>,     &SerializeArray<Type>, &Destroy<Type>,  &Create<Type>,    &Delete<Type>,
    &IsValid<Type>,   &GetSize<Type>,   &SetSize<Type>,        &RemoveAll<Type>, &Add<Type>,        &SetAtGrow<Type>,
    &InsertAt<Type>,  &RemoveAt<Type>,  &Append<Type>,         &Copy<Type>,      &Sort<Type>,       &SortWithKeys<Type>};

template <int32_t Type>
void BindType(CNativeTable& table)
{
    // Table indexes run against the order of kNatives: for a type value of 0, position 0 goes to
    // 2405 and position 17 to 2388; for a value of 1 they run from 2423 down to 2406.
    const int32_t last = kFirstArrayIndex + kNativesPerType * Type + kNativesPerType - 1;
    for (int32_t position = 0; position < kNativesPerType; ++position)
    {
        const CNativeEntry* entry = table.Get(last - position);
        // An entry that already has a function keeps it. The arity is taken from the table and
        // passed back unchanged.
        if (entry != nullptr && entry->thunk == nullptr)
            table.Bind(last - position, kNatives<Type>[position], entry->arity);
    }
}

} // namespace

void BindArrayNatives(CNativeTable& table)
{
    BindType<CScriptArray::Ints>(table);
    BindType<CScriptArray::GameObjects>(table);
    BindType<CScriptArray::Units>(table);
    BindType<CScriptArray::Class7Objects>(table);
    BindType<CScriptArray::Platoons>(table);
}

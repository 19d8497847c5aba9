#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CGuestMemory;
class CScriptBridge;

// One call of a native as the script made it: the native's index and its argument words, the first first; the
// guest memory the words may point into, and the bridge through which the native may call script code again.
struct CNativeCall
{
    int32_t index = 0;
    const uint32_t* arguments = nullptr;
    int32_t count = 0;
    CGuestMemory* memory = nullptr;
    CScriptBridge* bridge = nullptr;
};

// A native's function: reads its arguments from the call and answers the 32-bit result.
using NativeThunk = uint32_t (*)(const CNativeCall& call);

// What the table knows of one native.
struct CNativeEntry
{
    NativeThunk thunk = nullptr; // null until the native is bound: its stub answers
    int32_t arity = 0;           // argument words the native removes from the stack
    std::string className;
    std::string name;
    std::string parameters; // "int,string"
    std::string result;
    std::string group;
    int32_t callKind = 0; // 0: the object first, then the parameters
    int32_t variableFlag = 0;
    int32_t tagFlag = 0;
    bool keepsResult = false; // the call leaves EAX as it was (NoOp)
    bool returnsVoid = false; // the caller finds 0 in EAX
    bool reported = false;    // the stub has told once that the native is not built

    // "ScriptPlayer.AddMoney(int)"
    std::string Describe() const;
};

// What a call of a native needs, kept apart from the names in a dense array.
struct CNativeSlot
{
    NativeThunk thunk = nullptr; // null: the stub answers
    uint32_t frameSize = 4;      // the return address and the argument words, in bytes
    bool keepsResult = false;
    bool returnsVoid = false;
};

// The global native table: compiled modules call natives by their index in it. It is filled once per process, in
// the fixed order of the script classes' registration; natives are bound to their functions afterwards, and every
// native that is not bound yet answers 0 through a stub that says so once.
class CNativeTable
{
public:
    static CNativeTable& Instance();

    // The registration appends entries one after the other. Registering the classes again after a release meets
    // the entries already there: each must match the one found at its place, and keeps its binding.
    void BeginRegistration() { m_cursor = 0; }
    // The entry's index, or -1 (with a trace line) when it differs from the entry found at its place.
    int32_t Register(const CNativeEntry& entry);
    void SetTag(int32_t index);

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const CNativeEntry* Get(int32_t index) const
    {
        return static_cast<uint32_t>(index) < m_entries.size() ? &m_entries[static_cast<size_t>(index)] : nullptr;
    }
    const CNativeSlot* Slot(uint32_t index) const { return index < m_slots.size() ? &m_slots[index] : nullptr; }
    // The index of occurrence `occurrence` (from 0) of a native by class, name and parameter list (letters in
    // either case), or -1.
    int32_t Find(std::string_view className, std::string_view name, std::string_view parameters,
                 int32_t occurrence = 0) const;
    // Binds a native to its function. Refused, with a trace line, when the function takes another number of
    // argument words or the native is bound already.
    bool Bind(int32_t index, NativeThunk thunk, int32_t arity);
    int32_t GetBoundCount() const;

    // Calls the native: its function, or the stub that answers 0.
    uint32_t Call(const CNativeCall& call);

private:
    std::vector<CNativeEntry> m_entries;
    std::vector<CNativeSlot> m_slots; // one per entry
    size_t m_cursor = 0;
};

#pragma once

#include <cstdint>

class CCompiledScript;
class CObjectArchive;
class CScriptHandleTarget;
class CSerializable;

// One running module for one engine object. The instance's block lives in the script sandbox's memory:
//
//   +0  the engine object's script handle
//   +4  the sleep counter: further steps before the state function runs again
//   +8  the module's code base (it names the module; nothing reads it back)
//   +12 the data area, the module's data size long: word 0 the current state number, word 1 200 at creation (the
//       mission host and the campaign set it to 0x10000), the rest the compiled code's variables
//
// Compiled code receives the data area's address and finds its object at data - 12. The host side holds the block's
// address and a counted reference to the module. Every call into the module runs in the sandbox with the bridge's
// budget; a fault marks the instance: from then on its steps only count the sleep counter down and its commands and
// events answer 0, until its module is reloaded.
class CScriptInstance
{
public:
    static constexpr uint32_t HeaderSize = 12;
    static constexpr int32_t InitialWord1 = 200;
    static constexpr int32_t CommandUninit = 0;
    static constexpr int32_t CommandSerialize = 1;

    // An instance of the module for the object (null allowed): one more reference to the module, data area zero,
    // word 1 200, state 0, not sleeping. Null when the module is null or the sandbox has no room for the block.
    static CScriptInstance* Create(CCompiledScript* module, CScriptHandleTarget* object);
    // Calls command 0 (the script releases what its variables hold), releases the module and frees the block.
    // Null is allowed. An instance destroyed from inside one of its own calls (a native it called ended it) is
    // freed when its outermost call returns; the caller forgets it at once either way.
    static void Destroy(CScriptInstance* instance);

    CScriptInstance(const CScriptInstance&) = delete;
    CScriptInstance& operator=(const CScriptInstance&) = delete;

    // One tick: a sleeping instance counts down and answers the new count; otherwise the current state's function
    // runs and its answer becomes the sleep counter. 0, with the counter unchanged, when the state has no function.
    int32_t Step();
    void SetWord1(int32_t value);
    // Makes the object (null allowed) the instance's engine object.
    void SetObject(CScriptHandleTarget* object);
    void SetScriptSleep(int32_t count);

    // The command's or event's function with the data area and the arguments; 0 when the module has no such entry
    // or the instance is marked. A native module's instance runs the module's handler instead.
    int32_t CallCommand0(int32_t command) { return Call(false, command); }
    int32_t CallCommand1(int32_t command, int32_t a) { return Call(false, command, a); }
    int32_t CallCommand2(int32_t command, int32_t a, int32_t b) { return Call(false, command, a, b); }
    int32_t CallCommand3(int32_t command, int32_t a, int32_t b, int32_t c) { return Call(false, command, a, b, c); }
    int32_t CallCommand4(int32_t command, int32_t a, int32_t b, int32_t c, int32_t d)
    {
        return Call(false, command, a, b, c, d);
    }
    int32_t CallCommand5(int32_t command, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
    {
        return Call(false, command, a, b, c, d, e);
    }
    int32_t CallCommand6(int32_t command, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
    {
        return Call(false, command, a, b, c, d, e, f);
    }
    int32_t CallEvent0(int32_t event) { return Call(true, event); }
    int32_t CallEvent1(int32_t event, int32_t a) { return Call(true, event, a); }
    int32_t CallEvent2(int32_t event, int32_t a, int32_t b) { return Call(true, event, a, b); }
    int32_t CallEvent3(int32_t event, int32_t a, int32_t b, int32_t c) { return Call(true, event, a, b, c); }
    int32_t CallEvent5(int32_t event, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
    {
        return Call(true, event, a, b, c, d, e);
    }
    // The mission host's and the campaign's names of the event calls; only SendEvent4 has four arguments.
    int32_t SendEvent0(int32_t event) { return CallEvent0(event); }
    int32_t SendEvent1(int32_t event, int32_t a) { return CallEvent1(event, a); }
    int32_t SendEvent2(int32_t event, int32_t a, int32_t b) { return CallEvent2(event, a, b); }
    int32_t SendEvent3(int32_t event, int32_t a, int32_t b, int32_t c) { return CallEvent3(event, a, b, c); }
    int32_t SendEvent4(int32_t event, int32_t a, int32_t b, int32_t c, int32_t d)
    {
        return Call(true, event, a, b, c, d);
    }
    // Whether the module has a command entry of the number.
    bool HasCommand(int32_t command) const;
    // Whether the module has an event entry of the number (a native script: whether it runs the event).
    bool HasEvent(int32_t event) const;

    // Reloads the module (1, 111, 333 or 999, see CCompiledScript::Reload) and clears the fault mark.
    int32_t ReloadScript();

    // The instance record of a saved game: presence word (1, or 0 for a null instance and nothing more), the
    // module's data size, the module through the archive, the sleep counter, then whatever the script's command 1
    // writes. 0 when the archive fails or command 1 faults.
    static int32_t SaveInstance(CObjectArchive& archive, CScriptInstance* instance);
    // Reads a record into a new instance for the object (null for a null record) and runs command 1 to read the
    // script's data back. Word 1 is 200 unless the script restores it. 0, with a null instance and the archive
    // failed, when the record is damaged, its data size is not the module's, or command 1 faults.
    static int32_t LoadInstance(CObjectArchive& archive, CScriptInstance*& instance, CScriptHandleTarget* object);

    uint32_t GetBlock() const { return m_block; }
    uint32_t GetDataArea() const { return m_block + HeaderSize; }
    // The data area in the host's view of the sandbox (the module's data size long).
    uint8_t* GetHostData() const { return m_host + HeaderSize; }
    CCompiledScript* GetModule() const { return m_module; }
    // The engine object while it lives, else null.
    CScriptHandleTarget* GetObject() const;
    int32_t GetSleep() const { return Word(1); }
    int32_t GetState() const { return Word(3); }
    int32_t GetWord1() const { return Word(4); }
    bool IsFaulted() const { return m_faulted; }

private:
    CScriptInstance(CCompiledScript* module, uint32_t block, uint8_t* host);
    ~CScriptInstance() = default;

    // Block words: 0 object, 1 sleep, 2 module, 3 state, 4 word 1 of the data area.
    int32_t Word(int32_t index) const;
    void SetWord(int32_t index, int32_t value);

    uint32_t CommandEntry(int32_t command) const;
    uint32_t EventEntry(int32_t event) const;
    template <class... Args>
    int32_t Call(bool event, int32_t number, Args... arguments)
    {
        // Word 0 is the data area for compiled code; a native module's handler takes the arguments only.
        uint32_t words[] = {0, static_cast<uint32_t>(arguments)...};
        return CallNumber(event, number, words, static_cast<int32_t>(sizeof...(Args)) + 1);
    }
    // The command's or event's entry with the words (word 0 is set to the data area here), in one call.
    int32_t CallNumber(bool event, int32_t number, uint32_t* words, int32_t count);
    bool IsNative() const;
    template <class... Args>
    int32_t CallEntry(uint32_t entry, Args... arguments)
    {
        if (entry == 0 || m_faulted)
            return 0;
        const uint32_t words[] = {GetDataArea(), static_cast<uint32_t>(arguments)...};
        return CallWords(entry, words, static_cast<int32_t>(sizeof...(Args)) + 1);
    }
    int32_t CallWords(uint32_t entry, const uint32_t* words, int32_t count);
    // Runs command 1 with the archive as the current script stream; false when it faulted.
    bool Serialize(CObjectArchive& archive);
    void MarkFaulted(uint32_t entry);

    CCompiledScript* m_module;
    uint32_t m_block;
    uint8_t* m_host; // the block's first byte in the host's view of the sandbox
    bool m_faulted = false;
    // Calls of the instance running now (steps, commands and events, nested ones counted), and whether it was
    // destroyed meanwhile.
    int32_t m_nRunning = 0;
    bool m_destroyPending = false;
    void EnterCall() { ++m_nRunning; }
    // Ends a call: the last one frees an instance destroyed meanwhile (then nothing may touch it any more).
    void LeaveCall();
    static void Free(CScriptInstance* instance);
};

// An object read from a saved game that its reader refuses (another class than it needs): the archive fails, and
// an object this very read created is given back, so a damaged save leaves nothing behind. An object read before
// stays with whoever read it first.
void DiscardRefusedObject(CObjectArchive& archive, CSerializable* object);

// The archive that the serialise natives read from or write to: the one whose save or load is running command 1
// now, the innermost when loads nest; null outside.
CObjectArchive* GetScriptStream();
// Makes an archive the current script stream until the matching pop (the stack restores the outer one).
void PushScriptStream(CObjectArchive* archive);
void PopScriptStream();

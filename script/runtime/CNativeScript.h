#pragma once

#include "core/CGuid.h"

#include <cstdint>

class CCompiledScript;
class CObjectArchive;
class CScriptInstance;

// A module whose behaviour is C++: registered under a 16-byte id, it stands for a compiled module of that id when the
// data has none. Its instances are ordinary script instances (sleep counter, state word, data area in the sandbox);
// their steps, commands and events run these handlers instead of guest code.
class CNativeScript
{
public:
    virtual ~CNativeScript() = default;

    // The kind of object the module is written for: the type word a compiled script file of that kind carries.
    virtual uint32_t GetScriptKind() const = 0;
    // Bytes of an instance's data area (at least the state and the engine's word 1).
    virtual int32_t GetInstanceSize() const { return 8; }
    // Whether the module has a command entry of the number.
    virtual bool HasCommand(int32_t command) const = 0;
    virtual bool HasEvent(int32_t event) const
    {
        (void)event;
        return false;
    }
    // The state function of the instance's current state; its answer becomes the sleep counter.
    virtual int32_t RunState(CScriptInstance& instance, int32_t state);
    // A command or event entry with its arguments; only called for declared entries.
    virtual int32_t RunCommand(CScriptInstance& instance, int32_t command, const int32_t* arguments, int32_t count);
    virtual int32_t RunEvent(CScriptInstance& instance, int32_t event, const int32_t* arguments, int32_t count);
    // Command 1: the instance's own data, read or written by the archive's direction; false on failure. The
    // default moves the data area's bytes as they are.
    virtual bool Serialize(CScriptInstance& instance, CObjectArchive& archive);
};

// The program's native modules. Registering puts a module under the id (replacing one registered before; the
// caller keeps the handlers alive until it unregisters them); modules found hold the handlers by pointer.
namespace NativeScripts
{
void Register(const CGuid& id, CNativeScript* script);
void Unregister(const CGuid& id);
// The module registered under the id with one reference more, or null.
CCompiledScript* Get(const CGuid& id);
// The handlers registered under the id, or null.
CNativeScript* Find(const CGuid& id);
} // namespace NativeScripts

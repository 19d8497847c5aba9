#pragma once

#include <cstdint>

class CScriptClass;

// Builds the script type system at start-up: the basic types, the script classes with their natives, commands and
// events, and the array types; constructing the natives in their fixed order fills the native table. Runs once:
// a second call while the classes exist does nothing but a trace line.
void RegisterScriptClasses();
// Releases the script classes and their natives and declarations (the native table stays).
void ReleaseScriptClasses();

// The class list: the five array types, then the classes with ids 0 to 12; empty before the registration and
// after the release.
int32_t GetScriptClassCount();
CScriptClass* GetScriptClass(int32_t i);
// A type by name ("ScriptPlayer", "ScriptRoot", "int[]", "int"), among the listed classes and their ancestors and
// types; null when there is none.
CScriptClass* FindScriptClass(const char* name);

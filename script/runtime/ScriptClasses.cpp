#include "script/runtime/ScriptClasses.h"

void RegisterScriptClasses() {}

void ReleaseScriptClasses() {}

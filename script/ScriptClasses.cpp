/*
 * Gives script class registration and release entry points whose bodies do nothing.
 */
#include "script/ScriptClasses.h"

void RegisterScriptClasses() {}

void ReleaseScriptClasses() {}

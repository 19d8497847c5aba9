#pragma once

// Builds the script type system at start-up: base types, script classes and their natives.
void RegisterScriptClasses();
// Releases the script classes and their native tables.
void ReleaseScriptClasses();

#pragma once

class CClassRegistry;

// Enters the classes of the logic tier (and the script modules below it) into a class registry, each folder its own;
// a registry that holds classes already is left as it is. The start-up sequence calls it for the program's registry.
void RegisterLogicClasses(CClassRegistry& registry);
// The same into a registry that may hold classes already (an id registered before keeps its class), e.g. a
// benchmark's own computer player in place of the game's.
void AddLogicClasses(CClassRegistry& registry);

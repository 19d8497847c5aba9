#pragma once

class CClassRegistry;

// Registers the classes of mission scripting.
void RegisterMissionClasses(CClassRegistry& registry);

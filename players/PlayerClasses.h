#pragma once

class CClassRegistry;

// Registers the classes of players and commands.
void RegisterPlayerClasses(CClassRegistry& registry);

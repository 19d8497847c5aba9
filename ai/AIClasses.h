#pragma once

class CClassRegistry;

// Registers the classes of the computer players.
void RegisterAIClasses(CClassRegistry& registry);

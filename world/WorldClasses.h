#pragma once

class CClassRegistry;

// Registers the classes of the world.
void RegisterWorldClasses(CClassRegistry& registry);

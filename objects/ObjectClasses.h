#pragma once

class CClassRegistry;

// Registers the game-object classes and the other classes of the object model, units and effects.
void RegisterObjectClasses(CClassRegistry& registry);

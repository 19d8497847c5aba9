#pragma once

class CClassRegistry;

// The start-up's explicit table of the classes the object archive creates by class id that are not game objects
// of their own folder (script modules); the game-object classes enter their own tables as they are built.
void RegisterProgramClasses(CClassRegistry& registry);

#pragma once

class CMapObject;
class CSmoke;

// What the frame's object passes draw of effects beyond an object's own mesh: the effects attached to a drawn map
// object, and the puffs of a puff smoke (each drawn as an attached effect of its puff mesh). Each puts the world
// matrix back as it found it.
void GraphDrawAttachedEffects(CMapObject* object);
void GraphDrawSmokePuffs(CSmoke* smoke);

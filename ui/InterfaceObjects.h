#pragma once

#include <cstdint>

// The interface's objects that live for the whole run: the game set-up screen, the remembered interface set, the
// panel, bar and dialog layouts, the deferred save, the window references, the on-screen message lines, the compass
// texture, the game views' camera holders and the message box lists. The start-up lists make them in that order;
// the shut-down releases them in the reverse order after the game interface is gone, each only when it was made and
// at most once, so that a start that failed half-way shuts down cleanly.
void MakeInterfaceObjects();
void ReleaseInterfaceObjects();
// How many of the objects are made and not yet released.
int32_t InterfaceObjectsLive();

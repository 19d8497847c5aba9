#pragma once

#include "core/ArrayTypes.h"

#include <cstdint>

class CGeneric;
class CRefObject;

// The object passes of a view and the frame's draw lists. Until the game objects are drawn the passes draw nothing,
// pick nothing and leave the lists empty.

inline constexpr int32_t LayerDrawListCount = 12;

// The objects of the view whose mesh is a static mesh; no references are taken.
CPointerArray& StaticDrawList();
// The objects whose mesh is an effect mesh, by effect layer (0 to 10), and the particle emitters (11).
CPointerArray& LayerDrawList(int32_t layer);
// The shadow decals queued during the view, by their terrain-quad identifier.
CIntArray& ShadowDecalList();
// Empties the draw lists (counts only; the storage stays).
void ClearDrawLists();
// Whether cell (x, y) shows in the current view: it or one of its neighbours to the right and below is marked.
bool IsCellInView(int32_t x, int32_t y);

// Files the objects around the visible terrain into the draw lists (editorView 1 in the level editor; level 1 for
// the tunnels).
void GraphCollectObjects(int32_t editorView, int32_t level);
// The effect layers first to last (exclusive) of the dynamic objects.
void GraphDrawDynamics(int32_t first, int32_t last);
// The static objects; may pick the object under the cursor (the frame state then holds a reference).
void GraphDrawStatics();
// The direction the static pass gives every object it places (a developer switch), -1 when off.
int32_t& StaticDirectionOverride();
// The item under the mouse that the last dynamic pass with the emitters picked (no reference added), or null.
CRefObject* GetPickedDynamicObject();
// Releases the picked item (end of a game or of the tests).
void ReleasePickedDynamicObject();
// Queues a shadow decal for every object of the static draw list (the identifiers go to ShadowDecalList) while the
// "MeshShadows" and "ShadowsType" settings are both on.
void GraphDrawShadows();
// How far below their position (1/256 cell) ellipse and silhouette shadows are placed; a developer variable.
struct ObjectShadowValues
{
    int32_t heightOffset = 64;
    // Nonzero: buildings' sun-cast shadows are drawn with the test texture (ShadowTestTextureName) in place of their
    // mesh's picture, to check where the decal lands and how it is turned.
    int32_t textureTest = 0;
};
inline constexpr char ShadowTestTextureName[] = "!!!!!!!!!!!!!!!";
ObjectShadowValues& ObjectShadowSettings();
// The picture (0..7) of an ellipse shadow for a direction byte: eight over half a turn, as an ellipse looks the same
// from both ends.
int32_t EllipseDirectionIndex(int32_t direction);
// The spot beams and lamp glows of the static draw list's objects, in list order, while "MeshSpots" is on (the light
// pools on the ground are added during collection whatever the setting).
void GraphDrawHeadLightBeams();
// The placement previews on a level (0 surface, 1 tunnels).
void GraphDrawPreviews(int32_t level);
// True when exactly one placement preview exists and its first mesh is a track effect: underground it is drawn
// before the static objects.
bool IsSingleTrackPreview();
// The command-selection effects over the flagged objects of the static draw list: the selected active objects that
// are not buildings.
void GraphDrawSelectionEffects();
bool ShowsSelectionEffect(CGeneric* object);
// Whether the static pass marks the object as a mirror image: a role-playing unit of the local player living on
// borrowed time (its limited life runs).
bool ShowsMagicMirrorMarker(CGeneric* object);
// The status bars of the objects, with the picked one.
void GraphDrawStatusBars(CRefObject* picked);

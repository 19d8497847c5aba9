#pragma once

#include "core/CRefCounted.h"
#include "core/CStr.h"
#include "graphics/camera/CView.h"

#include <array>
#include <cstdint>
#include <vector>

class CW;

// The number of world slots a level has and of game views the interface keeps (the main view 0, side views 1 and 2).
inline constexpr int32_t GameWorldSlots = 4;
inline constexpr int32_t GameViewCount = 3;

// The camera through which one game view looks at one world: the number of its record in the camera module. Camera
// numbers stay dense: when an entry goes, its record goes and every later number moves one down, in the camera
// holders and in the views.
class CViewWorldEntry : public CRefCounted
{
public:
    CViewWorldEntry() = default;
    ~CViewWorldEntry() override;

    // Appends a camera record for this entry, on the world's slot, over the local player's start point in that
    // world, or the world's centre when it has none; the yaw is the interface's locked camera angle. Answers 1.
    int32_t CreateCamera(CW* world);
    // Points the camera at the centre of the world's map.
    void CenterCamera(CW* world);
    void SetCameraPosition(int32_t x, int32_t y, int32_t force);

    int32_t GetCamera() const { return m_camera; }
    void SetCamera(int32_t camera) { m_camera = camera; }

private:
    int32_t m_camera = -1;
    CStr m_name;
};

// One of the three game views: the view record of the camera module it drives, its screen rectangle, whether it is
// drawn, the world slot it shows and its entry for each world slot (null where the level has no world).
class CGameView
{
public:
    // Takes a reference to each entry given; the view record exists from here on, showing the current slot's camera.
    // With select the view becomes the current one.
    CGameView(int32_t viewNumber, const std::array<CViewWorldEntry*, GameWorldSlots>& entries, int32_t currentSlot,
              int32_t active, int32_t select);
    virtual ~CGameView();
    CGameView(const CGameView&) = delete;
    CGameView& operator=(const CGameView&) = delete;

    // Puts an entry into a world slot (-1: the slot of the entry's camera) or, with a null entry, empties the slot.
    // With activate (always, for the main view while its own entry shows no world) the slot becomes the one shown.
    void SelectWorldEntry(CViewWorldEntry* entry, int32_t activate, int32_t slot);
    // A camera record went: later numbers of this view's entries move one down; the view is bound again to its
    // shown entry's new number.
    void OnCameraRemoved(int32_t removed);

    int32_t GetViewNumber() const { return m_viewNumber; }
    const CViewRect& GetRect() const { return m_rect; }
    void SetRect(const CViewRect& rect);
    int32_t IsActive() const { return m_active; }
    void SetActive(int32_t active);
    int32_t GetCurrentSlot() const { return m_currentSlot; }
    CViewWorldEntry* GetEntry(int32_t slot) const;
    CViewWorldEntry* GetCurrentEntry() const { return GetEntry(m_currentSlot); }
    // The world slot of the shown entry's camera, -1 without one.
    int32_t GetShownWorldSlot() const;
    // Exchanges the entries of one slot with another view.
    void SwapEntry(CGameView& other, int32_t slot);

private:
    // Binds the view record to a camera: its rectangle when it has one, and the camera number in any case.
    void Bind(int32_t camera) const;

    int32_t m_viewNumber = 0;
    CViewRect m_rect;
    int32_t m_active = 0;
    int32_t m_currentSlot = 0;
    std::array<CViewWorldEntry*, GameWorldSlots> m_entries{};
};

// The game views (null while absent) and the camera holders (every entry the views were given, one reference each).
CGameView* GetGameView(int32_t view);
bool GameViewsExist();
std::vector<CViewWorldEntry*>& GetCameraHolders();
// Releases every holder reference.
void ReleaseCameraHolders();
// Deletes the three views; the view table of the camera module is emptied (no current view).
void DestroyGameViews();

// Makes the three views for a game or the editor: an entry per view for each world slot holding a world, the
// start slot (the local player's world, else the first enabled world, else the first world, else 0) shown by all,
// the main view selected, the side views active by flag 7; then the layout.
void MakeGameViews();
// A world joined the game: each view gains its entry, or the views are made for it when none exist.
void AddWorldToViews(CW* world);
// A world leaves the game: the views lacking an entry of another enabled world gain one, its entries go, a view
// that showed it moves to the first other enabled world or is deleted when there is none.
void RemoveWorldFromViews(CW* world);

// The world slot of a world among the game's four (-1: none).
int32_t WorldSlotOf(const CW* world);
// Makes a view show a world of an enabled slot; 0 when the slot is not enabled or the view is absent.
int32_t SwitchToWorld(CW* world, int32_t view, int32_t force);
// The current view goes to the next world that exists and is enabled.
void SwitchToNextWorld();
// Shows the surface (1) or the tunnel level of the world of a view (-1 the current one). Answers 1.
int32_t SetGameViewMode(int32_t surface, int32_t view);
// Exchanges what two views show, cameras included; numbers outside 0 to 2 do nothing.
void ExchangeViewWorlds(int32_t a, int32_t b);
// Gives every view the screen above the panels (down to the panel area's top plus the layout's view height, following
// the command panel window while it slides), then places the compass for the current view. Answers LayoutCompass's.
int32_t LayoutGameViews();
// The current view's level: 1 while its camera shows the tunnels.
int32_t GetShownLevel();

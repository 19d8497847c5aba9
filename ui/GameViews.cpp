/*
 * Maintains the table of game views and, for each view, one reference-counted camera entry per
 * world slot. An entry stores only a camera number into CProjection's list, so removing a camera
 * shifts the higher numbers down in the entries and binds the affected views again. Entries are
 * kept alive by two parties, the holder list and the views; an entry is destroyed when both have
 * let go. Worlds are announced through AddWorldToViews and RemoveWorldFromViews, and switching
 * runs from SwitchToWorld through SelectWorldEntry to Bind, which hands rectangle and camera to
 * CProjection.
 */
#include "ui/GameViews.h"

#include "app/state/CGame.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "graphics/services/CRenderHooks.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/CampaignNatives.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceWindows.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/MiniMap.h"

#include <algorithm>

namespace
{

constexpr uint32_t SideViewsActive = 1u << 7;
constexpr int32_t MainView = 0;

// A null place means that view does not exist. Code that deletes a view empties its place first,
// because entry destructors walk this table.
std::array<CGameView*, GameViewCount> g_views{};
// Each element stands for one reference, so whoever takes an entry out of the list must also
// release it.
std::vector<CViewWorldEntry*> g_holders;
// Every entry alive, so that a removed camera renumbers each of them exactly once.
std::vector<CViewWorldEntry*> g_liveEntries;

// The range test comes before the shift, so the -1 that WorldSlotOf gives for a null world counts
// as not enabled.
bool SlotEnabled(int32_t slot)
{
    return slot >= 0 && slot < GameWorldSlots && (GetActiveWorldsMask() & (1u << slot)) != 0;
}

// Answers null for a slot out of range, which lets callers pass the -1 of GetShownWorldSlot
// without a test of their own.
CW* WorldIn(int32_t slot)
{
    return slot >= 0 && slot < GameWorldSlots ? CGame::GetWorld(slot) : nullptr;
}

bool HeldByAView(const CViewWorldEntry* entry)
{
    for (const CGameView* view : g_views)
    {
        if (view == nullptr)
            continue;
        for (int32_t slot = 0; slot < GameWorldSlots; ++slot)
        {
            if (view->GetEntry(slot) == entry)
                return true;
        }
    }
    return false;
}

// A new entry with its camera on the world; the camera holders keep the creation reference.
CViewWorldEntry* NewEntry(CW* world)
{
    auto* entry = new CViewWorldEntry();
    entry->CreateCamera(world);
    g_holders.push_back(entry);
    return entry;
}

// The local player's world slot, else the first world of an enabled slot, else the first world, else 0.
int32_t StartSlot()
{
    // A local player whose world has a slot wins even when that slot is not enabled; the mask only
    // matters for the fallback search.
    const CLocalPlayer* controller = CGame::GetLocalController();
    const int32_t own = controller != nullptr ? WorldSlotOf(controller->GetWorld()) : -1;
    if (own >= 0)
        return own;
    for (int32_t slot = 0; slot < GameWorldSlots; ++slot)
    {
        if (WorldIn(slot) != nullptr && SlotEnabled(slot))
            return slot;
    }
    for (int32_t slot = 0; slot < GameWorldSlots; ++slot)
    {
        if (WorldIn(slot) != nullptr)
            return slot;
    }
    return 0;
}

// The views for every world of the game, or for one world only.
void MakeViews(CW* only)
{
    // Destroying the views drops only their references. Entries still in the holder list stay
    // alive with their camera numbers, which is why the camera list may be cleared only when no
    // entry is left.
    if (GameViewsExist())
        DestroyGameViews();
    // Camera records nobody's entry owns (a stand-in view's) leave with the views they served.
    if (g_liveEntries.empty())
        CProjection::ClearCameras();
    CProjection::ClearViews();
    CProjection::SetCamerasActive(true);
    std::array<std::array<CViewWorldEntry*, GameWorldSlots>, GameViewCount> entries{};
    for (int32_t slot = 0; slot < GameWorldSlots; ++slot)
    {
        CW* world = WorldIn(slot);
        if (world == nullptr || (only != nullptr && world != only))
            continue;
        // Each view gets an entry of its own for the world, so two views can look at different
        // places of the same world.
        for (auto& viewEntries : entries)
            viewEntries[static_cast<size_t>(slot)] = NewEntry(world);
    }
    int32_t start = 0;
    if (only != nullptr)
        start = std::max(WorldSlotOf(only), 0);
    else
    {
        const CLocalPlayer* controller = CGame::GetLocalController();
        if (CW* own = controller != nullptr ? controller->GetWorld() : nullptr)
            CGame::SetCurrentWorld(own);
        start = StartSlot();
    }
    // The main view is always made active; the other views follow the interface flag.
    const int32_t sideViews = (GetInterfaceState().flags & SideViewsActive) != 0 ? 1 : 0;
    for (int32_t view = 0; view < GameViewCount; ++view)
        g_views[static_cast<size_t>(view)] =
            new CGameView(view, entries[static_cast<size_t>(view)], start, view == MainView ? 1 : sideViews, 0);
    LayoutGameViews();
    CProjection::SelectView(MainView);
}

// Deletes one view: its record stops being drawn; another current view is chosen when it was the current one.
void DeleteView(int32_t index)
{
    CGameView* view = g_views[static_cast<size_t>(index)];
    if (view == nullptr)
        return;
    // The place is emptied before the delete. The view's destructor may destroy entries, and their
    // destructors call OnCameraRemoved on the views still in the table; the dying view must not be
    // among them.
    g_views[static_cast<size_t>(index)] = nullptr;
    delete view;
    CProjection::SetViewActive(index, 0);
    if (CProjection::GetCurrentViewIndex() == index && g_views[MainView] != nullptr)
        CProjection::SelectView(MainView);
}

int32_t CurrentViewIndex(int32_t view)
{
    // A view number of -1 stands for the current view; other numbers pass through unchecked and
    // are tested by GetGameView.
    return view == -1 ? CProjection::GetCurrentViewIndex() : view;
}

// What a change of the shown world tells the bar's world label, the minimap and the local player's texts.
void UpdateWorldLabel()
{
    const CGameView* view = GetGameView(CProjection::GetCurrentViewIndex());
    if (view == nullptr)
        return;
    RefreshWorldLabel();
    if (CW* world = WorldIn(view->GetShownWorldSlot()))
        MiniMapSetWorld(world);
}

} // namespace

CViewWorldEntry::~CViewWorldEntry()
{
    // The entry leaves the live list first, so the loop below cannot renumber the entry that is
    // going away.
    std::erase(g_liveEntries, this);
    const int32_t removed = m_camera;
    if (removed < 0)
        return;
    // Entries no view holds (the holders', or those of a view being deleted) move down here; each view moves its
    // own and binds its record again.
    for (CViewWorldEntry* entry : g_liveEntries)
    {
        // Only higher numbers move: with cameras 0 to 3 and number 1 removed, 2 becomes 1 and 3
        // becomes 2, while 0 stays. Entries found in a view are skipped here because
        // OnCameraRemoved lowers them, and doing both would lower them twice.
        if (entry->m_camera > removed && !HeldByAView(entry))
            --entry->m_camera;
    }
    for (CGameView* view : g_views)
    {
        if (view != nullptr)
            view->OnCameraRemoved(removed);
    }
    CProjection::RemoveCamera(removed);
}

int32_t CViewWorldEntry::CreateCamera(CW* world)
{
    // The search keeps the entry in the live list only once if a camera is created for it again; a
    // double listing would have its number lowered twice.
    if (std::find(g_liveEntries.begin(), g_liveEntries.end(), this) == g_liveEntries.end())
        g_liveEntries.push_back(this);
    m_camera = CProjection::AddCamera();
    if (world == nullptr)
        return 1;
    const CInt4& rect = world->m_rect;
    int32_t x = (rect.left + rect.right) / 2;
    int32_t y = (rect.top + rect.bottom) / 2;
    const CLocalPlayer* controller = CGame::GetLocalController();
    const CGamePlayer* side = controller != nullptr ? controller->GetGamePlayer() : nullptr;
    // The player number indexes the level's player table, so it is checked against the table's
    // size first. Without a valid side or a set start position the camera stays at the middle of
    // the world's rectangle.
    if (side != nullptr && side->m_number >= 0 && side->m_number < CLevelInfo::MaxPlayers)
    {
        const SLevelPlayer& start = world->m_LevelInfo.m_aPlayers[side->m_number];
        if ((start.dwFlags & CLevelInfo::PlayerStartSet) != 0)
        {
            // Start positions count from the rectangle's corner: with rect.left 100 and start.x 20
            // the camera goes to x 120.
            x = rect.left + start.x;
            y = rect.top + start.y;
        }
    }
    CProjection::PlaceCamera(m_camera, WorldSlotOf(world), x, y, GetInterfaceState().lockedCameraAngle, 0, 1);
    return 1;
}

void CViewWorldEntry::CenterCamera(CW* world)
{
    if (world == nullptr)
        return;
    const CInt4& rect = world->m_rect;
    CProjection::SetCamera(m_camera, WorldSlotOf(world), (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, -1,
                           1);
}

void CViewWorldEntry::SetCameraPosition(int32_t x, int32_t y, int32_t force)
{
    CProjection::SetCamera(m_camera, -1, x, y, -1, force);
}

// Takes a reference of its own on each entry, besides the one the holder list has. The current
// slot is clamped, so a caller's -1 becomes slot 0, and CProjection is made to have a record for
// this view number before anything is written to it.
CGameView::CGameView(int32_t viewNumber, const std::array<CViewWorldEntry*, GameWorldSlots>& entries,
                     int32_t currentSlot, int32_t active, int32_t select)
    : m_viewNumber(viewNumber), m_currentSlot(std::clamp(currentSlot, 0, GameWorldSlots - 1)), m_entries(entries)
{
    for (CViewWorldEntry* entry : m_entries)
    {
        if (entry != nullptr)
            entry->AddRef();
    }
    CProjection::EnsureViewCount(viewNumber + 1);
    if (const CViewWorldEntry* entry = GetCurrentEntry())
        CProjection::SetViewCamera(viewNumber, entry->GetCamera());
    SetActive(active);
    if (select != 0)
        CProjection::SelectView(viewNumber);
}

CGameView::~CGameView()
{
    for (int32_t slot = GameWorldSlots - 1; slot >= 0; --slot)
    {
        CViewWorldEntry* entry = m_entries[static_cast<size_t>(slot)];
        // The pointer is cleared before the release, since the release may destroy the entry and
        // this view should not still point to it.
        m_entries[static_cast<size_t>(slot)] = nullptr;
        if (entry != nullptr)
            entry->Release();
    }
}

void CGameView::Bind(int32_t camera) const
{
    CProjection::SetViewRect(m_viewNumber, m_rect, camera);
    CProjection::SetViewCamera(m_viewNumber, camera);
    // The current view's copies (what drawing and the game read between frames) follow at once.
    if (CProjection::GetCurrentViewIndex() == m_viewNumber)
        CProjection::SelectView(m_viewNumber);
}

// Puts an entry into a slot, or empties the slot when the entry is null. A slot of -1 is read from
// the entry's camera, so a null entry needs an explicit slot. Emptying the current slot leaves
// m_currentSlot as it is, and the view then has no current entry; callers that want another world
// shown must switch first, as RemoveWorldFromViews does.
void CGameView::SelectWorldEntry(CViewWorldEntry* entry, int32_t activate, int32_t slot)
{
    if (m_viewNumber == MainView)
    {
        const CViewWorldEntry* current = GetCurrentEntry();
        const CCamera* camera = current != nullptr ? CProjection::GetCamera(current->GetCamera()) : nullptr;
        // The main view takes the new entry as current even if the caller did not ask for it when
        // its present camera is missing or names a slot without a world.
        if (camera == nullptr || WorldIn(camera->world) == nullptr)
            activate = 1;
    }
    if (slot == -1)
    {
        if (entry == nullptr)
            return;
        const CCamera* camera = CProjection::GetCamera(entry->GetCamera());
        slot = camera != nullptr ? camera->world : -1;
    }
    // An entry whose camera names no world slot has no place among the four.
    if (slot < 0 || slot >= GameWorldSlots)
        return;
    CViewWorldEntry*& held = m_entries[static_cast<size_t>(slot)];
    if (entry == nullptr)
    {
        CViewWorldEntry* old = held;
        held = nullptr;
        if (old != nullptr)
            old->Release();
        return;
    }
    // The new reference is taken before the old one is released, because both may be the same
    // entry: ExchangeViewWorlds selects the entry already in the slot, and releasing first could
    // destroy it.
    entry->AddRef();
    CViewWorldEntry* old = held;
    held = entry;
    if (old != nullptr)
        old->Release();
    if (const CCamera* camera = CProjection::GetCamera(entry->GetCamera()))
        CProjection::SetCamera(entry->GetCamera(), -1, -1, -1, camera->tunnel, 1);
    if (activate != 0)
        m_currentSlot = slot;
    // An entry put into another slot is only stored; the picture changes when that slot becomes
    // current.
    if (slot == m_currentSlot)
        Bind(entry->GetCamera());
}

// Lowers the numbers of this view's entries above the removed one: with 2 removed, 5 becomes 4 and
// 1 stays. This relies on an entry sitting in one view only, as it would be lowered once per view
// otherwise. Only the current slot's camera is bound, so only that one needs binding again.
void CGameView::OnCameraRemoved(int32_t removed)
{
    for (int32_t slot = 0; slot < GameWorldSlots; ++slot)
    {
        CViewWorldEntry* entry = m_entries[static_cast<size_t>(slot)];
        if (entry == nullptr || entry->GetCamera() <= removed)
            continue;
        entry->SetCamera(entry->GetCamera() - 1);
        if (slot == m_currentSlot)
            Bind(entry->GetCamera());
    }
}

void CGameView::SetRect(const CViewRect& rect)
{
    m_rect = rect;
    const CViewWorldEntry* entry = GetCurrentEntry();
    // A view without a current entry still gets its rectangle, with -1 as its camera number.
    CProjection::SetViewRect(m_viewNumber, rect, entry != nullptr ? entry->GetCamera() : -1);
    if (CProjection::GetCurrentViewIndex() == m_viewNumber)
        CProjection::SelectView(m_viewNumber);
}

void CGameView::SetActive(int32_t active)
{
    m_active = active;
    CProjection::SetViewActive(m_viewNumber, active);
}

CViewWorldEntry* CGameView::GetEntry(int32_t slot) const
{
    return slot >= 0 && slot < GameWorldSlots ? m_entries[static_cast<size_t>(slot)] : nullptr;
}

// Reads the slot from the camera record instead of m_currentSlot, since the two can differ. The
// result is -1 when there is no current entry, no camera record or no valid slot in it.
int32_t CGameView::GetShownWorldSlot() const
{
    const CViewWorldEntry* entry = GetCurrentEntry();
    const CCamera* camera = entry != nullptr ? CProjection::GetCamera(entry->GetCamera()) : nullptr;
    return camera != nullptr && camera->world >= 0 && camera->world < GameWorldSlots ? camera->world : -1;
}

// The references travel with the pointers, so no count changes. Nothing is bound here; the caller
// has to select an entry in both views afterwards.
void CGameView::SwapEntry(CGameView& other, int32_t slot)
{
    if (slot >= 0 && slot < GameWorldSlots)
        std::swap(m_entries[static_cast<size_t>(slot)], other.m_entries[static_cast<size_t>(slot)]);
}

CGameView* GetGameView(int32_t view)
{
    return view >= 0 && view < GameViewCount ? g_views[static_cast<size_t>(view)] : nullptr;
}

bool GameViewsExist()
{
    return std::any_of(g_views.begin(), g_views.end(), [](const CGameView* view) { return view != nullptr; });
}

// Hands out the list itself, not a copy, so changes made by the caller act on the references
// described at its definition.
std::vector<CViewWorldEntry*>& GetCameraHolders()
{
    return g_holders;
}

void ReleaseCameraHolders()
{
    std::vector<CViewWorldEntry*> holders;
    // The list is empty before the first release. Entries that a view still holds survive this and
    // go with the view.
    holders.swap(g_holders);
    for (CViewWorldEntry* entry : holders)
    {
        if (entry != nullptr)
            entry->Release();
    }
}

void DestroyGameViews()
{
    for (int32_t view = GameViewCount - 1; view >= 0; --view)
    {
        CGameView* gone = g_views[static_cast<size_t>(view)];
        // As in DeleteView, the place is emptied first so that entry destructors do not reach the
        // view being deleted. Entries in the holder list outlive this call.
        g_views[static_cast<size_t>(view)] = nullptr;
        delete gone;
    }
    CProjection::ClearViews();
}

void MakeGameViews()
{
    MakeViews(nullptr);
}

int32_t WorldSlotOf(const CW* world)
{
    return world != nullptr ? CGame::FindWorldSlot(world) : -1;
}

void AddWorldToViews(CW* world)
{
    const int32_t slot = WorldSlotOf(world);
    if (CGame::GetState() > CGame::StateEditor || slot < 0)
        return;
    // Without a main view the whole set is built, for this world alone; later worlds are then
    // added to the existing views.
    if (g_views[MainView] == nullptr)
    {
        MakeViews(world);
        return;
    }
    for (CGameView* view : g_views)
    {
        // A view that already has this world's entry keeps it (the world may be announced again).
        const CViewWorldEntry* held = view != nullptr ? view->GetEntry(slot) : nullptr;
        const CCamera* camera = held != nullptr ? CProjection::GetCamera(held->GetCamera()) : nullptr;
        // Passing 0 leaves each view on the world it shows, except that SelectWorldEntry overrides
        // this for a main view showing no loaded world. A replaced entry loses only the view's
        // reference and remains with the holders.
        if (view != nullptr && (camera == nullptr || camera->world != slot))
            view->SelectWorldEntry(NewEntry(world), 0, slot);
    }
    LayoutGameViews();
}

// The world must still have its slot when this is called, because all steps go by the slot number.
// Views first get entries for the remaining enabled worlds, then the holders let go, and last each
// view moves to another world before it drops its entry for the removed one.
void RemoveWorldFromViews(CW* world)
{
    const int32_t removed = WorldSlotOf(world);
    if (removed < 0 || !GameViewsExist())
        return;
    for (CGameView* view : g_views)
    {
        for (int32_t slot = 0; view != nullptr && slot < GameWorldSlots; ++slot)
        {
            CW* other = WorldIn(slot);
            if (slot != removed && other != nullptr && SlotEnabled(slot) && view->GetEntry(slot) == nullptr)
                view->SelectWorldEntry(NewEntry(other), 0, slot);
        }
    }
    // The holders let go of the removed world's entries.
    std::vector<CViewWorldEntry*> going;
    // Entries are collected here and released after the scan. A release can destroy an entry and
    // take its camera out of the list, which would shift numbers while the scan is still looking
    // cameras up.
    std::erase_if(g_holders,
                  [&](CViewWorldEntry* entry)
                  {
                      const CCamera* camera = CProjection::GetCamera(entry->GetCamera());
                      const bool drop = camera == nullptr || camera->world == removed;
                      if (drop)
                          going.push_back(entry);
                      return drop;
                  });
    // Entries that a view also holds survive this release until the view empties its slot below.
    for (CViewWorldEntry* entry : going)
        entry->Release();

    CW* next = nullptr;
    for (int32_t slot = 0; slot < GameWorldSlots && next == nullptr; ++slot)
    {
        if (slot != removed && SlotEnabled(slot))
            next = WorldIn(slot);
    }
    for (int32_t index = 0; index < GameViewCount; ++index)
    {
        CGameView* view = g_views[static_cast<size_t>(index)];
        if (view == nullptr)
            continue;
        if (view->GetCurrentSlot() == removed)
        {
            // With no other enabled world to show, a view on the removed world is deleted as a
            // whole, which releases its entries, so the emptying step is skipped.
            if (next == nullptr)
            {
                DeleteView(index);
                continue;
            }
            SwitchToWorld(next, index, 0);
        }
        view->SelectWorldEntry(nullptr, 0, removed);
    }
    if (g_views[MainView] == nullptr)
        CProjection::ClearViews();
}

// Answers 0 when the world has no enabled slot or the view does not exist, and 1 otherwise, also
// when nothing had to change. A non-zero force carries out the switch even if the view already
// shows the world.
int32_t SwitchToWorld(CW* world, int32_t view, int32_t force)
{
    const int32_t slot = WorldSlotOf(world);
    if (!SlotEnabled(slot))
        return 0;
    const int32_t index = CurrentViewIndex(view);
    CGameView* target = GetGameView(index);
    if (target == nullptr)
        return 0;
    // Both tests are needed: the slot may already be current while its camera names another world
    // or none.
    if (force == 0 && target->GetCurrentSlot() == slot && target->GetShownWorldSlot() == slot)
        return 1;
    CViewWorldEntry* entry = target->GetEntry(slot);
    if (entry == nullptr)
        entry = NewEntry(world);
    target->SelectWorldEntry(entry, 1, slot);
    CW* previous = CGame::GetCurrentWorld();
    // Only the current view decides the game's current world; switching another view changes just
    // its picture.
    if (world != previous && index == CProjection::GetCurrentViewIndex())
    {
        CGame::SetCurrentWorld(world);
        if (CLocalPlayer* controller = CGame::GetLocalController())
        {
            // The controller's player is exchanged for the same side's player in the new world's
            // slot, while the controller's own slot stays.
            if (CGamePlayer* side = controller->GetGamePlayer())
                controller->SetPlayer(side->GetPlayer(slot), controller->GetSlot());
        }
        // Missions of two worlds may want different windows.
        if (previous != nullptr && WorldInterfaceOptions(previous) != WorldInterfaceOptions(world) &&
            GetSecondMessageWindow() != nullptr)
            RebuildInterfaceWindows();
        UpdateWorldLabel();
        RenderHooks().WaterRebuildTexture();
    }
    // The mode is taken from the entry's camera, so a world last seen in tunnel mode comes back in
    // it, and the world's flags and the bar button are brought into line.
    const CCamera* camera = CProjection::GetCamera(entry->GetCamera());
    return SetGameViewMode(camera != nullptr && camera->tunnel != 0 ? 0 : 1, index);
}

void SwitchToNextWorld()
{
    const int32_t index = CProjection::GetCurrentViewIndex();
    const CGameView* view = GetGameView(index);
    if (view == nullptr)
        return;
    const int32_t from = std::max(view->GetShownWorldSlot(), 0);
    // One full turn at most: no enabled world besides this one leaves the view where it is.
    for (int32_t step = 1; step < GameWorldSlots; ++step)
    {
        // The modulo wraps the search round: with four slots and slot 2 shown, it tries 3, 0 and
        // 1.
        const int32_t slot = (from + step) % GameWorldSlots;
        CW* world = WorldIn(slot);
        if (world == nullptr || !SlotEnabled(slot))
            continue;
        if (world != WorldIn(view->GetShownWorldSlot()))
            SwitchToWorld(world, index, 0);
        return;
    }
}

// A non-zero surface shows the surface, 0 the tunnels. The camera is changed for whichever view is
// named, but the bar button and the world's display flags only for the current view, as they are
// shared by all views.
int32_t SetGameViewMode(int32_t surface, int32_t view)
{
    const int32_t index = CurrentViewIndex(view);
    const CGameView* target = GetGameView(index);
    const CViewWorldEntry* entry = target != nullptr ? target->GetCurrentEntry() : nullptr;
    if (entry == nullptr)
        return 1;
    CProjection::SetCamera(entry->GetCamera(), -1, -1, -1, surface != 0 ? 0 : 1, 1);
    CW* world = WorldIn(target->GetShownWorldSlot());
    if (index == CProjection::GetCurrentViewIndex())
        SetBarButtonCheck(BarId::Tunnels, surface != 0 ? 0 : 1);
    if (index == CProjection::GetCurrentViewIndex() && world != nullptr)
    {
        // Only the low byte changes, and bits 4 and 7 keep their value in both modes. Surface
        // clears bits 0, 2 and 6, sets 3 and 5, and makes bit 1 follow bit 21; tunnels do the
        // reverse and clear bit 1. With bit 21 clear, a low byte of 0x45 becomes 0x28 for the
        // surface and 0x45 again for the tunnels.
        const uint32_t old = world->m_dwFlags;
        uint32_t low = 0;
        if (surface != 0)
            low = (old & 0xB8u) | 0x28u | ((old & (1u << 21)) != 0 ? 0x02u : 0u);
        else
            low = (old & 0xD5u) | 0x45u;
        world->SetDisplayFlags((old & ~0xFFu) | low);
    }
    return 1;
}

void ExchangeViewWorlds(int32_t a, int32_t b)
{
    CGameView* first = GetGameView(a);
    CGameView* second = GetGameView(b);
    if (first == nullptr || second == nullptr || a == b)
        return;
    // Both slots are read before the selections below, which change them. If the first view shows
    // slot 0 and the second slot 2, the first ends on slot 2 with the second's camera, so position
    // and tunnel mode move along with the world.
    const int32_t firstSlot = first->GetCurrentSlot();
    const int32_t secondSlot = second->GetCurrentSlot();
    for (int32_t slot = 0; slot < GameWorldSlots; ++slot)
        first->SwapEntry(*second, slot);
    first->SelectWorldEntry(first->GetEntry(secondSlot), 1, secondSlot);
    second->SelectWorldEntry(second->GetEntry(firstSlot), 1, firstSlot);
    const int32_t current = CProjection::GetCurrentViewIndex();
    // The view already has its new slot as current, so without force SwitchToWorld would return
    // early and the game's current world would stay the old one.
    if (const CGameView* view = GetGameView(current); view != nullptr && view->GetCurrentEntry() != nullptr)
        SwitchToWorld(WorldIn(view->GetShownWorldSlot()), current, 1);
    UpdateWorldLabel();
}

// Gives all views the same area, and SetRect passes each its current camera again. The result is
// that of the compass layout.
int32_t LayoutGameViews()
{
    const CViewRect area = GameViewArea();
    for (CGameView* view : g_views)
    {
        if (view != nullptr)
            view->SetRect(area);
    }
    return LayoutCompass(CProjection::GetCurrentViewIndex());
}

// Answers 1 for the tunnels and 0 for the surface, and also 0 when there is no camera.
int32_t GetShownLevel()
{
    const CCamera* camera = CProjection::GetViewCamera(-1);
    return camera != nullptr && camera->tunnel != 0 ? 1 : 0;
}

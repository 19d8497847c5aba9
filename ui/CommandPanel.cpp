/*
 * Runs the command panel of the game interface: a portrait of the selected object, a paged grid of
 * command buttons and, for an upgrading building, a production button with progress text. Build
 * places the fixed controls from the panel layout. Step then polls the selection, command list and
 * mode; on a change UpdateFromSelection picks the panel mode and LayoutButtons makes the grid
 * anew, while RefreshButtons patches buttons that stay. OnEvent turns a control's id into a slot,
 * the slot into a command record, and ExecuteRecord hands that to the local player. Hooks that are
 * set replace the live game as the source of these facts.
 */
#include "ui/CommandPanel.h"

#include "app/state/CGame.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfAnimButton.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/CIfToolTip.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/Translation.h"
#include "graphics/frame/InterfaceMeshes.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CEquipment.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/CGameInterface.h"
#include "ui/CTextWindow.h"
#include "ui/FitTextToWidth.h"
#include "ui/HudControls.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceWindows.h"
#include "ui/KeyBindingTable.h"
#include "ui/LayoutFiles.h"
#include "ui/ObjectDisplayName.h"
#include "ui/PortraitOptions.h"
#include "ui/ShortcutText.h"
#include "ui/hud/CCommandAnimButton.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

constexpr uint32_t ButtonStyle = 0x90000000u;
// Lacks the 0x10000000 bit of ButtonStyle: controls made with it stay out of sight until
// ShowPortrait or ShowPageButtons shows them.
constexpr uint32_t HiddenStyle = 0x80000000u;
constexpr uint32_t CountTextStyle = 0x90800002u;
constexpr int32_t NoId = 0xFFFF;
constexpr int32_t GridStyleSet = 100;
constexpr int32_t PageBackStyleSet = 30;
constexpr int32_t PageForwardStyleSet = 29;
constexpr int32_t SeparatorStyleSet = 50;
constexpr int32_t CountStyleSet = 39;
constexpr int32_t TooltipStyleSet = 19;
constexpr int32_t LastMagicCommand = 195;
constexpr int32_t DisabledLook = 1;
constexpr int32_t ActivatedEvent = 0;
constexpr int32_t InitEvent = 1;
constexpr int32_t ClosedEvent = 2;
constexpr int32_t RightButtonUpEvent = 517;
constexpr int32_t ProductionCommand = 216;
constexpr uint32_t ProgressTextStyle = 0x9080000Cu;
constexpr int32_t ProgressStyleSet = 372;
constexpr int32_t SelectionPictureItems[2] = {13, 14};
constexpr const char* SelectionTexture = "Textures\\Selection.tex";
// The type field that names the mesh-button record (a text while the link is set).
constexpr int32_t ViewRecordNameField = PortraitTypeFields::ViewRecord - 1;

// Each hook may be null, which means the live game answers instead, so a call needs its own null
// check first.
CommandPanelHooks g_panelHooks;

CLocalPlayer* Local()
{
    return CGame::GetLocalController();
}

std::vector<CGeneric*> LiveSelection()
{
    CLocalPlayer* local = Local();
    const CPlayer* player = local != nullptr ? local->GetPlayer() : nullptr;
    // The selection is asked for by the world the player is in now. Without a local controller or
    // player the result is empty, which callers treat like nothing selected.
    return player != nullptr ? local->GetSelection(player->GetWorldIndex()) : std::vector<CGeneric*>{};
}

bool StyleSetExists(int32_t number)
{
    // The range test has to come before the lookup, and a number within range can still have no
    // set behind it.
    return number >= 0 && number < GetStyleSetCount() && GetStyleSet(number) != nullptr;
}

bool HasDisabledLook(int32_t styleSet)
{
    // A style set without this state cannot show a button as disabled; ApplyState and
    // RefreshButtons then leave the button enabled.
    const CIfStyleSet* set = StyleSetExists(styleSet) ? GetStyleSet(styleSet) : nullptr;
    return set != nullptr && set->GetState(DisabledLook) != nullptr;
}

float PanelScale()
{
    const int32_t width = GetInterfaceScreenWidth();
    // Sizes in this code are meant for a screen 640 wide: a width of 1280 gives 2.0, 1600 gives
    // 2.5. A width of zero or less, as before a screen exists, counts as unscaled.
    return width > 0 ? static_cast<float>(width) / 640.0f : 1.0f;
}

SIfRect Offset(SIfRect rect, int32_t dx, int32_t dy)
{
    // The offsets are subtracted, since dx and dy name the new origin: a rectangle from 150 to 200
    // with dx 100 becomes 50 to 100.
    rect.left -= dx;
    rect.right -= dx;
    rect.top -= dy;
    rect.bottom -= dy;
    return rect;
}

SIfRect LayoutItem(const PanelLayout& layout, int32_t item)
{
    // A layout with too few items yields a default rectangle for the missing ones, so callers need
    // not check the count themselves.
    return item >= 0 && static_cast<size_t>(item) < layout.items.size() ? layout.items[static_cast<size_t>(item)]
                                                                        : SIfRect{};
}

// Shortcut text of a command's binding (empty when unbound), with the usual or a given prefix.
CWStr ShortcutLine(int32_t command, const char* prefixKey)
{
    const int32_t row = ShortcutIndex(command);
    // A command without a row in the binding table must be caught before the table is indexed.
    if (row < 0 || row >= KeyBindingCount)
        return CWStr();
    const KeyBinding& binding = GetKeyBindingTable()[row];
    if (binding.key == 0)
        return CWStr();
    CWStr text;
    if (prefixKey == nullptr)
    {
        // Without a given prefix the formatter adds the usual one itself, which is what the last
        // argument asks for; below, the translated prefix goes first and the bare key text is
        // appended.
        FormatShortcutKey(row, binding.key, binding.modifier, text, true);
        return text;
    }
    TranslateToStr(text, prefixKey);
    CWStr key;
    FormatShortcutKey(row, binding.key, binding.modifier, key, false);
    text += key;
    return text;
}

bool IsA(CGeneric* object, uint32_t base)
{
    // Class ids are bit sets, so an object belongs to a class when it has every bit of the class's
    // id. With a base of 0x30, an id of 0x34 matches and 0x24 does not.
    return object != nullptr && (object->GetClassId() & base) == base;
}

// The portrait parameters a type names through its mesh-button record; false when it names none.
bool PortraitParametersOf(const CParRecord* type, SPortraitParameters& out)
{
    // The link counts only while its name field holds a text, so the number in the field after it
    // is not read before this test.
    if (type == nullptr || type->GetText(ViewRecordNameField) == nullptr)
        return false;
    const int32_t id = type->GetIntOr(PortraitTypeFields::ViewRecord, -1);
    const CParRecord* record = id >= 0 ? GetParamRecord(id) : nullptr;
    // The field count is checked once here, which lets the reads below go without checks of their
    // own. A record too short for them counts as no record, and the caller falls back to the
    // default view.
    if (record == nullptr || record->GetFieldCount() < MeshButtonFields::Count)
        return false;
    // The record keeps floats as their raw bits in integer fields. A numeric cast would give a
    // huge wrong value: the bits 0x3F800000 mean 1.0.
    out.offsetX = std::bit_cast<float>(record->GetInt(MeshButtonFields::OffsetX));
    out.offsetY = std::bit_cast<float>(record->GetInt(MeshButtonFields::OffsetY));
    out.viewValue = std::bit_cast<float>(record->GetInt(MeshButtonFields::ViewValue));
    out.viewB = std::bit_cast<float>(record->GetInt(MeshButtonFields::ViewB));
    out.viewC = std::bit_cast<float>(record->GetInt(MeshButtonFields::ViewC));
    return true;
}

// Meshes got by name for a portrait: the button takes references of its own, these are given back after.
class CGotMeshes
{
public:
    CGotMeshes() = default;
    // A copy would release the same meshes a second time, so copying is ruled out.
    CGotMeshes(const CGotMeshes&) = delete;
    CGotMeshes& operator=(const CGotMeshes&) = delete;
    ~CGotMeshes()
    {
        for (CMeshInfo* mesh : m_meshes)
            MeshRelease(mesh);
    }
    CMeshInfo* Get(const char* name)
    {
        CMeshInfo* mesh = name != nullptr ? MeshGet(name, -1) : nullptr;
        // Only meshes that were really got are remembered, so the destructor gives back one
        // reference for each successful call, also when the same name is got twice.
        if (mesh != nullptr)
            m_meshes.push_back(mesh);
        return mesh;
    }

private:
    std::vector<CMeshInfo*> m_meshes;
};

// The meshes of an object: its type's portrait mesh or its own mesh; a moveable unit adds each carried item that
// hangs at a mesh point, with the item's second mesh.
std::vector<InterfaceMeshEntry> ObjectMeshes(CGeneric* object, CGotMeshes& got)
{
    std::vector<InterfaceMeshEntry> entries;
    const CParRecord* type = object->GetTypeRecord();
    CMeshInfo* main = got.Get(type != nullptr ? type->GetText(PortraitTypeFields::PortraitMesh) : nullptr);
    // The object's own mesh does not come from a lookup by name, so it stays out of the got list
    // and is not released by it.
    if (main == nullptr)
        main = object->GetMainMesh();
    if (main != nullptr)
        entries.push_back({main, 0, nullptr, 0});
    if (!IsA(object, ClassIds::Moveable))
        return entries;
    const int32_t count = object->GetEquipmentCount();
    for (int32_t i = 0; i < count; ++i)
    {
        CGeneric* item = object->GetEquipment(i);
        if (!IsA(item, ClassIds::Equipment))
            continue;
        // A negative slot means the item hangs at no mesh point, so it is not part of the picture.
        const int32_t slot = static_cast<CEquipment*>(item)->GetSlot();
        if (slot < 0)
            continue;
        if (item->GetMainMesh() != nullptr)
            entries.push_back({item->GetMainMesh(), slot, nullptr, 0});
        if (item->GetSecondMesh() != nullptr)
            entries.push_back({item->GetSecondMesh(), slot, nullptr, 0});
    }
    return entries;
}

// The meshes of a type: its portrait mesh, else its main mesh.
std::vector<InterfaceMeshEntry> TypeMeshes(int32_t typeId, CGotMeshes& got)
{
    std::vector<InterfaceMeshEntry> entries;
    const CParRecord* type = GetParamRecord(typeId);
    if (type == nullptr)
        return entries;
    CMeshInfo* mesh = got.Get(type->GetText(PortraitTypeFields::PortraitMesh));
    // There is no object to ask here, so the main mesh is got by name too and is released through
    // the same list as the portrait mesh.
    if (mesh == nullptr)
        mesh = got.Get(type->GetText(CGeneric::FieldMainMesh));
    if (mesh != nullptr)
        entries.push_back({mesh, 0, nullptr, 0});
    return entries;
}

uint32_t PlayerNumberOf(CGeneric* object)
{
    const CPlayer* player = object != nullptr ? object->GetPlayer() : nullptr;
    // An object without a player is drawn with number 0, the same value player 0 gives.
    return player != nullptr ? static_cast<uint32_t>(player->GetNumber()) : 0u;
}

bool TooltipsOn()
{
    return InterfaceOptions().interfaceTooltips != 0;
}

} // namespace

void SetCommandPanelHooks(const CommandPanelHooks& hooks)
{
    // The whole set is replaced: a hook left null in the new set goes back to the live game's
    // answer.
    g_panelHooks = hooks;
}

int32_t& PanelTooltipsSwitch()
{
    return PortraitOptions().panelTooltips;
}

int32_t& ShortcutLinesSwitch()
{
    return PortraitOptions().shortcutLines;
}

CCommandPanel& GetCommandPanel()
{
    static CCommandPanel panel;
    return panel;
}

const CCommandButtonArray* CCommandPanel::List() const
{
    // A hooked list is taken as it is, even when the hook gives null; there is no fall back to the
    // local player's list then.
    if (g_panelHooks.commandList != nullptr)
        return g_panelHooks.commandList();
    const CLocalPlayer* local = Local();
    return local != nullptr ? &local->GetCommandButtons() : nullptr;
}

SCommandChoice CCommandPanel::Choice() const
{
    SCommandChoice choice;
    choice.mode = m_mode;
    if (g_panelHooks.simpleMode != nullptr)
        choice.simple = g_panelHooks.simpleMode();
    else if (const CLocalPlayer* local = Local())
        choice.simple = local->GetAdvancedMode() == 0;
    // The page layout gets the style set test as a function, so it can choose among sets without
    // reaching into the toolkit.
    choice.styleSetExists = &StyleSetExists;
    return choice;
}

void CCommandPanel::Build(CIfDialog* owner)
{
    // Building again first tears down the controls of the previous build, so none are left behind.
    // A null owner therefore just empties the panel.
    Detach();
    m_owner = owner;
    if (owner == nullptr)
        return;
    m_visible = owner->IsShown() != 0;
    const PanelLayout& layout = GetPanelLayout(1);
    // Missions without the units tab use layout items 11 and 12 for the two button areas in place
    // of 2 and 3.
    const bool noTab = (GetMissionInterfaceOptions() & InterfaceOption::NoUnitsTab) != 0;
    const SIfRect i1 = LayoutItem(layout, 1);
    const SIfRect i2 = LayoutItem(layout, noTab ? 11 : 2);
    const SIfRect i3 = LayoutItem(layout, noTab ? 12 : 3);
    // The three layout rectangles are moved to a common origin, their smallest left and top, so
    // they become relative to the owner window. With lefts of 100, 160 and 170, area A starts at
    // 60.
    const int32_t originX = std::min({i1.left, i2.left, i3.left});
    const int32_t originY = std::min({i1.top, i2.top, i3.top});
    m_areaA = Offset(i2, originX, originY);
    m_areaB = Offset(i3, originX, originY);
    SIfRect client;
    owner->GetClientRect(client);

    // The page buttons: the frame plus a whole number of pictures, at the right end of area A.
    const CIfStyleSet* pageSet = StyleSetExists(PageBackStyleSet) ? GetStyleSet(PageBackStyleSet) : nullptr;
    const int32_t c = pageSet != nullptr ? std::abs(pageSet->heightWord) : 0;
    const CIfStyleState* pageState = pageSet != nullptr ? pageSet->GetState(0) : nullptr;
    const int32_t p = pageState != nullptr ? pageState->pieces[0].source.Height() : 0;
    // The height is cut to the frame plus whole pictures so no picture is clipped. With a client
    // height of 100, frame 6 and picture 10, half the height is 50, four pictures fit and h is 46.
    // Without a picture height the division is avoided and half the client height is used.
    const int32_t h = p > 0 ? c + p * ((client.Height() / 2 - c) / p) : client.Height() / 2;
    const int32_t w = pageSet != nullptr ? std::abs(pageSet->widthWord) : 0;
    const int32_t middle = (m_areaA.top + m_areaA.bottom) / 2;
    // Forward sits above the middle of area A and back right below it, both w wide at the area's
    // right edge.
    const SIfRect forward{m_areaA.right - w, middle - h, m_areaA.right, middle};
    const SIfRect back{m_areaA.right - w, middle, m_areaA.right, middle + h};
    const auto pageButton = [&](const SIfRect& rect, int32_t id, int32_t set)
    {
        auto button = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
        const int32_t made = button->CreateEx(CWStr(), HiddenStyle, 0, rect, owner, id,
                                              StyleSetExists(set) ? GetStyleSet(set) : nullptr);
        // The local reference ends with this lambda, so the panel keeps a plain pointer and relies
        // on a created control staying alive until Destroy. A failed creation yields null, which
        // the users of the page buttons check for.
        return made != 0 ? button.Get() : nullptr;
    };
    m_pageForward = pageButton(ToScreen(forward), PanelId::PageForward, PageForwardStyleSet);
    m_pageBack = pageButton(ToScreen(back), PanelId::PageBack, PageBackStyleSet);
    // Both areas give up the width of the page buttons, whether these are shown or not, so the
    // grid does not move when paging becomes possible.
    m_areaA.right -= w;
    m_areaB.right -= w;

    // The portrait at item 1, turning at the portrait rotation, with the two selection pictures stacked at the
    // bottom of its inner rectangle.
    const SIfRect portraitRect = ToScreen(Offset(i1, originX, originY));
    auto portrait = CRefCountedPtr<CCommandAnimButton>::Adopted(new CCommandAnimButton);
    if (portrait->Create(HiddenStyle, portraitRect, owner, PanelId::Portrait, nullptr) != 0)
    {
        m_portrait = portrait.Get();
        // The look made by Create is remembered because SetPortrait may swap in a picture style
        // set and has to get back to this one for meshes.
        m_portraitLook = m_portrait->GetStyleSetPtr();
        const SPortraitView view = PortraitView(nullptr);
        m_portrait->SetRotation(view.rotation[0], view.rotation[1], view.rotation[2]);
        SIfRect inner;
        m_portrait->GetInnerRect(inner);
        SIfRect picture{inner.left + 2, 0, inner.right - 2, inner.bottom - 2};
        for (int32_t k = 0; k < 2; ++k)
        {
            // The pictures are stacked upwards with one pixel between them. If the inner rectangle
            // ends at 100 and the heights are 10 and 12, the first spans 88 to 98 and the second
            // 75 to 87.
            picture.top = picture.bottom - LayoutItem(layout, SelectionPictureItems[k]).Height();
            auto made = CRefCountedPtr<CIfTexture>::Adopted(new CIfTexture);
            if (made->CreateFromFileA(SelectionTexture, HiddenStyle, 0, picture, owner, NoId) != 0)
                m_selectionPictures[k] = made.Get();
            picture.bottom = picture.top - 1;
        }
    }

    // The grid: style set 100 gives the cell, else 16 by 16 (scaled) in two rows.
    const float scale = PanelScale();
    const int32_t areaHeight = m_areaA.Height();
    const CIfStyleSet* grid = GetStyleSetCount() > GridStyleSet ? GetStyleSet(GridStyleSet) : nullptr;
    // A style set with a width fixes the cell size, and the rows follow from the area. An area 100
    // high with cells of 30 gets 3 rows and a gap of (100 - 90) / 2 = 5. One row alone has no
    // space to share out, so its gap is a fixed scaled 2, which also avoids dividing by zero.
    if (grid != nullptr && grid->widthWord != 0)
    {
        m_grid.cellWidth = std::abs(grid->widthWord);
        m_grid.cellHeight = std::max(std::abs(grid->heightWord), 1);
        m_grid.rows = std::max(areaHeight / m_grid.cellHeight, 1);
        m_grid.gap = m_grid.rows < 2 ? static_cast<int32_t>(2 * scale)
                                     : std::max((areaHeight - m_grid.cellHeight * m_grid.rows) / (m_grid.rows - 1), 0);
    }
    else if (grid != nullptr)
    {
        // A style set without a width is fitted to two rows instead, and the cell keeps the
        // proportions of its picture. At scale 2, an area 100 high gives cells (100 - 4) / 2 = 48
        // high, and a picture of 64 by 32 makes them 96 wide.
        m_grid.cellHeight = (areaHeight - static_cast<int32_t>(2 * scale)) / 2;
        m_grid.rows = 2;
        const CIfStyleState* state = grid->GetState(0);
        const SIfRect picture = state != nullptr ? state->pieces[0].source : SIfRect{};
        m_grid.cellWidth = picture.Height() > 0 ? picture.Width() * m_grid.cellHeight / picture.Height() : 0;
        m_grid.gap = static_cast<int32_t>(2 * scale);
    }
    else
    {
        m_grid.cellWidth = static_cast<int32_t>(16 * scale);
        m_grid.cellHeight = static_cast<int32_t>(16 * scale);
        m_grid.rows = 2;
        m_grid.gap = 0;
    }
    // Tooltips wrap at ten cells' width, so this has to follow the choice of the cell width above.
    m_tooltipWidth = grid != nullptr ? 10 * std::abs(m_grid.cellWidth) : static_cast<int32_t>(50 * scale);
    const CIfStyleSet* separator = GetStyleSetCount() > SeparatorStyleSet ? GetStyleSet(SeparatorStyleSet) : nullptr;
    m_grid.separatorWidth = separator != nullptr ? std::abs(separator->widthWord) : 0;
    // Detach cleared the shown object, so the update does not take its early exit for an unchanged
    // selection and fills the new controls at once.
    if (List() != nullptr)
        UpdateFromSelection(0);
}

void CCommandPanel::Detach()
{
    // The grid and production controls go first, while the owner and mode are still set; the plain
    // pointers to them would otherwise outlive the build.
    ClearButtons();
    for (CIfButton** page : {&m_pageBack, &m_pageForward})
    {
        if (*page != nullptr && m_owner != nullptr)
            (*page)->Destroy();
        *page = nullptr;
    }
    // Must run before the portrait is destroyed, since it asks the portrait which tooltip it
    // holds.
    ReleasePortraitTooltip();
    if (m_owner != nullptr)
    {
        for (CIfTexture* picture : m_selectionPictures)
        {
            if (picture != nullptr)
                picture->Destroy();
        }
        if (m_portrait != nullptr)
            m_portrait->Destroy();
    }
    m_selectionPictures[0] = m_selectionPictures[1] = nullptr;
    m_portrait = nullptr;
    m_portraitLook = nullptr;
    HoldShown(nullptr);
    m_owner = nullptr;
    m_mode = PanelMode::Nothing;
    m_shownObject = 0;
    m_firstRecord = 0;
    // First 0 and last -1 describe an empty page, so the paging code finds no record before or
    // after it in an empty list.
    m_lastRecord = -1;
    m_drag = SDrag{};
    // Clearing what Step last saw makes the next Step compare against a blank state instead of the
    // one from before the build.
    m_seen = SSeen{};
}

void CCommandPanel::Reset()
{
    // Leaves the controls alone and only forgets what is shown, so a later update with the same
    // object is not skipped as unchanged.
    m_mode = PanelMode::Nothing;
    m_shownObject = 0;
    HoldShown(nullptr);
}

SIfRect CCommandPanel::ToScreen(const SIfRect& rect) const
{
    if (m_owner == nullptr)
        return rect;
    // Only the owner's position is added; the size of the rectangle stays. Without an owner the
    // rectangle comes back unmoved.
    const SIfRect& place = m_owner->GetRect();
    return SIfRect{rect.left + place.left, rect.top + place.top, rect.right + place.left, rect.bottom + place.top};
}

CGeneric* CCommandPanel::FirstObject() const
{
    if (g_panelHooks.firstObject != nullptr)
        return g_panelHooks.firstObject();
    // A hooked selection without a hook for its first object has none to offer. Falling through
    // would mix an object of the live selection into the hooked one.
    if (g_panelHooks.selectionCount != nullptr)
        return nullptr;
    const std::vector<CGeneric*> selection = LiveSelection();
    return selection.empty() ? nullptr : selection.front();
}

void CCommandPanel::HoldShown(CGeneric* object)
{
    m_shownRef = object;
}

CGeneric* CCommandPanel::GetShownObject() const
{
    // With a hooked selection the held object is returned unchecked, as there is no live selection
    // to look it up in.
    if (m_shownRef == nullptr || g_panelHooks.selectionCount != nullptr)
        return m_shownRef;
    const std::vector<CGeneric*> selection = LiveSelection();
    // The pointer is compared, not followed, and is handed out only while the live selection still
    // contains it. Callers get null once the object has left the selection, even if the panel has
    // not been updated yet.
    return std::find(selection.begin(), selection.end(), m_shownRef) != selection.end() ? m_shownRef : nullptr;
}

void CCommandPanel::ShowPortrait(int32_t show)
{
    if (m_portrait != nullptr)
        m_portrait->Show(show);
    for (CIfTexture* picture : m_selectionPictures)
    {
        if (picture != nullptr)
            picture->Show(show);
    }
}

void CCommandPanel::ReleasePortraitTooltip()
{
    if (m_portraitTooltip == nullptr)
        return;
    // The portrait may have been given another tooltip in the meantime, so it drops its tooltip
    // only if that is the one held here. The panel's own reference is given back in either case.
    if (m_portrait != nullptr && m_portrait->GetToolTip() == m_portraitTooltip)
        m_portrait->DropToolTip();
    m_portraitTooltip->Release();
    m_portraitTooltip = nullptr;
}

CCommandPanel::STooltipTriple CCommandPanel::OpenTooltipTriple() const
{
    STooltipTriple triple;
    const CCommandButtonArray* list = List();
    if (list == nullptr)
        return triple;
    for (const SSlot& slot : m_slots)
    {
        const CIfToolTip* tip = slot.button != nullptr ? slot.button->GetToolTip() : nullptr;
        if (tip == nullptr || slot.record >= list->GetSize())
            continue;
        // Only a tooltip that is open and not hidden counts, as that is the one the player is
        // reading.
        if ((tip->GetFlags() & CIfToolTip::OpenFlag) == 0 || (tip->GetFlags() & CIfToolTip::HiddenFlag) != 0)
            continue;
        const CCommandButton& record = (*list)[slot.record];
        // Command, parameter and use count identify the record rather than its index, since the
        // same command may sit at another index after the list changes.
        triple = {true, record.Command(), record.Parameter(), record.UseCount()};
        break;
    }
    return triple;
}

void CCommandPanel::ReopenTooltip(const STooltipTriple& triple)
{
    const CCommandButtonArray* list = List();
    // The triple is unset when no tooltip was open before the rebuild; then none may pop up by
    // itself now.
    if (!triple.set || list == nullptr || (GetInterfaceState().flags & WindowFlag::NoTooltipReopen) != 0)
        return;
    for (const SSlot& slot : m_slots)
    {
        CIfToolTip* tip = slot.button != nullptr ? slot.button->GetToolTip() : nullptr;
        if (tip == nullptr || slot.record >= list->GetSize())
            continue;
        const CCommandButton& record = (*list)[slot.record];
        if (record.Command() != triple.command || record.Parameter() != triple.parameter ||
            record.UseCount() != triple.useCount)
            continue;
        // The matching button is found, but its tooltip is left alone if it already shows or if
        // the pointer is no longer over it. The search ends here either way.
        if ((tip->GetFlags() & CIfToolTip::HiddenFlag) == 0 || !tip->PointerOver(GetMouseX(), GetMouseY()))
            return;
        // Two timer passes: the first starts the hover at the pointer, the second finds it due and shows the
        // tooltip there at once.
        const uint32_t tick = InterfaceTick();
        tip->ResetHover();
        tip->OnTimer(tick);
        tip->OnTimer(tick + 1);
        return;
    }
}

void CCommandPanel::SetPortrait(CGeneric* object)
{
    if (m_portrait == nullptr || object == nullptr)
        return;
    // The global function of this name, not the member: it gives the object to be pictured for the
    // selected one, and type, meshes and player number below are all taken from that object.
    CGeneric* shown = ::GetShownObject(object);
    const CParRecord* type = shown->GetTypeRecord();
    const int32_t picture = type != nullptr ? type->GetIntOr(PortraitTypeFields::PictureStyleSet, 0) : 0;
    // A type with a picture style set gets the flat picture. The meshes are cleared first, or
    // those of the previous object would still be in the portrait.
    if (picture > 0 && StyleSetExists(picture))
    {
        m_portrait->ClearMeshes();
        m_portrait->SetLook(GetStyleSet(picture));
        return;
    }
    // Undoes the picture look a previous object may have left behind.
    m_portrait->SetLook(m_portraitLook);
    // Has to live until SetMeshEntries has run, because the entries are plain pointers to meshes
    // this list holds references to.
    CGotMeshes got;
    const std::vector<InterfaceMeshEntry> entries = ObjectMeshes(shown, got);
    SPortraitParameters parameters;
    const bool named = PortraitParametersOf(type, parameters);
    const SPortraitView view = PortraitView(named ? &parameters : nullptr);
    m_portrait->SetMeshEntries(entries, 0, PlayerNumberOf(shown), view.viewValue, view.offsetX, view.offsetY,
                               view.viewB, view.viewC);
    m_portrait->SetRotation(view.rotation[0], view.rotation[1], view.rotation[2]);
    m_portrait->SetMeshVariant(0, 0, 0, 0);
}

void CCommandPanel::SetPortraitTooltip()
{
    if (!TooltipsOn() || PortraitOptions().portraitTooltip == 0 || m_portrait == nullptr)
        return;
    // An open tooltip stays as it is. UpdateFromSelection releases it beforehand when the object
    // changes, so what is open here belongs to the object still shown.
    if (m_portraitTooltip != nullptr && m_portraitTooltip->IsOpen() != 0)
        return;
    ReleasePortraitTooltip();
    CWStr text;
    GetObjectDisplayName(GetShownObject(), text);
    if (text.IsEmpty())
        return;
    auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    if (tip->Create(text, m_portrait, CTextWindow::MarkupFlag, nullptr, nullptr) == 0)
        return;
    m_portraitTooltip = tip.Get();
    // The local reference ends with this function, so the member takes one of its own, which
    // ReleasePortraitTooltip gives back. Without it the pointer could dangle after the portrait
    // drops the tooltip.
    m_portraitTooltip->AddRef();
}

void CCommandPanel::RecreateTooltips(int32_t all)
{
    if (all != 0)
    {
        for (SSlot& slot : m_slots)
        {
            if (slot.button != nullptr && slot.button->GetToolTip() != nullptr)
                slot.button->DropToolTip();
            // The new tooltip reuses the text stored in the slot; the text itself is not worked
            // out again here.
            AttachTooltip(slot);
        }
    }
    if (m_mode == PanelMode::Single || m_mode == PanelMode::Building)
        SetPortraitTooltip();
}

int32_t CCommandPanel::UpdateFromSelection(int32_t force)
{
    if (m_owner == nullptr)
        return 1;
    const std::vector<CGeneric*> selection =
        g_panelHooks.selectionCount != nullptr ? std::vector<CGeneric*>{} : LiveSelection();
    const int32_t count =
        g_panelHooks.selectionCount != nullptr ? g_panelHooks.selectionCount() : static_cast<int32_t>(selection.size());
    // Has to be read before the buttons are cleared, because their tooltips go with them;
    // ReopenTooltip uses it once the new buttons exist.
    const STooltipTriple reopen = OpenTooltipTriple();
    if (count <= 0)
    {
        m_shownObject = 0;
        HoldShown(nullptr);
        m_mode = PanelMode::Nothing;
        ShowPortrait(0);
        ReleasePortraitTooltip();
        ShowPageButtons(0);
        ClearButtons();
        return 1;
    }
    CGeneric* first = selection.empty() ? FirstObject() : selection.front();
    // The object serves as a mere identity to compare with the last one, so a hook may supply a
    // number that is no address.
    const uintptr_t object =
        g_panelHooks.selectedObject != nullptr ? g_panelHooks.selectedObject() : reinterpret_cast<uintptr_t>(first);
    bool own = false;
    if (g_panelHooks.selectionIsOwn != nullptr)
        own = g_panelHooks.selectionIsOwn();
    else if (first != nullptr && Local() != nullptr)
        own = first->GetPlayer() != nullptr && first->GetPlayer() == Local()->GetPlayer();
    bool building = false;
    if (g_panelHooks.selectionIsBuilding != nullptr)
        building = g_panelHooks.selectionIsBuilding();
    else if (first != nullptr)
        building = (first->GetClassId() & ClassIds::Building) == ClassIds::Building;

    if (count == 1)
    {
        // Nothing to do for the same single object, which keeps the buttons, the current page and
        // an open tooltip. A caller that knows the list or mode has changed passes force to get
        // past this.
        if (object == m_shownObject && m_mode != PanelMode::Group && force == 0)
            return 1;
        m_mode = building ? PanelMode::Building : PanelMode::Single;
        ShowPortrait(1);
        // Another object's name must not stay in the portrait's tooltip.
        if (object != m_shownObject)
            ReleasePortraitTooltip();
    }
    else
    {
        m_mode = PanelMode::Group;
        ShowPortrait(0);
        ReleasePortraitTooltip();
    }
    m_own = own;
    m_shownObject = object;
    // Must come before SetPortraitTooltip, which takes the name from the held object through
    // GetShownObject.
    HoldShown(first);
    if (m_mode == PanelMode::Group)
    {
        if (m_portrait != nullptr)
            m_portrait->ClearMeshes();
    }
    else
    {
        SetPortrait(first);
        SetPortraitTooltip();
    }
    // Objects of other players keep their portrait and name but offer no commands, so paging and
    // buttons are taken away.
    if (!own)
    {
        ShowPageButtons(0);
        ClearButtons();
        return 1;
    }
    // A rebuild starts at the first record; the page button states depend on the last record this
    // call lays out, so they are set after it.
    LayoutButtons(0);
    SetPageButtonStates();
    ReopenTooltip(reopen);
    return 1;
}

void CCommandPanel::ClearButtons()
{
    for (SSlot& slot : m_slots)
    {
        if (slot.count != nullptr)
            slot.count->Destroy();
        if (slot.button != nullptr)
            slot.button->Destroy();
    }
    for (CIfStatic* separator : m_separators)
        separator->Destroy();
    m_slots.clear();
    m_buttons.clear();
    m_separators.clear();
    // The production controls stand behind the grid on the same row, so they go whenever the grid
    // is cleared.
    ClearProduction();
}

void CCommandPanel::ClearProduction()
{
    if (m_progressText != nullptr)
        m_progressText->Destroy();
    if (m_production != nullptr)
        m_production->Destroy();
    if (m_productionSeparator != nullptr)
        m_productionSeparator->Destroy();
    // The pointers are reset so that a second call destroys nothing twice and RefreshProduction
    // can tell from m_production that no block is shown.
    m_progressText = nullptr;
    m_production = nullptr;
    m_productionSeparator = nullptr;
}

void CCommandPanel::LayoutProduction(int32_t x)
{
    CGeneric* shown = GetShownObject();
    if (m_owner == nullptr || !IsA(shown, ClassIds::Building))
        return;
    const int32_t upgrade = static_cast<CBuilding*>(shown)->GetUpdateId();
    // An update id of -1 means the building is not upgrading, and then no block is made.
    if (upgrade == -1)
        return;
    const SIfRect area = ToScreen(m_mode == PanelMode::Group ? m_areaB : m_areaA);
    // The height of the whole grid, which also serves as the side of the square button: 2 rows of
    // 48 with a gap of 4 give 48 * 2 + 4 = 100.
    const int32_t height = m_grid.rows * m_grid.cellHeight + (m_grid.rows - 1) * m_grid.gap;
    if (m_grid.separatorWidth > 0)
    {
        auto separator = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
        const SIfRect rect{x, area.top, x + m_grid.separatorWidth, area.top + height};
        if (separator->Create(CWStr(), ButtonStyle, rect, m_owner,
                              PanelId::FirstSeparator + static_cast<int32_t>(m_separators.size()),
                              GetStyleSet(SeparatorStyleSet)) != 0)
            m_productionSeparator = separator.Get();
        // The button moves right only when there is a separator to leave room for.
        x += m_grid.separatorWidth + m_grid.gap;
    }
    const SIfRect rect{x, area.top, x + height, area.top + height};
    auto button = CRefCountedPtr<CCommandAnimButton>::Adopted(new CCommandAnimButton);
    if (button->Create(ButtonStyle, rect, m_owner, PanelId::Production, nullptr) == 0)
        return;
    m_production = button.Get();
    {
        CGotMeshes got;
        const SPortraitView view = ProductionView();
        m_production->SetMeshEntries(TypeMeshes(upgrade, got), 0, PlayerNumberOf(shown), view.viewValue, view.offsetX,
                                     view.offsetY, view.viewB, view.viewC);
        m_production->SetRotation(view.rotation[0], view.rotation[1], view.rotation[2]);
    }
    if (TooltipsOn() && PanelTooltipsSwitch() != 0)
    {
        const CWStr text = GetTypeDisplayName(upgrade);
        if (!text.IsEmpty())
        {
            auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
            tip->Create(text, m_production, CTextWindow::MarkupFlag, nullptr, nullptr);
        }
    }
    // The progress text in the button's bottom right corner: the upgrade's total (10 until the production list
    // says more) less the progress made, which no production list has yet.
    const auto inset = static_cast<int32_t>(2 * PanelScale());
    const int32_t right = rect.right + inset;
    const int32_t bottom = rect.bottom - inset;
    const CIfStyleSet* look = StyleSetExists(ProgressStyleSet) ? GetStyleSet(ProgressStyleSet) : nullptr;
    // A style set with a fixed width also gives the height; otherwise the text takes half the
    // button's side both ways.
    const int32_t width = look != nullptr && look->FixedWidth() > 0 ? look->FixedWidth() : height / 2;
    const int32_t textHeight = look != nullptr && look->FixedWidth() > 0 ? look->FixedHeight() : height / 2;
    auto progress = CRefCountedPtr<CProgressText>::Adopted(new CProgressText);
    if (progress->Create(CWStr(), ProgressTextStyle, SIfRect{right - width, bottom - textHeight, right, bottom},
                         m_owner, PanelId::ProgressText,
                         look != nullptr ? GetStyleSet(ProgressStyleSet) : nullptr) != 0)
    {
        m_progressText = progress.Get();
        constexpr int32_t UnknownTotal = 10;
        m_progressText->SetProgress(UnknownTotal, UnknownTotal);
    }
    m_productionValue = 0;
}

void CCommandPanel::RefreshProduction()
{
    CGeneric* shown = GetShownObject();
    if (m_mode != PanelMode::Building || !IsA(shown, ClassIds::Building))
        return;
    const bool upgrade = static_cast<CBuilding*>(shown)->GetUpdateId() != -1;
    // The block's presence is compared with the building's upgrade state, so a rebuild happens
    // only when an upgrade starts or ends. Buildings of other players are left out, as laying out
    // here would give them command buttons.
    if ((m_production != nullptr) != upgrade && m_own)
    {
        // Starts at the current first record, so the player stays on the same page.
        LayoutButtons(m_firstRecord);
        SetPageButtonStates();
    }
}

CWStr CCommandPanel::TooltipText(const CCommandButton& record) const
{
    if (PanelTooltipsSwitch() == 0 || InterfaceOptions().interfaceTooltips == 0)
        return CWStr();
    // The description replaces the name only for a record marked as alternative that has one, so
    // an empty description does not cost the button its tooltip.
    CWStr text = record.Alternative() && !record.Description().IsEmpty() ? record.Description() : record.Name();
    if (text.IsEmpty())
        return text;
    // Wrapped before the shortcut lines are added, so those stay on lines of their own and are not
    // broken up.
    FitTextToWidth(text, m_tooltipWidth, TooltipStyleSet, -1, 1);
    if (record.HasShortcut() && ShortcutLinesSwitch() != 0)
    {
        const CWStr line = ShortcutLine(record.Command(), nullptr);
        if (!line.IsEmpty())
        {
            text += u"\n";
            text += line;
        }
    }
    const int32_t command = record.Command();
    if (command >= 50 && command <= 74)
    {
        const int32_t lastMagic = g_panelHooks.lastMagic != nullptr ? g_panelHooks.lastMagic() : -1;
        // The command of the last magic is its number plus 49: number 1 gives command 50 and 25
        // gives 74, the ends of the range tested above. That button also names the shortcut that
        // repeats the last magic. A negative number means there is none.
        if (lastMagic >= 0 && command == lastMagic + 49)
        {
            const CWStr line = ShortcutLine(LastMagicCommand, "translateLastMagicCommandPrefix");
            if (!line.IsEmpty())
            {
                text += u"\n";
                text += line;
            }
        }
    }
    return text;
}

void CCommandPanel::AttachTooltip(SSlot& slot)
{
    // An empty text is how TooltipText says that tooltips are off or the record has nothing to
    // say.
    if (slot.button == nullptr || slot.tooltip.IsEmpty())
        return;
    auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    tip->Create(slot.tooltip, slot.button, CTextWindow::MarkupFlag, nullptr, nullptr);
}

void CCommandPanel::ApplyState(SSlot& slot, const CCommandButton& record)
{
    if (slot.button == nullptr)
        return;
    // Being unavailable wins over being highlighted, but only if the style set can show it.
    // Otherwise the button stays enabled and may still be checked.
    if (record.Unavailable() && HasDisabledLook(slot.styleSet))
        slot.button->Enable(0);
    else if (record.Highlight())
        slot.button->SetCheck(1);
}

CIfButton* CCommandPanel::MakeButton(const SIfRect& rect, int32_t slot, int32_t styleSet, const CCommandButton& record)
{
    (void)record;
    // A command button can blink and keeps its tooltip while disabled.
    auto button = CRefCountedPtr<CIfButton>::Adopted(new CBlinkButton);
    const int32_t made =
        button->CreateEx(CWStr(), ButtonStyle, 0, rect, m_owner, PanelId::FirstButton + slot, GetStyleSet(styleSet));
    return made != 0 ? button.Get() : nullptr;
}

void CCommandPanel::LayoutButtons(int32_t first)
{
    m_firstRecord = first;
    ClearButtons();
    const CCommandButtonArray* list = List();
    if (list == nullptr || m_owner == nullptr)
    {
        m_lastRecord = -1;
        return;
    }
    // The member keeps cell sizes only; the area is filled into a copy, as it depends on the mode
    // and on where the owner window is now.
    SCommandGrid grid = m_grid;
    grid.area = ToScreen(m_mode == PanelMode::Group ? m_areaB : m_areaA);
    const SCommandPage page = LayoutCommandPage(*list, first, grid, Choice());
    for (const SPlacedCommand& placed : page.buttons)
    {
        const CCommandButton& record = (*list)[placed.record];
        SSlot slot;
        slot.record = placed.record;
        slot.styleSet = placed.styleSet;
        // The state as laid out is remembered so RefreshButtons can act on differences alone.
        slot.unavailable = record.Unavailable();
        slot.highlight = record.Highlight();
        slot.button = MakeButton(placed.rect, static_cast<int32_t>(m_slots.size()), placed.styleSet, record);
        ApplyState(slot, record);
        const int32_t command = record.Command();
        if ((command == 29 || command == 30 || command == 36) && record.UseCount() > 1)
        {
            // The count sits in the button's bottom right corner, inset by a 1024th of the screen's width.
            const float inset = static_cast<float>(GetInterfaceScreenWidth()) / 1024.0f;
            // Left and right insets round a half in opposite ways. A width of 1536 gives 1.5, so
            // near is 2 and far is 1; at 1280 the inset of 1.25 makes both 1.
            const auto near = static_cast<int32_t>(std::lround(inset));
            const auto far = static_cast<int32_t>(std::ceil(inset - 0.5f));
            const CIfStyleSet* countSet = StyleSetExists(CountStyleSet) ? GetStyleSet(CountStyleSet) : nullptr;
            const int32_t textHeight =
                FontLineHeight(countSet != nullptr ? GetStateFont(countSet->GetState(0)) : nullptr);
            SIfRect rect{placed.rect.left + near, 0, placed.rect.right - far, placed.rect.bottom - far};
            rect.top = rect.bottom - textHeight;
            CWStr format;
            TranslateOrEmpty(format, "translateRPGUseCountFormat");
            // The number is put in by replacing text, not by printf, so other percent signs in a
            // translation stay as written. "x%d" with a count of 3 becomes "x3"; a text without
            // "%d" gets the number at its end, and a missing translation shows the number alone.
            std::u16string pattern = format.IsEmpty() ? std::u16string(u"%d") : std::u16string(format.c_str());
            const std::string number = std::to_string(record.UseCount());
            const size_t at = pattern.find(u"%d");
            const std::u16string digits(number.begin(), number.end());
            if (at != std::u16string::npos)
                pattern.replace(at, 2, digits);
            else
                pattern += digits;
            auto text = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
            if (text->Create(CWStr(pattern.c_str()), CountTextStyle, rect, m_owner, NoId,
                             countSet != nullptr ? GetStyleSet(CountStyleSet) : nullptr) != 0)
                slot.count = text.Get();
        }
        slot.tooltip = TooltipText(record);
        AttachTooltip(slot);
        // A slot is stored even if its button could not be made, which keeps m_buttons, m_slots
        // and the button ids in step by index.
        m_buttons.push_back(slot.button);
        m_slots.push_back(std::move(slot));
    }
    for (const SIfRect& rect : page.separators)
    {
        auto separator = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
        if (separator->Create(CWStr(), ButtonStyle, rect, m_owner,
                              PanelId::FirstSeparator + static_cast<int32_t>(m_separators.size()),
                              GetStyleSet(SeparatorStyleSet)) != 0)
            m_separators.push_back(separator.Get());
    }
    // Known only after the page is laid out, and paging and the page button states both rely on
    // it.
    m_lastRecord = page.lastRecord;
    if (m_mode == PanelMode::Building)
        LayoutProduction(page.nextX);
}

void CCommandPanel::ShowPageButtons(int32_t show)
{
    for (CIfButton* page : {m_pageBack, m_pageForward})
    {
        if (page != nullptr)
            page->Show(show);
    }
}

void CCommandPanel::SetPageButtonStates()
{
    const CCommandButtonArray* list = List();
    const int32_t count = list != nullptr ? list->GetSize() : 0;
    const bool before = m_firstRecord > 0;
    const bool after = m_lastRecord < count - 1;
    // Both page buttons appear as soon as one direction has more, and the other is disabled. With
    // 20 records and a page of 0 to 11, forward is enabled and back is not; when the whole list
    // fits, both are hidden.
    ShowPageButtons(before || after ? 1 : 0);
    if (m_pageBack != nullptr)
        m_pageBack->Enable(before ? 1 : 0);
    if (m_pageForward != nullptr)
        m_pageForward->Enable(after ? 1 : 0);
}

void CCommandPanel::RefreshButtons()
{
    const CCommandButtonArray* list = List();
    if (list == nullptr || m_owner == nullptr)
        return;
    bool texts = false;
    const auto slots = static_cast<int32_t>(m_slots.size());
    for (int32_t k = 0; k < slots; ++k)
    {
        SSlot& slot = m_slots[static_cast<size_t>(k)];
        // The list may have shrunk since the layout, so a slot whose record is past the end waits
        // for the next rebuild.
        if (slot.styleSet < 0 || slot.record >= list->GetSize() || slot.button == nullptr)
            continue;
        const CCommandButton& record = (*list)[slot.record];
        if (record.Unavailable() != slot.unavailable)
        {
            slot.unavailable = record.Unavailable();
            if (HasDisabledLook(slot.styleSet))
            {
                // The check is taken off before the button is disabled, so it shows the plain
                // disabled look.
                if (slot.unavailable)
                    slot.button->SetCheck(0);
                slot.button->Enable(slot.unavailable ? 0 : 1);
            }
        }
        if (record.Highlight() != slot.highlight)
        {
            slot.highlight = record.Highlight();
            // An unavailable record does not get a check, though losing the highlight always
            // clears one.
            if (!slot.highlight || !record.Unavailable())
                slot.button->SetCheck(slot.highlight ? 1 : 0);
        }
        // The record may now ask for another picture. A button takes its style set at creation, so
        // a change means a new button in the same place and with the same id.
        const int32_t wanted = CommandRecordStyleSet(record, Choice());
        if (wanted >= 0 && wanted != slot.styleSet)
        {
            const SIfRect rect = slot.button->GetRect();
            slot.button->Destroy();
            slot.styleSet = wanted;
            slot.button = MakeButton(rect, k, wanted, record);
            // m_buttons holds the same pointer as the slot and would otherwise still point to the
            // destroyed button.
            m_buttons[static_cast<size_t>(k)] = slot.button;
            // The new button starts enabled and unchecked, so the record's state has to be applied
            // to it again.
            ApplyState(slot, record);
            slot.tooltip = TooltipText(record);
            texts = true;
        }
    }
    if (texts)
    {
        for (SSlot& slot : m_slots)
        {
            // Only buttons without a tooltip get one, so an open tooltip on a button that was not
            // replaced is left alone.
            if (slot.button != nullptr && slot.button->GetToolTip() == nullptr)
                AttachTooltip(slot);
        }
    }
}

void CCommandPanel::Step()
{
    // A hidden or detached panel does no work. The last seen state stays untouched, so changes
    // made meanwhile are noticed once stepping goes on.
    if (m_owner == nullptr || !m_visible)
        return;
    SSeen seen;
    if (g_panelHooks.selectionCount != nullptr)
        seen.count = g_panelHooks.selectionCount();
    const std::vector<CGeneric*> selection =
        g_panelHooks.selectionCount != nullptr ? std::vector<CGeneric*>{} : LiveSelection();
    if (g_panelHooks.selectionCount == nullptr)
        seen.count = static_cast<int32_t>(selection.size());
    seen.object = g_panelHooks.selectedObject != nullptr
                      ? g_panelHooks.selectedObject()
                      : reinterpret_cast<uintptr_t>(selection.empty() ? nullptr : selection.front());
    const CCommandButtonArray* list = List();
    seen.records = list != nullptr ? list->GetSize() : -1;
    seen.simple = Choice().simple;
    // Compares count, first object, number of records and mode. Changes inside a record do not
    // show here; RefreshButtons picks those up below.
    if (!(seen == m_seen))
    {
        // The same object with another list or mode is built anew too.
        const bool sameObject = seen.count == m_seen.count && seen.object == m_seen.object;
        m_seen = seen;
        // When a unit stays selected and its list grows from 8 to 9 records, sameObject is true
        // and force gets past the early exit. A new object needs no force, since its identity
        // already differs.
        UpdateFromSelection(sameObject ? 1 : 0);
    }
    RefreshButtons();
    RefreshProduction();
}

int32_t CCommandPanel::ExecuteRecord(int32_t record)
{
    const CCommandButtonArray* list = List();
    // Slots keep indexes from the last layout, so a click may name a record that a shorter list no
    // longer has; that press does nothing and gives 0.
    if (list == nullptr || record < 0 || record >= list->GetSize())
        return 0;
    if (g_panelHooks.press != nullptr)
        return g_panelHooks.press(record);
    CLocalPlayer* local = Local();
    return local != nullptr ? local->PressCommandButton((*list)[record], record, nullptr) : 0;
}

int32_t CCommandPanel::OnEvent(int32_t event, int32_t id, int32_t argument)
{
    // Relies on the order of the PanelMode values: a mode added between Single and Building would
    // count as showing a portrait.
    const bool showing = m_mode >= PanelMode::Single && m_mode <= PanelMode::Building;
    const auto centre = []()
    {
        if (g_panelHooks.centerOnSelection != nullptr)
            g_panelHooks.centerOnSelection();
        else if (CLocalPlayer* local = Local())
            local->JumpToSelection();
    };
    if (event == InitEvent)
        return 1;
    if (event == ClosedEvent)
    {
        // Forgetting the object keeps the panel from handing it out after the window has closed.
        m_shownObject = 0;
        HoldShown(nullptr);
        return 1;
    }
    if (event == RightButtonUpEvent)
    {
        // The position comes packed as two signed 16-bit halves, x low and y high, so coordinates
        // left of or above the origin stay negative. 0x0010FFF6 is x -10 and y 16.
        const int32_t x = static_cast<int16_t>(argument & 0xFFFF);
        const int32_t y = static_cast<int16_t>((static_cast<uint32_t>(argument) >> 16) & 0xFFFF);
        if (!showing || m_portrait == nullptr)
            return 0;
        const SIfRect& rect = m_portrait->GetRect();
        // Right and bottom edges lie outside. A click elsewhere returns 0, so it counts as not
        // handled here.
        if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
            return 0;
        centre();
        return 1;
    }
    if (event != ActivatedEvent)
        return 0;
    if (id == PanelId::Portrait)
    {
        if (showing)
            centre();
        return 1;
    }
    if (id == PanelId::Production)
    {
        const CCommandButtonArray* list = List();
        // The production button has no slot, so its command is looked up in the list and the first
        // match is run. The click counts as handled even if there is none.
        for (int32_t record = 0; list != nullptr && record < list->GetSize(); ++record)
        {
            if ((*list)[record].Command() == ProductionCommand)
            {
                ExecuteRecord(record);
                break;
            }
        }
        return 1;
    }
    if (id == PanelId::PageBack)
    {
        PageBack();
        return 1;
    }
    if (id == PanelId::PageForward)
    {
        PageForward();
        return 1;
    }
    // Undoes the numbering of MakeButton. An id below FirstButton gives a negative slot and fails
    // the test, as does one past the current page.
    const int32_t slot = id - PanelId::FirstButton;
    if (slot >= 0 && slot < static_cast<int32_t>(m_slots.size()))
    {
        // The slot's own record is used, not the slot number, since on later pages, or where
        // records take no button, the two differ.
        ExecuteRecord(m_slots[static_cast<size_t>(slot)].record);
        return 1;
    }
    return 0;
}

void CCommandPanel::PageBack()
{
    const CCommandButtonArray* list = List();
    if (list == nullptr || m_firstRecord <= 0)
        return;
    // The previous page's start is computed from the list rather than remembered, so it needs the
    // same rows and choice as the layout. An unchanged start means there is nothing to go back to,
    // and the buttons are left as they are.
    const int32_t first = PageBackFirst(*list, m_firstRecord, m_grid.rows, Choice());
    if (first == m_firstRecord)
        return;
    LayoutButtons(first);
    SetPageButtonStates();
}

void CCommandPanel::PageForward()
{
    const CCommandButtonArray* list = List();
    // Stops at the end of the list. With nothing laid out, the last record is -1 and an empty list
    // gives -1 as well, so nothing happens.
    if (list == nullptr || m_lastRecord >= list->GetSize() - 1)
        return;
    LayoutButtons(PageForwardFirst(*list, m_firstRecord, m_grid.rows, Choice()));
    SetPageButtonStates();
}

int32_t CCommandPanel::OnDragPage(int32_t x, int32_t y, uint32_t keyFlags, int32_t* heldX, int32_t* heldY)
{
    // Once neither of the two watched bits is held, the drag ends and its start and sum are
    // dropped, so the next press starts afresh. The result is -1 as long as no drag is under way.
    if ((keyFlags & (0x02u | 0x10u)) == 0)
    {
        m_drag = SDrag{};
        return -1;
    }
    if (!m_drag.active)
    {
        m_drag.active = true;
        m_drag.startX = x;
        m_drag.startY = y;
        return -1;
    }
    const int32_t dx = x - m_drag.startX;
    if (!m_drag.dragging)
    {
        const int32_t ax = std::abs(dx);
        const int32_t ay = std::abs(y - m_drag.startY);
        // An estimate of the distance without a square root: the longer side plus half the
        // shorter. On a screen 640 wide the limit is 5, so a move of 4 by 2 gives 4 + 1 = 5 and
        // starts the drag, while 3 by 2 does not.
        if (std::max(ax, ay) + std::min(ax, ay) / 2 < static_cast<int32_t>(5 * PanelScale()))
            return -1;
        m_drag.dragging = true;
    }
    m_drag.sum += dx;
    const CCommandButtonArray* list = List();
    const int32_t count = list != nullptr ? list->GetSize() : 0;
    // A page turns when the sum reaches a third of the cell height, 16 for cells of 48. At least 1
    // is required, so a tiny cell does not turn pages without movement.
    if (std::abs(m_drag.sum) >= std::max(m_grid.cellHeight / 3, 1))
    {
        const int32_t sum = m_drag.sum;
        // Starting again from zero makes the next page need the full distance, also when there was
        // no page to turn to.
        m_drag.sum = 0;
        // Dragging left goes forward and dragging right goes back.
        if (sum < 0 && m_lastRecord < count - 1)
            PageForward();
        else if (sum > 0 && m_firstRecord > 0)
            PageBack();
    }
    if (heldX != nullptr)
        *heldX = m_drag.startX;
    if (heldY != nullptr)
        *heldY = m_drag.startY;
    return 2;
}

CIfButton* CCommandPanel::GetRecordButton(int32_t record) const
{
    for (const SSlot& slot : m_slots)
    {
        if (slot.record == record)
            return slot.button;
    }
    // Null means that the record is not on the current page; a record that is there can give null
    // too if its button could not be made.
    return nullptr;
}

CIfButton* CCommandPanel::GetButton(int32_t slot) const
{
    return slot >= 0 && slot < static_cast<int32_t>(m_slots.size()) ? m_slots[static_cast<size_t>(slot)].button
                                                                    : nullptr;
}

const CWStr& CCommandPanel::GetTooltipText(int32_t slot) const
{
    static const CWStr none;
    // Gives a reference into the slots, valid only until the next layout clears them, or to a
    // lasting empty text for a slot that does not exist.
    return slot >= 0 && slot < static_cast<int32_t>(m_slots.size()) ? m_slots[static_cast<size_t>(slot)].tooltip : none;
}

CIfStatic* CCommandPanel::GetCountText(int32_t slot) const
{
    // Null also for a slot whose command shows no count, so callers have to check.
    return slot >= 0 && slot < static_cast<int32_t>(m_slots.size()) ? m_slots[static_cast<size_t>(slot)].count
                                                                    : nullptr;
}

CIfButton* CCommandPanel::GetPageButton(int32_t id) const
{
    return id == PanelId::PageBack ? m_pageBack : id == PanelId::PageForward ? m_pageForward : nullptr;
}

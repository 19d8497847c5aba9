// What a click does: the command of an action code at a cell or on an object, the selection change of a click on an
// own object, the cursor word that shows it beforehand, and the click effect drawn at the target.
#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "core/MathTables.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CBuilding.h"
#include "objects/CCommand.h"
#include "objects/CGhostObject.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/LocalPlayerTargets.h"
#include "ui/services/CInterfaceService.h"
#include "ui/services/CommandDesc.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MapVisibility.h"

#include <array>
#include <cstdlib>

namespace
{

// Per action code: the command of a click at a cell, of a click on an object, and the cursor shape.
struct ActionEntry
{
    uint16_t cell;
    uint16_t object;
    // The shape goes into the lowest byte of the word that CursorWord builds.
    uint8_t cursor;
};

// Marks a table entry that names no command of its own: both click handlers replace it with
// m_nPendingCommand and let FinishAndSend copy the pending parameter.
constexpr int32_t PendingCommand = 117;

// The position in the table is the action code, so entries can't be moved or removed without
// shifting every later code. Code 3, for example, is {7, 14, 10}: command 7 at a cell, command 14
// on an object, cursor shape 10. Codes 45 to 49 take the pending command.
constexpr std::array<ActionEntry, 51> Actions{{
    {2, 2, 4},     {2, 2, 25},     {2, 2, 4},    {7, 14, 10},   {2, 14, 16},   {2, 14, 16},   {7, 7, 10},
    {48, 48, 43},  {49, 49, 44},   {2, 100, 12}, {2, 101, 13},  {2, 102, 39},  {2, 12, 14},   {2, 106, 18},
    {2, 106, 21},  {2, 106, 20},   {2, 2, 22},   {107, 2, 8},   {2, 108, 9},   {2, 337, 26},  {2, 337, 26},
    {2, 336, 5},   {29, 29, 40},   {30, 30, 40}, {31, 31, 41},  {2, 52, 1},    {53, 53, 6},   {54, 54, 7},
    {2, 55, 11},   {56, 56, 15},   {57, 57, 38}, {58, 58, 17},  {59, 59, 23},  {60, 60, 24},  {61, 61, 45},
    {2, 62, 46},   {2, 63, 47},    {2, 64, 48},  {2, 65, 1},    {67, 67, 23},  {2, 69, 11},   {74, 74, 49},
    {2, 72, 50},   {2, 73, 14},    {332, 2, 10}, {117, 117, 4}, {117, 117, 4}, {117, 117, 4}, {117, 117, 4},
    {117, 117, 4}, {187, 187, 43},
}};

const ActionEntry& ActionOf(int32_t code)
{
    // A code outside the table is read as code 1, whose cursor 25 is also the answer when there is
    // no player.
    return Actions[static_cast<size_t>(code >= 0 && code < static_cast<int32_t>(Actions.size()) ? code : 1)];
}

// Commands whose target lies on a map level.
constexpr uint8_t SurfaceLevel = 0x1;

bool DescriptionAdmits(const CommandDesc* desc, int32_t level)
{
    // Level 0 tests bit 0x1 and any other level bit 0x2. A command without a description is
    // refused on both.
    return desc != nullptr && (desc->levels & (SurfaceLevel << (level != 0 ? 1 : 0))) != 0;
}

int32_t ClickEffectOf(int32_t command)
{
    // Commands 7 and 14 share one effect, 12 and 13 another, and the rest fall to 35. Effect 32
    // isn't chosen here: the selection branch of DefaultCommandOnObject starts it directly.
    if (command == 7 || command == 14)
        return 33;
    if (command == 12 || command == 13)
        return 34;
    return 35;
}

bool ButtonsSwapped()
{
    // In the editor state the swap setting is ignored, so the buttons keep their plain meaning
    // there.
    return g_nGameState.load() != GameStateEditor && InterfaceService().AreMouseButtonsSwapped();
}

int32_t LevelFlag()
{
    // Any nonzero shown level becomes 1, so the result can be used directly as the level of a cell
    // lookup.
    return InterfaceService().GetShownLevel() != 0 ? 1 : 0;
}

bool HasClass(const CGeneric* object, uint32_t id)
{
    return IsA(object->GetClassId(), id);
}

int32_t PassiveKind(const CGeneric* object)
{
    const CParRecord* record = object->GetTypeRecord();
    // The kind is the low four bits, 0 to 15. An object without a type record gives 0, which is
    // outside the kinds tested below (1 to 4, 9 and 10).
    return record != nullptr ? record->GetInt(CPassive::FieldPassiveKind) & 0xF : 0;
}

bool IsNotClickable(const CGeneric* object)
{
    const CParRecord* record = object->GetTypeRecord();
    // An object without a type record counts as clickable.
    return record != nullptr && (static_cast<uint32_t>(record->GetInt(TargetTypeFields::TargetFlags)) &
                                 TargetTypeFields::FlagNotClickable) != 0;
}

bool IsSelectedObject(CGeneric* object)
{
    auto* active = dynamic_cast<CActive*>(object);
    return active != nullptr && active->IsSelected() != 0;
}

void SetHeld(CGeneric*& field, CGeneric* object)
{
    // The new reference is taken before the old one is released, so storing the object already
    // held can't destroy it on the way. The field is also switched before the release, so code run
    // by that release already finds the new value. Passing null just clears the field.
    if (object != nullptr)
        object->AddRef();
    CGeneric* old = field;
    field = object;
    if (old != nullptr)
        old->Release();
}

// Whether the controller may command what a click commands: the target object alone when one is set, else the
// first live selected object (one without an owner passes).
bool CommandsAreOwn(CLocalPlayer& controller)
{
    const CPlayer* own = controller.m_pPlayer;
    if (controller.m_pTargetObject != nullptr)
    {
        const CPlayer* owner = controller.m_pTargetObject->GetPlayer();
        // A target without an owner is refused, while an ownerless selected object passes below.
        // Equality of the Iff values decides, not identity of the player objects.
        return owner != nullptr && own != nullptr && owner->GetIff() == own->GetIff();
    }
    CSelectionList*& slot = controller.m_apSelection[static_cast<size_t>(controller.m_nWorld)];
    // The slot is bound by reference and tested only after this call, so the test sees whatever
    // the call leaves in it. An empty selection then passes.
    FirstSelected(slot);
    if (slot == nullptr)
        return true;
    const CPlayer* owner = (*slot)[0]->GetPlayer();
    return owner == nullptr || (own != nullptr && owner->GetIff() == own->GetIff());
}

void StartClickEffect(CLocalPlayer& controller, int32_t effect)
{
    controller.m_nClickEffect = effect;
    // GetClickEffectAge measures from this tick, so it has to be set together with the effect.
    controller.m_nClickEffectTick = static_cast<int32_t>(g_nAnimationCounter.load());
    RenderHooks().StartCursorEffect(effect);
}

// Fills in what every click command carries and sends it; the caller's reference goes. The pending parameter goes
// with the pending command only: a default command keeps its own parameter.
void FinishAndSend(CLocalPlayer& controller, CCommand* command, const CommandDesc* desc, bool pending)
{
    // Outside a net game, sending command 7 also restarts the button counter.
    if (command->m_nCom == 7 && IsNetGame() == 0)
        controller.m_nButtonsCounter = 0;
    if (command->m_nCom == 74)
        command->m_pos2.x = controller.m_nPreviewAngle;
    // The description's argument kind decides where the pending parameter goes: kind 5 into
    // m_dwParam, kind 6 into m_dwObjID. Other kinds leave the command as the caller filled it.
    if (pending && desc != nullptr && desc->argumentKind == 5)
        command->m_dwParam = static_cast<uint32_t>(controller.m_nPendingParam);
    else if (pending && desc != nullptr && desc->argumentKind == 6)
        command->m_dwObjID = controller.m_nPendingParam;
    StartClickEffect(controller, ClickEffectOf(command->m_nCom));
    // The object passed along is the controller's own target object, on whose behalf the command
    // goes out, not the object that was clicked; that one is already in the command.
    controller.IssueCommand(command, controller.m_pTargetObject);
    // Callers must not touch the command after this function returns, since their reference ends
    // here.
    command->Release();
}

CByte3 CellOf(const CShort3& at)
{
    return CByte3(static_cast<uint8_t>(at.GetCellX()), static_cast<uint8_t>(at.GetCellY()),
                  static_cast<uint8_t>(at.GetLevel()));
}

bool IsLongUnit(CMoveable* unit)
{
    // The footprint depends on the heading, and its low 16 bits are taken as a mask of cells.
    // Clearing the lowest set bit leaves something only when two or more are set: 0x0010 gives 0,
    // a single cell, while 0x0030 leaves 0x0020, a long unit.
    const uint32_t cells = unit->GetFootprint(unit->GetDirection().x) & 0xFFFF;
    return (cells & (cells - 1)) != 0;
}

// One step per eighth of a turn, or 32 heading units, starting at y - 1 and turning through x + 1.
// Heading 64 is therefore index 2, the offset (1, 0).
constexpr int32_t NeighbourOffsets[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

int32_t Signed8(int32_t value)
{
    // Wraps a difference of headings into -128 to 127, so that headings on both sides of zero
    // compare as close: 250 - 10 = 240 becomes -16.
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// What the cursor may rest on: buildings, passive and 0x80111 objects, ghosts the mouse may pick, and units that are
// not flying by.
bool IsHoverable(CMapObject* object)
{
    // Ghosts are tested first, so their pickable flag alone decides and the class tests below
    // don't apply to them.
    if (auto* ghost = dynamic_cast<CGhostObject*>(object))
        return (ghost->GetGhostFlags() & CGhostObject::GhostPickable) != 0;
    if (dynamic_cast<CMoveable*>(object) != nullptr)
        return !targets::IsBusyFlyer(object);
    return HasClass(object, ClassIds::Building) || HasClass(object, ClassIds::C80111) ||
           HasClass(object, ClassIds::Passive);
}

// A ghost of a passage or a walkway piece stands for its object when a unit is told to go there. Null when the
// object is gone.
CGeneric* ResolveGhost(CGeneric* object)
{
    auto* ghost = dynamic_cast<CGhostObject*>(object);
    if (ghost == nullptr)
        return object;
    const int32_t kind = ghost->GetSeenTargetKind();
    // Ghosts of any other kind stay the target themselves, so only these two kinds can yield null.
    return kind == 55 || kind == 56 ? ghost->FindOriginal() : object;
}

// A click that trades: the one selected unit, a character whose life is not limited, takes the trading character
// clicked as its partner; the trade screen opens instead of a command going out.
bool OpensTrade(CLocalPlayer& controller, CGeneric* object)
{
    // Each failed test returns false without side effects, and the caller then goes on to send the
    // ordinary command.
    if (!targets::PassesTradeTest(object))
        return false;
    const std::vector<CGeneric*> live = controller.GetSelection(controller.m_nWorld);
    auto* character = live.size() == 1 ? dynamic_cast<CRPGUnit*>(live[0]) : nullptr;
    if (character == nullptr || character->HasLimitedLife() != 0 || character->AcceptsTradePartner(object) == 0)
        return false;
    controller.ShowTradeDialog(character, object);
    return true;
}

// The cursor shape of the action code with its overlays stacked into the next free bytes, and the click effect.
// Taking a holder shows another shape where Shift would lay one into the holder at the cell (x, y); the range of
// a magic command is measured at rangeCell.
uint32_t CursorWord(CLocalPlayer& controller, int32_t code, int32_t x, int32_t y, const CShort3& rangeCell)
{
    // Byte 0 holds the shape, bytes 1 and 2 up to two overlays, and byte 3 the click effect. Code
    // 3 with two units selected, formation 2, effect 33 and no record mode gives 10, 27 << 8 and
    // 33 << 24, that is 0x21001B0A.
    uint32_t word = ActionOf(code).cursor;
    // Code 24 stands for command 31, which DefaultCommandAtCell turns into 32 under the same
    // holder test, so the cursor and the click agree.
    if (code == 24 && targets::IsFillable(FindArtefactHolderAt(x, y, LevelFlag())))
        word = 42;
    if (code == 43)
        word = controller.GetMagicCursor() & 0xFF;
    int32_t shift = 8;
    const auto overlay = [&](uint32_t shape)
    {
        // Only shifts 8 and 16 are accepted. A third overlay is dropped, as it would run into the
        // top byte that belongs to the click effect.
        if (shift <= 16)
        {
            word |= shape << shift;
            shift += 8;
        }
    };
    // A building set as target object takes the place of the selection here: neither the record
    // mode nor the formation overlay is shown for it.
    if (controller.m_pTargetObject != nullptr && HasClass(controller.m_pTargetObject, ClassIds::Building))
        overlay(29);
    else
    {
        if (controller.m_nRecordMode != 0)
            overlay(28);
        const std::vector<CGeneric*> live = controller.GetSelection(controller.m_nWorld);
        if (live.size() == 1 && HasClass(live[0], ClassIds::Building))
            overlay(29);
        else if (live.size() >= 2 && code == 3)
            overlay(controller.m_nFormation == 3 ? 19 : controller.m_nFormation == 2 ? 27 : 30);
    }
    // These codes stand for commands 53, 56, 57, 58 and 74. The call comes after the other
    // overlays because it carries on from the current word and shift.
    if (code == 26 || code == 29 || code == 30 || code == 31 || code == 41)
        controller.AddRangeOverlay(code, rangeCell.x, rangeCell.y, rangeCell.z, word, shift);
    return word | (static_cast<uint32_t>(controller.m_nClickEffect & 0xFF) << 24);
}

} // namespace

void CLocalPlayer::IssueCommand(CCommand* command, CGeneric* targetObject)
{
    SendCommand(command, targetObject);
}

int32_t CLocalPlayer::GetClickEffectAge()
{
    // The subtraction is unsigned, so the age stays right when the counter wraps: a start at
    // 0xFFFFFFFE read at 3 gives 5.
    return static_cast<int32_t>(g_nAnimationCounter.load() - static_cast<uint32_t>(m_nClickEffectTick));
}

void CLocalPlayer::ClearClickEffect(int32_t effect)
{
    // The caller names the effect it wants to end, so a newer one started in the meantime stays.
    if (m_nClickEffect == effect)
        m_nClickEffect = 0;
}

void CLocalPlayer::DefaultCommandAtCell(int32_t x, int32_t y, int32_t button)
{
    if (m_pPlayer == nullptr)
        return;
    const int32_t code = ClassifyCell(x, y);
    // Codes 0 to 2 send nothing at a cell. Code 2 means selecting, which needs an object and is
    // handled in DefaultCommandOnObject.
    if (code <= 2)
        return;
    // With swapped buttons, button 1 commands only while a mouse mode is on; otherwise it is left
    // to selecting.
    if (ButtonsSwapped() && button == 1 && m_nMouseMode == 0)
        return;
    if (!CommandsAreOwn(*this))
        return;
    int32_t number = ActionOf(code).cell;
    // Remembered before the number is replaced, because FinishAndSend must still know that the
    // command came from the pending mode.
    const bool pending = number == PendingCommand;
    if (pending)
        number = m_nPendingCommand;
    if (number == NoCommand)
        return;
    const int32_t level = LevelFlag();
    // The level is checked for the number as chosen so far; the changes to 12 and 32 below aren't
    // checked again.
    if (!DescriptionAdmits(FindCommandDesc(number), level))
        return;
    CRefPtr<CMapObject> found;
    // Command 13 at a cell becomes 12 when the filtered lookup finds an object there, and that
    // object becomes the target.
    if (number == 13 && IsCellInside(x, y) && GetObjectInCellFiltered(x, y, level, found, nullptr) != 0)
        number = 12;
    if (number == 31 && targets::IsFillable(FindArtefactHolderAt(x, y, level)))
        number = 32;
    // The pool may be exhausted: then nothing is sent and nothing changes.
    auto* command = new CCommand(static_cast<uint16_t>(number));
    if (command == nullptr)
        return;
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(level));
    command->SetTarget(number == 12 ? found.Get() : nullptr);
    if (number == 7)
        command->m_dwParam = m_nFormation;
    // The description is looked up again because the number may have changed since the level
    // check.
    FinishAndSend(*this, command, FindCommandDesc(number), pending);
}

void CLocalPlayer::DefaultCommandOnObject(CGeneric* object, int32_t button)
{
    // The caller's reference is taken over here and released on every return path, so this has to
    // stay ahead of the first return. It also keeps the object alive for the position reference
    // used further down.
    const CRefPtr<CGeneric> held = CRefPtr<CGeneric>::Adopted(object);
    if (m_pPlayer == nullptr || object == nullptr)
        return;
    const int32_t code = ClassifyObject(object);
    if (code == 0 || code == 1)
        return;
    const bool swapped = ButtonsSwapped();
    if (code == 2)
    {
        // With swapped buttons only button 1 selects, the counterpart of the test below that keeps
        // this button from commanding outside a mouse mode.
        if (swapped && button != 1)
            return;
        const uint32_t placed = CGeneric::FlagActive | CGeneric::FlagPlaced;
        // Only a CActive that carries both flags can be selected, so the comparison is with the
        // whole mask and not just for a nonzero result.
        if (dynamic_cast<CActive*>(object) == nullptr || (object->GetFlags() & placed) != placed ||
            IsNotClickable(object))
            return;
        EndMode(0);
        // Read before the selection changes, since both the Alt branch and the assembly button
        // below need the earlier state.
        const bool wasSelected = IsSelectedObject(object);
        // Ctrl or Shift only adds: an object already selected stays so and no effect starts. Alt
        // takes a selected object out, and a click without these keys makes the object the whole
        // selection.
        if (InterfaceService().IsCtrlOrShiftDown())
        {
            if (!wasSelected)
            {
                StartClickEffect(*this, 32);
                if (m_bDeferSelection != 0)
                    AddSelectedQuiet(object, 1);
                else
                    AddToSelection(object, 1, m_nWorld);
            }
        }
        else if (!InterfaceService().IsAltDown())
        {
            StartClickEffect(*this, 32);
            Deselect(nullptr);
            AddSelectedQuiet(object, 1);
        }
        else if (wasSelected)
        {
            StartClickEffect(*this, 32);
            Deselect(object);
        }
        OnSelectionChanged(1, 0, 0);
        ChoosePanelTab();
        // Clicking an own building that was already selected before this click also presses its
        // assembly button.
        if (wasSelected && HasClass(object, ClassIds::Building) && object->GetPlayer() == m_pPlayer)
            PressAssemblyButton();
        return;
    }
    if (swapped && button == 1 && m_nMouseMode == 0)
        return;
    if (!CommandsAreOwn(*this))
        return;
    const CShort3& at = object->GetPosition();
    CByte3 position = CellOf(at);
    int32_t number = ActionOf(code).object;
    const bool pending = number == PendingCommand;
    if (pending)
        number = m_nPendingCommand;
    // Tested after the pending number is resolved, so a trade chosen through a mode opens the
    // screen as well. When it doesn't open, the command goes on as usual.
    if (number == TradeWithCommand && OpensTrade(*this, object))
        return;
    if (number == NoCommand)
        return;
    // Tests only FlagActive, whereas selecting above also needs FlagPlaced. Command 14 on an
    // object without it turns into 7 to the object's cell.
    const bool placed = (object->GetFlags() & CGeneric::FlagActive) != 0;
    if (number == 14 && !placed)
        number = 7;
    // The level is that of the object's own cell, not the level the interface shows.
    if (!DescriptionAdmits(FindCommandDesc(number), position.z))
        return;
    CGeneric* target = object;
    bool noFormation = false;
    float cursorX = 0;
    float cursorY = 0;
    const bool cursor = InterfaceService().GetCursorCell(cursorX, cursorY);
    const auto cx = static_cast<int32_t>(cursorX);
    const auto cy = static_cast<int32_t>(cursorY);
    const bool cursorInside = cursor && IsCellInside(cx, cy);
    // The cell under the cursor when the object there is the target, else the fallback.
    const auto cursorCell = [&](const CByte3& fallback)
    {
        CRefPtr<CMapObject> there;
        // The target is captured by reference, so after ResolveGhost the object under the cursor
        // is compared with the original and not with its ghost.
        if (cursorInside && GetObjectInCell(cx, cy, fallback.z, there, nullptr) != 0 && there.Get() == target)
            return CByte3(static_cast<uint8_t>(cx), static_cast<uint8_t>(cy), fallback.z);
        return fallback;
    };
    if (number == 14 || number == 31)
    {
        // A lost original changes the two commands differently: 14 becomes a plain 7 to a cell,
        // while 31 keeps the ghost as its target.
        target = ResolveGhost(object);
        if (target == nullptr && number == 14)
        {
            // The place the ghost stood for is gone: the units go to the clicked cell.
            if (cursorInside)
                position = CByte3(static_cast<uint8_t>(cx), static_cast<uint8_t>(cy), position.z);
            number = 7;
            noFormation = true;
        }
        else if (target == nullptr)
            target = object;
    }
    const bool passive = target != nullptr && HasClass(target, ClassIds::Passive);
    const int32_t kind = passive ? PassiveKind(target) : 0;
    // Passages and teleports are entered; units walk onto every other passive object.
    const bool entered = passive && HasClass(target, ClassIds::C1040211) && kind != 9 && kind != 10 &&
                         !(kind >= 1 && kind <= 4);
    // A passive object of kind 9, for instance, isn't entered: command 14 turns into 7 to its
    // cell, with no target and formation 0.
    if (number == 14 && passive && !entered)
    {
        // Walkway pieces: the cell under the cursor when it is the piece's, else the piece's cell.
        if (kind >= 1 && kind <= 4)
            position = cursorCell(position);
        number = 7;
        target = nullptr;
        noFormation = true;
    }
    if (number == 31 && passive && kind >= 1 && kind <= 4)
        position = cursorCell(position);
    // This has to follow the cursor-cell choice above, since the holder is looked up at the final
    // position.
    if (number == 31 && targets::IsFillable(FindArtefactHolderAt(position.x, position.y, position.z)))
        number = 32;
    // Code 6 aims one cell ahead of the object along its heading, with 256 units to a cell. From x
    // 2688 in cell 10 at heading 64, a quarter turn, the sum is 2944, which divides to cell 11.
    if (number == 7 && code == 6)
    {
        const int32_t heading = object->GetDirection().x;
        const auto aheadX = static_cast<int32_t>(at.GetUX() + 256.0f * SinTable[heading]) / 256;
        const auto aheadY = static_cast<int32_t>(at.GetUY() - 256.0f * CosTable[heading]) / 256;
        position = CByte3(static_cast<uint8_t>(aheadX), static_cast<uint8_t>(aheadY), position.z);
        target = nullptr;
        noFormation = true;
    }
    auto* command = new CCommand(static_cast<uint16_t>(number));
    if (command == nullptr)
        return;
    command->m_pos1 = position;
    command->SetTarget(target);
    if (number == 7)
        command->m_dwParam = noFormation ? 0 : m_nFormation;
    // The parameter is 1 only for code 5 on an own CActive, judged by the clicked object even when
    // a ghost was resolved to another target. In all other cases it is 0.
    if (number == 14)
        command->m_dwParam = code == 5 && dynamic_cast<CActive*>(object) != nullptr && object->GetPlayer() == m_pPlayer;
    FinishAndSend(*this, command, FindCommandDesc(number), pending);
}

uint32_t CLocalPlayer::GetCursorAtCell(int32_t x, int32_t y)
{
    if (m_pPlayer == nullptr)
        return 25;
    // Dropped first, so a cursor over bare ground leaves no hover object behind; GetCursorAtObject
    // sets it again when something is found.
    SetHeld(m_pHoverObject, nullptr);
    const CInt4 playable = GetPlayableRect();
    const int32_t level = LevelFlag();
    const uint16_t bit = m_pPlayer->GetIff();
    const bool hovering = (InterfaceService().GetInterfaceFlags() & 0x4000) == 0;
    // The playable edges are inclusive. Where the player's bit is set in the hidden mask, no
    // object is looked up and the cell answers as ground.
    if (hovering && x >= playable.left && x <= playable.right && y >= playable.top && y <= playable.bottom &&
        (GetHiddenMask(x, y, level) & bit) == 0)
    {
        CRefPtr<CMapObject> found;
        // A unit in the cell itself goes first; the surroundings are searched only when there is
        // none.
        if (GetMovingUnitInCell(x, y, level, found) == 0)
            FindUnitAroundCell(x, y, level, found);
        CMapObject* object = found.Get();
        // What the player no longer sees answers through the ghost it keeps of it.
        if (object != nullptr && object->IsSeenBy(bit) == 0)
            object = FindGhostOf(object, bit);
        if (object != nullptr && IsHoverable(object))
            return GetCursorAtObject(object, 1);
        CRefPtr<CMapObject> cellObject;
        // Cells of type 5 are looked up only on level 0, and their object counts only while the
        // player sees it, without a ghost to stand in.
        if (level == 0 && (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask) == 5 &&
            GetObjectInCellOfType5(x, y, 0, cellObject) != 0 && cellObject.Get()->IsSeenBy(bit) != 0)
            return GetCursorAtObject(cellObject.Get(), 1);
    }
    const int32_t code = ClassifyCell(x, y);
    // Over open ground no description is pending.
    HideDescriptionTooltip();
    if (InterfaceService().GetUserOption(CInterfaceService::OptionCursorObjectTooltips) != 0)
        UpdateCursorObjectTooltip(x, y, level);
    return CursorWord(*this, code, x, y,
                      CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level)));
}

uint32_t CLocalPlayer::GetCursorAtObject(CGeneric* object, int32_t resetTooltip)
{
    if (m_pPlayer == nullptr)
        return 25;
    if (object == nullptr)
        return 25;
    // Only the tooltip of a different object is hidden; one that already describes this object
    // stays up.
    if (resetTooltip != 0 && m_pDescriptionObject != nullptr && m_pDescriptionObject != object)
        HideDescriptionTooltip();
    // A gateway artefact answers for the free cell under the cursor as for that cell.
    float fx = 0;
    float fy = 0;
    if (HasClass(object, ClassIds::C1040211) && (PassiveKind(object) == 9 || PassiveKind(object) == 10) &&
        InterfaceService().GetCursorCell(fx, fy))
    {
        const auto x = static_cast<int32_t>(fx);
        const auto y = static_cast<int32_t>(fy);
        const int32_t level = object->GetPosition().GetLevel();
        // The level is checked before the occupancy call, which relies on it being within the
        // layers.
        if (IsCellInside(x, y) && level < CCellLayers::Levels &&
            CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level) == 0)
            return GetCursorAtCell(x, y);
    }
    if ((InterfaceService().GetInterfaceFlags() & 0x4000) == 0)
        SetHeld(m_pHoverObject, object);
    if (!InterfaceService().GetCursorCell(fx, fy))
        fx = fy = -1;
    const int32_t code = ClassifyObject(object);
    const CShort3& at = object->GetPosition();
    if (InterfaceService().GetUserOption(CInterfaceService::OptionCursorObjectTooltips) != 0)
    {
        UpdateDescriptionTooltip(object);
        const int32_t kind = HasClass(object, ClassIds::Passive) ? PassiveKind(object) : 0;
        // Kinds 1 to 4 also get the tooltip of their cell, as ground does in GetCursorAtCell.
        if (kind >= 1 && kind <= 4)
            UpdateCursorObjectTooltip(at.GetCellX(), at.GetCellY(), at.GetLevel());
    }
    // The range overlay is measured at the object's cell.
    return CursorWord(*this, code, static_cast<int32_t>(fx), static_cast<int32_t>(fy),
                      CShort3(static_cast<int16_t>(at.GetCellX()), static_cast<int16_t>(at.GetCellY()),
                              static_cast<int16_t>(at.GetLevel())));
}

CGeneric* CLocalPlayer::FindTargetNearCell(int32_t x, int32_t y, int32_t level)
{
    CW* world = GetWorld();
    if (m_pPlayer == nullptr || world == nullptr)
        return nullptr;
    // The search below reaches up to two cells away, and this margin keeps it inside the map: with
    // a left edge of 0, x starts at 3 and the lowest column looked at is 1.
    if (x < world->m_rect.left + 3 || x > world->m_rect.right - 4 || y < world->m_rect.top + 3 ||
        y > world->m_rect.bottom - 4)
        return nullptr;
    // A long unit standing in the cell that the selection would attack, and its heading.
    const auto candidate = [&](int32_t cx, int32_t cy, int32_t& heading) -> CGeneric*
    {
        CRefPtr<CMapObject> found;
        if (GetMovingUnitInCell(cx, cy, level, found) == 0)
            return nullptr;
        auto* unit = dynamic_cast<CMoveable*>(found.Get());
        // Only units of more than one cell count, and only when the current selection would get
        // code 12, the attack, on them.
        if (unit == nullptr || !IsLongUnit(unit) || ClassifyObject(unit) != 12)
            return nullptr;
        heading = unit->GetDirection().x;
        // The grid holds the unit: it outlives this reference.
        return unit;
    };
    int32_t heading = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
    {
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            CGeneric* unit = candidate(x + dx, y + dy, heading);
            if (unit == nullptr)
                continue;
            // The centre cell has no direction of its own, so 64 is used for it.
            const int32_t direction = dx == 0 && dy == 0 ? 64 : DirectionAngle(dx, dy);
            // The unit is taken when its heading lies within 32 of the direction, an eighth of a
            // turn to either side. The wrap matters here: direction 0 and heading 240 differ by
            // 16.
            if (std::abs(Signed8(direction - heading)) <= 32)
                return unit;
        }
    }
    CCameraView camera;
    const int32_t view = RenderHooks().GetCameraView(-1, camera) ? camera.heading : 0;
    const int32_t rest = view % 32;
    // Rounds the camera heading to an eighth of a turn, going up from a remainder of 15: 46 gives
    // 32, 47 gives 64, and 250 wraps to 0.
    const int32_t c = (view - rest + (rest > 14 ? 32 : 0)) & 0xFF;
    const int32_t d = c - 128;
    // The step opposite to the rounded heading: c = 0 gives index 4, the offset (0, 1).
    const int32_t* ahead = NeighbourOffsets[((c + 128) & 0xFF) / 32];
    const int32_t px = x + ahead[0];
    const int32_t py = y + ahead[1];
    // sense +1 tests |d - heading + 64|, -1 |d - heading - 64|, 0 either.
    const auto test = [&](int32_t cx, int32_t cy, int32_t sense) -> CGeneric*
    {
        CGeneric* unit = candidate(cx, cy, heading);
        if (unit == nullptr)
            return nullptr;
        const bool plus = std::abs(Signed8(d - heading + 64)) <= 32;
        const bool minus = std::abs(Signed8(d - heading - 64)) <= 32;
        if ((sense >= 0 && plus) || (sense <= 0 && minus))
            return unit;
        return nullptr;
    };
    if (CGeneric* unit = test(px, py, 0))
        return unit;
    // Along an axis the one cell is enough; only the four diagonal views go on to the side cells.
    if (c % 64 == 0)
        return nullptr;
    // With c = 32, the index is 1 and the cell ahead is (-1, 1). The cells then tested, relative
    // to (x, y), are (-1, 0), (0, 1), (-2, 0) and (0, 2), the nearer pair first.
    const int32_t index = c / 32;
    const int32_t* a = NeighbourOffsets[(index + 5) % 8];
    const int32_t* b = NeighbourOffsets[(index + 3) % 8];
    const int32_t* e = NeighbourOffsets[(index + 6) % 8];
    const int32_t* f = NeighbourOffsets[(index + 2) % 8];
    if (CGeneric* unit = test(x + a[0], y + a[1], 1))
        return unit;
    if (CGeneric* unit = test(x + b[0], y + b[1], -1))
        return unit;
    if (CGeneric* unit = test(px + e[0], py + e[1], 1))
        return unit;
    return test(px + f[0], py + f[1], -1);
}

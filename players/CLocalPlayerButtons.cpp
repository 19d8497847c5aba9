// The command buttons of the selection: the list the command panel shows, built from the selected objects and the
// controller's own buttons, kept up to date while the selection stays, and what pressing a button does.
#include "app/state/GameFlowValues.h"
#include "core/Translation.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "ui/services/CommandDesc.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace
{

using W = CCommandButton;

// Bit in an object's GetButtonChanges. When the object found by RefreshCommandButtons has it set,
// the whole list is built anew; other changes only patch the look of the buttons already shown.
constexpr uint32_t ChangedCommands = 0x100;
// This bit and the next are read from the unit's GetFlags and become the check mark of the skills
// and inventory buttons.
constexpr uint32_t SkillsShown = 0x10000;
constexpr uint32_t InventoryShown = 0x20000;
constexpr int32_t StopCommand = 15;
constexpr int32_t SkillsButton = 193;
constexpr int32_t InventoryButton = 194;
constexpr int32_t FormationButton = 196;
constexpr int32_t RotateButton = 191;
constexpr int32_t RotateHiddenButton = 192;
constexpr int32_t GiveUnitsButton = 212;
constexpr int32_t AssemblyPointCommand = 332;
constexpr int32_t AssemblyPointButton = 215;
// Both ends belong to the range. HandleKey and PressCommandButton hand numbers from 191 to 325 to
// DoInterfaceCommand first, which covers the controller's own buttons (191 to 215), while 15, 21
// and 332 fall outside and take the ordinary path.
constexpr int32_t FirstInterfaceCommand = 191;
constexpr int32_t LastInterfaceCommand = 325;
// Its key also switches the automatic use of the tab screen's selected item.
constexpr int32_t HoldPositionCommand = 21;
// The mission's flag that forbids giving units away.
constexpr int32_t NoGivingFlag = 4;
// The assistant's hint on recording command lists.
constexpr int32_t RecordCommandHint = 10;

// Button texts are translated once and kept for the run.
const CWStr& Text(const char* key)
{
    struct Entry
    {
        const char* key;
        CWStr text;
    };
    // Entries keep the key's pointer, not its characters, so keys must live as long as the
    // program, as string literals do. The returned reference points into this vector and is good
    // only until a new key is added, since growth may move the entries; callers copy the text at
    // once.
    static std::vector<Entry> cache;
    for (const Entry& entry : cache)
    {
        // Compares the characters rather than the pointers, so equal keys written in different
        // places share one entry.
        if (std::string_view(entry.key) == key)
            return entry.text;
    }
    cache.push_back({key, CWStr(Translate(key))});
    return cache.back().text;
}

// Fills a button for the controller itself, with the same text in all four text fields. The
// checked, state and hidden words are not set here, so a caller that needs them sets them on the
// returned copy before merging it.
CCommandButton OwnButton(int32_t command, const char* key, int32_t parameter, int32_t order, int32_t icon)
{
    CCommandButton button;
    button.words[W::CommandWord] = command;
    button.words[W::ParameterWord] = parameter;
    button.words[W::OrderKeyWord] = order;
    button.words[W::IconWord] = icon;
    button.words[W::ShortcutWord] = 1;
    button.text9 = button.text12 = button.text14 = button.text15 = Text(key);
    return button;
}

// Formation values other than 1, 2 and 3 give the text for no formation, so the result is never
// null.
const char* FormationKey(int32_t formation)
{
    switch (formation)
    {
        case 1:
            return "translateCommandFormationKeepFormation";
        case 2:
            return "translateCommandFormationSquare";
        case 3:
            return "translateCommandFormationLine";
        default:
            return "translateCommandFormationNone";
    }
}

// Formation 2 takes icon 163 and 3 takes 162; all other values share 161, so keeping formation and
// having none differ by text alone.
int32_t FormationIcon(int32_t formation)
{
    return formation == 2 ? 163 : formation == 3 ? 162 : 161;
}

// Accepts null. Both the class id and the C++ type must agree before the object counts as a
// character.
bool IsRPGUnit(CGeneric* object)
{
    return object != nullptr && IsA(object->GetClassId(), ClassIds::RPGUnit) &&
           dynamic_cast<CRPGUnit*>(object) != nullptr;
}

// Whether the player has an ally its units may be given to.
bool HasAllyForUnits(const CPlayer* player)
{
    // Takes the player's own bits out of the alliance mask, so being allied with oneself does not
    // count: mask 0110 with own bit 0010 leaves 0100, one ally, while mask 0010 leaves nothing.
    const uint16_t allies = static_cast<uint16_t>(player->GetAllianceMask() & ~player->GetIff());
    return allies != 0;
}

} // namespace

// Fills the list in a fixed order: the selected objects add their buttons, the controller merges
// its own, the list is sorted, and commands disabled for the player are taken out. Returns 1 only
// if takeChanges is set and some object had changes pending. An empty selection gives an empty
// list, save for nothing the controller could add.
int32_t CLocalPlayer::BuildCommandButtons(CCommandButtonList& list, CSelectionList*& selection, int32_t takeChanges)
{
    list.Clear();
    int32_t result = 0;
    int32_t count = 0;
    bool firstIsOwnUnit = false;
    CGeneric* only = nullptr;
    int32_t index = -1;
    while (NextSelected(selection, index) != 0)
    {
        CGeneric* object = (*selection)[index];
        if (auto* active = dynamic_cast<CActive*>(object))
            active->AddCommandButtons(list);
        // Reading the changes also clears them, so a caller that only wants to look at the buttons
        // must pass 0, or a later refresh would miss the change.
        if (auto* changed = dynamic_cast<CActive*>(object);
            takeChanges != 0 && changed != nullptr && changed->GetButtonChanges() != 0)
        {
            result = 1;
            changed->ClearButtonChanges();
        }
        // Only the first object decides whether units may be given away; the rest of the selection
        // is not looked at for that.
        if (count == 0)
        {
            firstIsOwnUnit = dynamic_cast<CMoveable*>(object) != nullptr && IsOwn(object);
            only = object;
        }
        ++count;
    }
    // Several objects that offer nothing but the stop command are treated like a single one here
    // and get no formation or rotate buttons.
    const bool stopOnly = list.GetSize() == 1 && list[0].Command() == StopCommand;
    if (count <= 1 || stopOnly)
    {
        if (count == 1)
        {
            CGeneric* unit = only;
            int32_t raise = 0;
            // For a building with a unit in its tower, the two dialogs belong to that unit. The
            // raise moves their order keys from 96 and 98 to 196 and 198, still below the 200 of
            // the button for giving units.
            if (auto* building = dynamic_cast<CBuilding*>(only); building != nullptr && building->HasTowerUnit() != 0)
            {
                unit = building->GetTowerUnit();
                raise = 100;
            }
            if (IsRPGUnit(unit))
            {
                const uint32_t flags = unit->GetFlags();
                CCommandButton skills = OwnButton(SkillsButton, "translateShowSkillsDialog", 0, 96 + raise, 180);
                skills.words[W::CheckedWord] = (flags & SkillsShown) != 0 ? 1 : 0;
                CCommandButton inventory =
                    OwnButton(InventoryButton, "translateShowInventoryDialog", 0, 98 + raise, 181);
                inventory.words[W::CheckedWord] = (flags & InventoryShown) != 0 ? 1 : 0;
                list.Merge(skills);
                list.Merge(inventory);
            }
        }
    }
    else
    {
        // The current formation goes into the text, the icon and the parameter alike, so
        // RewriteFormationButton has to renew all three when the formation changes.
        CCommandButton formation =
            OwnButton(FormationButton, FormationKey(m_nFormation), m_nFormation, 0, FormationIcon(m_nFormation));
        formation.words[W::StateWord] = 1;
        list.Merge(formation);
        // If a selected object already supplied a rotate button, it is replaced in place by one
        // whose text covers both formations and buildings, instead of merging a second one.
        const int32_t existing = list.Find(RotateButton);
        if (existing >= 0)
            list[existing] = OwnButton(RotateButton, "translateCommandRotateFormationOrBuilding", 0, 1, 164);
        else
            list.Merge(OwnButton(RotateButton, "translateCommandRotateFormation", 0, 1, 164));
        CCommandButton hidden = OwnButton(RotateHiddenButton, "translateCommandRotateFormation", 0, 1, 164);
        hidden.words[W::HiddenWord] = 1;
        list.Merge(hidden);
    }
    const CGamePlayer* side = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    // All conditions must hold: the first object is an own movable one, the side may give units,
    // an ally exists and the mission does not forbid it. The side is tested for null before it is
    // read.
    if (firstIsOwnUnit && side != nullptr && side->m_mayGiveUnits != 0 && HasAllyForUnits(m_pPlayer) &&
        (TestMissionFlags(NoGivingFlag) == 0))
        list.Merge(OwnButton(GiveUnitsButton, "translateCommandGiveUnits", 0, 200, 160));
    // Sorting waits until the last merge, so that the controller's buttons are placed among those
    // of the objects.
    list.Sort();
    if (m_pPlayer != nullptr)
    {
        // Walks from the end because removing an entry shifts the later ones down. With entry 2
        // removed, the old entry 3 lands at 2 and has already been tested; walking upwards would
        // skip it.
        for (int32_t i = list.GetSize() - 1; i >= 0; --i)
        {
            if (m_pPlayer->IsCommandDisabled(list[i].Command()) != 0)
                list.RemoveAt(i);
        }
    }
    return result;
}

// Does as little as the pending changes allow: a full rebuild when commands came or went or
// m_dwButtonsFlags asks for it, a patch of the state buttons when one object reports a smaller
// change, and otherwise just the cursor. Works on the selection of the current world.
void CLocalPlayer::RefreshCommandButtons()
{
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    CActive* acted = nullptr;
    int32_t index = -1;
    bool any = false;
    while (NextSelected(slot, index) != 0)
    {
        CGeneric* object = (*slot)[index];
        // Stops at the first object that is not the player's own. If that is the very first one,
        // the method returns below with m_dwButtonsFlags still set and the cursor untouched.
        if (!IsOwn(object))
            break;
        any = true;
        auto* active = dynamic_cast<CActive*>(object);
        // Only the first object with pending changes is picked. In the patch path the others keep
        // theirs for a later call, while a rebuild clears the changes of all selected objects at
        // once.
        if (active != nullptr && active->GetButtonChanges() != 0)
        {
            acted = active;
            break;
        }
    }
    if (!any)
        return;
    CInterfaceService& ui = InterfaceService();
    // Must be read before the changes are cleared on the next step, or a rebuild would never be
    // seen as needed.
    const bool structural = acted != nullptr && (acted->GetButtonChanges() & ChangedCommands) != 0;
    if (acted != nullptr)
        acted->ClearButtonChanges();
    if (structural || m_dwButtonsFlags != 0)
    {
        const int32_t before = m_commandButtons.GetSize();
        BuildCommandButtons(m_commandButtons, slot, 1);
        // The panel gets 1 when the set of commands may have changed. A rebuild asked for only by
        // m_dwButtonsFlags that goes from 8 buttons to 8 passes 0; one that goes from 8 to 9
        // passes 1.
        ui.RebuildCommandPanel(structural || before != m_commandButtons.GetSize() ? 1 : 0);
    }
    else if (acted != nullptr)
    {
        const bool building = dynamic_cast<CBuilding*>(acted) != nullptr;
        CCommandButtonList fresh;
        if (building)
        {
            // The first selected object alone answers for a building.
            FirstSelected(slot);
            // A temporary list holding just that object is built and deleted here. Passing 0
            // leaves the object's changes alone, and with a single object the builder adds no
            // formation button, so that one finds no match below and stays as it is.
            CSelectionList* first = nullptr;
            if (slot != nullptr)
                AppendObjectToList(first, (*slot)[0]);
            BuildCommandButtons(fresh, first, 0);
            delete first;
        }
        // Patches the buttons in place. Their number and order do not change, so the index still
        // fits the button on the panel.
        for (int32_t i = 0; i < m_commandButtons.GetSize(); ++i)
        {
            CCommandButton& button = m_commandButtons[i];
            if (!button.IsStateButton())
                continue;
            CWStr name;
            CWStr tooltip;
            int32_t icon = -1;
            int32_t mixed = 0;
            if (building)
            {
                const int32_t at = fresh.Find(button.Command());
                if (at < 0)
                    continue;
                name = fresh[at].text9;
                tooltip = fresh[at].text14;
                icon = fresh[at].Icon();
            }
            else
            {
                // The first object that knows the command sets name, tooltip and icon; the later
                // ones are only compared with it. With icons 40, 40 and 41 the button keeps 40 and
                // is marked mixed. A differing tooltip alone does not make it mixed.
                bool reference = false;
                int32_t walk = -1;
                while (NextSelected(slot, walk) != 0)
                {
                    auto* active = dynamic_cast<CActive*>((*slot)[walk]);
                    CWStr n;
                    CWStr t;
                    int32_t ic = -1;
                    if (active == nullptr || active->GetCommandButtonLook(button.Command(), n, t, ic) == 0)
                        continue;
                    if (!reference)
                    {
                        name = n;
                        tooltip = t;
                        icon = ic;
                        reference = true;
                    }
                    else if (!(n == name) || ic != icon)
                        mixed = 1;
                }
                // No selected object answered for this command, so the button keeps its present
                // look, mixed mark included.
                if (!reference)
                    continue;
            }
            // The comparison has to precede the assignment, as it decides whether the button is
            // redrawn. For a building mixed is still 0 here, which takes away an earlier mark.
            bool changed = mixed != button.words[W::MixedWord];
            button.words[W::MixedWord] = mixed;
            // The tooltip is copied together with a new name or a new icon; it is not compared by
            // itself.
            if (!(name == button.text9))
            {
                button.text9 = name;
                button.text14 = tooltip;
                changed = true;
            }
            if (icon != button.Icon())
            {
                button.words[W::IconWord] = icon;
                button.text14 = tooltip;
                changed = true;
            }
            if (changed)
                ui.RedrawCommandPanelButton(i);
        }
    }
    m_dwButtonsFlags = 0;
    RefreshCursor();
}

// Used where only the formation differs, so the list need not be built again. Does nothing when
// the list has no formation button, as with a single selected object.
void CLocalPlayer::RewriteFormationButton()
{
    const int32_t index = m_commandButtons.Find(FormationButton);
    if (index < 0)
        return;
    CCommandButton& button = m_commandButtons[index];
    // This button only lends its text and icon. Assigning it whole would lose the state word that
    // BuildCommandButtons sets after OwnButton returns.
    const CCommandButton fresh =
        OwnButton(FormationButton, FormationKey(m_nFormation), m_nFormation, 0, FormationIcon(m_nFormation));
    button.words[W::CommandWord] = FormationButton;
    button.words[W::ParameterWord] = m_nFormation;
    button.words[W::IconWord] = fresh.words[W::IconWord];
    button.text9 = button.text12 = button.text14 = button.text15 = fresh.text9;
    InterfaceService().RedrawCommandPanelButton(index);
}

// Tries the bindings of the key one after another and returns 1 at the first that is carried out.
// Several commands may therefore share a key, and the first one available wins; 0 means that none
// took it.
int32_t CLocalPlayer::HandleKey(int32_t key, int32_t down)
{
    CInterfaceService& ui = InterfaceService();
    int32_t command = 0;
    for (int32_t row = ui.FindShortcutRow(0, key, down, command); row >= 0;
         row = ui.FindShortcutRow(row + 1, key, down, command))
    {
        // An interface command goes to the dispatch; one it does not carry out (the menu and the camera keys are
        // the interface's own) leaves the key to the next binding and then to the interface.
        if (command >= FirstInterfaceCommand && command <= LastInterfaceCommand)
        {
            if (DoInterfaceCommand(command, down) != 0)
                return 1;
            continue;
        }
        // Switching the automatic use is tried first. Only when that returns 0 does the key go on
        // to press the hold position button like any other.
        if (command == HoldPositionCommand && ToggleAutoUse(command) != 0)
            return 1;
        // A command counts only while its button is on the panel, neither hidden nor disabled;
        // otherwise the next binding gets its turn.
        const int32_t at = m_commandButtons.Find(command);
        if (at < 0 || m_commandButtons[at].words[W::HiddenWord] != 0 ||
            m_commandButtons[at].words[W::DisabledWord] != 0)
            continue;
        ui.PressCommandPanelButton(command);
        return 1;
    }
    return 0;
}

// Carries out a button at once or sets up the mode that waits for a target or a place. A commanded
// object, if not null, is passed to IssueCommand or kept in m_pTargetObject for later. Returns 0
// for an unknown command and also after an immediate command to a commanded object.
int32_t CLocalPlayer::PressCommandButton(const CCommandButton& button, int32_t index, CGeneric* commanded)
{
    (void)index;
    const int32_t number = button.Command();
    // An interface command (the rotate button among them) goes to the dispatch; one the dispatch does not carry out
    // is the interface's own.
    if (number >= FirstInterfaceCommand && number <= LastInterfaceCommand)
    {
        if (DoInterfaceCommand(number, 1) != 0)
            return 1;
        return InterfaceService().PressCommandPanelButton(number);
    }
    const CommandDesc* desc = FindCommandDesc(number);
    if (desc == nullptr)
        return 0;
    if (commanded == nullptr)
        EndDragOrPlacement();
    // A local copy, because the trap commands below override the mode given by the description.
    int32_t pressMode = desc->mode;
    const int32_t pendingType = -1;
    // Laying a trap takes the trap type of the first selected character able to lay it; the characters' trap tests
    // are not there yet, so no type is found and the command waits for one target instead.
    if (number == 29 || number == 30 || number == 61)
        pressMode = 1;
    if (number == 24 && m_nPendingCommand == TradeCommand)
        CancelMode(0);
    switch (pressMode)
    {
        // Immediate command: nothing stays pending, and the description's argumentKind chooses
        // which field carries the button's value.
        case 0:
        {
            ClearPendingCommand();
            m_nMouseMode = MouseNormal;
            auto* command = new CCommand(static_cast<uint16_t>(number));
            if (command == nullptr)
                return 0;
            switch (desc->argumentKind)
            {
                case 1:
                    // A mixed button, one on which the selected objects disagree, sends 0;
                    // otherwise 255 is sent.
                    command->m_pos1.x = button.IsMixed() ? 0 : 255;
                    break;
                case 2:
                    // Only the low eight bits fit, so a parameter of 300 would arrive as 44.
                    command->m_pos1.x = static_cast<uint8_t>(button.Parameter() & 0xFF);
                    break;
                case 5:
                    command->m_dwParam = static_cast<uint32_t>(button.Parameter());
                    break;
                case 6:
                case 11:
                    command->m_dwObjID = button.Parameter();
                    break;
                default:
                    break;
            }
            IssueCommand(command, commanded);
            // Gives up the reference held since creation; the command must not be used after this.
            command->Release();
            if ((desc->argumentKind == 1 || desc->argumentKind == 2) && IsNetGame() == 0)
                m_nButtonsCounter = 0;
            if (desc->argumentKind == 1)
            {
                if (number == StopCommand)
                    m_assistant.SetHealthHintDone(commanded);
                if (m_nRecordMode == 1 || m_nRecordMode == 2)
                    m_assistant.SetHintDone(RecordCommandHint);
            }
            if (commanded != nullptr)
                return 0;
            break;
        }
        // Modes 1 and 2 differ only in the mouse mode. The old pending command is cleared before
        // the new fields are written, so nothing of it mixes with them.
        case 1:
        case 2:
            ClearPendingCommand();
            m_nMouseMode = pressMode == 1 ? MousePendingOnce : MousePendingKept;
            m_dwModeParam1 = desc->cursor;
            m_nPendingCommand = number;
            m_nPendingParam = button.Parameter();
            // The reference keeps the object alive while the command waits, as m_pTargetObject may
            // outlast the selection it came from. Null is stored without one.
            if (commanded != nullptr)
                commanded->AddRef();
            m_pTargetObject = commanded;
            StartAreaPreview();
            break;
        case 3:
            // Pressing the assembly point command while it is already pending leaves the mode and
            // presses button 215 instead. That number lies in the interface range, so the nested
            // call ends in the dispatch and cannot come back here.
            if (number == AssemblyPointCommand && m_nPendingCommand == AssemblyPointCommand)
            {
                CancelMode(0);
                const int32_t at = m_commandButtons.Find(AssemblyPointButton);
                if (at >= 0)
                {
                    // Taken as a copy, since the call receives its button by reference and the
                    // list may be rebuilt while it runs.
                    const CCommandButton pressed = m_commandButtons[at];
                    return PressCommandButton(pressed, at, commanded);
                }
                break;
            }
            ClearPendingCommand();
            m_nMouseMode = MousePlacement;
            // Kind 0 makes FinishPlacedCommand read a single cell from the placement.
            m_nPendingKind = 0;
            m_nPendingCommand = number;
            if (commanded != nullptr)
                commanded->AddRef();
            m_pTargetObject = commanded;
            m_nPendingType = pendingType;
            m_dwModeParam1 = desc->cursor;
            m_placement.BeginCellCommand(desc->levels, desc->placement, number, pendingType);
            break;
        case 4:
        case 5:
        case 6:
            ClearPendingCommand();
            m_nMouseMode = MousePlacement;
            // Kinds 1 and 4 both make FinishPlacedCommand read a line with two ends, so
            // m_nPendingType is not needed for them.
            m_nPendingKind = pressMode == 6 ? 4 : 1;
            m_nPendingCommand = number;
            if (commanded != nullptr)
                commanded->AddRef();
            m_pTargetObject = commanded;
            m_dwModeParam1 = desc->cursor;
            break;
        default:
            break;
    }
    RefreshCursor();
    return 1;
}

// Turns the finished placement into a command in three steps: read the cells according to
// m_nPendingKind, check the level, then fill and issue the command. The early returns issue
// nothing and do not clear the pending fields here.
void CLocalPlayer::FinishPlacedCommand()
{
    const CommandDesc* desc = FindCommandDesc(m_nPendingCommand);
    const int32_t levels = desc != nullptr ? desc->levels : 3;
    // With levels 3 any level passes, with 1 only level 0, and with any other value only level 1.
    // So levels 2 refuses a cell whose z is 0. A command without a description counts as 3.
    const auto levelAllowed = [levels](int32_t level)
    {
        if (levels == 3)
            return true;
        return levels == 1 ? level == 0 : level == 1;
    };
    // Commands carry cells as bytes, so each coordinate has to lie between 0 and 255; 260 would
    // become 4.
    const auto cellOf = [](const CShort3& cell)
    {
        return CByte3(static_cast<uint8_t>(cell.x), static_cast<uint8_t>(cell.y), static_cast<uint8_t>(cell.z));
    };
    CShort3 first;
    CShort3 second;
    int32_t type = -1;
    int32_t rotation = 0;
    // Without this test a kind above 7 would fall into the default cases and be read as a line.
    if (m_nPendingKind > 7)
        return;
    switch (m_nPendingKind)
    {
        case 0:
        case 6:
        case 7:
            if (m_placement.GetCell(first) == 0)
                return;
            if (!levelAllowed(first.z))
            {
                if (m_nPendingKind == 0)
                    m_assistant.HideBuildHints();
                return;
            }
            break;
        case 5:
            if (m_placement.TakeBuildingResult(type, first, rotation) == 0)
                return;
            if (!levelAllowed(first.z))
            {
                m_assistant.HideBuildHints();
                return;
            }
            break;
        default:
            // The remaining kinds need both ends of a line, but only the level of the first end is
            // checked.
            if (m_placement.GetLine(first, second) == 0 || !levelAllowed(first.z))
                return;
            break;
    }
    auto* command = new CCommand(static_cast<uint16_t>(m_nPendingCommand));
    if (command == nullptr)
        return;
    command->m_pos1 = cellOf(first);
    switch (m_nPendingKind)
    {
        case 0:
            if (m_nPendingCommand == 29 || m_nPendingCommand == 30)
                command->m_dwObjID = m_nPendingType;
            if (m_nPendingCommand == AssemblyPointCommand)
                command->m_pos2.x = InterfaceService().IsCtrlOrShiftDown() ? 1 : 0;
            break;
        case 5:
            command->m_pos2.x = static_cast<uint8_t>(rotation);
            command->m_dwObjID = type;
            break;
        case 6:
        case 7:
            break;
        default:
            command->m_pos2 = cellOf(second);
            break;
    }
    // Remembered before the command is issued, so the test below does not depend on whether
    // issuing it changes the mode.
    const int32_t kind = m_nPendingKind;
    IssueCommand(command, m_pTargetObject);
    command->Release();
    if (kind == 0 || kind == 5)
        m_assistant.HideBuildHints();
}

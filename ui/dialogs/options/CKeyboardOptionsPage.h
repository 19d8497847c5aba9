#pragma once

#include "ui/dialogs/options/COptionsPage.h"

#include <cstdint>
#include <vector>

class CIfListBox;

// The keyboard page: the shortcuts of the present context beside their keys in two lists that keep the same top
// line and selection. A row waits for a key after a double click or Enter; Backspace clears it, keys that are never
// bound are ignored, and a binding follows the exclusive commands' rules. The bindings take effect when the
// accepted page closes; a game's interface is built again afterwards when they changed.
class CKeyboardOptionsPage : public COptionsPage
{
public:
    static constexpr int32_t Kind = 0x10001F;
    int32_t GetDialogKind() override { return Kind; }

    void Init() override;
    void OnClosed() override;
    void Reset() override;
    // Key presses act when the key is released: while a row waits, and for Enter, the press goes nowhere else.
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;

    // A key released, by its key word and its key code: 1 when the page took it.
    int32_t OnKeyReleased(int32_t keyWord, int32_t code);
    void OnListSelection(int32_t id);
    void OnListScrolled(int32_t id);
    void OnLineActivated();
    void StartEdit(int32_t row);
    void EndEdit();

    // The command (row of the key-binding table) of each listed row.
    std::vector<int32_t> rowCommands;
    int32_t editing = 0;
    int32_t editedCommand = -1;
    int32_t editedRow = -1;
    int32_t changed = 0;

private:
    CIfListBox* NameList();
    CIfListBox* KeyList();
    // Ends a key edit and makes the other list follow the one the player used.
    void FollowList(int32_t id, void (*follow)(CIfListBox& from, CIfListBox& to));
    void FillLists();
    CWStr KeyText(int32_t command) const;
    void RedrawRow(int32_t row);
    void JumpToBoundRow(int32_t code);
    void Bind(int32_t code, int32_t modifier);
};

namespace KeyboardOptionsControl
{
inline constexpr int32_t Names = 1335;
inline constexpr int32_t Keys = 1307;
} // namespace KeyboardOptionsControl

// Constructs and opens the page (template 15567 in the front end, 15529 in a game; screen 24).
CIfDialog* ShowKeyboardOptions();
int32_t KeyboardOptionsProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param);

#pragma once

#include "core/ArrayRules.h"
#include "core/CDynArray.h"
#include "core/CWStr.h"

#include <array>
#include <cstdint>

class CStream;

// A command button of the selection: eighteen words, of which 9, 12, 14 and 15 are texts (the saved form keeps
// this order).
struct CCommandButton
{
    static constexpr int32_t WordCount = 18;
    // The words by their use.
    enum Word : int32_t
    {
        CommandWord = 0,
        // The button's text and icon may change while the selection stays: the refresh asks the objects again.
        StateWord = 1,
        SecondStateWord = 2,
        // Shown only on the advanced panel.
        AdvancedWord = 3,
        // The merged objects disagree on text or icon: the mixed icon shows.
        MixedWord = 4,
        // Exists (command and shortcut work) but is not shown.
        HiddenWord = 5,
        DisabledWord = 6,
        CheckedWord = 7,
        // The tooltip adds the command's key.
        ShortcutWord = 8,
        ParameterWord = 10,
        ValueWord = 11,
        OrderKeyWord = 13,
        IconWord = 16,
        MixedIconWord = 17,
    };
    std::array<int32_t, WordCount> words{};
    // The name text (word 9), the second text (12), the tooltip (14) and the tooltip used instead when not empty (15).
    CWStr text9, text12, text14, text15;

    // Command 2 (none), order key -1, icons -1.
    CCommandButton();
    void Load(CStream& stream);
    void Save(CStream& stream) const;
    int32_t Command() const { return words[CommandWord]; }
    int32_t Parameter() const { return words[ParameterWord]; }
    int32_t OrderKey() const { return words[OrderKeyWord]; }
    int32_t Icon() const { return words[IconWord]; }
    bool IsStateButton() const { return words[StateWord] != 0 || words[SecondStateWord] != 0; }
    // The words as the command panel reads them: a mixed button shows its mixed icon and its tooltip text, a
    // disabled one cannot be used now, a checked one is drawn highlighted; the order key is its grid position.
    bool AdvancedOnly() const { return words[AdvancedWord] != 0; }
    bool Alternative() const { return words[MixedWord] != 0; }
    bool Hidden() const { return words[HiddenWord] != 0; }
    bool Unavailable() const { return words[DisabledWord] != 0; }
    bool Highlight() const { return words[CheckedWord] != 0; }
    bool HasShortcut() const { return words[ShortcutWord] != 0; }
    int32_t UseCount() const { return words[ValueWord]; }
    int32_t Position() const { return words[OrderKeyWord]; }
    int32_t StyleSet() const { return words[IconWord]; }
    int32_t AltStyleSet() const { return words[MixedIconWord]; }
    const CWStr& Name() const { return text9; }
    const CWStr& Description() const { return text15.IsEmpty() ? text14 : text15; }
    bool IsMixed() const { return words[MixedWord] != 0; }
};

using CCommandButtonRule = CStreamedRecordRule<CCommandButton, 72>;
using CCommandButtonArray = CDynArray<CCommandButton, CCommandButtonRule>;

// The list operations every list of buttons shares (the selected objects' list and the controller's saved one).
namespace shortcuts
{
// The first button of the command, or -1.
int32_t Find(const CCommandButtonArray& list, int32_t command);
// Adds a button so that a command offered by several objects shows once with its state combined: a new command is
// appended; a state button not yet mixed becomes mixed when its icon, or else its text, differs; otherwise a
// described command with another parameter is appended as a further button (and nothing else changes). Then the
// hidden and disabled flags stay only when both have them and the shortcut flag is set when either has it.
void Merge(CCommandButtonArray& list, const CCommandButton& button);
// In order of order key, then command, then parameter.
bool Before(const CCommandButton& a, const CCommandButton& b);
// Sorts the buttons first..last (last -1: to the end); equal buttons keep their order.
void SortRange(CCommandButtonArray& list, int32_t first, int32_t last);
} // namespace shortcuts

// The buttons that the selected objects offer, merged into one list for the command panel.
class CShortcutList : public CCommandButtonArray
{
public:
    int32_t Find(int32_t command) const { return shortcuts::Find(*this, command); }
    void Merge(const CCommandButton& button) { shortcuts::Merge(*this, button); }
    // Drops every button (and its texts); the storage stays.
    void Clear() { SetSize(0, -1, 0); }
    void Sort() { shortcuts::SortRange(*this, 0, -1); }
    void SortRange(int32_t first, int32_t last) { shortcuts::SortRange(*this, first, last); }
};

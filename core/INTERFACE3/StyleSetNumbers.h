#pragma once

#include <cstdint>

// The numbers of the interface style sets that the toolkit and the interface pick by number. Every style file the
// game ships defines each of them.
namespace StyleSets
{
inline constexpr int32_t Dialog = 0;              // dialogs and message boxes by default
inline constexpr int32_t EditorDialog = 1;        // the editor's unit dialog
inline constexpr int32_t StaticText = 2;          // static texts, the message box text
inline constexpr int32_t PushButton = 3;          // message box buttons, push-like check boxes
inline constexpr int32_t CheckBox = 4;            // record 0 lists the check box looks
inline constexpr int32_t RadioButton = 5;         // record 0 lists the radio button looks
inline constexpr int32_t ListBox = 6;             // list boxes; record 0 names their scroll bars
inline constexpr int32_t GroupBox = 7;            // record 0 lists the group box looks
inline constexpr int32_t ScrollCorner = 12;       // the corner between two scroll bars
inline constexpr int32_t TrackBar = 15;           // track bars; record 2 names the thumb
inline constexpr int32_t Tooltip = 19;            // command tooltips' font
inline constexpr int32_t ButtonDefault = 20;      // buttons created without a style set
inline constexpr int32_t WorldLabel = 24;         // the interface bar's world label
inline constexpr int32_t PageForward = 29;        // command grid: next page
inline constexpr int32_t PageBack = 30;           // command grid: previous page
inline constexpr int32_t MessageText = 37;        // message window texts and the message font
inline constexpr int32_t UseCount = 39;           // command buttons' use counts
inline constexpr int32_t GameEndBox = 45;         // the framed box of the game's end
inline constexpr int32_t GroupSeparator = 50;     // command grid group separators
inline constexpr int32_t SimpleAdvancedMode = 51; // the simple/advanced switch
inline constexpr int32_t InterfaceBar = 83;       // the interface bar
inline constexpr int32_t TextTagFonts = 99;       // the fonts of text tags
inline constexpr int32_t CommandGrid = 100;       // command grid cells and pictures
inline constexpr int32_t Progress = 372;          // command buttons' progress texts
// The 16 player colours: record 0 of the visual states 0x100 to 0x1000 (steps of 0x100) of the dialog set.
inline constexpr int32_t FirstPlayerColourKey = 0x100;
inline constexpr int32_t PlayerColourCount = 16;
// The value, list and tab controls.
inline constexpr int32_t TabControl = 8;           // tab controls; record 2 names the tabs
inline constexpr int32_t VerticalScrollBar = 10;   // vertical scroll bars; record 2 names the thumb
inline constexpr int32_t HorizontalScrollBar = 13; // every horizontal scroll bar; record 2 names the thumb
inline constexpr int32_t ProgressBar = 17;         // progress bars; record 2 names the bar
inline constexpr int32_t TabPage = 21;             // the pages of tab controls
// The text fields.
inline constexpr int32_t Edit = 6;                 // edit fields (shared with list boxes)
inline constexpr int32_t ComboBox = 41;            // the children of combo boxes; record 2 names button and list
inline constexpr int32_t ComboFrame = 2;           // the combo box's own window
inline constexpr int32_t ComboButton = 34;         // the drop button when the combo's look names none
inline constexpr int32_t ImeComposition = 98;      // the input method's composition window
} // namespace StyleSets

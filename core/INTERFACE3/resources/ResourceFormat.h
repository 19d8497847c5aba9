#pragma once

#include <cstdint>
#include <string>

// The numbers of the program's resource formats: resource packs (".rpk"), dialog templates in their plain and
// extended forms and menu templates in the extended form. All are little-endian.

// Pack: "TRPK", version, entry count, the directory, then the entries' bytes, each starting on a 4-byte boundary.
inline constexpr uint8_t ResourcePackMagic[4] = {'T', 'R', 'P', 'K'};
inline constexpr uint32_t ResourcePackVersion = 1;
// Entry types.
inline constexpr uint16_t ResourceTypeMenu = 4;
inline constexpr uint16_t ResourceTypeDialog = 5;
// How an entry is named: by a number, or by a UTF-16 name of at most ResourceNameMaxLength units.
inline constexpr uint16_t ResourceNameNumber = 0;
inline constexpr uint16_t ResourceNameText = 1;
inline constexpr int32_t ResourceNameMaxLength = 259;

// Dialog templates: the extended form starts with version 1 and this signature; the plain form with its style.
inline constexpr uint16_t DialogExtendedSignature = 0xFFFF;
inline constexpr uint16_t DialogExtendedVersion = 1;
// The dialog's style bit that puts a font block after the title.
inline constexpr uint32_t DialogStyleSetFont = 0x40;
// A class or title given by number is this marker and the number; otherwise it is a zero-terminated UTF-16 text.
inline constexpr uint16_t ResourceNumberMarker = 0xFFFF;
// Class atoms of the toolkit's standard controls.
inline constexpr uint16_t ClassAtomButton = 0x80;
inline constexpr uint16_t ClassAtomEdit = 0x81;
inline constexpr uint16_t ClassAtomStatic = 0x82;
inline constexpr uint16_t ClassAtomListBox = 0x83;
inline constexpr uint16_t ClassAtomScrollBar = 0x84;
inline constexpr uint16_t ClassAtomComboBox = 0x85;

// Menu templates (extended form): version 1, the offset of the first item from the end of this word pair.
inline constexpr uint16_t MenuTemplateVersion = 1;
inline constexpr uint16_t MenuTemplateHeaderOffset = 4;
// Per-item flags word: the item opens a submenu (its items follow), the item is the last of its level.
inline constexpr uint16_t MenuItemFlagPopup = 0x01;
inline constexpr uint16_t MenuItemFlagLast = 0x80;
// Item type and state bits the toolkit reads.
inline constexpr uint32_t MenuTypeMenuBarBreak = 0x20;
inline constexpr uint32_t MenuTypeMenuBreak = 0x40;
inline constexpr uint32_t MenuTypeSeparator = 0x800;
inline constexpr uint32_t MenuTypeRightJustify = 0x4000;
inline constexpr uint32_t MenuStateGrayed = 0x3;
inline constexpr uint32_t MenuStateDisabled = 0x2;
inline constexpr uint32_t MenuStateChecked = 0x8;

// A class, title, menu or entry name: a number, or a text (empty: none).
struct SResourceName
{
    bool isNumber = false;
    uint32_t number = 0;
    std::u16string text;

    bool IsEmpty() const { return !isNumber && text.empty(); }
    static SResourceName Number(uint32_t number) { return {true, number, {}}; }
    static SResourceName Text(std::u16string text) { return {false, 0, std::move(text)}; }
    bool operator==(const SResourceName&) const = default;
};

// Compares two names as the lookups do: ASCII letters without regard to case, everything else exactly.
bool ResourceNamesEqual(std::u16string_view a, std::u16string_view b);
// A name for messages: the number in decimal, or the text in UTF-8.
std::string DescribeResourceName(const SResourceName& name);
std::string Utf16ToUtf8(std::u16string_view text);

#pragma once

// The menu screens the front end shows when a set is loaded there.
#include "ui/MenuScreens.h"

#include <array>
#include <cstdint>
#include <string>

class CIfStyleSet;
class CStream;

// Interface sets: "Interface\NAME.int", a text file naming one file a line (without extension, all in the folder
// "Interface"): the style file (.dat), the mouse cursor (.tex), the compass (.tex), the lights (.ild), the game and
// editor panel layouts, the game and editor bar layouts and the dialog layout (.dat). "//" comments and blank lines
// are skipped; a missing cursor or compass line repeats the line before, a missing later line names nothing.
namespace InterfaceSetLine
{
inline constexpr int32_t Style = 0;
inline constexpr int32_t Cursor = 1;
inline constexpr int32_t Compass = 2;
inline constexpr int32_t Lights = 3;
inline constexpr int32_t GamePanels = 4;
inline constexpr int32_t EditorPanels = 5;
inline constexpr int32_t GameBar = 6;
inline constexpr int32_t EditorBar = 7;
inline constexpr int32_t Dialogs = 8;
inline constexpr int32_t Count = 9;
} // namespace InterfaceSetLine
using InterfaceSetNames = std::array<std::string, InterfaceSetLine::Count>;

// The names of a set file's lines.
InterfaceSetNames ReadInterfaceSetNames(CStream& stream);
// The text of a set file naming these files.
std::string WriteInterfaceSetText(const InterfaceSetNames& names);

// The set loaded last (empty: none). Loading the same name again reads no file.
const std::string& GetLoadedInterfaceSetName();
void ForgetLoadedInterfaceSet();
// Forgets the loaded set and loads it again at the interface's size. 1.
int32_t ReloadInterfaceSet();
// Bits 0-3 of the interface's flags from the argument (the scheme's variant), then the in-game windows are built
// again. 1.
int32_t SetInterfaceSchemeBits(int32_t bits);

// The 16 player colours (0xAARRGGBB) of the loaded style: record 0 of the dialog style set's blocks 0x100 to 0x1000.
uint32_t GetPlayerColour(int32_t index);
void SetPlayerColour(int32_t index, uint32_t colour);
// The first word of record `record` of block `key` of a style set, or null; whether the set has that block.
const uint32_t* GetStyleFirstWord(const CIfStyleSet* set, int32_t key, int32_t record);
int32_t HasStyleBlock(const CIfStyleSet* set, int32_t key);


// "Interface.Reload" and "Interface.Scheme".
void RegisterInterfaceSetConsoleEntries();

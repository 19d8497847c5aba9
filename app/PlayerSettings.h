#pragma once

#include "app/CSettingsBlock.h"

#include <cstdint>

class CStream;

// The player's settings between the running engine and a profile's settings block, their defaults and the profile
// script "Players\player_init.con" that adjusts them. Main thread only.

// Fills a block from the running engine: zero-filled first; the music track type is stored only while music is on,
// else 0 (whether music was on is remembered for the next apply).
void CaptureSettings(CSettingsBlock& block);
// Sets the running engine from a block. Reduced (a profile loaded, a reset) leaves the graphics quality and the
// interface set's reload alone; the options dialogs apply in full.
void ApplySettings(const CSettingsBlock& block, int32_t reduced);
// Builds the default block (the profile script run for the game defaults, the sound defaults and once on the running
// engine) and applies it reduced. The game flow reaches it through ResetSettings and the shell's hooks.
void ResetPlayerSettings();
// The defaults of the game part, the sound part, or the display and graphics part of a block; the first two run
// the profile script on the block.
void LoadGameDefaults(CSettingsBlock& block);
void LoadSoundDefaults(CSettingsBlock& block);
void LoadDisplayDefaults(CSettingsBlock& block);
// A profile's block: read (and applied reduced when the stream is open and good), or captured and written. 1 when
// the whole block moved.
int32_t ReadSettings(CStream& stream);
int32_t WriteSettings(CStream& stream);

// While a defaults function runs the profile script, the block that the settings command writes to.
struct SettingsTargets
{
    CSettingsBlock* gameDefaults = nullptr;
    CSettingsBlock* soundDefaults = nullptr;
};
SettingsTargets& GetSettingsTargets();
// Sets the game rate in force, kept within 1..1000.
void SetRunningGameRate(int32_t rate);
// The sound kinds of the block's six volumes, in its order.
inline constexpr int32_t SettingsVolumeKinds[CSettingsBlock::VolumeCount] = {0, 1, 4, 5, 8, 9};

// Lets the player profiles read, write and reset their settings record through these functions.
void InstallProfileSettingsHooks();

// The settings command: "keyword value..." sets one setting by name, on the running engine or, while a defaults
// function runs the profile script, in its block. 1 when a keyword was handled.
int32_t ConsoleSettingsCommand(const char* text);
// Enters the settings command in the console.
void RegisterSettingsConsoleEntries();

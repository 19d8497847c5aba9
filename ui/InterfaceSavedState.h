#pragma once

#include <cstdint>
#include <optional>

class CObjectArchive;

// The interface's values that only its saved block carries besides the flag word: the delayed requests, the talk
// borders and the Objectives blink. Main thread.
struct InterfaceSavedValues
{
    // A panels or interface-hidden request the step has not carried out yet: its value, the interface tick it was
    // made at and the ticks it waits.
    std::optional<int32_t> delayedPanels;
    std::optional<int32_t> delayedInterface;
    uint32_t delayedPanelsStamp = 0;
    int32_t delayedPanelsDelay = 0;
    uint32_t delayedInterfaceStamp = 0;
    int32_t delayedInterfaceDelay = 0;
    int32_t topBorderPercent = 0;
    int32_t bottomBorderPercent = 0;
    uint32_t topBorderColour = 0;
    uint32_t bottomBorderColour = 0;
    int32_t borderStart = 0;
    int32_t borderDelay = 0;
    int32_t borderDuration = 0;
    uint32_t objectivesBlinkStamp = 0;
    // The Objectives button's check while it blinks.
    bool objectivesChecked = false;
};
InterfaceSavedValues& GetInterfaceSavedValues();
void ResetInterfaceSavedValues();

// What the saved block asks of the game views, the worlds and the windows. Null members: a view's world is the
// world its game view shows (without game views, the world of its camera in the camera module; -1 without view,
// camera or world), a world exists when the game has one in that slot, a game view switches to the saved world (a
// view that does not exist is passed over), nobody joined a running game, and showing the panels or hiding the
// interface only sets their flag (the windows that follow them are not built).
struct InterfaceBlockHooks
{
    int32_t (*viewWorldSlot)(int32_t view) = nullptr;
    bool (*worldExists)(int32_t slot) = nullptr;
    void (*switchViewToWorld)(int32_t view, int32_t slot) = nullptr;
    // A network game loaded by a player who joined it while it ran.
    bool (*joinedRunningGame)() = nullptr;
    void (*showInterfacePanels)(int32_t value, int32_t editor) = nullptr;
    void (*showGameInterface)(int32_t hidden) = nullptr;
    // The editor's panel takes flag 6 of a loaded block.
    void (*setEditorPanelFlag)(int32_t value) = nullptr;
};
void SetInterfaceBlockHooks(const InterfaceBlockHooks& hooks);

// The interface's block of saved games and talk files, 32-bit little-endian words: the interface and camera
// movement enabled, the cameras (network 0: every camera, then the world slots of views 0 to 2; network 1: the
// cameras of world `extra`), the panel, hidden, cursor and border flags, the border percents and colours, the talk
// flags, the panels to restore and, with network 0 only, the Objectives blink stamp. Flags are written as their
// masked bit. 1 written, 0 when the archive failed.
int32_t SaveInterfaceBlock(CObjectArchive& archive, int32_t network, int32_t extra);
// Reads the block and applies it. A block that ends early or holds damaged cameras fails (0, archive state not
// good) and leaves the cameras, flags and values untouched. Saved view slots outside -1 to 3, and those naming a
// missing world, are skipped.
int32_t LoadInterfaceBlock(CObjectArchive& archive, int32_t network, int32_t extra);

// Shows or hides the interface panels (the editor's variant in the editor) and hides or shows the interface
// windows, through the block hooks; without them only the flags follow (4 panels shown, 12 interface hidden).
void ShowInterfacePanels(int32_t value, int32_t editor);
void ShowGameInterface(int32_t hidden);

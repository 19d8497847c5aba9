#pragma once

#include "core/CWStr.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CIfDialog;
class CRefObject;
class CStream;
struct GraphicsHooks;
class CIfWindow;
struct InputEvent;
class CSettingsBlock;

// Bits of the interface's flag word.
namespace InterfaceFlag
{
inline constexpr uint32_t Initial = 0x00080001;
inline constexpr uint32_t AutoZoom = 1u << 13;
inline constexpr uint32_t CursorHidden = 1u << 14;
inline constexpr uint32_t LockedCamera = 1u << 15;
inline constexpr uint32_t ClickSwapsWorlds = 1u << 18;
inline constexpr uint32_t ShowCompass = 1u << 19;
inline constexpr uint32_t NoMouseScroll = 1u << 20;
inline constexpr uint32_t Disabled = 1u << 23;
inline constexpr uint32_t NoCameraMovement = 1u << 24;
inline constexpr uint32_t QuitRequested = 1u << 25;
// The current view index + 1 while the game cameras are suspended.
inline constexpr uint32_t CamerasSuspended = 3u << 30;
} // namespace InterfaceFlag

// The interface's modes: its copy of the game state.
namespace InterfaceMode
{
inline constexpr int32_t Editor = 3;
inline constexpr int32_t FrontEnd = 4;
inline constexpr int32_t Nothing = 5;
} // namespace InterfaceMode

// A point of the map as the local player gets it: x and y are cell x and y times 256, z the level times 8192; z is
// -1 when the pointer is over no cell and -2 for a press point that is not stored.
struct MapPoint
{
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = -2;
    bool IsStored() const { return z != -2; }
};

// What the interface asks of the local player: its answers to input and its modes. The defaults take nothing,
// as a player with no input handling yet.
class CInterfaceController
{
public:
    virtual ~CInterfaceController() = default;
    virtual int32_t OnKeyDown(uint32_t key, uint32_t flags) { return (void)key, (void)flags, 0; }
    virtual int32_t OnKeyUp(uint32_t key, uint32_t flags) { return (void)key, (void)flags, 0; }
    virtual int32_t OnLeftButtonDown(const MapPoint& point, uint32_t flags) { return (void)point, (void)flags, 0; }
    virtual int32_t OnLeftButtonUp(const MapPoint& point, uint32_t flags) { return (void)point, (void)flags, 0; }
    virtual int32_t OnLeftDoubleClick(const MapPoint& point, uint32_t flags) { return (void)point, (void)flags, 0; }
    virtual int32_t OnRightButtonDown(const MapPoint& point, uint32_t flags) { return (void)point, (void)flags, 0; }
    virtual int32_t OnRightButtonUp(const MapPoint& point, uint32_t flags) { return (void)point, (void)flags, 0; }
    virtual int32_t OnRightClick(const MapPoint& point, uint32_t flags) { return (void)point, (void)flags, 0; }
    virtual int32_t IsPlacing() { return 0; }
    // A placement that turns (the wheel over a view turns it instead of zooming).
    virtual int32_t IsRotatingPlacement() { return 0; }
    virtual void RotatePlacementLeft() {}
    virtual void RotatePlacementRight() {}
    // The current view's camera moved since the last step.
    virtual void OnViewMoved() {}
    // Box selection runs (the mouse state 2).
    virtual int32_t IsBoxSelecting() { return 0; }
    // The cursor pass over a view: the left button held at a map point, else the hover step with the buttons; a
    // left drag from the press point to the current one.
    virtual int32_t OnLeftButtonHeld(const MapPoint& point) { return (void)point, 0; }
    virtual int32_t OnMouseUpdate(uint32_t buttons) { return (void)buttons, 0; }
    virtual int32_t OnMouseDrag(const MapPoint& press, const MapPoint& point, uint32_t buttons)
    {
        return (void)press, (void)point, (void)buttons, 0;
    }
    virtual int32_t IsTalking() { return 0; }
    virtual void AdvanceTalk(int32_t skip, int32_t leftRelease) { (void)skip, (void)leftRelease; }
    // Tells the mission that the talk layout is ready (1) or left (0).
    virtual void ReportTalkLayout(int32_t value) { (void)value; }
};

// Calls the interface makes upward or that tests watch (null: the screenshot and quick save are taken, a view is
// selected in the camera module, the rest does nothing until the windows that answer them come).
struct UiHooks
{
    int32_t (*takeScreenshot)() = nullptr;
    int32_t (*quickSave)() = nullptr;
    void (*openCommandLine)() = nullptr;
    // Makes a view current: its camera becomes the current camera and the view layout follows.
    void (*selectView)(int32_t view) = nullptr;
    // Switches the interface to the world of a view.
    void (*switchToWorld)(int32_t view) = nullptr;
    // Ends the program (the main window's quit message).
    void (*postQuit)() = nullptr;
    // Whether the lobby client runs a lobby game; reports its result and joins the lobby's channel again.
    int32_t (*isLobbyGame)() = nullptr;
    void (*reportLobbyGameResult)() = nullptr;
    // Exchanges the worlds of an auxiliary view and the main view.
    void (*exchangeViewWorlds)(int32_t view) = nullptr;
    // Drops the oldest on-screen message line.
    void (*removeOldestScreenMessage)() = nullptr;
    // Starts the music of a state (0: the front end's).
    void (*playStateMusic)(int32_t page) = nullptr;
    // Carries out what campaign scripts queued for the main thread.
    void (*processCampaignRequests)() = nullptr;
    // Saves the running game (null: the game's own save with a restart copy and a thumbnail); 1 when saved.
    int32_t (*saveGame)(const char* name, const char16_t* description) = nullptr;
    // The running mission's interface options (bit 0x800000: no compass); null: 0.
    uint32_t (*missionInterfaceOptions)() = nullptr;
    // The game thread's ticks a second (null: none kept, 30).
    void (*setGameRate)(uint32_t rate) = nullptr;
    uint32_t (*getGameRate)() = nullptr;
    // The settings record the option pages edit (app/PlayerSettings.h): captured from the running game, applied
    // (reduced 0: in full), and the defaults of its game, sound and display parts. Null: the record is left as it
    // is and nothing is applied.
    void (*captureSettings)(CSettingsBlock& block) = nullptr;
    void (*applySettings)(const CSettingsBlock& block, int32_t reduced) = nullptr;
    void (*loadGameDefaults)(CSettingsBlock& block) = nullptr;
    void (*loadSoundDefaults)(CSettingsBlock& block) = nullptr;
    void (*loadDisplayDefaults)(CSettingsBlock& block) = nullptr;
    // Resizes or switches the main window to a display mode of the current adapter and resets the graphics device,
    // reading every texture again when asked; 1 on success (null: 0). Every file texture read again (null: the
    // texture manager's own reload).
    int32_t (*changeDisplayMode)(int32_t width, int32_t height, int32_t bits, int32_t refresh,
                                 int32_t reloadTextures) = nullptr;
    void (*reloadTextures)() = nullptr;
    // Ends the process at once when the shell's option asks for quitting without ending the game first.
    void (*endProcessIfImmediate)() = nullptr;
    // The settings record of a player profile's file: read (and applied when it read whole), collected from the
    // running game and written, and the settings reset to their defaults with the profile script. Null: the
    // profile keeps the record's bytes as they were read and changes no setting.
    int32_t (*readProfileSettings)(CStream& stream) = nullptr;
    int32_t (*writeProfileSettings)(CStream& stream) = nullptr;
    void (*resetProfileSettings)() = nullptr;
};
void SetUiHooks(const UiHooks& hooks);
const UiHooks& GetUiHooks();

// The interface's state between frames (main thread). Tests set it up directly.
struct InterfaceState
{
    uint32_t flags = InterfaceFlag::Initial;
    int32_t mode = InterfaceMode::Nothing;
    int32_t width = 0;
    int32_t height = 0;
    float lockedCameraAngle = 0.7853982f;
    float panFactor = 3.0f;
    int32_t wheelUnit = 36;
    float placementRotationThreshold = 30.0f;
    // The start-up profile option: on, the last player's profile is loaded (or a first one set up) at start-up; off,
    // the profile is loaded and the main menu comes first.
    int32_t startupProfile = 1;

    // This frame's pointer, wheel and buttons (InputFlag bits) and the cursor forced for it (80: undecided).
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t wheel = 0;
    uint8_t buttons = 0;
    int32_t cursorOverride = 80;
    bool rotationHold = false;
    float placementAccumulator = 0.0f;
    // The current view's camera (view index, x, y, distance, yaw, pitch) as the last step saw it; view -1: none.
    int32_t seenCameraView = -1;
    std::array<float, 5> seenCamera = {};
    bool panLatch = false;
    int16_t panAnchorX = 0;
    int16_t panAnchorY = 0;
    // This frame's scroll vector (edge scroll or pan).
    float scrollX = 0.0f;
    float scrollY = 0.0f;
    MapPoint leftPress;
    MapPoint middlePress;
    MapPoint rightPress;
    // The cell under the pointer (z -1: none).
    MapPoint cursorPoint{0, 0, -1};
    uint32_t lastRoutedKey = 0;
    uint32_t lastMessageTick = 0;
    // Frames until the front end's music starts (0: none pending).
    int32_t musicCountdown = 0;
    // A save asked for from the console, made when the countdown runs out.
    int32_t deferredSaveCountdown = 0;
    std::string deferredSaveName;
    std::u16string deferredSaveDescription;
    // The level each view (0 to 2) is to show at the next step: 1 the surface, 0 the tunnels, -1 none asked.
    std::array<int32_t, 3> levelRequests = {-1, -1, -1};
    // The front-end screen to show next: bits 0-7 the screen, 8-15 its page, bit 16 keep it as it is.
    uint32_t pendingMenuScreen = 0;

    // Open message boxes and their kinds (0 plain, 1 game message, 2 game end); not owned.
    std::vector<CIfWindow*> messageBoxes;
    std::vector<int32_t> messageBoxKinds;
};
InterfaceState& GetInterfaceState();
// Back to the start-up state (and the default controller).
void ResetInterfaceState();

// The interface follows a change of game state (mode 0-2 a game, 3 the editor, 4 the front end, 5 nothing):
// message boxes close, the talk and visibility flags clear, a game sets its panel flags, a return to the front end
// chooses the menu screen to show (or ends the program when a quit was asked for). Loading the interface set for
// the mode follows when load is set.
void SetInterfaceMode(int32_t mode, int32_t load, int32_t keepScreen);
// Closes every message box (result -1) and the modal dialog that has the focus; with all 0 a modal dialog of kind
// 0x100028 stays.
void CloseMessageBoxesAndModal(int32_t all);
// Sets flag 22 (end the program when the next front-end screen closes) when flag is set, else flag 21.
void RequestGameEndAnswerFlag(int32_t flag);
// The menu screen a return to the front end shows, from the pending one.
uint32_t MenuScreenOnReturn(uint32_t pending, bool levelTransfer, int32_t keepScreen, bool lobbyGame);

// The local player's part; null: the game's local controller (its mouse slots) when one exists.
void SetInterfaceController(CInterfaceController* controller);
// The controller in force, null when there is no local player.
CInterfaceController* GetInterfaceController();

// Registers the interface's console variables (flags word, locked camera angle, pan factor, wheel unit, placement
// rotation threshold).
void RegisterGameInterfaceConsoleEntries();

// The message window (control 8484 is the status line); not owned, null while absent. Main thread.
void SetMessageWindow(CIfDialog* window);
CIfDialog* GetMessageWindow();
// The status line: the step shows the pending text at its next run. Any thread may call it; the status line's
// control is only touched by the main thread. 0 without a status line.
int32_t SetStatusText(const CWStr& text, int32_t overlay);
// Picks the pending status text up and shows it (the step does this).
void ShowPendingStatusText();

// The game view (2, 1, 0) whose active rectangle holds the point, with no top-level window over it; -1 none.
int32_t GameViewFromPoint(int32_t x, int32_t y);
// Whether a modal dialog has the focus (the focus window, or the root of its parent chain).
bool IsModalDialogFocused();

// The parts of the step: mouse camera control (scroll vector, pointer held), camera motion (push, camera keys).
void StepMouseCameraControl();
void StepCameraMotion();
// Tells the local player when the current view's camera moved (or another view became current) since the last
// step; the last frame has drawn the moved view, so what the player reads of the view is current.
void ReportCameraMove();
// Drops message boxes that closed themselves.
void DropClosedMessageBoxes();

// The cursor number for the pointer (80: the map decides); the pan anchor and latch.
int32_t GetInterfaceCursor();
int32_t GetPanAnchor(int16_t* anchor);
// The cursor for the object or cell under the pointer when the interface leaves it to the map: the local player's
// answer for an object of the game or a cell of its world, 25 for nothing.
int32_t GetMapCursor(CRefObject* object, int32_t x, int32_t y);

// Fills the drawing layer's questions to the interface: its flag word, the cursor, the pan anchor, and takes its
// requests to show a view's surface or tunnels (carried out at the next step).
void InstallInterfaceGraphicsHooks(GraphicsHooks& hooks);

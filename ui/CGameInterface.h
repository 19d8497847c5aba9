#pragma once

#include <cstdint>

struct InputEvent;

// The game interface: menus, in-game windows and the game view. The entry function makes one before the main loop
// and destroys it at shut-down.
class CGameInterface
{
public:
    CGameInterface();
    ~CGameInterface();
    CGameInterface(const CGameInterface&) = delete;
    CGameInterface& operator=(const CGameInterface&) = delete;

    static CGameInterface* Current();

    // The per-frame interface step: input, the cameras, the status line, windows' timers. Answers what the desktop's
    // timer pass answers.
    int32_t Step(int32_t flags);

    float GetScreenWidth() const;
    float GetScreenHeight() const;
};

// Takes one input event of the input module (key, button, click, wheel) to the interface or the game view; 0 when
// nobody took it. The interface object installs it as the input module's router.
int32_t RouteInterfaceInput(int32_t code, const InputEvent& event, uint32_t flags);
// Sees every routed event first (input scripts and checks of the shell); null for none.
using InterfaceInputListener = void (*)(int32_t code, const InputEvent& event, uint32_t flags);
void SetInterfaceInputListener(InterfaceInputListener listener);

// Stores the screen size and, unless nothing is loaded (mode 5), loads the interface set (null: the one the mode
// asks for) when it is not the loaded one, centres the pointer and, without loadOnly, shows the front end's screen
// or sets the game's views up. Answers 1 (ui/InterfaceSet.h).
int32_t LoadInterface(int32_t width, int32_t height, const char* setName, int32_t loadOnly);
// Forgets the loaded set.
void UnloadInterface();
// Stores the interface's screen size (the game-end answer flags and a camera suspension end with it).
void SetInterfaceScreenSize(int32_t width, int32_t height);
// Only the size, nothing else.
void SetInterfaceScreenSizeOnly(int32_t width, int32_t height);
int32_t GetInterfaceScreenWidth();
int32_t GetInterfaceScreenHeight();

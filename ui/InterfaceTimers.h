#pragma once

#include <cstdint>

// The interface's timed work between frames (main thread): the talk layout's phases, the Objectives blink, the
// on-screen messages' scrolling, the front end's music, the delayed panel and interface requests and a deferred save.
// Delays count interface ticks.

// Hides (1) or shows (0) the interface windows at once (delay 0) or after a delay.
void ShowGameInterfaceDelayed(int32_t hide, int32_t delay);
// Shows or hides the interface panels at once (delay 0, cancelling a pending request) or after a delay.
void ShowInterfacePanelsDelayed(int32_t show, int32_t delay);
// Sets the talk borders: in or out (flag 11), their heights in percent of the screen, their colours, the ticks before
// they move and the ticks they take. They animate only when delay or duration is above 0.
void ShowInterfaceBorders(int32_t on, int32_t topPercent, int32_t bottomPercent, uint32_t topColour,
                          uint32_t bottomColour, int32_t delay, int32_t duration);
// Arms the save the step makes two frames later (the console's save).
void SetPendingConsoleSave(const char* name, const char16_t* description);

// A view (0 to 2) is to show the surface (1) or the tunnels (0) of its world. The camera asks while it follows an
// object, so the switch waits for the next interface step; a later request for the same view replaces an earlier one.
void RequestWorldLevel(int32_t view, int32_t surface);

// Enters (1) or leaves (0) the talk layout with the border heights in percent and their colour: entering hides the
// panels, or the interface at once with the borders sliding in, and disables the interface, the camera and the
// cursor; leaving starts the borders' slide-out (3 ticks in the preview mode, else 20). StepTalkMode finishes both.
void PrepareToTalk(int32_t enter, int32_t topPercent, int32_t bottomPercent, uint32_t colour);
// The talk layout's phases: entering hides the panels, then the interface, then slides the borders in and tells the
// local player; leaving waits for the slide-out, shows the interface and the panels it hid and tells it again.
void StepTalkMode();
// The Objectives button blinks every ten ticks while its stamp is set.
void StepObjectivesBlink();
// The Objectives button starts blinking now (a goal changed); it stops when the player opens the objectives.
void StartObjectivesBlink();
void StopObjectivesBlink();
// The messages' scrolling and the music countdown (before the minimap's step).
void StepMessagesAndMusic();
// The campaign scripts' requests, the requested world levels, the delayed requests and the deferred save (after the
// minimap's step).
void StepDelayedWork();

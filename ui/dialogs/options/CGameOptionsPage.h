#pragma once

#include "core/CStr.h"
#include "ui/dialogs/options/COptionsPage.h"

#include <cstdint>
#include <vector>

// The game options page: scroll speeds and mouse sensitivity, tooltips, the units list, automatic zoom, reduced
// mouse lag, the click style, autosaving, the game speed and the interface set. Only the sensitivity changes while
// the page is open (Back puts it back); the rest is applied when the accepted page closes.
class CGameOptionsPage : public COptionsPage
{
public:
    static constexpr int32_t Kind = 0x10001E;
    int32_t GetDialogKind() override { return Kind; }

    void Init() override;
    void Accept(int32_t reopenMenu) override;
    void Reset() override;
    void Back() override;
    // Moves of the sensitivity and autosave sliders; 1 when the event was one of them.
    int32_t OnSlider(int32_t id, int32_t position);

    // The interface set name of each line of the set combo box, in line order.
    std::vector<CStr> setNames;
    float savedSensitivity = 0.0f;

private:
    void FillControls();
    void FillInterfaceSets();
    void ShowAutosaveInterval(int32_t minutes);
};

// The page's controls.
namespace GameOptionsControl
{
inline constexpr int32_t MouseScroll = 9226;
inline constexpr int32_t KeyboardScroll = 9227;
inline constexpr int32_t Sensitivity = 9228;
inline constexpr int32_t ReverseMouse = 9229;
inline constexpr int32_t TalkTooltips = 9232;
inline constexpr int32_t InterfaceTooltips = 9231;
inline constexpr int32_t UnitsList = 9234;
inline constexpr int32_t AutoZoom = 9247;
inline constexpr int32_t ReduceMouseLag = 1514;
inline constexpr int32_t ClickStyle = 9235;
inline constexpr int32_t NetworkAutosave = 9236;
inline constexpr int32_t NetworkAutosaveLabel = 1515;
inline constexpr int32_t AutosaveInterval = 9230;
inline constexpr int32_t AutosaveLabel = 1483;
inline constexpr int32_t GameSpeed = 9225;
inline constexpr int32_t GameSpeedLabel = 1459;
inline constexpr int32_t InterfaceSet = 9233;
} // namespace GameOptionsControl

// The sensitivity of a slider position, and the position that shows a sensitivity.
float SensitivityOfPosition(int32_t position);
int32_t PositionOfSensitivity(float sensitivity);

// Constructs and opens the page (template 15568 in the front end, 15521 in a game; screen 23).
CIfDialog* ShowGameOptions();
int32_t GameOptionsProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param);

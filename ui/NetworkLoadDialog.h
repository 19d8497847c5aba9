#pragma once

#include "core/CGuid.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "ui/dialogs/CSaveLoadDialog.h"

#include <cstdint>

// The event the network load dialog sends its set-up page when it closes: 1 as its second value when a save was
// chosen (GetChosenNetworkSave names it), 0 without.
inline constexpr int32_t NetworkSaveChosenEvent = 1211;

// A full-screen window behind a dialog of the menus: the background picture of a screen of a page.
class CBackgroundScreen : public CIfDialog
{
public:
    // Over the rectangle (pixels), with the picture of screen `screen` of the page in kind's high byte. 1 or 0.
    int32_t Create(const SIfRect& rect, int32_t screen, int32_t kind, int32_t flags);
    using CIfDialog::Create;
};

// The save the load dialog chose last (null when none).
const CGuid& GetChosenNetworkSave();
// The load dialog names the save it chose as it closes.
void SetChosenNetworkSave(const CGuid& save);

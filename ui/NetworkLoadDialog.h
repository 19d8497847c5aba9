#pragma once

#include "core/CGuid.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "ui/dialogs/CBackgroundScreen.h"
#include "ui/dialogs/CSaveLoadDialog.h"

#include <cstdint>

// The event the network load dialog sends its set-up page when it closes: 1 as its second value when a save was
// chosen (GetChosenNetworkSave names it), 0 without.
inline constexpr int32_t NetworkSaveChosenEvent = 1211;

// The save the load dialog chose last (null when none).
const CGuid& GetChosenNetworkSave();
// The load dialog names the save it chose as it closes.
void SetChosenNetworkSave(const CGuid& save);

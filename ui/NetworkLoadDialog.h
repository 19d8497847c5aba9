#pragma once

#include "core/CGuid.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "ui/dialogs/CBackgroundScreen.h"

#include <cstdint>

// The event the network load dialog sends its set-up page when it closes: 1 as its second value when a save was
// chosen (GetChosenNetworkSave names it), 0 without.
inline constexpr int32_t NetworkSaveChosenEvent = 1211;

// Opens the load dialog of network saves (mode 1) over the set-up page, with the background window (may be null)
// and the players' save lists, which it reads for which save each player can load (IsNetworkSaveAvailable). The
// saved-game screens come later: until then it shows the page again at once, answers it with no save chosen and
// lets the page update its start button. The window that is then the current screen window.
CIfDialog* ShowLoadGameDialog(int32_t mode, int32_t kind, CIfDialog* background, int32_t, int32_t, CIfDialog* page,
                              const NetSaveLists* lists);
// The save the load dialog chose last (null when none).
const CGuid& GetChosenNetworkSave();

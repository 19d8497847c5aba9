#pragma once

#include "core/Network2/services/NetworkSetupService.h"

// The wizard as the front end and the game dialogs reach it: its screen handlers for menu screens 4 to 7 (provider,
// sessions, host and client set-up), the start button of the set-up page and the front end's role-playing mode.
class CWizardSetupService : public CNetworkSetupService
{
public:
    int32_t MenuScreenProc(int32_t screen, CIfDialog* dialog, int32_t event, int32_t first, int32_t second) override;
    int32_t UpdateNetworkStartButton(CIfDialog* setup) override;
    void SetFrontEndRPGMode(int32_t mode) override;
};

/*
 * Hands front-end events to the static page handlers of CNetworkWizard, so the service holds no
 * state of its own. Each result passes back unchanged; a screen number outside 4 to 7 gets 1, the
 * value with which the sessions page leaves an event to the front end.
 */
#include "netgame/WizardScreens.h"

#include "netgame/CNetworkWizard.h"

namespace
{
// The front end's network screens.
constexpr int32_t ScreenProvider = 4;
constexpr int32_t ScreenSessions = 5;
constexpr int32_t ScreenHostSetup = 6;
constexpr int32_t ScreenClientSetup = 7;
} // namespace

int32_t CWizardSetupService::MenuScreenProc(int32_t screen, CIfDialog* dialog, int32_t event, int32_t first,
                                            int32_t second)
{
    switch (screen)
    {
        case ScreenProvider:
            return CNetworkWizard::ProviderPageProc(dialog, event, first, second);
        case ScreenSessions:
            return CNetworkWizard::SessionsPageProc(dialog, event, first, second);
        case ScreenHostSetup:
            return CNetworkWizard::HostPageProc(dialog, event, first, second);
        case ScreenClientSetup:
            return CNetworkWizard::ClientPageProc(dialog, event, first, second);
        default:
            return 1;
    }
}

int32_t CWizardSetupService::UpdateNetworkStartButton(CIfDialog* setup)
{
    // Only the dialog the wizard holds now may refresh its button; null or another dialog gets 0.
    if (setup == nullptr || setup != CNetworkWizard::m_pDialog.Get())
        return 0;
    return CNetworkWizard::UpdateStartButton();
}

void CWizardSetupService::SetFrontEndRPGMode(int32_t mode)
{
    CNetworkWizard::SetFrontEndRPGMode(mode);
}

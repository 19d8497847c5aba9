#include "app/ShellServices.h"

#include "app/CMainWnd.h"
#include "core/Network2/CDPNetBase.h"
#include "lobby/LobbyClient.h"

CShellServices::CShellServices()
    : m_previousHooks(TService<CShellHooks>::Install(&m_hooks)),
      m_previousSession(TService<CNetSession>::Install(&m_session))
{
}

CShellServices::~CShellServices()
{
    TService<CNetSession>::Install(m_previousSession);
    TService<CShellHooks>::Install(m_previousHooks);
}

bool CShellServices::Hooks::IsRunSignalled()
{
    CMainWnd* window = CMainWnd::Current();
    return window == nullptr || window->IsRunSignalled();
}

void CShellServices::Hooks::LobbyGameStep()
{
    LobbyClientGameStep();
}

uint32_t CShellServices::Session::GetSessionFlags()
{
    return CDPNetBase::GetSessionFlags();
}

bool CShellServices::Session::IsPaused()
{
    return CDPNetBase::IsPaused();
}

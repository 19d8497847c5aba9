#pragma once

#include "app/state/ShellHooks.h"
#include "core/Network2/services/NetSession.h"

// What the game logic asks of the shell and the network session, answered by the main window and the network
// session of this program. The main window installs them while it exists.
class CShellServices
{
public:
    CShellServices();
    ~CShellServices();
    CShellServices(const CShellServices&) = delete;
    CShellServices& operator=(const CShellServices&) = delete;

private:
    class Hooks : public CShellHooks
    {
    public:
        bool IsRunSignalled() override;
        void LobbyGameStep() override;
    };
    class Session : public CNetSession
    {
    public:
        uint32_t GetSessionFlags() override;
        bool IsPaused() override;
    };

    Hooks m_hooks;
    Session m_session;
    CShellHooks* m_previousHooks;
    CNetSession* m_previousSession;
};

#include "platform/Termination.h"

#include <csignal>

namespace platform
{

namespace
{

volatile std::sig_atomic_t g_requested = 0;

void OnTerminationSignal(int)
{
    g_requested = 1;
}

} // namespace

void InstallTerminationHandler()
{
    struct sigaction action = {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested()
{
    return g_requested != 0;
}

void ClearTerminationRequest()
{
    g_requested = 0;
}

} // namespace platform

#include "core/Network2/CDPNetState.h"

// Joining a running game fills these in.
namespace dpnet
{

// No player number is handed to joiners until a running game can take them in.
int32_t HasFreeJoinerNumber()
{
    return 0;
}
// Accepted.
uint32_t DecideJoin(platform::net::SessionEvent& /*event*/)
{
    return 0;
}
void StepJoining() {}
void ReceiveDynamicConnection(uint32_t /*sender*/, uint32_t /*word*/, const uint8_t* /*packet*/, uint32_t /*size*/) {}
void LoadUploadedGame() {}

} // namespace dpnet

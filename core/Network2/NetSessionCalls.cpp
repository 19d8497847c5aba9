#include "core/Network2/CDPNetState.h"

// Joining and host migration fill these in.
namespace dpnet
{

void ReleaseStaleReservations() {}
void CompleteHostMigration() {}
void ReceiveMigrationTurn(int32_t /*hosting*/, int32_t /*slot*/, const uint8_t* /*packet*/, uint32_t /*size*/) {}
void ReceiveMigrationData(int32_t /*slot*/, const uint8_t* /*packet*/, uint32_t /*size*/) {}
void OnHostMigration(int32_t /*isNewHost*/) {}
void CheckLastPlayer(int32_t /*slot*/) {}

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

void ShowWaitingScreen() {}
void BalanceGameSpeed() {}

} // namespace dpnet

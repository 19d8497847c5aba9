#include "core/Network2/CDPNetState.h"

// Host migration fills these in.
namespace dpnet
{

void ReleaseStaleReservations() {}
void CompleteHostMigration() {}
void ReceiveMigrationTurn(int32_t /*hosting*/, int32_t /*slot*/, const uint8_t* /*packet*/, uint32_t /*size*/) {}
void ReceiveMigrationData(int32_t /*slot*/, const uint8_t* /*packet*/, uint32_t /*size*/) {}
void OnHostMigration(int32_t /*isNewHost*/) {}
void CheckLastPlayer(int32_t /*slot*/) {}

void ShowWaitingScreen() {}
void BalanceGameSpeed() {}

} // namespace dpnet

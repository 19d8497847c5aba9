#include "lobby/LobbyClient.h"

void LobbyClientGameStep() {}

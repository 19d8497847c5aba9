#pragma once

#include "core/CWStr.h"

#include <cstdint>

// The online lobby's two ways into a network game: hosting the session of a game its user creates in a lobby
// channel, and joining the host whose address the lobby service gave. Both run on the main thread; the lobby calls
// them holding the network lock. 1 when the host page is opening, or when the host's address was set (the
// Connecting box shows while the search runs); 0 otherwise.
int32_t SessionCreateHost(int32_t rolePlaying);
// The address as 32 bits, its lowest byte the first of the dotted text.
int32_t SessionConnectHost(uint32_t address, int32_t rolePlaying);

// The dotted text of an address whose lowest byte comes first ("127.0.0.1" for 0x0100007F).
CWStr LobbyAddressText(uint32_t address);
// The port of the lobby's sessions: "HostPort" under "Network\KavrenNet", the user's value, else the machine's;
// without either the default is written to the user's key.
uint32_t ReadLobbyHostPort();
inline constexpr uint32_t DefaultLobbyHostPort = 17771;

// A chat line without its icon tags ("<ico...>") and paragraph blocks ("<p...>" up to "<p/>", or to the end).
CWStr StripChatTags(const CWStr& text);

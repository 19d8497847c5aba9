#pragma once

#include "platform/net/PeerSession.h"

class CSettingsKey;

// The peer session's options from the settings key "Network\Session": "LinkTimeout" (milliseconds a silent link
// lives; 3000 by default, kept between 500 and 60000) and "SearchPorts" (more ports a host search without an address
// asks on, separated by commas or spaces; entries that are not ports 1 to 65535 are left out).
platform::net::PeerSessionOptions ReadPeerSessionOptions(CSettingsKey& root);

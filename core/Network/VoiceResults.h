#pragma once

#include "core/Network/DXError.h"
#include "platform/net/PeerSessionTypes.h"

#include <cstdint>

// The results of voice chat live with the session's (platform/net/PeerSessionTypes.h), which names them all.
using platform::net::DV_OK;
using platform::net::DVERR_BUFFERTOOSMALL;
using platform::net::DVERR_COMPRESSIONNOTSUPPORTED;
using platform::net::DVERR_CONNECTED;
using platform::net::DVERR_GENERIC;
using platform::net::DVERR_INVALIDPARAM;
using platform::net::DVERR_INVALIDTARGET;
using platform::net::DVERR_NOTCONNECTED;
using platform::net::DVERR_NOTINITIALIZED;
using platform::net::DVERR_NOVOICESESSION;
using platform::net::DVERR_RUNSETUP;
using platform::net::DVERR_TIMEOUT;

// The source path the voice code names in its DX error lines.
inline constexpr const char* VoiceSourcePath = "Core/Network/DPNetVoice";
// Reports a failing voice call ("Core/Network/DPNetVoice(LINE) : DX Error : NAME").
inline void ReportVoiceError(int32_t line, uint32_t result)
{
    ReportDXError(VoiceSourcePath, line, result);
}

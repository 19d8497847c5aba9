/*
 * Builds a peer session's options from the settings, bringing numbers into range and skipping
 * unusable port entries rather than failing.
 */
#include "core/Network2/PeerSessionSettings.h"

#include "core/CSettingsKey.h"
#include "core/Network2/DPNetTraceLog.h"

#include <algorithm>
#include <string>

platform::net::PeerSessionOptions ReadPeerSessionOptions(CSettingsKey& root)
{
    constexpr uint32_t DefaultLinkTimeoutMs = 3000;
    constexpr uint32_t ShortestLinkTimeoutMs = 500;
    constexpr uint32_t LongestLinkTimeoutMs = 60000;
    CSettingsKey key(root, "Network\\Session");
    platform::net::PeerSessionOptions options;
    options.linkTimeoutMs =
        std::clamp(key.GetDword("LinkTimeout", DefaultLinkTimeoutMs), ShortestLinkTimeoutMs, LongestLinkTimeoutMs);
    // Tests: a share of received datagrams dropped, per mille.
    constexpr uint32_t AllDropped = 1000;
    options.receiveDropPerMille = std::min(key.GetDword("ReceiveDropPerMille", 0), AllDropped);
    const std::string ports = key.GetString("SearchPorts", "").c_str();
    size_t at = 0;
    while (at < ports.size())
    {
        // Without a further separator the search gives npos, which min turns into the text's
        // length, so the next start lies past the end and the loop stops. "80, 90" gives "80", an
        // empty item and "90".
        const size_t end = std::min(ports.find_first_of(", ", at), ports.size());
        const std::string item = ports.substr(at, end - at);
        at = end + 1;
        // At most five digits reach stoul, so it cannot throw; 99999 passes here and is dropped by
        // the range test.
        if (item.empty() || item.size() > 5 || item.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const unsigned long port = std::stoul(item);
        if (port >= 1 && port <= 65535)
            options.searchPorts.push_back(static_cast<uint16_t>(port));
    }
    options.trace = [](const std::string& line)
    {
        DPNetTraceLog(line.c_str());
    };
    return options;
}

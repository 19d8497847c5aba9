/*
 * Writes settings into temporary stores and checks how they are read into session options:
 * defaults, bounds and the parsing of the port list.
 */
#include "core/Network2/PeerSessionSettings.h"

#include "core/CSettingsKey.h"
#include "platform/SettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

TEST(PeerSessionSettings, LinkTimeoutAndSearchPortsComeFromTheSettings)
{
    struct Case
    {
        const char* name;
        uint32_t timeout;  // 0: not set
        const char* ports; // null: not set
        // Unset gives 3000; a set value is held to the range 500 to 60000, so 10 becomes 500 and
        // 999999 becomes 60000.
        uint32_t expectedTimeout;
        // Commas and spaces both separate ports. Entries that are empty, not numeric or outside 1
        // to 65535 are dropped singly, so "0,65536,abc,,6075 8000" still yields 6075 and 8000.
        std::vector<uint16_t> expectedPorts;
    } cases[] = {
        {"defaults", 0, nullptr, 3000, {}},
        {"set", 1500, "6074, 7000", 1500, {6074, 7000}},
        {"bounded", 10, "0,65536,abc,,6075 8000", 500, {6075, 8000}},
        {"long", 999999, "99999999999", 60000, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        platform::SettingsStore user(dir / "user.ini", true);
        platform::SettingsStore machine(dir / "machine.ini", false);
        CSettingsKey root(&user, &machine);
        CSettingsKey key(root, "Network\\Session");
        if (c.timeout != 0)
            key.SetDword("LinkTimeout", c.timeout);
        if (c.ports != nullptr)
            key.SetString("SearchPorts", c.ports);
        const platform::net::PeerSessionOptions options = ReadPeerSessionOptions(root);
        EXPECT_EQ(options.linkTimeoutMs, c.expectedTimeout);
        EXPECT_EQ(options.searchPorts, c.expectedPorts);
        EXPECT_TRUE(static_cast<bool>(options.trace));
    }
}

} // namespace

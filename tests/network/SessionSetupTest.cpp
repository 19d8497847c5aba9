/*
 * Checks what a network game settles before play begins: the list of hosts answering a search, the
 * local port read from a text, sender names split into host and port, and the GUIDs of application
 * and service provider. The host list tests feed it hand-made answers and read them back through
 * its entries, flags and report. Every time is passed in as a number, so ageing is tested without
 * waiting. The CDPNetBase settings are static and outlive a test, which is why the GUID test puts
 * the old value back.
 */
#include "core/CStream.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CHostEntry.h"
#include "platform/net/PeerSessionTypes.h"
#include "tests/support/TextStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using platform::net::SessionEvent;
using platform::net::SessionGuid;

// Builds one host's answer. Only the first byte of the instance GUID is set, which is enough to
// tell sessions apart and is what Reported reads back.
SessionEvent Answer(uint8_t instance, const std::string& address, std::vector<uint8_t> reserved = {},
                    uint32_t players = 1)
{
    SessionEvent event;
    event.id = platform::net::MessageId::EnumHostsResponse;
    event.desc.instance[0] = instance;
    event.desc.sessionName = u"game";
    event.desc.currentPlayers = players;
    event.desc.reservedData = std::move(reserved);
    event.address = address;
    event.roundTripMs = 12;
    return event;
}

// Runs one report and lists the instance bytes it names, with -1 for the null entry. Reporting
// also uses up the pending change, so a second call without news gives an empty list.
std::vector<int> Reported(CHostList& list)
{
    std::vector<int> seen;
    list.Report([&](CHostEntry* entry) { seen.push_back(entry == nullptr ? -1 : entry->desc.instance[0]); });
    return seen;
}

// Every answer of one session lands in one entry, brought up to date; the report starts with null and names every
// valid entry in the order they first answered, once per change.
TEST(HostList, AnswersOfOneSessionKeepOneEntryAndAreReportedOncePerChange)
{
    CHostList list;
    list.AddFlags(CHostList::Enumerating);
    list.Answer(Answer(1, "127.0.0.1:6073"), std::nullopt, 100);
    list.Answer(Answer(2, "10.0.0.2:7000"), std::nullopt, 100);
    // Same instance and address as the first answer, so it must update that entry rather than add
    // a third.
    SessionEvent again = Answer(1, "127.0.0.1:6073", {0x4, 9}, 3);
    again.roundTripMs = 40;
    list.Answer(again, std::nullopt, 150);
    ASSERT_EQ(list.GetEntries().size(), 2u);
    const CHostEntry& first = *list.GetEntries()[0];
    EXPECT_EQ(first.desc.currentPlayers, 3u);
    EXPECT_EQ(first.latency, 40u);
    EXPECT_EQ(first.flags, CHostEntry::FlagValid | CHostEntry::FlagAnsweredAgain);
    EXPECT_EQ(first.answeredAt, 150u);
    EXPECT_TRUE(first.AcceptsJoiners());
    // The second host's answer carried no reserved data, unlike the latest one of the first host.
    EXPECT_FALSE(list.GetEntries()[1]->AcceptsJoiners());
    EXPECT_EQ(first.strSessionName.ToStr(), "game");
    ASSERT_TRUE(first.hostAddress.hostName && first.hostAddress.port);
    EXPECT_EQ(*first.hostAddress.hostName, u"127.0.0.1");
    EXPECT_EQ(*first.hostAddress.port, 6073u);

    EXPECT_EQ(Reported(list), (std::vector<int>{-1, 1, 2}));
    EXPECT_EQ(Reported(list), std::vector<int>{}) << "nothing changed since";
    list.ClearFlags(CHostList::Enumerating);
    // With the Enumerating flag gone, even an answer from a known host leads to no report.
    list.Answer(Answer(2, "10.0.0.2:7000"), std::nullopt, 160);
    EXPECT_EQ(Reported(list), std::vector<int>{}) << "not searching";
}

// A host that stops answering leaves after more than three retry intervals and one further step; one that answers
// again in time stays.
TEST(HostList, ASilentHostAgesOutAfterThreeRetryIntervals)
{
    constexpr uint32_t Retry = 1000;
    CHostList list;
    list.AddFlags(CHostList::Enumerating);
    list.Answer(Answer(1, "127.0.0.1:6073"), std::nullopt, 0);
    list.Answer(Answer(2, "127.0.0.1:6074"), std::nullopt, 0);
    // Uses up the change made by the two new entries, so that later steps see only changes made by
    // ageing.
    Reported(list);
    const struct
    {
        uint64_t now;
        bool secondAnswers;
        size_t entries;
        bool changed;
    } steps[] = {
        {10, false, 2, false},   // the answers since the last step keep both
        {2000, true, 2, false},  // the second answers again
        {2500, false, 2, false}, // its answer keeps it through this step
        {3000, false, 2, false}, // three intervals exactly: not more
        {3001, false, 1, true},  // the first leaves
        {5000, false, 1, false}, // the second's last answer was at 2000
        {5001, false, 0, true},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.now);
        if (step.secondAnswers)
            list.Answer(Answer(2, "127.0.0.1:6074"), std::nullopt, step.now);
        // Must come before Age: it clears the change left by an earlier step or a fresh answer, so
        // Changed afterwards can only mean that this Age removed an entry.
        Reported(list);
        list.Age(step.now, Retry);
        EXPECT_EQ(list.GetEntries().size(), step.entries);
        EXPECT_EQ((list.GetFlags() & CHostList::Changed) != 0, step.changed);
    }
}

TEST(HostList, AnEntryHeldElsewhereOutlivesTheList)
{
    CHostList list;
    // Answer returns the entry it filled; the pointer adds its own reference to the list's, hence
    // the count of 2.
    CHostEntryPtr held(list.Answer(Answer(7, "127.0.0.1:6073"), std::nullopt, 0));
    EXPECT_EQ(held->GetRefCount(), 2);
    list.Clear();
    EXPECT_EQ(list.GetFlags(), 0u);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->desc.instance[0], 7);
}

// Values outside the range are passed over and the search goes on: with 80, 5000 and 6000 in turn,
// 80 is skipped, 5000 is taken and 6000 is never used. The key is case-sensitive, while leading
// blanks, a carriage return and a missing final newline do no harm.
TEST(NetConfig, TheFirstLocalPortFrom1024To65534Counts)
{
    const struct
    {
        const char* text;
        std::optional<uint32_t> port;
    } cases[] = {
        {"", std::nullopt},
        {"LocalPort = 1023\n", std::nullopt},
        {"LocalPort = 65535\n", std::nullopt},
        {"LocalPort = 1024\n", 1024},
        {"LocalPort = 65534", 65534},
        {"  \tLocalPort = 2300\r\n", 2300},
        {"LocalPort = 80\nRemote = 1\nLocalPort = 5000\nLocalPort = 6000\n", 5000},
        {"LocalPort=3000\n", 3000},
        {"localport = 3000\nPort = 4000\n", std::nullopt},
        {"LocalPort = -2000\n", std::nullopt},
    };
    for (const auto& c : cases)
    {
        testsupport::TextStream file(c.text);
        EXPECT_EQ(CDPNetBase::ReadLocalPort(file), c.port) << c.text;
    }
}

// A port that is missing, too large or followed by other characters leaves the port empty but
// keeps the host, so "host:12x" does not become port 12.
TEST(NetAddress, SenderNamesSplitIntoHostAndPort)
{
    const struct
    {
        const char* text;
        const char16_t* host;
        std::optional<uint32_t> port;
    } cases[] = {
        {"127.0.0.1:6073", u"127.0.0.1", 6073}, {"10.1.2.3", u"10.1.2.3", std::nullopt},
        {"host:", u"host", std::nullopt},       {"host:99999", u"host", std::nullopt},
        {"host:12x", u"host", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const SNetAddress address = ParseNetAddress(c.text);
        // Stops the test here if there is no host name, as the next line dereferences it.
        ASSERT_TRUE(address.hostName) << c.text;
        EXPECT_EQ(*address.hostName, c.host) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
    }
}

TEST(SessionSetup, TheApplicationGuidCombinesBothFileIdsByteByByte)
{
    SessionGuid program = {};
    SessionGuid data = {};
    for (uint8_t i = 0; i < 16; ++i)
    {
        // Both patterns differ in every byte, so swapped or skipped positions show up: at index 3,
        // 0x33 ^ 0xF3 gives 0xC0.
        program[i] = static_cast<uint8_t>(0x11 * i);
        data[i] = static_cast<uint8_t>(0xF0 | i);
    }
    const SessionGuid kept = CDPNetBase::GetApplicationGuid();
    CDPNetBase::SetApplicationGuid(program, data);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(CDPNetBase::GetApplicationGuid()[i], program[i] ^ data[i]) << i;
    // The getter returns the combined value, so combining it with zero bytes restores it exactly.
    CDPNetBase::SetApplicationGuid(kept, SessionGuid{});
}

TEST(SessionSetup, TheOneProviderIsUdpWithAGuidOfItsOwnAndARetryInterval)
{
    // An assertion rather than an expectation, because the lines below index the first provider.
    ASSERT_EQ(CDPNetBase::GetServiceProviders().size(), 1u);
    CDPNetBase::SelectServiceProvider(0);
    EXPECT_EQ(CDPNetBase::GetServiceProviderIndex(), 0);
    EXPECT_NE(CDPNetBase::GetServiceProviders()[0].guid, SessionGuid{});
    EXPECT_EQ(CDPNetBase::GetDeviceAddress().serviceProvider, CDPNetBase::GetServiceProviders()[0].guid);
    EXPECT_EQ(CDPNetBase::GetSPCaps().size, 36u);
    EXPECT_GT(CDPNetBase::GetSPCaps().defaultEnumRetryInterval, 0u);
}

} // namespace

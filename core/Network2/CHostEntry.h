#pragma once

#include "core/CRefCounted.h"
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "platform/net/PeerSessionTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// An address of the session layer as a set of components: the provider, a host name and a port, each given or not.
struct SNetAddress
{
    platform::net::SessionGuid serviceProvider = {};
    std::optional<std::u16string> hostName;
    std::optional<uint32_t> port;
};

// "a.b.c.d:port" as the session layer names a sender: the host name and the port (none when it is not a number).
SNetAddress ParseNetAddress(const std::string& text);

// One host that answered the search: the session as it described itself, where it answered from and how fast.
class CHostEntry : public CRefCounted
{
public:
    enum : uint8_t
    {
        FlagValid = 0x4,
        // Answered since the last ageing (a first answer sets the one, a further answer the other).
        FlagAnswered = 0x8,
        FlagAnsweredAgain = 0x10,
    };

    platform::net::ApplicationDesc desc;
    SNetAddress hostAddress;
    std::optional<SNetAddress> deviceAddress;
    CWStr strSessionName;
    uint32_t latency = 0;
    uint8_t flags = 0;
    // Milliseconds of the steady clock at the last answer.
    uint64_t answeredAt = 0;

    // The host's game runs and takes players who join it.
    bool AcceptsJoiners() const;
};

using CHostEntryPtr = CRefCountedPtr<CHostEntry>;

// The hosts a search found, in the order they first answered.
class CHostList
{
public:
    enum : uint32_t
    {
        Enumerating = 0x1,
        Changed = 0x2,
    };

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    void AddFlags(uint32_t flags) { m_flags |= flags; }
    void ClearFlags(uint32_t flags) { m_flags &= ~flags; }
    const std::vector<CHostEntryPtr>& GetEntries() const { return m_entries; }
    CHostEntry* Find(const platform::net::SessionGuid& instance) const;

    // An answer of the search: the entry of its session is brought up to date, or a new one appended. Answers the
    // entry.
    CHostEntry* Answer(const platform::net::SessionEvent& answer, const std::optional<SNetAddress>& device,
                       uint64_t nowMs);
    // A new entry made from the answer alone, appended.
    CHostEntry* Append(const platform::net::SessionEvent& answer, const std::optional<SNetAddress>& device,
                       uint64_t nowMs);
    // Every entry must answer again (or ages out).
    void ForgetAnswers();
    // While searching and changed: the report with null, then every valid entry in order; the change is reported.
    void Report(const std::function<void(CHostEntry*)>& report);
    // One ageing step: answers since the last step keep an entry; an entry silent for more than three retry
    // intervals loses its validity, and entries without it leave the list.
    void Age(uint64_t nowMs, uint32_t retryIntervalMs);
    // Releases every entry and clears the flags.
    void Clear();

private:
    std::vector<CHostEntryPtr> m_entries;
    uint32_t m_flags = 0;
};

/*
 * Turns the answers of a session search into a list of hosts and keeps it current. Answer looks up
 * the session's instance and either refreshes that entry or has Append add one. The per-entry
 * flags tell Age which hosts have answered since its last step, and silent ones drop out. Each
 * change to the list sets Changed, which Report needs together with Enumerating before it passes
 * the list on. Entries are reference counted; the pointers handed out are plain ones.
 */
#include "core/Network2/CHostEntry.h"

#include <algorithm>
#include <charconv>

SNetAddress ParseNetAddress(const std::string& text)
{
    SNetAddress address;
    // Splits at the last colon. Text without one is all host name.
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
    address.hostName = std::u16string(host.begin(), host.end());
    if (colon != std::string::npos)
    {
        uint32_t port = 0;
        const char* first = text.data() + colon + 1;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, port);
        // The whole tail must be a number up to 65535: "host:2302" gives port 2302, while "host:",
        // "host:23x" and "host:70000" keep the host name and leave the port unset.
        if (error == std::errc() && end == last && first != last && port <= 0xFFFF)
            address.port = port;
    }
    return address;
}

bool CHostEntry::AcceptsJoiners() const
{
    return !desc.reservedData.empty() && (desc.reservedData[0] & 0x4) != 0;
}

CHostEntry* CHostList::Find(const platform::net::SessionGuid& instance) const
{
    for (const CHostEntryPtr& entry : m_entries)
        if (entry->desc.instance == instance)
            return entry.Get();
    return nullptr;
}

// Does not look for an entry of the same session; Answer does that first.
CHostEntry* CHostList::Append(const platform::net::SessionEvent& answer, const std::optional<SNetAddress>& device,
                              uint64_t nowMs)
{
    CHostEntryPtr entry = CHostEntryPtr::Adopted(new CHostEntry);
    entry->desc = answer.desc;
    entry->hostAddress = ParseNetAddress(answer.address);
    entry->deviceAddress = device;
    entry->strSessionName = CWStr(answer.desc.sessionName.c_str());
    entry->latency = answer.roundTripMs;
    entry->flags = CHostEntry::FlagValid | CHostEntry::FlagAnswered;
    entry->answeredAt = nowMs;
    m_entries.push_back(entry);
    m_flags |= Changed;
    return entry.Get();
}

CHostEntry* CHostList::Answer(const platform::net::SessionEvent& answer, const std::optional<SNetAddress>& device,
                              uint64_t nowMs)
{
    CHostEntry* entry = Find(answer.desc.instance);
    if (entry == nullptr)
        return Append(answer, device, nowMs);
    // The name, the addresses and the rest of the description stay as first received.
    entry->desc.currentPlayers = answer.desc.currentPlayers;
    entry->latency = answer.roundTripMs;
    if (entry->desc.reservedData != answer.desc.reservedData)
        entry->desc.reservedData = answer.desc.reservedData;
    const bool wasValid = (entry->flags & CHostEntry::FlagValid) != 0;
    // An entry emptied by ForgetAnswers counts as answering for the first time again.
    entry->flags = CHostEntry::FlagValid | (wasValid ? CHostEntry::FlagAnsweredAgain : CHostEntry::FlagAnswered);
    entry->answeredAt = nowMs;
    m_flags |= Changed;
    return entry;
}

// Until a host answers again, Report passes over it, and the next Age removes it.
void CHostList::ForgetAnswers()
{
    for (const CHostEntryPtr& entry : m_entries)
        entry->flags = 0;
}

void CHostList::Report(const std::function<void(CHostEntry*)>& report)
{
    // A change made while not enumerating stays marked and is reported once enumeration is on.
    if ((m_flags & (Enumerating | Changed)) != (Enumerating | Changed))
        return;
    report(nullptr);
    for (const CHostEntryPtr& entry : m_entries)
        if ((entry->flags & CHostEntry::FlagValid) != 0)
            report(entry.Get());
    m_flags &= ~Changed;
}

void CHostList::Age(uint64_t nowMs, uint32_t retryIntervalMs)
{
    for (const CHostEntryPtr& entry : m_entries)
    {
        // An answer flag spares the entry for this step and is used up. Time counts only from the
        // next step: with an interval of 1000, a silence of 3000 ms keeps the entry and 3001
        // removes it.
        if ((entry->flags & CHostEntry::FlagAnsweredAgain) != 0)
            entry->flags &= ~CHostEntry::FlagAnsweredAgain;
        else if ((entry->flags & CHostEntry::FlagAnswered) != 0)
            entry->flags &= ~CHostEntry::FlagAnswered;
        else if (nowMs - entry->answeredAt > 3ull * retryIntervalMs)
            entry->flags &= ~CHostEntry::FlagValid;
    }
    const auto invalid = [](const CHostEntryPtr& entry)
    {
        return (entry->flags & CHostEntry::FlagValid) == 0;
    };
    const auto removed = std::remove_if(m_entries.begin(), m_entries.end(), invalid);
    if (removed != m_entries.end())
    {
        m_entries.erase(removed, m_entries.end());
        m_flags |= Changed;
    }
}

void CHostList::Clear()
{
    m_entries.clear();
    m_flags = 0;
}

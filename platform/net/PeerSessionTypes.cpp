/*
 * Turns result codes and event ids into text. Result codes are sparse, so they are looked up by a
 * search through code and name pairs, while event ids are small and consecutive, so they index an
 * array directly. Both return pointers to string literals, which stay valid for the whole run and
 * must not be freed, and neither returns null.
 */
#include "platform/net/PeerSessionTypes.h"

#include <iterator>

namespace platform::net
{

const char* ResultName(uint32_t result)
{
    struct SName
    {
        uint32_t code;
        const char* name;
    };
    // A code missing here comes out as "Unknown", so a new result constant needs its own row.
    // DV_OK has none: it shares the value 0 with DPN_OK and is reported under that name.
    static constexpr SName Names[] = {
        {DPN_OK, "DPN_OK"},
        {DPNSUCCESS_PENDING, "DPNSUCCESS_PENDING"},
        {DPNERR_INVALIDPASSWORD, "DPNERR_INVALIDPASSWORD"},
        {DV_PENDING, "DV_PENDING"},
        {DPNERR_GENERIC, "DPNERR_GENERIC"},
        {DPNERR_INVALIDPARAM, "DPNERR_INVALIDPARAM"},
        {DPNERR_INVALIDPLAYER, "DPNERR_INVALIDPLAYER"},
        {DPNERR_INVALIDHANDLE, "DPNERR_INVALIDHANDLE"},
        {DPNERR_TIMEDOUT, "DPNERR_TIMEDOUT"},
        {DPNERR_USERCANCEL, "DPNERR_USERCANCEL"},
        {DPNERR_SESSIONFULL, "DPNERR_SESSIONFULL"},
        {DPNERR_INVALIDAPPLICATION, "DPNERR_INVALIDAPPLICATION"},
        {DPNERR_INVALIDVERSION, "DPNERR_INVALIDVERSION"},
        {DPNERR_HOSTREJECTEDCONNECTION, "DPNERR_HOSTREJECTEDCONNECTION"},
        {DPNERR_NOCONNECTION, "DPNERR_NOCONNECTION"},
        {DPNERR_CONNECTIONLOST, "DPNERR_CONNECTIONLOST"},
        {DPNERR_NOTHOST, "DPNERR_NOTHOST"},
        {DPNERR_ALREADYINITIALIZED, "DPNERR_ALREADYINITIALIZED"},
        {DPNERR_UNINITIALIZED, "DPNERR_UNINITIALIZED"},
        {DPNERR_INVALIDHOSTADDRESS, "DPNERR_INVALIDHOSTADDRESS"},
        {DPNERR_BUFFERTOOSMALL, "DPNERR_BUFFERTOOSMALL"},
        {DPNERR_NOTREADY, "DPNERR_NOTREADY"},
        {DVERR_GENERIC, "DVERR_GENERIC"},
        {DVERR_INVALIDPARAM, "DVERR_INVALIDPARAM"},
        {DVERR_BUFFERTOOSMALL, "DVERR_BUFFERTOOSMALL"},
        {DVERR_RUNSETUP, "DVERR_RUNSETUP"},
        {DVERR_NOTCONNECTED, "DVERR_NOTCONNECTED"},
        {DVERR_CONNECTED, "DVERR_CONNECTED"},
        {DVERR_TIMEOUT, "DVERR_TIMEOUT"},
        {DVERR_COMPRESSIONNOTSUPPORTED, "DVERR_COMPRESSIONNOTSUPPORTED"},
        {DVERR_NOVOICESESSION, "DVERR_NOVOICESESSION"},
        {DVERR_NOTINITIALIZED, "DVERR_NOTINITIALIZED"},
        {DVERR_INVALIDTARGET, "DVERR_INVALIDTARGET"},
    };
    for (const SName& entry : Names)
        if (entry.code == result)
            return entry.name;
    return "Unknown";
}

const char* MessageName(MessageId id)
{
    // The position is the numeric value of the MessageId, so the order must follow the enum. The
    // enum starts at 1, and the empty first entry keeps the rest in step: Receive is 3 and finds
    // the fourth string.
    static constexpr const char* Names[] = {"",
                                            "DPN_MSGID_CREATE_PLAYER",
                                            "DPN_MSGID_DESTROY_PLAYER",
                                            "DPN_MSGID_RECEIVE",
                                            "DPN_MSGID_SEND_COMPLETE",
                                            "DPN_MSGID_ASYNC_OP_COMPLETE",
                                            "DPN_MSGID_CONNECT_COMPLETE",
                                            "DPN_MSGID_INDICATE_CONNECT",
                                            "DPN_MSGID_ENUM_HOSTS_RESPONSE",
                                            "DPN_MSGID_HOST_MIGRATE",
                                            "DPN_MSGID_TERMINATE_SESSION",
                                            "DPN_MSGID_RETURN_BUFFER"};
    const auto index = static_cast<uint32_t>(id);
    // The last id, ReturnBuffer, is 11 and the array has 12 entries, so 12 and above give the
    // empty string, as 0 does.
    return index < std::size(Names) ? Names[index] : "";
}

} // namespace platform::net

// The sessions list with what a searching computer receives from hosts: the session's name, its player counts and
// latency, and the session data whose flags and level name make the list's line.
// Byte 0: the name's length in UTF-16 units, then the name, a latency byte, the current and the maximum number of
// players, and the session data (the rest of the input).
#include "core/CSWDFileSystem.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/MarkupTags.h"
#include "core/Network2/CHostEntry.h"
#include "netgame/CNetworkWizard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// The longest line a session can make: the tags and numbers, and a name and a level name of 64 characters each of
// which an escaped '<' makes three.
constexpr int32_t LongestSessionLine = 600;

void SessionsOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static CSWDFileSystem files;
    CSWDFileSystem::SetInstance(&files);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    SessionsOnce();
    size_t at = 0;
    const size_t units = data[at++];
    std::u16string name;
    for (size_t i = 0; i < units && at + 1 < size; ++i, at += 2)
        name.push_back(static_cast<char16_t>(data[at] | data[at + 1] << 8));
    auto entry = CHostEntryPtr::Adopted(new CHostEntry);
    entry->strSessionName = CWStr(name.c_str(), static_cast<int32_t>(name.size()));
    entry->latency = at < size ? data[at++] : 0;
    entry->desc.currentPlayers = at < size ? data[at++] : 0;
    entry->desc.maxPlayers = at < size ? data[at++] : 0;
    entry->desc.reservedData.assign(data + at, data + size);

    const CWStr line = CNetworkWizard::FormatSessionLine(*entry);
    if (line.GetLength() > LongestSessionLine)
        std::abort();
    // What the host sent never turns into tags: without the line's own tags the session's name shows as typed (cut).
    CWStr plain = line;
    StripMarkup(plain);
    const std::u16string shown = name.substr(0, CNetworkWizard::MaxRemoteNameLength);
    if (shown.find(u'\0') == std::u16string::npos &&
        std::u16string(plain.c_str()).find(u" : " + shown) == std::u16string::npos)
        std::abort();

    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    dialog->CreateFromTemplate("DIALOGFF05", nullptr);
    CNetworkWizard::m_pDialog = dialog;
    CNetworkWizard::m_nSelectedSession = data[0] % 3 - 1;
    CNetworkWizard::OnSessionFound(nullptr, CNetworkWizard::IdSessionList);
    CNetworkWizard::OnSessionFound(entry.Get(), CNetworkWizard::IdSessionList);
    CNetworkWizard::OnSessionFound(entry.Get(), CNetworkWizard::IdSessionList);
    auto* list = dynamic_cast<CIfListBox*>(dialog->GetControl(CNetworkWizard::IdSessionList));
    if (list != nullptr && list->GetCount() != static_cast<int32_t>(CNetworkWizard::m_aSessions.size()))
        std::abort();
    CNetworkWizard::Reset();
    return 0;
}

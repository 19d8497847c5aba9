// The level list a joining client reads from the host, with arbitrary bytes, then the level list shown from it.
// Byte 0: bit 0 a role-playing session; bit 1: the last 202 bytes are a session set-up message (136) and a settings
// message (66) applied after the list, on a client's page (bit 2 clear) or the host's (bit 2 set). Byte 1: the game
// type's level mask. The rest: the inflated body.
#include "core/CSWDFileSystem.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

void SetUpOnce()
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
    SetUpOnce();
    if (size < 2)
        return 0;
    CNetworkWizard::Reset();
    CNetworkWizard::m_bRPG = data[0] & 1;
    CNetworkWizard::m_dwLevelMask = data[1];
    constexpr size_t MessagesSize = wizardmsg::SessionSetupSize + wizardmsg::SettingsSize;
    const bool messages = (data[0] & 2) != 0 && size - 2 >= MessagesSize;
    const size_t bodyEnd = messages ? size - MessagesSize : size;
    const std::vector<uint8_t> body(data + 2, data + bodyEnd);
    CNetworkWizard::ReadLevelList(body);
    CNetworkWizard::FillLevelList(-1);
    CNetworkWizard::UpdateGameDescription();
    if (messages)
    {
        // The handlers have checked the sizes and the type words before these run.
        std::vector<uint8_t> setup(data + bodyEnd, data + bodyEnd + wizardmsg::SessionSetupSize);
        std::vector<uint8_t> settings(data + bodyEnd + wizardmsg::SessionSetupSize, data + size);
        const uint32_t setupWord = wizardmsg::TypeWord(wizardmsg::SessionSetup);
        const uint32_t settingsWord = wizardmsg::TypeWord(wizardmsg::Settings);
        std::memcpy(setup.data(), &setupWord, sizeof setupWord);
        std::memcpy(settings.data(), &settingsWord, sizeof settingsWord);
        CDPNetBase::SetSessionFlags((data[0] & 4) != 0 ? CNetSession::SESSION_HOSTING : CNetSession::SESSION_CONNECTED);
        CNetworkWizard::ApplySessionSetup(setup.data());
        CNetworkWizard::ApplySettings(settings.data());
        CDPNetBase::ClearSessionFlags(CNetSession::SESSION_HOSTING | CNetSession::SESSION_CONNECTED);
    }
    CNetworkWizard::Reset();
    return 0;
}

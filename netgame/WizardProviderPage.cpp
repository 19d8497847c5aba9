// The first screen of the network wizard: the way to the other players (the session's provider, a host's address, or
// the online lobby), and the session prepared for the wizard.
#include "core/CSettingsKey.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Translation.h"
#include "lobby/services/LobbyServices.h"
#include "netgame/CNetworkWizard.h"
#include "ui/MenuScreens.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using Wizard = CNetworkWizard;

// The settings key of the wizard and its values.
constexpr const char* ProviderKeyPath = "Network\\Wizard";
constexpr const char* DefProviderValue = "DefProvider";
constexpr const char* ShowDiscProviderValue = "ShowDiscProvider";
// The lines after the providers: the online lobby and, when the settings ask for it, the session from a file.
constexpr const char16_t* LobbyLine = u"KavrenNet";
constexpr const char16_t* DiscLine = u"Load session from file";
constexpr const char* ListenKey = "translateListenForConnection";
constexpr int32_t ProviderScreenSessions = 5;

CSettingsKey ProviderKey()
{
    return CSettingsKey(CSettingsKey::Root(), ProviderKeyPath);
}

// Whether the set-up lists a provider: the session's own one reaches other computers over the internet protocol,
// as the wizard's TCP/IP line does.
bool ListsProvider(const CDPNetBase::SServiceProvider& /*provider*/)
{
    return true;
}

bool IsAddressProvider(const CDPNetBase::SServiceProvider& provider)
{
    return ListsProvider(provider);
}

int32_t ListedProviderCount()
{
    const auto& providers = CDPNetBase::GetServiceProviders();
    return static_cast<int32_t>(std::count_if(providers.begin(), providers.end(),
                                              [](const auto& provider) { return ListsProvider(provider); }));
}

// The index in the session's provider list of a line of the list; -1 for a line after the providers.
int32_t ProviderOfLine(int32_t line)
{
    const auto& providers = CDPNetBase::GetServiceProviders();
    int32_t listed = 0;
    for (size_t i = 0; i < providers.size(); ++i)
    {
        if (!ListsProvider(providers[i]))
            continue;
        if (listed == line)
            return static_cast<int32_t>(i);
        ++listed;
    }
    return -1;
}

// The selected line of a list; -1 when none, or when the list cannot be used.
int32_t SelectedLine(CIfDialog* dialog, int32_t id)
{
    auto* list = dialog != nullptr ? dynamic_cast<CIfListBox*>(dialog->GetControl(id)) : nullptr;
    if (list == nullptr || (list->GetFlags() & (CIfControl::DisabledFlag | CIfControl::HiddenFlag)) != 0)
        return -1;
    return list->GetCurSel();
}

// "DefProvider": 16 bytes of the binary type; anything else is no provider.
bool ReadDefaultProvider(platform::net::SessionGuid& guid)
{
    std::vector<uint8_t> bytes;
    if (!ProviderKey().QueryBinary(DefProviderValue, bytes) || bytes.size() != guid.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), guid.begin());
    return guid != platform::net::SessionGuid{};
}

void ShowAddressBox(CIfDialog* dialog)
{
    const int32_t provider = ProviderOfLine(SelectedLine(dialog, Wizard::IdProviderList));
    const auto& providers = CDPNetBase::GetServiceProviders();
    const bool address = provider >= 0 && IsAddressProvider(providers[static_cast<size_t>(provider)]);
    for (const int32_t id : {static_cast<int32_t>(Wizard::IdAddressLabel), static_cast<int32_t>(Wizard::IdAddressBox)})
        if (CIfControl* control = dialog->GetControl(id))
            control->Show(address ? 5 : 0);
}

void InitProviderPage(CIfDialog* dialog)
{
    const uint32_t previous = Wizard::GetState();
    Wizard::m_pDialog = dialog;
    if (previous != Wizard::StateSessions)
        CDPNetBase::Init();
    platform::net::SessionGuid preferred = {};
    const bool hasPreferred = ReadDefaultProvider(preferred);
    auto* list = dynamic_cast<CIfListBox*>(dialog->GetControl(Wizard::IdProviderList));
    if (list != nullptr)
    {
        list->ResetContent();
        for (const CDPNetBase::SServiceProvider& provider : CDPNetBase::GetServiceProviders())
        {
            if (!ListsProvider(provider))
                continue;
            const int32_t line = list->AddString(provider.name);
            if (hasPreferred && provider.guid == preferred)
                list->SetCurSel(line);
        }
    }
    if (auto* address = dynamic_cast<CIfComboBox*>(dialog->GetControl(Wizard::IdAddressBox)))
    {
        if (CIfListBox* lines = address->GetList())
            lines->InsertString(0, Translate(ListenKey));
        address->SelectItem(0);
    }
    ShowAddressBox(dialog);
    if (list != nullptr)
    {
        list->AddString(LobbyLine);
        CSettingsKey key = ProviderKey();
        if (key.GetDword(ShowDiscProviderValue, 0) != 0)
            list->AddString(DiscLine);
    }
    Wizard::m_dwFlags =
        (Wizard::m_dwFlags & ~(Wizard::StateMask | Wizard::FlagLobbyStarted)) | Wizard::StateChooseProvider;
    Wizard::m_dwReadyMask = 0;
    const dpnet::CScopedNetLock lock;
    Wizard::InstallSessionHooks();
    CDPNetBase::SetApplicationGuidFromFiles();
}

void ShowScreen(int32_t screen)
{
    ShowMenuScreen((GetShownMenuScreen() & 0xFF00) | screen);
}

// The chosen line: the lobby, the sessions screen, or a connection to the typed address.
void Initialize(CIfDialog* dialog)
{
    const int32_t line = SelectedLine(dialog, Wizard::IdProviderList);
    if (line < 0)
        return;
    if (line >= ListedProviderCount())
    {
        Wizard::SetState(Wizard::StateLobby);
        if (LobbyService().OpenLobby() == 0)
            InterfaceService().OpenMessageBox(Translate("translateLockedOption"), 0);
        return;
    }
    const dpnet::CScopedNetLock lock;
    const int32_t index = ProviderOfLine(line);
    const CDPNetBase::SServiceProvider& provider = CDPNetBase::GetServiceProviders()[static_cast<size_t>(index)];
    CDPNetBase::SelectServiceProvider(index);
    ProviderKey().SetBinary(DefProviderValue, provider.guid.data(), static_cast<int32_t>(provider.guid.size()));
    CWStr address;
    if (IsAddressProvider(provider))
    {
        dialog->GetItemText(Wizard::IdAddressBox, address);
        if (address != CWStr(Translate(ListenKey)))
        {
            Wizard::ConnectToAddress();
            return;
        }
    }
    Wizard::SetState(Wizard::StateSessions);
    ShowScreen(ProviderScreenSessions);
}

} // namespace

int32_t CNetworkWizard::ProviderPageProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t /*second*/)
{
    switch (event)
    {
        case PageInit:
            InitProviderPage(dialog);
            return 1;
        case PageListChosen:
            if (first == IdProviderList)
                ShowAddressBox(dialog);
            return 1;
        case PageActivated:
            if (first != IdInitialize)
                return 1;
            Initialize(dialog);
            return 0;
        case PageDoubleClick:
            if (first != IdProviderList)
                return 1;
            Initialize(dialog);
            return 0;
        case PageClosed:
            if (GetState() != StateSessions && GetState() != StateConnecting)
            {
                m_aSessions.clear();
                CDPNetBase::CloseSession();
                m_dwFlags = 0;
            }
            m_pDialog = nullptr;
            return 1;
        default:
            return 1;
    }
}

int32_t CNetworkWizard::ConnectToAddress()
{
    for (SSlot& slot : m_aSlots)
    {
        slot.nType = 0;
        slot.nPlayer = -1;
        slot.nRace = 0;
    }
    CWStr text;
    if (m_pDialog != nullptr)
        m_pDialog->GetItemText(IdAddressBox, text);
    if (text.IsEmpty())
        return 0;
    // "host:port": the decimal number after the first colon, as 16 bits; none or 0 is the session's default port.
    std::u16string host(text.c_str(), static_cast<size_t>(text.GetLength()));
    uint32_t port = 0;
    if (const size_t colon = host.find(u':'); colon != std::u16string::npos)
    {
        for (size_t i = colon + 1; i < host.size() && host[i] >= u'0' && host[i] <= u'9'; ++i)
            port = (port * 10 + static_cast<uint32_t>(host[i] - u'0')) & 0xFFFF;
        host.erase(colon);
    }
    if (port == 0)
        port = CDPNetBase::NoPort;
    const dpnet::CScopedNetLock lock;
    RegisterHandlers();
    m_aSessions.clear();
    CDPNetBase::StopEnumHosts();
    if (CDPNetBase::SetHostAddress(CWStr(host.c_str()), port, LocalPlayerName(), CWStr(), false) == 0)
        return 0;
    if (CDPNetBase::StartEnumHosts() != 0)
    {
        SetState(StateConnecting);
        OpenConnectingBox();
    }
    else
    {
        CDPNetBase::ReleaseHostAddress();
        CDPNetBase::StartEnumHosts();
    }
    return 1;
}

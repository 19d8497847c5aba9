/*
 * Lists the deals a character can make with a partner, shows them as lines of a choice window and
 * sends the chosen one as a player command. ListRPGDeals builds the list, ScreenText turns it into
 * text in the same order, and ChooseAt maps a clicked line back to its deal, passes it to
 * SendRPGDeal and lists anew. OpenRPGScreen and CloseRPGScreen hold the one open window by a
 * counted pointer; the window itself holds references to its unit and partner until it is
 * destroyed.
 */
#include "ui/RPGScreens.h"

#include "app/state/CGame.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "objects/units/RPGTypeFields.h"
#include "players/CLocalPlayer.h"
#include "ui/ObjectDisplayName.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

constexpr int32_t ScreenLeft = 40;
constexpr int32_t ScreenTop = 80;

// Each number matches the SendCommand method that SendRPGDeal calls for it. 0 must stay unused
// here, as it marks the closing deal.
enum : int32_t
{
    SellCommand = 39,
    SellWornCommand = 40,
    BuyCommand = 41,
    HireCommand = 42,
    StoreCommand = 188,
    StoreWornCommand = 189,
    TakeCommand = 190,
};

uint32_t FlagsOf(int32_t typeId)
{
    // An unknown type or a missing field reads as no flags.
    const CParRecord* record = GetParamRecord(typeId);
    return record != nullptr ? static_cast<uint32_t>(record->GetIntOr(C14040211::FieldArtefactFlags, 0)) : 0;
}

// The artefact a worn piece becomes when taken off; -1 none.
int32_t FormOf(CGeneric* item)
{
    const CParRecord* record = item != nullptr ? item->GetTypeRecord() : nullptr;
    // Field 0 of a record is its class id; a type that is not equipment has no artefact form.
    if (record == nullptr || !IsA(static_cast<uint32_t>(record->GetInt(0)), ClassIds::Equipment))
        return -1;
    const int32_t form = record->GetIntOr(CarriedEquipmentFields::ArtefactForm, -1);
    // A form without a record also becomes -1, so callers may use other results as type ids.
    return GetParamRecord(form) != nullptr ? form : -1;
}

// The distinct carried types in ascending order, each once.
std::vector<int32_t> CarriedTypes(const CRPGUnit& unit)
{
    const CIntArray& list = unit.GetCharacterData().m_artefacts;
    std::vector<int32_t> types(list.GetData(), list.GetData() + list.GetSize());
    // unique removes neighbours only, so the sort must come first: {7, 3, 7} becomes {3, 7, 7},
    // then {3, 7}.
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    return types;
}

// number appears just in the text; value is what the command carries. A depot line may show 5
// while choosing it takes 1.
SRPGDeal Deal(const char16_t* format, int32_t typeId, int32_t number, int32_t command, int32_t value, int32_t enabled)
{
    SRPGDeal deal;
    deal.text.Format(format, GetTypeDisplayName(typeId), number);
    deal.command = command;
    deal.type = typeId;
    deal.value = value;
    deal.enabled = enabled != 0 ? 1 : 0;
    return deal;
}

void ListTrade(std::vector<SRPGDeal>& deals, CRPGUnit& unit, CShopUnit& shop)
{
    std::vector<int32_t> offered;
    for (const CShopUnit::StockEntry& entry : shop.GetStock())
        offered.push_back(entry.typeId);
    // Several stock entries of one type give a single line.
    std::sort(offered.begin(), offered.end());
    offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
    for (const int32_t type : offered)
    {
        int32_t poor = 0;
        int32_t heavy = 0;
        // A type the unit cannot buy stays listed, disabled; the poor and heavy answers are not
        // used.
        const int32_t can = unit.GetBuyOffer(&shop, type, poor, heavy);
        deals.push_back(Deal(u"Buy %s: %d", type, shop.GetSoldPrice(type, &unit), BuyCommand, 1, can));
    }
    for (const int32_t type : CarriedTypes(unit))
    {
        if ((FlagsOf(type) & CarriedItemFields::FlagNotTraded) == 0 && CShopUnit::IsTraded(type))
            deals.push_back(Deal(u"Sell %s: %d", type, shop.GetBuyPrice(type, &unit), SellCommand, 1, 1));
    }
    // Worn pieces are listed by slot and not merged, since the slot is what the command needs.
    // Name and price are those of the artefact form.
    for (int32_t slot = 0; slot < unit.GetEquipmentCount(); ++slot)
    {
        const int32_t form = FormOf(unit.GetEquipment(slot));
        if (form != -1)
            deals.push_back(Deal(u"Sell %s: %d", form, shop.GetBuyPrice(form, &unit), SellWornCommand, slot, 1));
    }
}

void ListDepot(std::vector<SRPGDeal>& deals, CRPGUnit& unit, CGeneric* depot)
{
    int32_t tooHeavy = 0;
    for (const CRPGCharacterData::DepotEntry& entry : unit.GetCharacterData().m_depot)
        deals.push_back(Deal(u"Take %s (%d)", entry.typeId, entry.count, TakeCommand, 1,
                             unit.CanTakeFromDepot(depot, entry.typeId, tooHeavy)));
    for (const int32_t type : CarriedTypes(unit))
    {
        if ((FlagsOf(type) & CarriedItemFields::FlagNotTraded) != 0)
            continue;
        const int32_t can = unit.CanPutIntoDepot(depot, type, tooHeavy);
        // A type that cannot be stored is left out, unless tooHeavy is set: then it is listed
        // disabled.
        if (can != 0 || tooHeavy != 0)
            deals.push_back(Deal(u"Store %s (%d)", type, unit.CountInventory(type), StoreCommand, 1, can));
    }
    for (int32_t slot = 0; slot < unit.GetEquipmentCount(); ++slot)
    {
        const int32_t form = FormOf(unit.GetEquipment(slot));
        if (form != -1)
            deals.push_back(Deal(u"Store %s (%d)", form, 1, StoreWornCommand, slot, 1));
    }
}

void ListHire(std::vector<SRPGDeal>& deals, CRPGUnit& unit, CGeneric* other)
{
    auto* hireling = dynamic_cast<CRPGUnit*>(other);
    // A partner that is not a CRPGUnit leaves the screen with just its closing line.
    if (hireling == nullptr)
        return;
    const int32_t price = hireling->GetHirePrice();
    // Exactly enough money will do: for a unit open to hire at price 200, having 200 enables the
    // deal and 199 does not.
    const int32_t can = hireling->CanBeHired() != 0 && unit.GetCharacterData().m_nMoney >= price ? 1 : 0;
    deals.push_back(Deal(u"Hire %s: %d", other->GetTypeId(), price, HireCommand, 0, can));
}

} // namespace

std::vector<SRPGDeal> ListRPGDeals(ERPGScreen screen, CRPGUnit& unit, CGeneric* partner)
{
    std::vector<SRPGDeal> deals;
    if (partner != nullptr && partner->IsActive())
    {
        if (screen == ERPGScreen::Trade)
        {
            if (auto* shop = dynamic_cast<CShopUnit*>(partner))
                ListTrade(deals, unit, *shop);
        }
        else if (screen == ERPGScreen::Depot)
            ListDepot(deals, unit, partner);
        else
            ListHire(deals, unit, partner);
    }
    // The defaults make the closing deal: command 0, enabled, no type. It is added even when the
    // partner is null or inactive.
    SRPGDeal close;
    close.text = CWStr(u"Close");
    deals.push_back(close);
    return deals;
}

int32_t SendRPGDeal(CLocalPlayer& controller, CGeneric* partner, const SRPGDeal& deal)
{
    if (deal.enabled == 0)
        return 0;
    if (deal.command == HireCommand)
    {
        controller.SendCommand42(partner);
        return 1;
    }
    // The trade and depot commands: partner, count or slot, then the type (0 for a worn item).
    struct Sender
    {
        int32_t command;
        void (CLocalPlayer::*send)(CGeneric*, int32_t, int32_t);
        bool worn;
    };
    static constexpr Sender Senders[] = {
        {BuyCommand, &CLocalPlayer::SendCommand41, false},      {SellCommand, &CLocalPlayer::SendCommand39, false},
        {SellWornCommand, &CLocalPlayer::SendCommand40, true},  {StoreCommand, &CLocalPlayer::SendCommand188, false},
        {StoreWornCommand, &CLocalPlayer::SendCommand189, true}, {TakeCommand, &CLocalPlayer::SendCommand190, false},
    };
    for (const Sender& sender : Senders)
    {
        // Buying one of type 12 sends (partner, 1, 12); selling the piece worn in slot 2 sends
        // (partner, 2, 0). Command 0 matches no row, so the closing deal answers 0.
        if (sender.command == deal.command)
        {
            (controller.*sender.send)(partner, deal.value, sender.worn ? 0 : deal.type);
            return 1;
        }
    }
    return 0;
}

CRPGScreenWindow::~CRPGScreenWindow()
{
    // Gives back the references taken in Open; both pointers are null when Open refused.
    if (m_unit != nullptr)
        m_unit->Release();
    if (m_partner != nullptr)
        m_partner->Release();
}

CWStr CRPGScreenWindow::ScreenText(const std::vector<SRPGDeal>& deals)
{
    CWStr text;
    for (const SRPGDeal& deal : deals)
    {
        if (!text.IsEmpty())
            text += u"\n";
        // One mark per deal keeps choice numbers equal to indexes into deals, which ChooseAt
        // relies on.
        text += ChoiceMark;
        if (deal.enabled == 0)
            text += u"(";
        text += deal.text;
        if (deal.enabled == 0)
            text += u")";
    }
    return text;
}

int32_t CRPGScreenWindow::Open(ERPGScreen screen, CRPGUnit* unit, CGeneric* partner, int32_t x, int32_t y)
{
    // A window opens once: a second Open would overwrite the counted pointers without releasing
    // them.
    if (unit == nullptr || partner == nullptr || m_unit != nullptr)
        return 0;
    m_screen = screen;
    m_unit = unit;
    m_unit->AddRef();
    m_partner = partner;
    m_partner->AddRef();
    m_deals = ListRPGDeals(screen, *unit, partner);
    return CSpeechWindow::Open(ScreenText(m_deals), x, y, 1);
}

int32_t CRPGScreenWindow::ChooseAt(int32_t x, int32_t y)
{
    const int32_t index = ChoiceAt(x, y);
    if (index < 0 || index >= static_cast<int32_t>(m_deals.size()) || m_unit == nullptr)
        return 0;
    const SRPGDeal deal = m_deals[index];
    if (deal.command == 0)
    {
        // A window from OpenRPGScreen that is hidden here stays in OpenScreen until CloseRPGScreen
        // or the next OpenRPGScreen releases it.
        Hide();
        return 0;
    }
    CLocalPlayer* controller = CGame::GetLocalController();
    const int32_t sent = controller != nullptr ? SendRPGDeal(*controller, m_partner, deal) : 0;
    // Listed again even if nothing was sent; m_deals and the text must be replaced together, or
    // clicks would pick the wrong deal.
    m_deals = ListRPGDeals(m_screen, *m_unit, m_partner);
    SetChoiceText(ScreenText(m_deals));
    return sent;
}

int32_t CRPGScreenWindow::OnLButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    (void)flags;
    // The click counts as handled whether or not it hit a deal.
    ChooseAt(x, y);
    return 1;
}

void CRPGScreenWindow::Hide()
{
    ModifyFlags(CIfToolTip::HiddenFlag, 1);
    RemoveFromDesktop();
}

namespace
{

// Returns the pointer by reference so that callers can replace or clear it.
CRPGScreenWindow*& OpenScreen()
{
    static CRPGScreenWindow* open = nullptr; // counted
    return open;
}

} // namespace

int32_t OpenRPGScreen(ERPGScreen screen, CGeneric* unit, CGeneric* partner)
{
    // The old screen goes even if the new one then cannot open.
    CloseRPGScreen();
    auto* character = dynamic_cast<CRPGUnit*>(unit);
    if (character == nullptr || partner == nullptr)
        return 0;
    auto* window = new CRPGScreenWindow;
    // Beside the left edge of the game view, below the top bar.
    if (window->Open(screen, character, partner, ScreenLeft, ScreenTop) == 0)
    {
        // Drops the reference from new; the destructor then releases what Open had taken.
        window->Release();
        return 0;
    }
    // Takes over the reference from new, so there is no AddRef here; CloseRPGScreen releases it.
    OpenScreen() = window;
    return 1;
}

void CloseRPGScreen()
{
    CRPGScreenWindow*& open = OpenScreen();
    if (open == nullptr)
        return;
    // Hide comes before Release, which may destroy the window.
    open->Hide();
    open->Release();
    open = nullptr;
}

CRPGScreenWindow* GetOpenRPGScreen()
{
    return OpenScreen();
}

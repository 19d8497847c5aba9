// The buttons a selected building offers on the command panel: sell or cancel the sale, the assembly point, the
// research dialog, the gate mode and the tower unit with the unit's own buttons. SetCommand carries them out.
#include "app/state/GameFlowValues.h"
#include "core/Translation.h"
#include "objects/CParCategory.h"
#include "objects/CParamDatabase.h"
#include "objects/CShortcutList.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"

#include <cstdint>

namespace buildingbuttons
{

enum : int32_t
{
    ComShowAssembly = 215,
    ComResearch = 216,
    ComAssembly = 332,
    ComSell = 335,
    ComTowerOut = 337,
    ComGateMode = 340,
};

// The player number whose buildings are never sold.
constexpr int32_t NeutralPlayer = 13;
// The type offers the research dialog.
constexpr uint32_t FlagResearchDialog = 0x400000;
// A mission's interface option that hides the research dialog.
constexpr uint32_t OptionNoResearchDialog = 0x1000000;
// The tower unit's buttons are placed after the building's own.
constexpr int32_t TowerUnitPositionOffset = 100;
// A type id's category: the high 16 bits without bit 15.
constexpr int32_t CategoryShift = 16;
constexpr int32_t CategoryMask = 0x7FFF;

// A button of the building: text and tooltip hold the label; every other field keeps a fresh button's value.
CCommandButton MakeButton(int32_t command, int32_t state, int32_t second, int32_t hidden, const CWStr& label,
                          int32_t position, int32_t icon)
{
    CCommandButton button;
    button.words[CCommandButton::CommandWord] = command;
    button.words[CCommandButton::StateWord] = state;
    button.words[CCommandButton::SecondStateWord] = second;
    button.words[CCommandButton::HiddenWord] = hidden;
    button.words[CCommandButton::ShortcutWord] = 1;
    button.words[CCommandButton::ParameterWord] = 0;
    button.words[CCommandButton::OrderKeyWord] = position;
    button.words[CCommandButton::IconWord] = icon;
    button.text9 = label;
    button.text14 = label;
    return button;
}

CWStr Label(const char* key)
{
    CWStr text;
    TranslateHook(text, key);
    return text;
}

struct GateModeLook
{
    const char* key;
    int32_t icon;
};

// Modes other than open and closed show as automatic.
GateModeLook GateModeLookOf(uint8_t mode)
{
    switch (mode)
    {
    case CBuilding::GateModeOpen:
        return {"translateCommandBuildingGateModeOpen", 156};
    case CBuilding::GateModeClosed:
        return {"translateCommandBuildingGateModeClosed", 157};
    default:
        return {"translateCommandBuildingGateModeAuto", 158};
    }
}

uint32_t MissionInterfaceOptions(const CPlayer* owner)
{
    const CW* world = owner != nullptr ? owner->GetWorld() : nullptr;
    return world != nullptr && world->m_script != nullptr ? world->m_script->GetInterfaceOptions() : 0;
}

// The group of the type's database category (-1 for a type the database lacks).
int32_t CategoryGroupOf(int32_t typeId)
{
    if (typeId < 0)
        return -1;
    const int32_t category = (typeId >> CategoryShift) & CategoryMask;
    const auto& categories = CParamDatabase::Instance().GetCategories();
    return category < categories.GetSize() ? categories[category].GetRace() : -1;
}

} // namespace buildingbuttons

bool CBuilding::MayOfferSale()
{
    const CPlayer* owner = GetOwner();
    return (GetTypeFlags() & BuildingTypeFields::FlagNotSellable) == 0 && owner != nullptr &&
           owner->m_buildingsRecyclePercent > 0 && owner->GetNumber() != buildingbuttons::NeutralPlayer &&
           (NamesSiteType() || m_nKind == KindSite);
}

bool CBuilding::MayOfferResearch()
{
    using namespace buildingbuttons;
    const CPlayer* owner = GetOwner();
    if ((GetTypeFlags() & FlagResearchDialog) == 0 || owner == nullptr ||
        (MissionInterfaceOptions(owner) & OptionNoResearchDialog) != 0)
        return false;
    const CGamePlayer* side = owner->GetGamePlayer();
    return side != nullptr && CategoryGroupOf(m_nTypeId) == side->m_race;
}

void CBuilding::AddCommandButtons(CCommandButtonArray& list)
{
    using namespace buildingbuttons;
    if ((m_bySpecial & SpecialDismantling) != 0)
        return;
    if (MayOfferSale())
    {
        if ((m_bySpecial & SpecialSelling) != 0)
        {
            // A game rate of 0 never runs a game; it must not stop the panel either.
            const uint32_t rate = g_nGameRate.load();
            const int32_t seconds = static_cast<int32_t>(m_wCountdown / (rate != 0 ? rate : 1u));
            CWStr label;
            TranslateFormatF(label, "translateCommandCancelSellBuilding", seconds);
            shortcuts::Merge(list, MakeButton(ComSell, 0, 1, 0, label, 52, 127));
        }
        else
            shortcuts::Merge(list, MakeButton(ComSell, 0, 1, 0, Label("translateCommandSoldBuilding"), 52, 193));
    }
    if (m_nKind == KindSite)
        return;
    const bool unmannedGate = IsUnmannedGate();
    const bool gate = m_nKind == KindGate || m_nKind == KindBridgeGate;
    const bool towerUp = m_pTowerUnit != nullptr && m_nState == TowerUp;
    if (m_nKind == KindFactory || m_nKind == KindRefinery || m_nKind == KindTower || (gate && !unmannedGate))
    {
        shortcuts::Merge(list, MakeButton(ComAssembly, 0, 0, 0, Label("translateCommandSetDestination"), 50, 155));
        shortcuts::Merge(list, MakeButton(ComShowAssembly, 0, 0, 1, Label("translateCommandShowDestination"), 50, 155));
    }
    if (MayOfferResearch())
        shortcuts::Merge(list,
                         MakeButton(ComResearch, 0, 0, 0, Label("translateCommandShowResearchUpdateDialog"), 53, 380));
    if (gate && (unmannedGate || towerUp))
    {
        const GateModeLook look = GateModeLookOf(m_byGateMode);
        shortcuts::Merge(list, MakeButton(ComGateMode, 1, 0, 0, Label(look.key), 2, look.icon));
    }
    if ((m_nKind == KindTower || (gate && !unmannedGate)) && towerUp)
    {
        shortcuts::Merge(list,
                         MakeButton(ComTowerOut, 0, 0, 0, Label("translateCommandMoveTowerUnitOutside"), 51, 159));
        if (auto* unit = dynamic_cast<CMoveable*>(m_pTowerUnit))
        {
            unit->AddBasicUnitCommands(list, TowerUnitPositionOffset);
            unit->AddUnitMagicCommands(list, TowerUnitPositionOffset);
        }
    }
}

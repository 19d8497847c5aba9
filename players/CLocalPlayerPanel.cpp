// What the human player's controller asks of the interface panels for its selection: the tab of the tab screen, the
// assembly-point button of a producing building; and the windows the scripts open through it.
#include "players/CLocalPlayer.h"

#include "objects/CBuilding.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"

namespace
{

constexpr uint32_t BuilderClass = 0x11300111;
constexpr int32_t BuildersTab = 2;
constexpr int32_t AssemblyPointCommand = 332;
// The text resource of the help pages that scripts show.
constexpr int32_t HelpTexts = 5889;

// A building that works on its production queue (states 1 and 2).
bool IsProducing(CGeneric* object)
{
    const auto* building = dynamic_cast<const CBuilding*>(object);
    return building != nullptr && (building->GetBuildingState() == 1 || building->GetBuildingState() == 2);
}

} // namespace

void CLocalPlayer::SelectPanelTab(int32_t index)
{
    if (index >= 0 && InterfaceService().GetTabScreenTabCount() > index)
        InterfaceService().SelectTabScreenTab(index);
}

void CLocalPlayer::ChoosePanelTab()
{
    CInterfaceService& ui = InterfaceService();
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    bool builders = false;
    int32_t index = -1;
    while (NextSelected(slot, index) != 0)
    {
        CGeneric* object = (*slot)[index];
        if (IsOwn(object) && IsProducing(object))
        {
            const int32_t category = static_cast<int32_t>(static_cast<uint32_t>(object->GetTypeId()) >> 16);
            const int32_t tab = ui.FindProductionTab(m_pPlayer, category);
            if (tab >= 0)
            {
                ui.SelectTabScreenTab(tab);
                return;
            }
            continue;
        }
        if ((object->GetClassId() & BuilderClass) != BuilderClass)
            break;
        builders = true;
    }
    if (builders && ui.GetTabScreenTabCount() > BuildersTab)
        ui.SelectTabScreenTab(BuildersTab);
}

int32_t CLocalPlayer::PressAssemblyButton()
{
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    FirstSelected(slot);
    if (slot == nullptr || !IsOwn((*slot)[0]) || !IsProducing((*slot)[0]))
        return -1;
    for (int32_t i = 0; i < m_commandButtons.GetSize(); ++i)
    {
        if (m_commandButtons[i].Command() == AssemblyPointCommand)
            return InterfaceService().PressCommandPanelButton(AssemblyPointCommand);
    }
    return -1;
}

void CLocalPlayer::ShowStatisticsDialog()
{
    CInterfaceService& ui = InterfaceService();
    if (ui.IsGameDialogShown())
        ui.HideGameDialog();
    HideDescriptionTooltip();
    HideCursorObjectTooltip();
    ui.OpenStatisticsDialog();
}

void CLocalPlayer::ShowResourceText(const CStr& name)
{
    if (InterfaceService().GetResourceTextTime(HelpTexts, name) != 0)
        InterfaceService().ShowResourceTextPage(HelpTexts, name);
}

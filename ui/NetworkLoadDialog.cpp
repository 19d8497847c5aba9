#include "ui/NetworkLoadDialog.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"

namespace
{

CGuid& ChosenSave()
{
    static CGuid chosen;
    return chosen;
}

} // namespace

CIfDialog* ShowLoadGameDialog(int32_t /*mode*/, int32_t /*kind*/, CIfDialog* background, int32_t, int32_t,
                              CIfDialog* page, const NetSaveLists* /*lists*/)
{
    ChosenSave() = CGuid();
    if (background != nullptr)
    {
        background->Close();
        CIfDesktop::RemoveWindow(background);
    }
    if (page == nullptr)
        return nullptr;
    CRefCountedPtr<CIfDialog> hold(page);
    page->Show(1);
    page->SendMessage(NetworkSaveChosenEvent, 0, 0);
    NetworkSetupService().UpdateNetworkStartButton(page);
    return page;
}

const CGuid& GetChosenNetworkSave()
{
    return ChosenSave();
}

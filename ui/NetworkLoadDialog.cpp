#include "ui/NetworkLoadDialog.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "ui/DialogDressing.h"

namespace
{

// The background's style: a visible dialog whose rectangle is in pixels.
constexpr uint32_t BackgroundStyle = CIfDialog::VisibleStyle | 0x1;

CGuid& ChosenSave()
{
    static CGuid chosen;
    return chosen;
}

} // namespace

int32_t CBackgroundScreen::Create(const SIfRect& rect, int32_t screen, int32_t kind, int32_t /*flags*/)
{
    if (Create(BackgroundStyle, rect, nullptr) == 0)
        return 0;
    ::AddBackgroundPicture(this, (kind & 0xFF00) | (screen & 0xFF));
    return 1;
}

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

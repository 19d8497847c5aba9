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

const CGuid& GetChosenNetworkSave()
{
    return ChosenSave();
}

void SetChosenNetworkSave(const CGuid& save)
{
    ChosenSave() = save;
}

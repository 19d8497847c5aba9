/*
 * Keeps the chosen network save in a function-local static, built on first use.
 */
#include "ui/NetworkLoadDialog.h"

namespace
{

CGuid& ChosenSave()
{
    static CGuid chosen;
    return chosen;
}

} // namespace

const CGuid& GetChosenNetworkSave()
{
    return ChosenSave();
}

void SetChosenNetworkSave(const CGuid& save)
{
    ChosenSave() = save;
}

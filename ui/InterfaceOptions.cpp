/*
 * Holds the option values and the message window's text in function-local statics built on first
 * use; here a panel refresh or interface reload just raises its counter.
 */
#include "ui/InterfaceOptions.h"

#include "ui/InterfaceTexts.h"

InterfaceOptionsState& InterfaceOptions()
{
    static InterfaceOptionsState state;
    return state;
}

namespace
{

CWStr& MessageText()
{
    static CWStr text;
    return text;
}

} // namespace

void SetMessageWindowText(const CWStr& text)
{
    MessageText() = text;
    ShowMessageText(text);
}

const CWStr& GetMessageWindowText()
{
    return MessageText();
}

void RefreshInterfacePanels()
{
    ++InterfaceOptions().panelRefreshes;
}

void ReloadGameInterface()
{
    ++InterfaceOptions().interfaceReloads;
}
